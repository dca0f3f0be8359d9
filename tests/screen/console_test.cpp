/*
 * Drives the text console through windowed writes, cursor moves, clears and key waits, then checks
 * the live screen cell by cell. Tests set a window first, because cursor positions are relative to
 * it, while the helpers that read cells take absolute screen positions, both counted from 1. Where
 * stray writes matter, the whole screen is marked beforehand and everything outside the window is
 * compared with that mark afterwards. The last test also checks what the fake host was given to
 * show.
 */
#include <array>

#include "support/screen_test.h"

namespace tavel::test {
namespace {

class Console : public ScreenTest {
 protected:
  // Every cell '.' in white on blue, so any stray write shows.
  void Mark() {
    // Fills the cells directly rather than through Write, so the window, cursor and current
    // colours stay as they were.
    for (int row = 1; row <= kScreenRows; ++row)
      for (int col = 1; col <= kScreenCols; ++col) {
        LiveScreen()[CellOffset(col, row)] = '.';
        LiveScreen()[CellOffset(col, row) + 1] = Attr(kWhite, kBlue);
      }
  }
  // Rows y1-y2 of columns x1-x2 as text.
  std::string Block(int x1, int y1, int x2, int y2) {
    std::string s;
    // Each row ends in "|", the last one too, so trailing blanks count in a comparison.
    for (int row = y1; row <= y2; ++row) s += TextAt(x1, row, x2 - x1 + 1) + "|";
    return s;
  }
  // Whether every cell outside the rectangle still holds the mark.
  bool OutsideUntouched(int x1, int y1, int x2, int y2) {
    for (int row = 1; row <= kScreenRows; ++row)
      for (int col = 1; col <= kScreenCols; ++col) {
        if (col >= x1 && col <= x2 && row >= y1 && row <= y2) continue;
        // The attribute is compared as well, so a clear or scroll that only recolours a cell is
        // caught.
        if (CharAt(col, row) != '.' || AttrAt(col, row) != Attr(kWhite, kBlue)) return false;
      }
    return true;
  }
};

TEST_F(Console, WritesWrapAndScrollInsideTheWindow) {
  Mark();
  Window(11, 3, 15, 5);  // 5 x 3
  SetColours(kYellow, kRed);
  ClrScr();
  // Fifteen letters fill the window; O in the last cell scrolls ABCDE away, and P then starts the
  // blank bottom row, leaving the cursor in column 2.
  Write("ABCDEFGHIJKLMNOP");
  EXPECT_EQ(Block(11, 3, 15, 5), "FGHIJ|KLMNO|P    |");
  EXPECT_EQ(WhereX(), 2);
  EXPECT_EQ(WhereY(), 3);
  EXPECT_EQ(AttrAt(15, 5), Attr(kYellow, kRed));  // the row scrolled in
  EXPECT_TRUE(OutsideUntouched(11, 3, 15, 5));
}

TEST_F(Console, WritingTheBottomRightCellScrolls) {
  Window(1, 1, 3, 2);
  ClrScr();
  // The f scrolls at once, without waiting for a seventh character, so the cursor is already on
  // the new blank row.
  Write("abcdef");
  EXPECT_EQ(Block(1, 1, 3, 2), "def|   |");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 2);
}

TEST_F(Console, InvalidWindowIsIgnored) {
  Window(5, 6, 20, 10);
  GotoXY(3, 2);
  // Zero or negative corners, edges one past 80 x 25, and right before left or bottom above top.
  const std::array<std::array<int, 4>, 7> bad = {{{0, 1, 80, 25},
                                                  {1, 0, 80, 25},
                                                  {1, 1, 81, 25},
                                                  {1, 1, 80, 26},
                                                  {10, 5, 9, 6},
                                                  {10, 6, 12, 5},
                                                  {-3, -3, -1, -1}}};
  for (auto w : bad) {
    Window(w[0], w[1], w[2], w[3]);
    EXPECT_EQ(WindowLeft(), 5);
    EXPECT_EQ(WindowTop(), 6);
    EXPECT_EQ(WindowRight(), 20);
    EXPECT_EQ(WindowBottom(), 10);
    EXPECT_EQ(WhereX(), 3);
    EXPECT_EQ(WhereY(), 2);
  }
  Window(7, 7, 7, 7);  // one cell is a window
  EXPECT_EQ(WindowLeft(), 7);
  EXPECT_EQ(WindowBottom(), 7);
}

TEST_F(Console, GotoOutsideTheWindowIsIgnored) {
  Window(5, 6, 20, 10);  // 16 x 5
  GotoXY(16, 5);
  EXPECT_EQ(WhereX(), 16);
  EXPECT_EQ(WhereY(), 5);
  // One step outside each edge of the 16 x 5 window; 17 and 6 would still be on the screen.
  const std::array<std::array<int, 2>, 4> bad = {{{0, 1}, {1, 0}, {17, 1}, {1, 6}}};
  for (auto p : bad) {
    GotoXY(p[0], p[1]);
    EXPECT_EQ(WhereX(), 16);
    EXPECT_EQ(WhereY(), 5);
  }
  Window(1, 1, 80, 25);
  EXPECT_EQ(WhereX(), 1);  // setting a window homes the cursor
  EXPECT_EQ(WhereY(), 1);
}

TEST_F(Console, ClrScrAndClrEolStayInTheWindow) {
  Mark();
  Window(10, 4, 30, 8);
  SetColours(kLightGrey, kGreen);
  ClrScr();
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  EXPECT_EQ(Bg(10, 4), kGreen);
  EXPECT_EQ(Bg(30, 8), kGreen);
  EXPECT_TRUE(OutsideUntouched(10, 4, 30, 8));

  Write("0123456789");
  // Window column 5 is screen column 14 (10 + 5 - 1), so ClrEol blanks 14 to 30, 17 cells, in the
  // new colours and leaves the cursor alone.
  GotoXY(5, 1);
  SetColours(kBlack, kCyan);
  ClrEol();
  EXPECT_EQ(TextAt(10, 4, 21), "0123" + std::string(17, ' '));
  EXPECT_EQ(AttrAt(13, 4), Attr(kLightGrey, kGreen));
  EXPECT_EQ(AttrAt(14, 4), Attr(kBlack, kCyan));
  EXPECT_EQ(AttrAt(30, 4), Attr(kBlack, kCyan));
  EXPECT_EQ(CharAt(31, 4), '.');
  EXPECT_EQ(WhereX(), 5);
}

TEST_F(Console, ControlCodes) {
  Window(10, 10, 20, 12);
  ClrScr();
  Write("ab\a");
  EXPECT_EQ(host.bells, 1);
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(TextAt(10, 10, 3), "ab ");  // the bell writes nothing

  Write("\b\bX");  // back two, overwrite, no erase
  EXPECT_EQ(TextAt(10, 10, 3), "Xb ");
  Write("\b\b\b\b");  // never past the left edge
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  EXPECT_EQ(CharAt(9, 10), 0);

  GotoXY(4, 1);
  Write("\n");  // next row, same column
  EXPECT_EQ(WhereX(), 4);
  EXPECT_EQ(WhereY(), 2);
  Write("\r");  // first column, same row
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 2);

