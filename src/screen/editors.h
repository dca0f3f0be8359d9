// The two text editors: the in-place field editor and the one-line input box.
// Both are one editing engine on two geometries.
#pragma once

#include <string>
#include <string_view>

namespace tavel {

// Edits `value` in place: `label` at (column, row) in the label colours, then a
// field of `max_length` columns. Enter keeps the edit; Esc, and Up when
// `up_ends` is true on entry, give back the entry text with `escaped` true.
// After Enter or Esc `up_ends` is false; after Up it stays true. The screen is
// exactly as before the call afterwards. The field never reaches past column
// 79. A value longer than the field shows its first `max_length` characters;
// it comes back whole unless a key changed the text, which cuts it to the
// field.
void EditField(int column, int row, int label_colour, int label_background, int max_length,
               std::string_view label, std::string& value, bool& escaped, bool& up_ends);

// Asks for one line of at most 70 characters in a box across rows 12-14 with
// `prompt` on its top edge. Esc gives back the entry text with `escaped` true.
// A longer value is treated as by EditField.
void LineEditor(std::string_view prompt, std::string& value, bool& escaped);

}  // namespace tavel
