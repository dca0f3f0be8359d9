// The key loop of every list window with a highlight bar, and the framed list
// of ten numbered text lines edited in place: the origins, the macros and the
// shells.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "config/records.h"

namespace tavel {

// The keys of a list window of `count` lines with a highlight bar on line
// `current`: Up and Down (wrapping), Home and End move the bar, Enter calls
// `choose` with the current line, and `draw` shows the list with the bar after
// each of these and once at the start. Esc, and Left and Right when
// `menu_keys` is set, end the loop and are returned; any other key beeps.
int RunListKeys(int count, int& current, bool menu_keys, const std::function<void(int)>& draw,
                const std::function<void(int)>& choose);

struct NumberedList {
  int top;  // row of the frame's top side; line n stands on row top + n
  int title_column;
  std::string_view title;
  uint8_t frame_colour;
  StrField (*field)(int n);  // the stored text of line n (1-10)
  bool menu_keys;            // Left and Right end the list, as in a pull-down menu
};

// Draws the frame (columns 1-80), its title and the ten lines, then runs the
// key loop on the current line `current` (1-10, kept up to date). Enter edits
// the current line; ConfigChanged is set when the text differs afterwards.
// Returns the key that ended the loop: Esc, or Left or Right with `menu_keys`.
int RunNumberedList(const NumberedList& list, int& current);

}  // namespace tavel
