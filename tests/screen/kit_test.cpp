/*
 * Checks the shared screen routines: saved images, frames, bars, cursor shapes, colours per
 * display, text fitting, key reading, waits, sounds and the error box. The tests call a routine
 * directly and read the result from the live screen by absolute column and row, or from the
 * scripted host, which records tones, bells and what was presented. Time is the host's own clock,
 * so durations are compared exactly. The window, text colours and cursor are shared state, which
 * is why several tests set them first and check them afterwards.
 */
#include <array>

#include "support/screen_test.h"

namespace tavel::test {
namespace {

using Kit = ScreenTest;

// A screen where every cell differs: all 256 characters in many colours.
void FillPattern() {
  for (int i = 0; i < kScreenCols * kScreenRows; ++i) {
    LiveScreen()[i * 2] = static_cast<uint8_t>(i);
    LiveScreen()[i * 2 + 1] = static_cast<uint8_t>(i * 7 + 3);
  }
}

TEST_F(Kit, SavedSlotGivesEveryCellBack) {
  FillPattern();
  const ScreenImage before = LiveScreen();
  // A small window is set first, to show that a copy takes the whole screen and not just the
  // window's part.
  Window(5, 5, 30, 10);
  GotoXY(3, 2);
  SetColours(kYellow, kRed);
  // The first number is the source, and 0 is the live screen: 0, 2 saves to slot 2 and 2, 0
  // restores from it.
  CopyScreen(0, 2);
  CopyScreen(0, 3);
  DrawFrame(10, 2, 57, 7, kBlack, kLightCyan);
  Write("drawn over");
  CopyScreen(0, 1);  // another slot, another image
  ClrScr();
  CopyScreen(2, 0);
  EXPECT_EQ(LiveScreen(), before);
  EXPECT_EQ(Slot(3), before);
  EXPECT_NE(Slot(1), before);

  // Copying leaves the window, cursor and colours alone.
  Window(5, 5, 30, 10);
  GotoXY(3, 2);
  SetColours(kYellow, kRed);
  CopyScreen(1, 0);
  CopyScreen(0, 0);
  EXPECT_EQ(LiveScreen(), Slot(1));
  EXPECT_EQ(WindowLeft(), 5);
  EXPECT_EQ(WindowBottom(), 10);
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 2);
  EXPECT_EQ(TextAttr(), Attr(kYellow, kRed));
}

TEST_F(Kit, DrawFrameOccupiesItsRectangleAndScrollsNothing) {
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenCols; ++col) {
      LiveScreen()[CellOffset(col, row)] = 'x';
      LiveScreen()[CellOffset(col, row) + 1] = Attr(kWhite, kBlue);
    }
  // This window is narrower than the box and does not contain it; the frame's coordinates must
  // count from the screen's corner all the same.
  Window(20, 3, 40, 20);
  // The background colour comes first here, the reverse of SetColours and Attr. Columns 10 to 57
  // are 48 cells: two corners and 46 line characters.
  DrawFrame(10, 2, 57, 7, kBlack, kLightCyan);

  EXPECT_EQ(TextAt(10, 2, 48), "\xDA" + std::string(46, '\xC4') + "\xBF");
  for (int row = 3; row <= 6; ++row)
    EXPECT_EQ(TextAt(10, row, 48), "\xB3" + std::string(46, ' ') + "\xB3") << row;
  EXPECT_EQ(TextAt(10, 7, 48), "\xC0" + std::string(46, '\xC4') + "\xD9");
  for (int row = 2; row <= 7; ++row)
    for (int col = 10; col <= 57; ++col) {
      // Edge cells must match in both colours. Inside, the background is enough, as a foreground
      // does not show on a blank.
      bool edge = row == 2 || row == 7 || col == 10 || col == 57;
      if (edge)
        ASSERT_EQ(AttrAt(col, row), Attr(kLightCyan, kBlack)) << col << "," << row;
      else
        ASSERT_EQ(Bg(col, row), kBlack) << col << "," << row;
    }
  // Nothing around the box changed: no scroll, no spill.
  EXPECT_EQ(RowText(1), std::string(80, 'x'));
  EXPECT_EQ(RowText(8), std::string(80, 'x'));
  EXPECT_EQ(CharAt(9, 4), 'x');
  EXPECT_EQ(CharAt(58, 4), 'x');
  EXPECT_EQ(AttrAt(10, 8), Attr(kWhite, kBlue));
  // The window is the whole screen again, the colours the frame's.
  EXPECT_EQ(WindowLeft(), 1);
  EXPECT_EQ(WindowTop(), 1);
  EXPECT_EQ(WindowRight(), 80);
  EXPECT_EQ(WindowBottom(), 25);
  EXPECT_EQ(TextAttr(), Attr(kLightCyan, kBlack));
}

