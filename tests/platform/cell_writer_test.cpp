// The cell writer without a terminal: capabilities of an xterm-like terminal
// built by hand, screen images in, the exact bytes out.
#include "platform/cell_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavel {
namespace {

std::string Num(const char* pre, int n, const char* post) {
  return pre + std::to_string(n) + post;
}

// xterm-256color as terminfo gives it (cud1, a line feed, is left out).
TermCaps Xterm() {
  TermCaps c;
  c.cup = ExpandedCap(kCapRows, kCapCols, [](int r, int col) {
    return "\033[" + std::to_string(r + 1) + ";" + std::to_string(col + 1) + "H";
  });
  auto one = [](const char* post, int base) {
    return ExpandedCap(kCapCols + 1, 1, [=](int n, int) { return Num("\033[", n + base, post); });
  };
  c.hpa = one("G", 1);
  c.cuf = one("C", 0);
  c.cub = one("D", 0);
  c.cud = one("B", 0);
  c.cuu = one("A", 0);
  c.ech = one("X", 0);
  c.setaf = ExpandedCap(
      16, 1, [](int n, int) { return n < 8 ? Num("\033[3", n, "m") : Num("\033[9", n - 8, "m"); });
  c.setab = ExpandedCap(
      16, 1, [](int n, int) { return n < 8 ? Num("\033[4", n, "m") : Num("\033[10", n - 8, "m"); });
  c.cr = "\r";
  c.cuf1 = "\033[C";
  c.cub1 = "\b";
  c.cuu1 = "\033[A";
  c.el = "\033[K";
  c.sgr0 = "\033(B\033[m";
  c.bold = "\033[1m";
  c.blink = "\033[5m";
  c.rev = "\033[7m";
  c.smacs = "\033(0";
  c.rmacs = "\033(B";
  for (char ch : std::string("``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"))
    c.acs_map[ch] = ch;
  c.ansi_sgr = true;
  c.bce = true;
  c.mono = false;
  c.colour16 = true;
  c.utf8 = true;
  return c;
}

ScreenImage Blank(uint8_t attr = 0x07) {
  ScreenImage img{};
  for (int i = 0; i < kScreenCols * kScreenRows; ++i) {
    img[i * 2] = ' ';
    img[i * 2 + 1] = attr;
  }
  return img;
}

void Put(ScreenImage& img, int col, int row, std::string_view text, uint8_t attr = 0x07) {
  for (char ch : text) {
    img[CellOffset(col, row)] = static_cast<uint8_t>(ch);
    img[CellOffset(col, row) + 1] = attr;
    ++col;
  }
}

constexpr int kHidden = 0;  // a row for the cursor: hidden

std::string Update(CellWriter& w, const ScreenImage& img, int col = 1, int row = kHidden,
                   int rows = 25, int cols = 80) {
  return w.Update(img, col, row, row == kHidden, rows, cols);
}

TEST(CellWriter, FirstImageErasesEveryRowThenOnlyChangesGo) {
  CellWriter w(Xterm());
  std::string expected = "\033[1;1H\033[0;37;40m\033[K";
  for (int r = 2; r <= 25; ++r) expected += "\033[1B\033[K";
  EXPECT_EQ(Update(w, Blank()), expected);
  EXPECT_EQ(Update(w, Blank()), "");
  w.Invalidate();
  // From the last row up is shorter than the address.
  EXPECT_EQ(Update(w, Blank()), "\033[24A\033[K" + expected.substr(expected.find("\033[K") + 3));
}

// Each case starts from a blank screen that the writer has written, plus one
// glyph at (1, 25) so that the look and the character set are known.
struct Case {
  const char* name;
  std::vector<std::pair<std::pair<int, int>, std::pair<std::string, uint8_t>>> puts;
  int cursor_col, cursor_row;
  std::string expected;
};

TEST(CellWriter, ChangedCellsWithTheCheapestMoveAndColour) {
  const Case cases[] = {
      {"one cell", {{{10, 5}, {"A", 0x07}}}, 1, kHidden, "\033[5;10HA"},
      {"a gap of two blanks is written again",
       {{{10, 5}, {"A", 0x07}}, {{13, 5}, {"B", 0x07}}},
       1,
       kHidden,
       "\033[5;10HA  B"},
      {"a longer gap is a forward move",
       {{{10, 5}, {"A", 0x07}}, {{30, 5}, {"B", 0x07}}},
       1,
       kHidden,
       "\033[5;10HA\033[19CB"},
      {"back and down is a full address",
       {{{10, 5}, {"A", 0x07}}, {{5, 6}, {"B", 0x07}}},
       1,
       kHidden,
       "\033[5;10HA\033[6;5HB"},
      {"straight down a column",
       {{{10, 5}, {"A", 0x07}}, {{11, 6}, {"B", 0x07}}},
       1,
       kHidden,
       "\033[5;10HA\033[1BB"},
      {"colours: only what changes, then a reset to go back from blink",
       {{{1, 1}, {"A", 0x1E}}, {{2, 1}, {"B", 0x9E}}, {{3, 1}, {"C", 0x07}}},
       1,
       kHidden,
       "\033[1;1H\033[93;44mA\033[5mB\033[0;37;40mC"},
      {"box drawing in UTF-8",
       {{{1, 2}, {"\xC4\xB3", 0x07}}},
       1,
       kHidden,
       "\033[2;1H\xE2\x94\x80\xE2\x94\x82"},
      {"the visible cursor goes to its place", {{{10, 5}, {"A", 0x07}}}, 12, 5, "\033[5;10HA "},
      {"a visible cursor moves alone", {}, 1, 1, "\033[1;1H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellWriter w(Xterm());
    ScreenImage img = Blank();
    Put(img, 1, 25, "x");
    Update(w, img);
    for (const auto& [at, what] : c.puts) Put(img, at.first, at.second, what.first, what.second);
    EXPECT_EQ(Update(w, img, c.cursor_col, c.cursor_row), c.expected);
  }
}

TEST(CellWriter, BlanksAreErasedWhenThatIsShorter) {
  CellWriter w(Xterm());
  ScreenImage img = Blank();
  Put(img, 1, 3, std::string(40, 'X'));
  Put(img, 1, 4, std::string(40, 'X'));
  Put(img, 1, 5, "XXXXX");
  Update(w, img);
  // To the end of the row on an 80-column terminal: erase to the end of the
  // line; five blanks are shorter written.
  const ScreenImage blank = Blank();
  img = blank;
  Put(img, 1, 4, std::string(40, 'X'));
  EXPECT_EQ(Update(w, img), "\033[22A\033[K\033[2B     ");
  // On a wider terminal the erase would clear columns beyond the screen:
  // the blanks are erased by count.
  CellWriter wide(Xterm());
  img = Blank();
  Put(img, 1, 3, std::string(40, 'X'));
  Update(wide, img, 1, kHidden, 25, 100);
  EXPECT_EQ(Update(wide, blank, 1, kHidden, 25, 100), "\033[22A\033[40X");
  // Reverse cells are never erased; without bce a coloured background is not.
  TermCaps no_bce = Xterm();
  no_bce.bce = false;
  CellWriter plain(no_bce);
  Update(plain, Blank(0x1F));
  EXPECT_EQ(Update(plain, Blank(0x1F)), "");
}

TEST(CellWriter, LineDrawingSetWithoutUtf8) {
  TermCaps caps = Xterm();
  caps.utf8 = false;
  caps.local[0x9A].assign(1, '\xDC');  // a locale with U with diaeresis
  CellWriter w(caps);
  ScreenImage img = Blank();
  Put(img, 1, 25, "x");
  Update(w, img);
  Put(img, 1, 2,
      "\xC4\xC4"
      "a\x9A\xB0\x01");
  // Box and shade by the ACS letters, the locale's own character, and ASCII
  // for a glyph neither has.
  EXPECT_EQ(Update(w, img), "\033[2;1H\033(0qq\033(Ba\xDC\033(0a\033(Bo");
}

TEST(CellWriter, MonochromeAndTerminalsWithoutCombinedSgr) {
  TermCaps mono = Xterm();
  mono.mono = true;
  CellWriter w(mono);
  ScreenImage img = Blank();
  Put(img, 1, 25, "x");
  Update(w, img);
  // Bright is bold, a background is reverse, text in its own background
  // colour is not seen.
  Put(img, 1, 1, "A", 0x0F);
  Put(img, 2, 1, "B", 0x70);
  Put(img, 3, 1, "C", 0x11);
  EXPECT_EQ(Update(w, img), "\033[1;1H\033[1mA\033[0;7mB ");

  TermCaps old = Xterm();
  old.ansi_sgr = false;
  CellWriter v(old);
  img = Blank();
  Put(img, 1, 25, "x");
  Update(v, img);
  Put(img, 1, 1, "A", 0x9E);
  EXPECT_EQ(Update(v, img), "\033[1;1H\033(B\033[m\033[5m\033[93m\033[44m\033(BA");
}

// Terminfo's 8 colours: a bright foreground is bold, until the terminal
// shows that it has the 16; then SGR 90-97, everything written again. Not
// where the SGR is not ANSI's or there are no colours.
TEST(CellWriter, BrightColoursOnceTheTerminalShowsItHasThem) {
  TermCaps eight = Xterm();
  eight.colour16 = false;
  CellWriter w(eight);
  ScreenImage img = Blank();
  Put(img, 1, 25, "x");
  Update(w, img);
  Put(img, 1, 1, "A", 0x1F);  // white on blue
  Put(img, 2, 1, "B", 0x1E);  // yellow on blue
  Put(img, 3, 1, "C", 0x17);  // light grey on blue
  EXPECT_EQ(Update(w, img), "\033[1;1H\033[1;44mA\033[33mB\033[0;37;44mC");
  EXPECT_TRUE(w.UseBrightColours());
  const std::string again = Update(w, img);
  EXPECT_NE(again.find("\r\033[97mA\033[93mB\033[37mC"), std::string::npos)
      << testing::PrintToString(again);
  EXPECT_NE(again.find("x"), std::string::npos);  // every cell, not only the bright ones
  EXPECT_EQ(again.find("\033[1m"), std::string::npos);
  EXPECT_EQ(again.find(";1;"), std::string::npos);
  EXPECT_FALSE(w.UseBrightColours());  // once
  EXPECT_EQ(Update(w, img), "");

  for (bool mono : {true, false}) {
    TermCaps caps = Xterm();
    caps.colour16 = false;
    caps.mono = mono;
    caps.ansi_sgr = mono;  // mono: ANSI SGR but no colours; else colours without ANSI SGR
    CellWriter v(caps);
    EXPECT_FALSE(v.UseBrightColours()) << mono;
    ScreenImage one = Blank();
    Put(one, 1, 25, "x");
    Update(v, one);
    Put(one, 1, 1, "A", 0x0F);
    EXPECT_EQ(Update(v, one),
              mono ? "\033[1;1H\033[1mA" : "\033[1;1H\033(B\033[m\033[1m\033[37m\033[40m\033(BA")
        << mono;
  }
}

TEST(CellWriter, TwentyFourRowsLeaveOutRow24UnlessTheCursorIsThere) {
  CellWriter w(Xterm());
  ScreenImage img = Blank();
  Update(w, img, 1, kHidden, 24);
  EXPECT_EQ(w.HiddenRow(), 23);
  Put(img, 1, 24, "R");
  Put(img, 1, 25, "S");
  // Row 25 is on the terminal's last row, where the erase left the cursor;
  // row 24 is not shown.
  EXPECT_EQ(Update(w, img, 1, kHidden, 24), "\033(BS");
  // The cursor on row 24: that row takes the last line, written in full.
  const std::string shown = Update(w, img, 2, 24, 24);
  EXPECT_EQ(w.HiddenRow(), 24);
  EXPECT_EQ(shown.find('S'), std::string::npos);
  EXPECT_EQ(shown.substr(shown.size() - 8), "\033[1BR\033[K");
}

TEST(CellWriter, WithoutDelayedWrapTheLastCellIsLeftAlone) {
  TermCaps caps = Xterm();
  caps.skip_corner = true;
  CellWriter w(caps);
  ScreenImage img = Blank();
  Put(img, 1, 25, "x");
  Update(w, img);
  Put(img, 80, 25, "Z");
  EXPECT_EQ(Update(w, img), "");
  Put(img, 79, 25, "Y");
  EXPECT_EQ(Update(w, img), "\033[77CY");
}

TEST(CellWriter, HandOverForgetsTheLookAndThePlace) {
  CellWriter w(Xterm());
  ScreenImage img = Blank();
  Put(img, 1, 25, "x");
  Update(w, img);
  EXPECT_EQ(w.HandOver(), "\033(B\033[m");  // sgr0 selects the normal set too
  Put(img, 2, 25, "y");
  EXPECT_EQ(Update(w, img), "\033[25;2H\033[0;37;40m\033(By");
  TermCaps caps = Xterm();
  caps.sgr0 = "\033[m";
  EXPECT_EQ(CellWriter(caps).HandOver(), "\033[m\033(B");
}

}  // namespace
}  // namespace tavel
