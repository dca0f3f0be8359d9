// The cell writer: from the screen image the program wants and what the
// terminal shows, the bytes that bring the terminal there. Only the cells
// that changed are written, with the cheapest cursor move the capabilities
// offer and one SGR per change of attributes, which stay set between
// updates. No terminal, no I/O: the host writes what it returns.
// A terminal of 24 rows shows screen rows 1-23 and 25: row 24 holds only the
// desktop's rule and the bottom edge of the domains frame. When the cursor
// stands on row 24, that row is shown in place of row 25 instead.
#pragma once

#include <optional>
#include <string>

#include "platform/host.h"
#include "platform/term_caps.h"

namespace tavel {

class CellWriter {
 public:
  explicit CellWriter(TermCaps caps) : caps_(std::move(caps)) {}

  // The bytes for `image` with the cursor at (col, row) of the screen (1-based;
  // a hidden cursor is not moved) on a terminal of term_rows x term_cols (at
  // least 24 x 80).
  std::string Update(const ScreenImage& image, int col, int row, bool cursor_hidden, int term_rows,
                     int term_cols);
  // The terminal's screen is no longer known (cleared, or another text on
  // it): the next update writes every cell.
  void Invalidate() { shown_valid_ = false; }
  // The cursor's place is no longer known.
  void ForgetPosition() { at_row_ = at_col_ = -1; }
  // The terminal shows the 16 colours though its capabilities say 8: bright
  // foregrounds go out as SGR 90-97 from now on instead of bold. Only with
  // ANSI SGR and colours; true when it changed that, and the next update then
  // writes every cell.
  bool UseBrightColours();
  // The bytes that put the terminal in the normal look and character set;
  // after them the cursor's place, the look and the set count as unknown.
  std::string HandOver();

  const TermCaps& Caps() const { return caps_; }
  // The screen row (0-based) a 24-row terminal leaves out; -1 for none.
  int HiddenRow() const { return hidden_row_; }
  // Screen row to terminal row and back (0-based).
  int TermRow(int r) const { return hidden_row_ >= 0 && r > hidden_row_ ? r - 1 : r; }
  int ScreenRow(int t) const { return hidden_row_ >= 0 && t >= hidden_row_ ? t + 1 : t; }

 private:
  int LookOf(uint8_t ch, uint8_t attr) const;
  void Glyph(uint8_t ch, uint8_t attr, std::string& bytes, int& need_acs) const;
  int EraseRun(int row, int col, std::string& seq) const;
  void SetLook(int want);
  void SetAcs(int want);
  // Bytes that take the cursor along a row or a column; nullopt when the
  // capabilities offer no way.
  std::optional<std::string> Horizontal(int row, int from, int to) const;
  std::optional<std::string> Vertical(int from, int to) const;
  void MoveTo(int row, int col);

  TermCaps caps_;
  const ScreenImage* image_ = nullptr;  // during Update
  int rows_ = 0, cols_ = 0;             // the terminal's size, during Update
  ScreenImage shown_{};
  bool shown_valid_ = false;
  int hidden_row_ = -1;
  // What the terminal's own state is after our last bytes: cursor position
  // (0-based, -1 unknown), the look last set (-1 unknown), the line-drawing
  // set selected (-1 unknown).
  int at_row_ = -1, at_col_ = -1;
  int look_ = -1;
  int acs_ = -1;
  std::string out_;  // the update being built
};

}  // namespace tavel