TEST_F(Kit, DrawFrameOnTheBottomRowDrawsWithoutScrolling) {
  // A marker in the top left corner: if writing the last cell of the screen, column 80 of row 25,
  // scrolled it, the T would be gone.
  LiveScreen()[CellOffset(1, 1)] = 'T';
  DrawFrame(1, 20, 80, 25, kBlue, kWhite);
  EXPECT_EQ(CharAt(1, 1), 'T');
  EXPECT_EQ(CharAt(1, 20), 0xDA);
  EXPECT_EQ(CharAt(80, 20), 0xBF);
  EXPECT_EQ(CharAt(1, 25), 0xC0);
  EXPECT_EQ(CharAt(80, 25), 0xD9);
  // After a scroll by one row the frame's corner would stand here.
  EXPECT_EQ(CharAt(1, 19), 0);
  EXPECT_EQ(WindowBottom(), 25);
}

TEST_F(Kit, CursorShapesPerDisplay) {
  struct Display {
    const char* what;
    bool colours;
    const char* no_color;  // nullptr: unset
    uint8_t normal_start, insert_start, end;
  };
  // An empty NO_COLOR counts as unset, while the value 1 gives the mono shapes even on a host with
  // colours.
  const Display displays[] = {
      {"colour", true, nullptr, 6, 4, 7},
      {"empty NO_COLOR is colour", true, "", 6, 4, 7},
      {"no colours", false, nullptr, 12, 10, 13},
      {"NO_COLOR set", true, "1", 12, 10, 13},
  };
  for (const Display& d : displays) {
    SCOPED_TRACE(d.what);
    host.SetColours(d.colours);
    // The host is kept from row to row, so a row without the variable has to remove it, or the
    // previous value would carry over.
    if (d.no_color)
      host.SetEnv("NO_COLOR", d.no_color);
    else
      host.UnsetEnv("NO_COLOR");
    EXPECT_EQ(VideoMode(), d.normal_start == 12 ? 7 : 3);
    EXPECT_EQ(MonoDisplay(), d.normal_start == 12);

    CursorShape(true);
    EXPECT_EQ(GetCursorType(), (CursorType{d.insert_start, d.end}));
    CursorOff();
    EXPECT_TRUE(GetCursorType().Hidden());
    EXPECT_EQ(GetCursorType().start, 0x20);
    CursorOn();
    EXPECT_EQ(GetCursorType(), (CursorType{d.normal_start, d.end}));
    CursorShape(true);
    CursorShape(false);
    EXPECT_EQ(GetCursorType(), (CursorType{d.normal_start, d.end}));
    // The host gets the cursor with the screen.
    Present();
    EXPECT_EQ(host.cursor, (CursorType{d.normal_start, d.end}));
  }
}

TEST_F(Kit, TrimLeftAndUpperCase) {
  // Leading spaces go and nothing else: a tab stops the trimming, trailing spaces stay, and a
  // string of spaces becomes empty.
  const std::pair<std::string, std::string> trims[] = {
      {"   2:332/10", "2:332/10"}, {"", ""}, {"    ", ""}, {"\tx ", "\tx "}, {" a b ", "a b "}};
  for (auto [in, out] : trims) {
    std::string s = in;
    TrimLeft(s);
    EXPECT_EQ(s, out) << "[" << in << "]";
  }
  EXPECT_EQ(UpperCaseStr("c:\\mail\\in"), "C:\\MAIL\\IN");
  // Only a-z change; the code page 437 letters above 127 stay.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string upper = UpperCaseStr(all);
  ASSERT_EQ(upper.size(), 256u);
  // Compared as unsigned bytes, because char may be signed and 200 would then read as -56.
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(static_cast<uint8_t>(upper[b]), b >= 'a' && b <= 'z' ? b - 32 : b) << b;
}

TEST_F(Kit, BeepIsATenthOfASecondUnlessSilent) {
  // A non-zero argument is the silent case: no tone, no delay and no time spent.
  const uint64_t start = host.NowMs();
  Beep(1);
  EXPECT_TRUE(host.tones.empty());
  EXPECT_TRUE(host.delays.empty());
  EXPECT_EQ(host.NowMs(), start);

  Beep(0);
  // One beep leaves two records: 4000 Hz at the start and 0 Hz, the end of the tone, 100 ms later.
  ASSERT_EQ(host.tones.size(), 2u);
  EXPECT_EQ(host.tones[0].hz, 4000);
  EXPECT_EQ(host.tones[0].at_ms, start);
  EXPECT_EQ(host.tones[1].hz, 0);
  EXPECT_EQ(host.tones[1].at_ms, start + 100);
  EXPECT_EQ(host.bells, 0);
  ConsoleBell();
  EXPECT_EQ(host.bells, 1);
}

