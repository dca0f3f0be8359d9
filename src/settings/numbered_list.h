// The framed list of ten numbered text lines edited in place: the origins,
// the macros and the shells.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "config/records.h"
#include "screen/menu.h"

namespace tavel {

struct NumberedList {
  int top;  // row of the frame's top side; line n stands on row top + n
  int title_column;
  std::string_view title;
  uint8_t frame_colour;
  StrField (*field)(int n);             // the stored text of line n (1-10)
  bool menu_keys;                       // Left and Right end the list, as in a pull-down menu
  std::optional<BarPosition> bar = {};  // with menu_keys: its position on the menu bar
};

// Draws the frame (columns 1-80), its title and the ten lines, then runs the
// menu on the current line `current` (1-10, kept up to date). Enter edits
// the current line; ConfigChanged is set when the text differs afterwards.
// Returns how it ended: Esc, or Left, Right or a click on the menu bar with
// `menu_keys`.
MenuResult RunNumberedList(const NumberedList& list, int& current);

}  // namespace tavel
