// The two text editors: the in-place field editor and the one-line input box.
// Both are one editing engine on two geometries.
#pragma once

#include <string>
#include <string_view>

namespace tavel {

// Edits `value` in place: the label at (column, row) in the label colours,
// then a field of `max_length` columns. Enter keeps the edit; Esc (and the
// right mouse button), and Up when `up_ends` is set, give back the entry text
// as escaped. The screen is
// exactly as before the call afterwards. The field never reaches past column
// 79. A value longer than the field shows its first `max_length` characters;
// it comes back whole unless a key changed the text, which cuts it to the
// field.
struct FieldPlace {
  int column = 1;
  int row = 1;
  int max_length = 0;
  std::string_view label = "";
  int label_colour = 15;     // white
  int label_background = 0;  // black
};
// How an edit ended: the value (the edited text after Enter, the entry text
// after Esc or Up), whether it was Esc or Up, and whether it was Up.
struct FieldEdit {
  std::string value;
  bool escaped = false;
  bool up = false;
};
FieldEdit EditField(const FieldPlace& place, std::string_view value, bool up_ends = false);

// Asks for one line of at most 70 characters in a box across rows 12-14 with
// `prompt` on its top edge. Esc gives back the entry text with `escaped` true.
// A longer value is treated as by EditField.
void LineEditor(std::string_view prompt, std::string& value, bool& escaped);

}  // namespace tavel