TEST_F(Kit, UnusedExtendedKeyBeepsOnce) {
  host.Keys("{F1}{Alt-X}q");
  int other = 0;
  // F1 and Alt-X must arrive as one value each. If GetKey gave a lead byte separately, other would
  // pass 2 and the beeps with it.
  for (int key = GetKey(); key != 'q'; key = GetKey()) {
    ++other;
    KeyBeep();
  }
  EXPECT_EQ(other, 2);
  EXPECT_EQ(host.Beeps(), 2);
}

TEST_F(Kit, GetKeyReadsExtendedKeysAndIgnoresALoneZero) {
  host.Keys("a{Down}{Alt-M}{Byte 200}{Null}");
  EXPECT_EQ(GetKey(), 'a');
  EXPECT_EQ(GetKey(), kKeyDown);
  EXPECT_EQ(GetKey(), kKeyAltM);
  EXPECT_EQ(GetKey(), 200);
  EXPECT_FALSE(Run([] { GetKey(); }));  // the 0 alone is dropped; the wait goes on
}

TEST_F(Kit, WaitKeyOrTimeoutEndsOnTimeOrKeyAndDropsKeys) {
  const uint64_t start = host.NowMs();
  WaitKeyOrTimeout(2000);
  EXPECT_EQ(host.NowMs(), start + 2000);

  host.Keys("{Wait 500}ab{Down}");
  WaitKeyOrTimeout(2000);
  // The first wait took its full 2000 ms and the second ended when keys came after 500 ms, which
  // makes 2500.
  EXPECT_EQ(host.NowMs(), start + 2500);
  EXPECT_TRUE(host.ScriptEmpty());
}

// The right button is Esc: it closes an error box and ends the wait of a
// notice; a left click and the wheel do neither.
TEST_F(Kit, RightButtonClosesErrorBoxAndNotice) {
  for (bool box : {true, false}) {
    SCOPED_TRACE(box ? "error box" : "notice");
    host = ScriptedHost();
    SetHost(&host);
    const uint64_t start = host.NowMs();
    // Click and wheel come at 100 ms and the right button at 200 ms, so the end time tells which
    // of them ended the wait.
    host.Keys("{Wait 100}").Click(40, 12).Wheel(true, 40, 12).Keys("{Wait 100}");
    host.RightClick(40, 12).Keys("z");
    if (box)
      ErrorBox(3, 20, "ERROR: no such file", Alert::kBeep, 0);
    else
      WaitKeyOrTimeout(2000);
    EXPECT_EQ(host.NowMs(), start + 200);       // ended by the right button, not the time
    EXPECT_EQ(host.KeysLeft(), box ? 1u : 0u);  // the notice drops the keys waiting
  }
}

TEST_F(Kit, ErrorBoxWaitsForOneKeyAndRestores) {
  FillPattern();
  const ScreenImage before = LiveScreen();
  // The pause makes the box wait, and so present itself, before F1 comes.
  host.Keys("{Wait 200}{F1}z");
  ErrorBox(3, 20, "ERROR: no such file", Alert::kBeep, 0);
  // The box is gone from the live screen once ErrorBox returns, so its look is taken from the
  // image the host was given while it waited.
  const ScreenImage shown = host.presented;
  EXPECT_EQ(LiveScreen(), before);
  EXPECT_EQ(host.KeysLeft(), 1u);  // F1 taken whole, z left
  EXPECT_EQ(host.Beeps(), 1);

  auto at = [&](int col, int row) { return shown[CellOffset(col, row)]; };
  auto attr = [&](int col, int row) { return shown[CellOffset(col, row) + 1]; };
  EXPECT_EQ(at(15, 10), 0xDA);
  EXPECT_EQ(at(65, 14), 0xD9);
  EXPECT_EQ(attr(15, 10), Attr(kLightCyan, kRed));
  std::string msg, prompt;
  for (int i = 0; i < 19; ++i) msg.push_back(static_cast<char>(at(20 + i, 11)));
  for (int i = 0; i < 27; ++i) prompt.push_back(static_cast<char>(at(28 + i, 13)));
  EXPECT_EQ(msg, "ERROR: no such file");
  EXPECT_EQ(attr(20, 11), Attr(kWhite, kRed));
  EXPECT_EQ(prompt, "Press any key to continue: ");
  EXPECT_EQ(attr(28, 13), Attr(kYellow, kRed));
  EXPECT_EQ(at(16, 12), ' ');
  // Picks out the three background bits of the attribute.
  EXPECT_EQ((attr(16, 12) >> 4) & 7, kRed);

  host.Keys("k");
  // The alert kind chooses the sound: this one rings the bell, and the tone count stays at the 1
  // of the first box.
  ErrorBox(3, 20, "ERROR: again", Alert::kBell, 0);
  EXPECT_EQ(host.bells, 1);
  EXPECT_EQ(host.Beeps(), 1);
}

