// The domains editor: the address panel, the list, and the zone-then-name edit.
#include <string>

#include "settings/menus.h"
#include "support/screen_test.h"

namespace tavel::test {
namespace {

// The tests run the domains editor on scripted keys, with only the first and last of its twenty
// entries filled. They read back the address panel, the list and the stored zones and names. An
// edit goes through two fields, zone and then name, and each needs a {Wait 1} in the script before
// its keys.
class DomainsTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The x makes this no numeric address, so the panel must show the text as it is.
    MainAddressText = "2:332/10.x";
    Params.SetAka(2, {39, 1, 2, 3});
    SetEntry(1, 2, "fidonet");
    SetEntry(20, 150, "zone150");
  }
  static void SetEntry(int i, uint8_t zone, const std::string& name) {
    Params.Set(gp::DomainZone(i), zone);
    Params.Set(gp::DomainName(i), name);
  }
  bool Open(const std::string& keys) {
    host.Keys(keys);
    return Run([] { DomainsEditor(); });
  }
  // Entry i stands on row 3 + i, below the heading on row 3. The result is 0 for no bar and also
  // for more than one.
  int Highlighted() {
    int found = 0;
    for (int i = 1; i <= 20; ++i)
      if (AttrAt(43, 3 + i) == Attr(kBlue, kLightGrey)) {
        if (found) return 0;
        found = i;
      }
    return found;
  }
};

TEST_F(DomainsTest, OpeningDrawsPanelAndList) {
  EXPECT_FALSE(Open(""));
  // Reference panel.
  EXPECT_EQ(CharAt(1, 7), 218);
  EXPECT_EQ(CharAt(40, 19), 217);
  EXPECT_EQ(Fg(40, 10), kLightBlue);
  EXPECT_EQ(TextAt(27, 7, 11), " Addresses ");
  EXPECT_EQ(AttrAt(27, 7), Attr(kYellow, kBlue));
  // The panel shows the main address on row 8 and Aka n on row 8 + n, so Aka 10 is on row 18, the
  // last one inside the frame.
  EXPECT_EQ(TextAt(2, 8, 38), Fit(" Main   : 2:332/10.x", 38));
  EXPECT_EQ(TextAt(2, 10, 38), Fit(" Aka  2 : 39:1/2.3", 38));
  EXPECT_EQ(TextAt(2, 18, 38), Fit(" Aka 10 : 0:0/0.0", 38));
  EXPECT_EQ(AttrAt(2, 8), Attr(kLightGrey, kBlack));  // no cursor in the panel
  EXPECT_EQ(CharAt(40, 8), 179);
  // Domain list.
  EXPECT_EQ(CharAt(42, 2), 218);
  EXPECT_EQ(CharAt(80, 24), 217);
  EXPECT_EQ(TextAt(69, 2, 9), " Domains ");
  EXPECT_EQ(AttrAt(69, 2), Attr(kYellow, kBlue));
  EXPECT_EQ(TextAt(43, 3, 12), "Zone  Domain");
  EXPECT_EQ(AttrAt(43, 3), Attr(kLightCyan, kBlack));
  // A line is a blank, the zone right-aligned in columns 44 to 46, two blanks, and the name from
  // column 49.
  EXPECT_EQ(TextAt(43, 4, 37), Fit("   2  fidonet", 37));
  EXPECT_EQ(TextAt(43, 5, 37), Fit("   0  ", 37));
  EXPECT_EQ(TextAt(43, 23, 37), Fit(" 150  zone150", 37));
  for (int col = 43; col <= 79; ++col) EXPECT_EQ(AttrAt(col, 4), Attr(kBlue, kLightGrey)) << col;
  EXPECT_EQ(AttrAt(43, 5), Attr(kLightGrey, kBlack));
  EXPECT_EQ(CharAt(80, 4), 179);
  EXPECT_EQ(CharAt(42, 4), 179);
}

