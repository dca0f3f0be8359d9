// The default message attributes: the short text and the window that
// switches the four bits.
#include <string>

#include "areas_fixture.h"

namespace tavel::test {
namespace {

// Checks the short text made from an area's attribute bits and the window that switches those
// bits. The window tests put one area in the table, queue keys on the scripted host and run
// AttributesEditor on area 1. A run whose keys end in {Esc} returns true with the window closed;
// without {Esc} it gives false and leaves the window up, which is how its lines and colours are
// read.
TEST(AttributesText, NamesTheSetBitsInTableOrder) {
  struct Case {
    uint8_t bits;
    const char* text;
  } cases[] = {
      {0, ""},
      {kAttrPrivate | kAttrKillSent, "Pvt K/S"},
      {kAttrCrash | kAttrFileAttach, "Crash F/A "},
      {kAttrCrash, "Crash "},
      {0xFF, "Pvt Crash F/A K/S"},
      {0x6C, ""},  // bits 2, 3, 5 and 6 are not shown
  };
  // The first three names bring their own trailing blank and K/S has none, so the crash bit alone
  // gives "Crash " with the blank kept.
  for (const Case& c : cases) {
    AreaRec a{};
    a.Set(ar::DefaultAttributes, c.bits);
    EXPECT_EQ(AttributesText(a), c.text) << int(c.bits);
  }
}

class AttributesTest : public AreasTest {
 protected:
  void SetUp() override {
    AreasTest::SetUp();
    // Indexing a slot without an area throws, so area 1 must exist before a test sets its bits.
    AddAreas(1);
  }
};

TEST_F(AttributesTest, EnterSwitchesTheCurrentLinesBitOnly) {
  struct Case {
    uint8_t before;
    const char* keys;
    uint8_t after;
    int beeps;
  } cases[] = {
      {0, "{Enter}{Down 3}{Enter}", kAttrPrivate | kAttrKillSent, 0},
      {kAttrPrivate | kAttrKillSent, "{Enter}", kAttrKillSent, 0},
      {0, "{Down}{Enter}", kAttrCrash, 0},
      {0, "{Up}{Enter}", kAttrKillSent, 0},
      {0, "{End}{Up}{Enter}", kAttrFileAttach, 0},
      {0, "{Down 4}{Enter}", kAttrPrivate, 0},  // Down from line 4 wraps to 1
      {0, "{End}{Home}{Enter}", kAttrPrivate, 0},
      {0, "x{PgDn}", 0, 2},
      // The four bits nobody edits here survive any number of switches.
      {0x6C, "{Enter}{Down}{Enter}{Down}{Enter}{Down}{Enter}", 0xFF, 0},
      {0xFF, "{Enter}{Down}{Enter}{Down}{Enter}{Down}{Enter}{Enter}", 0x6C | kAttrKillSent, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Areas[1].Set(ar::DefaultAttributes, c.before);
    // A known filling, so that the last check shows the closed window put back what it covered.
    LiveScreen().fill(7);
    const ScreenImage before = LiveScreen();
    // The host serves all the cases and keeps counting, so each case looks at the difference.
    const int beeps = host.Beeps();
    host.Keys(std::string(c.keys) + "{Esc}");
    ASSERT_TRUE(Run([] { AttributesEditor(1); }));
    EXPECT_EQ(Areas[1].Get(ar::DefaultAttributes), c.after);
    EXPECT_EQ(host.Beeps() - beeps, c.beeps);
    EXPECT_TRUE(LiveScreen() == before);
  }
}

TEST_F(AttributesTest, WindowShowsEachLineAndHighlightsTheCurrentOne) {
  Areas[1].Set(ar::DefaultAttributes, kAttrCrash);
  host.Keys("{Down}{Esc}");
  ASSERT_TRUE(Run([] { AttributesEditor(1); }));
  host.Keys("{Up}");
  ASSERT_FALSE(Run([] { AttributesEditor(1); }));  // every opening starts on line 1
  EXPECT_EQ(TextAt(55, 13, 12), " Attributes ");
  EXPECT_EQ(AttrAt(55, 13), Attr(kYellow, kBlue));
  const char* lines[] = {" Private   : No ", " Crash     : Yes", " F/Attach  : No ",
                         " Kill/Sent : No "};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(TextAt(51, 14 + i, 16), lines[i]);
    EXPECT_EQ(CharAt(68, 14 + i), 179);  // the frame's right side is never cleared
    const uint8_t attr = i == 3 ? Attr(kBlue, kLightGrey) : Attr(kLightGrey, kBlack);
    EXPECT_EQ(AttrAt(51, 14 + i), attr);
    // Column 67 is one past the 16 text columns, so the bar covers 17 cells.
    EXPECT_EQ(AttrAt(67, 14 + i), attr);
  }
  EXPECT_EQ(RowText(25), Fit(" Flag Kill/Sent", 80));
}

TEST_F(AttributesTest, MonochromeColours) {
  host.SetColours(false);
  host.Keys("{Down}");
  ASSERT_FALSE(Run([] { AttributesEditor(1); }));
  EXPECT_EQ(AttrAt(50, 13), Attr(kWhite, kBlack));  // the frame
  EXPECT_EQ(AttrAt(55, 13), Attr(kBlack, kLightGrey));
  EXPECT_EQ(AttrAt(51, 14), Attr(kLightGrey, kBlack));
  EXPECT_EQ(AttrAt(51, 15), Attr(kBlack, kLightGrey));
  EXPECT_EQ(AttrAt(67, 15), Attr(kBlack, kLightGrey));
  EXPECT_EQ(RowText(25), Fit(" Flag Crash", 80));
}

}  // namespace
}  // namespace tavel::test