TEST_F(Kit, SharedColourTablePerDisplay) {
  struct Element {
    const char* what;
    // Held as a function, so that the colours are asked for again after the display has been
    // switched.
    Colours (*colours)();
    Colours mono, colour;
  };
  // On mono, titles and the highlight are told apart by black on light grey; items and the help
  // line look the same on both displays.
  const Element elements[] = {
      {"menu title", MenuTitleColours, {kBlack, kLightGrey}, {kBlue, kLightGrey}},
      {"window title", WindowTitleColours, {kBlack, kLightGrey}, {kYellow, kBlue}},
      {"pick title", PickTitleColours, {kBlack, kLightGrey}, {kYellow, kRed}},
      {"items", ItemColours, {kLightGrey, kBlack}, {kLightGrey, kBlack}},
      {"highlight", HighlightColours, {kBlack, kLightGrey}, {kBlue, kLightGrey}},
      {"help line", HelpLineColours, {kLightGrey, kBlack}, {kLightGrey, kBlack}},
      {"field", FieldColours, {kYellow, kBlack}, {kYellow, kRed}},
  };
  for (bool mono : {true, false}) {
    host.SetColours(!mono);
    for (const Element& e : elements) {
      SCOPED_TRACE(std::string(e.what) + (mono ? " mono" : " colour"));
      const Colours got = e.colours();
      const Colours want = mono ? e.mono : e.colour;
      EXPECT_EQ(got.fg, want.fg);
      EXPECT_EQ(got.bg, want.bg);
    }
    EXPECT_EQ(MenuFrameColour(), mono ? kWhite : kLightCyan);
    EXPECT_EQ(ListFrameColour(), mono ? kWhite : kLightBlue);
  }
}

TEST_F(Kit, BarLinesReachTheWindowEdge) {
  Window(10, 5, 30, 9);
  // Column 2 of a window that starts at 10 is screen column 11. The bar runs on to the window's
  // edge at 30, which is 20 cells, so Item is followed by 16 blanks.
  WriteBarLine(2, 1, "Item", true);
  WriteBarLine(2, 2, "Other", false);
  WholeScreen();
  EXPECT_EQ(TextAt(11, 5, 20), "Item" + std::string(16, ' '));
  EXPECT_EQ(AttrAt(30, 5), Attr(kBlue, kLightGrey));
  EXPECT_EQ(AttrAt(31, 5), 0);
  EXPECT_EQ(AttrAt(30, 6), Attr(kLightGrey, kBlack));
  host.SetColours(false);
  HelpLine("Help");
  EXPECT_EQ(RowText(25), "Help" + std::string(76, ' '));
  EXPECT_EQ(WindowTop(), 1);
}

// The end of a path tells more than its start, so the cut is made on the left. The long path has
// 19 characters: with room for 18, three dots and its last 15 are given. At 3 the dots would use
// up the room, so the last three characters stand alone.
TEST_F(Kit, ShortenLeftKeepsTheEnd) {
  struct Case {
    const char* text;
    size_t room;
    const char* shortened;
  } cases[] = {
      {"/bin/sh", 7, "/bin/sh"},                          // fits exactly
      {"/bin/sh", 30, "/bin/sh"},                         // fits
      {"/usr/local/bin/bash", 18, ".../local/bin/bash"},  // one over
      {"/usr/local/bin/bash", 4, "...h"},
      {"/usr/local/bin/bash", 3, "ash"},  // no room for the dots
      {"/usr/local/bin/bash", 0, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.room));
    const std::string got = ShortenLeft(c.text, c.room);
    EXPECT_EQ(got, c.shortened);
    EXPECT_LE(got.size(), c.room);
  }
}

// Fit forces text to a width, with blanks on the right or by cutting. RightAlign pads on the left
// but does not cut: 123456 in 3 columns keeps its six digits, so a caller must allow for the
// overrun.
TEST_F(Kit, FitAndRightAlign) {
  EXPECT_EQ(Fit("abc", 5), "abc  ");
  EXPECT_EQ(Fit("abcdef", 3), "abc");
  EXPECT_EQ(Fit("", 2), "  ");
  EXPECT_EQ(RightAlign(42, 5), "   42");
  EXPECT_EQ(RightAlign(-7, 3), " -7");
  EXPECT_EQ(RightAlign(123456, 3), "123456");
}

}  // namespace
}  // namespace tavel::test
