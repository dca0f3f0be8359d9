// The Origin entry of the menu bar: the pull-down contract around the list of
// origin lines (the list itself is tested with the other numbered lists).
#include <string>

#include "settings/menus.h"
#include "store/fields.h"
#include "support/screen_test.h"

namespace tavel::test {
namespace {

class OriginsTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    DefaultParams(Params);
    Desktop();
  }
  // Stands in for the desktop of slot 1.
  void Desktop() {
    ScreenImage& s = LiveScreen();
    for (int i = 0; i < kScreenBytes; i += 2) {
      s[i] = static_cast<uint8_t>('0' + (i / 2) % 10);
      s[i + 1] = static_cast<uint8_t>((i / 2) % 100 + 1);
    }
    CopyScreen(0, 1);
  }
  bool Open(const std::string& keys) {
    host.Keys(keys);
    return Run([&] { OriginsManager(position, escaped); });
  }
  uint8_t position = 3;
  bool escaped = true;  // cleared on entry
};

TEST_F(OriginsTest, OpensWithTitleFrameAndHelpLine) {
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "mono" : "colour");
    host.SetColours(!mono);
    EXPECT_FALSE(Open(""));
    EXPECT_EQ(TextAt(32, 1, 8), " Origin ");
    EXPECT_EQ(AttrAt(32, 1), mono ? Attr(kBlack, kLightGrey) : Attr(kBlue, kLightGrey));
    EXPECT_EQ(CharAt(1, 4), 218);
    EXPECT_EQ(CharAt(80, 15), 217);
    EXPECT_EQ(AttrAt(1, 4), Attr(mono ? kWhite : kLightCyan, kBlack));
    EXPECT_EQ(TextAt(70, 4, 9), " Origins ");
    EXPECT_EQ(AttrAt(70, 4), mono ? Attr(kBlack, kLightGrey) : Attr(kYellow, kBlue));
    EXPECT_EQ(RowText(25), Fit("Origins manager", 80));
    EXPECT_EQ(AttrAt(80, 25), Attr(kLightGrey, kBlack));
    EXPECT_EQ(TextAt(2, 5, 23), " 1 Tavel default origin");
    EXPECT_EQ(TextAt(2, 14, 23), "10 Tavel default origin");
    EXPECT_FALSE(escaped);
  }
}

TEST_F(OriginsTest, LeavingByLeftRightAndEsc) {
  struct Case {
    const char* keys;
    uint8_t from, position;
    bool escaped;
  };
  const Case cases[] = {
      {"{Left}", 3, 2, false},
      {"{Right}", 3, 4, false},
      {"{Esc}", 3, 3, true},
      {"{Down}{Enter}{Wait 1}{Esc}{Right}", 3, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    host = ScriptedHost();
    SetHost(&host);
    position = c.from;
    ASSERT_TRUE(Open(c.keys));
    EXPECT_EQ(position, c.position);
    EXPECT_EQ(escaped, c.escaped);
    EXPECT_TRUE(LiveScreen() == Slot(1));
    EXPECT_EQ(WindowRight(), 80);
    EXPECT_EQ(WindowBottom(), 25);
  }
}

TEST_F(OriginsTest, CurrentLineSurvivesLeavingAndReopening) {
  ASSERT_TRUE(Open("{Down 4}{Right}"));
  EXPECT_EQ(MenuState.origins, 5);
  ASSERT_TRUE(Open("{Up}{Left}"));
  EXPECT_EQ(MenuState.origins, 4);
  EXPECT_FALSE(Open(""));
  EXPECT_EQ(AttrAt(2, 8), Attr(kBlue, kLightGrey));
  EXPECT_EQ(AttrAt(2, 5), Attr(kLightGrey, kBlack));
}

TEST_F(OriginsTest, EditedOriginIsStoredForItsLine) {
  ASSERT_TRUE(Open("{End}{Enter}{Wait 1}Fido in the North{Enter}{Esc}"));
  EXPECT_EQ(Params.Get(gp::Origin(10)), "Fido in the North");
  EXPECT_EQ(Params.Get(gp::Origin(9)), "Tavel default origin");
  EXPECT_TRUE(ConfigChanged);
  EXPECT_TRUE(escaped);
}

// A file from another program may hold control codes in a text: the list,
// the field editor and the screen around them show each as its glyph, and
// nothing rings, moves or scrolls.
TEST_F(OriginsTest, ControlCodesInAnOriginShowAsGlyphs) {
  const std::string odd = "A\nB\aC\bD\rE";
  Params.Set(gp::Origin(1), odd);
  EXPECT_FALSE(Open(""));
  EXPECT_EQ(TextAt(2, 5, 12), " 1 " + odd);
  EXPECT_EQ(TextAt(2, 6, 23), " 2 Tavel default origin");
  EXPECT_EQ(host.bells, 0);
  EXPECT_FALSE(Open("{Enter}{Wait 1}"));
  EXPECT_EQ(TextAt(5, 5, 9), odd);
  EXPECT_EQ(TextAt(2, 6, 23), " 2 Tavel default origin");
  EXPECT_EQ(RowText(25).substr(0, 15), "Origins manager");
  EXPECT_EQ(host.bells, 0);
}

}  // namespace
}  // namespace tavel::test