TEST_F(DomainsTest, MovesWrapAndEscRestoresTheScreen) {
  struct Case {
    const char* keys;
    int entry;
  } cases[] = {{"{Up}", 20}, {"{End}{Down}", 1}, {"{Down 5}", 6}, {"{End}{Home}", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_FALSE(Open(c.keys));
    EXPECT_EQ(Highlighted(), c.entry);
  }
  // A uniform fill makes any cell that Esc fails to restore differ from before.
  LiveScreen().fill('q');
  const ScreenImage before = LiveScreen();
  EXPECT_TRUE(Open("{Down}{Esc}"));
  EXPECT_EQ(LiveScreen(), before);
  EXPECT_FALSE(Open("x{F1}"));
  EXPECT_EQ(host.Beeps(), 2);
  EXPECT_EQ(Highlighted(), 1);  // every opening starts on entry 1
}

// The text is read as a number and cut to a byte: 999 - 3 * 256 = 231, and -1 becomes 255. A
// leading $ means hexadecimal, so $1F is 31. Text that is no number, even "7 " with its trailing
// blank, gives 0, while Esc keeps the old zone 2.
TEST_F(DomainsTest, ZoneTextConvertsToTheZoneByte) {
  struct Case {
    const char* typed;
    int zone;
  } cases[] = {
      {"{CtrlX}", 0}, {"a", 0},   {"$1F", 31},  {"7 ", 0},    {"{Esc}", 2},
      {"{Up}9", 9},   {"15", 15}, {"255", 255}, {"999", 231}, {"-1", 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SetEntry(1, 2, "fidonet");
    std::string keys = "{Enter}{Wait 1}" + std::string(c.typed);
    // {Esc} has already closed the zone field. The other cases still need {Enter} to store what
    // was typed.
    if (keys.find("{Esc}") == std::string::npos) keys += "{Enter}";
    // The name field opens after the zone whichever way that ended, and this {Esc} leaves it with
    // the name unchanged.
    EXPECT_FALSE(Open(keys + "{Wait 1}{Esc}"));
    EXPECT_EQ(Params.Get(gp::DomainZone(1)), c.zone);
    EXPECT_EQ(Params.Get(gp::DomainName(1)), "fidonet");
    EXPECT_EQ(TextAt(44, 4, 3), RightAlign(c.zone, 3));
  }
}

// Esc in the zone field still leads on to the name, and Esc in the name field keeps a zone already
// entered. Up returns to the zone and drops the name being typed: in the third case 5 and abc give
// way to 7 and xyz, and in the last one abc is lost and fidonet stays.
TEST_F(DomainsTest, NameFieldFollowsAndUpGoesBackToTheZone) {
  struct Case {
    const char* keys;  // after Enter on entry 1; {Wait 1} opens each field
    int zone;
    const char* name;
  } cases[] = {
      {"{Esc}{Wait 1}othernet{Enter}", 2, "othernet"},
      {"5{Enter}{Wait 1}othernet{Esc}", 5, "fidonet"},
      {"5{Enter}{Wait 1}abc{Up}{Wait 1}7{Enter}{Wait 1}xyz{Enter}", 7, "xyz"},
      {"5{Enter}{Wait 1}abc{Up}{Wait 1}{Enter}{Wait 1}{Enter}", 5, "fidonet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    SetEntry(1, 2, "fidonet");
    EXPECT_FALSE(Open("{Enter}{Wait 1}" + std::string(c.keys)));
    EXPECT_EQ(Params.Get(gp::DomainZone(1)), c.zone);
    EXPECT_EQ(Params.Get(gp::DomainName(1)), c.name);
    EXPECT_EQ(TextAt(43, 4, 37), Fit(' ' + RightAlign(c.zone, 3) + "  " + c.name, 37));
    EXPECT_EQ(Highlighted(), 1);  // the edit ends on the same entry
  }
}

// Unlike in the directories editor, no comparison decides here: opening an entry sets the flag
// even though zone and name stay 0 and empty. Moving the bar alone does not.
TEST_F(DomainsTest, EnteringAnEntrySetsConfigChangedEvenAfterEsc) {
  EXPECT_FALSE(Open("{Down}"));
  EXPECT_FALSE(ConfigChanged);
  EXPECT_FALSE(Open("{Down}{Enter}{Wait 1}{Esc}{Wait 1}{Esc}"));
  EXPECT_TRUE(ConfigChanged);
  EXPECT_EQ(Params.Get(gp::DomainZone(2)), 0);
  EXPECT_EQ(Params.Get(gp::DomainName(2)), "");
}

TEST_F(DomainsTest, LongStoredNameShowsThirtyAndSurvivesAnUntouchedEdit) {
  const std::string name = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";  // 40
  SetEntry(3, 1, name);
  EXPECT_FALSE(Open("{Down 2}"));
  // The name has columns 49 to 78, which is 30 characters, and column 79 stays blank before the
  // frame.
  EXPECT_EQ(TextAt(49, 6, 31), name.substr(0, 30) + " ");
  EXPECT_EQ(CharAt(80, 6), 179);
  // The first {Enter} opens the entry, the second confirms the zone and the third the name.
  EXPECT_FALSE(Open("{Down 2}{Enter}{Wait 1}{Enter}{Wait 1}{Enter}"));
  EXPECT_EQ(Params.Get(gp::DomainName(3)), name);
}

}  // namespace
}  // namespace tavel::test
