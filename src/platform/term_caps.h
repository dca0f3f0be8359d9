// What the cell writer knows of the terminal: the terminfo strings it uses,
// the parameterised ones expanded in advance, and the display's colours and
// character set. LoadTermCaps reads them from the terminfo entry set up by
// ncurses; a test builds them by hand.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keydecode.h"

namespace tavel {

// A capability with one or two numeric parameters, expanded for every value
// the writer can need: At(a) for a in 0..count_a-1, or At(a, b) over a grid.
// Empty where the terminal lacks the capability or the value is out of range.
class ExpandedCap {
 public:
  ExpandedCap() = default;
  ExpandedCap(int count_a, int count_b, const std::function<std::string(int, int)>& expand);
  std::string_view At(int a, int b = 0) const;
  bool Empty() const { return bytes_.empty(); }

 private:
  int count_a_ = 0, count_b_ = 1;
  std::string bytes_;
  std::vector<uint32_t> ends_;  // end of value i in bytes_
};

struct TermCaps {
  // Plain strings, padding marks left out; empty: the terminal lacks it.
  std::string cr, cuf1, cub1, cud1, cuu1, el;
  std::string sgr0, bold, blink, rev, smacs, rmacs;
  // cup(row, col) over 25 x 80; hpa(col), cuf/cub(n), cud/cuu(n), ech(n)
  // up to 80; setaf/setab(colour) for the 16 colours.
  ExpandedCap cup, hpa, cuf, cub, cud, cuu, ech, setaf, setab;
  bool ansi_sgr = false;            // combined "\E[0;1;34;47m" style SGR works
  bool skip_corner = false;         // writing the last cell would scroll
  bool bce = false;                 // erased cells take the background colour
  std::array<char, 128> acs_map{};  // ACS letter -> the terminal's character
  // The display: no colours (normal, bold, reverse only), or 16 colours.
  bool mono = true;
  bool colour16 = false;
  // The character set: UTF-8, or the locale's multibyte characters, each code
  // page 437 byte's in `local` (empty where the locale has none).
  bool utf8 = true;
  std::array<std::string, 256> local{};
};

// The extent of the expanded tables.
constexpr int kCapRows = 25;
constexpr int kCapCols = 80;

// Terminfo string `name` of the current terminal without its padding marks
// ("$<5>"), for writing raw; empty when it has none.
std::string TermString(const char* name);

// The capabilities of the terminal set up by ncurses (setupterm or newterm).
TermCaps LoadTermCaps(bool mono, bool colour16, bool utf8);

// The keys of that terminal's terminfo entry, each with the scan code of its
// PC key: the cursor and editing keys and their shifted forms (as the keys
// themselves), F1-F12, F13-F24 as Shift-F1 to Shift-F12, and Shift-Tab. Only
// sequences that start with Esc are taken, and a Delete key's DEL where
// Backspace sends something else; a sequence that another key or the mouse
// reports use already is left out.
std::vector<TermKey> LoadTermKeys();

}  // namespace tavel