  // Every other code is a glyph.
  GotoXY(1, 3);
  Write(std::string("\x01\x1b\x7f\xff", 4));
  EXPECT_EQ(TextAt(10, 12, 4), std::string("\x01\x1b\x7f\xff", 4));
}

TEST_F(Console, WriteLnGoesToNextRowAndScrollsAtTheBottom) {
  Window(1, 20, 10, 21);
  ClrScr();
  WriteLn("one");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 2);
  // The text lands on the bottom row, and the line end then scrolls it up over "one".
  WriteLn("two");
  EXPECT_EQ(WhereY(), 2);
  EXPECT_EQ(Block(1, 20, 10, 21), "two       |          |");
}

TEST_F(Console, ColoursAndBlink) {
  SetColours(kLightRed, kBrown);
  EXPECT_EQ(TextAttr(), Attr(kLightRed, kBrown));
  TextBackground(kLightCyan);  // backgrounds use 0-7
  EXPECT_EQ(TextAttr(), Attr(kLightRed, kCyan));
  // Adding 128 to the colour sets the blink bit and keeps the cyan background.
  TextColor(kWhite + 128);
  EXPECT_EQ(TextAttr(), 0x80 | Attr(kWhite, kCyan));
}

TEST_F(Console, WaitingPresentsTheScreenFirst) {
  Window(3, 4, 20, 10);
  GotoXY(2, 3);
  Write("x");
  host.Keys("k");
  EXPECT_EQ(ReadKey(), 'k');  // a key was waiting: no need to present
  // The only key is used up, so this call has to wait and the screen must reach the host.
  EXPECT_FALSE(Run([] { ReadKey(); }));
  EXPECT_EQ(host.presented, LiveScreen());
  // The x moved the cursor to window (3, 3): 3 + 3 - 1 = 5 across, 4 + 3 - 1 = 6 down.
  EXPECT_EQ(host.cursor_col, 5);  // screen position of the window's (3, 3)
  EXPECT_EQ(host.cursor_row, 6);
}

}  // namespace
}  // namespace tavel::test
