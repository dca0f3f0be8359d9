/*
 * Drives the Miscellaneous pull-down with scripted keys and reads back what it left behind: the
 * text and colours of the live screen, the parameter record, the remembered item and the
 * ConfigChanged flag. A test prepares the state through the fixture, sets parameters, then opens
 * the menu with a key script. Opening yields true when the menu returned by itself and false when
 * the keys ran out while it was still up, which is how a test inspects an open menu. Parameters,
 * screen and current item outlive one opening, so table cases start from a fresh state, while the
 * test of the remembered item relies on that carry-over.
 */
#include <set>
#include <string>

#include "settings/menus.h"
#include "store/fields.h"
#include "support/screen_test.h"

namespace tavel::test {
namespace {

class MiscTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Fresh();
  }
  // Puts back everything an earlier opening can change. The host is replaced as a whole, so its
  // beep count and keys start anew, and anything set on the host or in Params must come after this
  // call.
  void Fresh() {
    host = ScriptedHost();
    SetHost(&host);
    ResetConsole();
    ResetState();
    DefaultParams(Params);
    ScreenImage& s = LiveScreen();
    // Cell n gets the digit n % 10 and the attribute n % 100 + 1: cell 123 holds '3' with
    // attribute 24. Neighbouring cells differ, and a cell one row down differs in its attribute
    // although its digit repeats, so a badly restored desktop shows.
    for (int i = 0; i < kScreenBytes; i += 2) {
      s[i] = static_cast<uint8_t>('0' + (i / 2) % 10);
      s[i + 1] = static_cast<uint8_t>((i / 2) % 100 + 1);
    }
    // Must follow the fill: slot 1 is the picture that the leaving tests compare with the live
    // screen.
    CopyScreen(0, 1);
    position = 5;
    // Starts out true so that a test can see the menu clear it.
    escaped = true;
  }
  bool Open(const std::string& keys) {
    host.Keys(keys);
    return Run([&] { MiscellaneousMenu(position, escaped); });
  }
  // Item k as shown, columns 55-72.
  std::string Item(int k) { return TextAt(55, 2 + k, 18); }
  uint8_t position = 5;
  bool escaped = true;
};

TEST_F(MiscTest, OpensWithItemsValuesAndHelpLine) {
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "mono" : "colour");
    Fresh();
    // After Fresh, which would otherwise replace the host and lose the colour setting.
    host.SetColours(!mono);
    Params.Set(gp::NoSound, 7);  // any non-zero value is on
    EXPECT_FALSE(Open(""));
    EXPECT_FALSE(escaped);
    const Colours hl = mono ? Colours{kBlack, kLightGrey} : Colours{kBlue, kLightGrey};
    EXPECT_EQ(TextAt(56, 1, 15), " Miscellaneous ");
    EXPECT_EQ(AttrAt(56, 1), Attr(hl.fg, hl.bg));
    EXPECT_EQ(CharAt(54, 2), 218);
    EXPECT_EQ(CharAt(73, 14), 217);
    EXPECT_EQ(AttrAt(54, 2), Attr(mono ? kWhite : kLightCyan, kBlack));
    const char* shown[] = {
        " Macro       ..",  " Shell       ..",  " Swap        No  ", " Scan Areas  No ",
        " No Sound    Yes", " Use Domains No ", " Translate   Yes",  " Tear line   No ",
        " PID line    Yes", " Upcase Name Yes", " Quote line  ..",
    };
    // Item k stands on screen row 2 + k, so items 1 to 11 fill rows 3 to 13 between the frame rows
    // 2 and 14.
    for (int k = 1; k <= 11; ++k) EXPECT_EQ(Item(k), Fit(shown[k - 1], 18)) << k;
    // The bar covers columns 55 to 72 of the first item; the frame character in column 73 stays
    // outside it.
    EXPECT_EQ(AttrAt(55, 3), Attr(hl.fg, hl.bg));
    EXPECT_EQ(AttrAt(72, 3), Attr(hl.fg, hl.bg));
    EXPECT_EQ(AttrAt(55, 4), Attr(kLightGrey, kBlack));
    EXPECT_EQ(CharAt(73, 3), 179);
    EXPECT_EQ(RowText(25), Fit(" Editor macros manager", 80));
  }
}

TEST_F(MiscTest, MovesWrapAndHelpLineFollows) {
  struct Case {
    const char* keys;
    int item;
    const char* help;
  };
  // The bar wraps at both ends: Up from item 1 gives 11, and End followed by two Ups gives 9.
  const Case cases[] = {
      {"{Up}", 11, " Header line in quoted messages"},
      {"{End}{Down}", 1, " Editor macros manager"},
      {"{Down}", 2, " External programs shells manager"},
      {"{Down 2}", 3, " Swap code during shells ?"},
      {"{End}{Up}{Up}", 9, " Put PID line in messages ?"},
      {"{Down 5}{Home}", 1, " Editor macros manager"},
      {"{Down 4}", 5, " Suppress sound effects ?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // The current item outlives an opening. Without the reset, "{Down 2}" would start on item 2,
    // left by the case before, and end on 4 instead of 3.
    Fresh();
    EXPECT_FALSE(Open(c.keys));
    EXPECT_EQ(MenuState.misc, c.item);
    EXPECT_EQ(AttrAt(55, 2 + c.item), Attr(kBlue, kLightGrey));
    EXPECT_EQ(RowText(25), Fit(c.help, 80));
  }
}

TEST_F(MiscTest, LeavingAndCurrentItemSurvives) {
  // No Fresh between the openings here: six Downs leave the bar on item 7, and the Down of the
  // next opening takes it to 8.
  ASSERT_TRUE(Open("{Down 6}{Left}"));
  EXPECT_EQ(position, 4);
  EXPECT_FALSE(escaped);
  EXPECT_TRUE(LiveScreen() == Slot(1));
  // The menu writes the new bar position into this field, so it has to be set again before the
  // next opening. Right from 5 then wraps to 1, while Esc leaves 5 alone and sets escaped.
  position = 5;
  ASSERT_TRUE(Open("{Down}{Right}"));
  EXPECT_EQ(position, 1);
  EXPECT_FALSE(escaped);
  EXPECT_EQ(MenuState.misc, 8);
  position = 5;
  ASSERT_TRUE(Open("{Esc}"));
  EXPECT_EQ(position, 5);
  EXPECT_TRUE(escaped);
  EXPECT_TRUE(LiveScreen() == Slot(1));
  EXPECT_FALSE(Open(""));
  // Row 10 is item 8, still current after leaving by Right and then by Esc.
  EXPECT_EQ(AttrAt(55, 10), Attr(kBlue, kLightGrey));
  EXPECT_FALSE(ConfigChanged);
}

// One menu item steps through two bytes. From 0/0, Enter gives 1/0 (Disk), then 1/1 (EMS), then
// 0/0 (No). With EMS set while swapping is off, the item reads No and Enter only clears the EMS
// byte, so the text stays but ConfigChanged is set. An enabled byte of 5 counts as on and is kept
// when stepping to EMS.
TEST_F(MiscTest, SwapStepsThroughNoDiskEms) {
  struct Case {
    uint8_t enabled, ems;
    int enters;
    const char* shown;
    uint8_t enabled_after, ems_after;
  };
  const Case cases[] = {
      {0, 0, 0, "No  ", 0, 0}, {0, 0, 1, "Disk", 1, 0}, {0, 0, 2, "EMS ", 1, 1},
      {0, 0, 3, "No  ", 0, 0}, {0, 1, 0, "No  ", 0, 1}, {0, 1, 1, "No  ", 0, 0},
      {5, 0, 1, "EMS ", 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.enabled) + "/" + std::to_string(c.ems) + " x" +
                 std::to_string(c.enters));
    Fresh();
    Params.Set(gp::SwapEnabled, c.enabled);
    Params.Set(gp::SwapToEms, c.ems);
    std::string keys = "{Down 2}";
    for (int i = 0; i < c.enters; ++i) keys += "{Enter}";
    EXPECT_FALSE(Open(keys));
    EXPECT_EQ(TextAt(68, 5, 4), c.shown);
    EXPECT_EQ(Params.Get(gp::SwapEnabled), c.enabled_after);
    EXPECT_EQ(Params.Get(gp::SwapToEms), c.ems_after);
    EXPECT_EQ(ConfigChanged, c.enters > 0);
  }
}

TEST_F(MiscTest, SwitchesToggleAndAlwaysSetConfigChanged) {
  // In menu order from item 4, so fields[k - 4] belongs to item k: item 5 is NoSound.
  const ByteField fields[] = {gp::ScanArea,         gp::NoSound,     gp::UseDomains,
                              gp::TranslateNumbers, gp::PutTearLine, gp::PutPidLine,
                              gp::CapitalizeNames};
  for (int k = 4; k <= 10; ++k) {
    for (uint8_t start : {0, 1, 9}) {
      for (int enters : {1, 2}) {
        SCOPED_TRACE("item " + std::to_string(k) + " from " + std::to_string(start) + " x" +
                     std::to_string(enters));
        Fresh();
        // Both lines on, so the tear/PID rule does not interfere.
        Params.Set(gp::PutTearLine, 1);
        Params.Set(gp::PutPidLine, 1);
        const ByteField f = fields[k - 4];
        // After the two lines above, since for items 8 and 9 the start value has to replace the 1
        // just set.
        Params.Set(f, start);
        // Taken after the setup and changed in one field only, so the comparison of whole records
        // also catches a toggle that touches another byte.
        GlobalParams expected = Params;
        // A switch goes to 0 from any non-zero value: 9 becomes 0, then 1, and never 9 again. Two
        // Enters from 1 end where they began, yet ConfigChanged must still be set.
        const uint8_t once = start == 0 ? 1 : 0;
        const uint8_t value = enters == 1 ? once : (once == 0 ? 1 : 0);
        expected.Set(f, value);
        std::string keys = "{Down " + std::to_string(k - 1) + "}";
        for (int i = 0; i < enters; ++i) keys += "{Enter}";
        EXPECT_FALSE(Open(keys));
        EXPECT_TRUE(Params == expected);
        EXPECT_EQ(Params.Get(f), value);
        EXPECT_EQ(TextAt(68, 2 + k, 3), value ? "Yes" : "No ");
        EXPECT_TRUE(ConfigChanged);
      }
    }
  }
}

// Every switch of the record's catalogue has its row in the menu: Enter once
// or twice on some row changes it.
TEST_F(MiscTest, EverySwitchOfTheRecordHasARow) {
  // Byte offsets within the record that differed after some script. Both scripts are needed: a
  // plain switch is back at its old value after two Enters, while the swap item, from 0/0, reaches
  // the EMS byte only with the second.
  std::set<size_t> reached;
  // More rows than the menu has: the bar wraps to the first row again.
  for (int k = 1; k <= 20; ++k)
    for (const char* enters : {"{Enter}", "{Enter}{Enter}"}) {
      Fresh();
      const GlobalParams before = Params;
      // The Escs back out of whatever the Enters opened, such as a manager or the line editor. How
      // the menu ended does not matter here, only the bytes it changed.
      Open("{Down " + std::to_string(k - 1) + "}" + enters + "{Esc}{Esc}{Esc}{Esc}");
      for (size_t i = 0; i < gp::kSize; ++i)
        if (Params.bytes[i] != before.bytes[i]) reached.insert(i);
    }
  for (const fields::FieldSpec& f : fields::kParamFields)
    if (f.kind == fields::Kind::kSwitch) {
      EXPECT_TRUE(reached.count(f.offset)) << f.name;
    }
}

// Switching off the only line that is on switches the other one on: from tear 1, PID 0, Enter on
// item 8 gives 0 and 1. Switching a line on leaves its partner alone. Both rows are read back
// because the partner's text has to follow too.
TEST_F(MiscTest, TearAndPidLineNeverBothOff) {
  struct Case {
    uint8_t tear, pid;
    int item;
    uint8_t tear_after, pid_after;
  };
  const Case cases[] = {
      {1, 0, 8, 0, 1}, {1, 1, 8, 0, 1}, {0, 1, 8, 1, 1},
      {0, 1, 9, 1, 0}, {1, 1, 9, 1, 0}, {1, 0, 9, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tear) + std::to_string(c.pid) + " item " +
                 std::to_string(c.item));
    Fresh();
    Params.Set(gp::PutTearLine, c.tear);
    Params.Set(gp::PutPidLine, c.pid);
    EXPECT_FALSE(Open("{Down " + std::to_string(c.item - 1) + "}{Enter}"));
    EXPECT_EQ(Params.Get(gp::PutTearLine), c.tear_after);
    EXPECT_EQ(Params.Get(gp::PutPidLine), c.pid_after);
    EXPECT_EQ(TextAt(68, 10, 3), c.tear_after ? "Yes" : "No ");
    EXPECT_EQ(TextAt(68, 11, 3), c.pid_after ? "Yes" : "No ");
  }
}

TEST_F(MiscTest, QuoteLine) {
  const std::string header = "On <%d  %h> %f writes:";
  struct Case {
    const char* what;
    std::string stored;
    std::string typed;
    std::string result;
    bool changed;
  };
  const std::string eighty(80, 'q');
  // The first typed character replaces the stored text instead of adding to it. Typing stops at 70
  // characters, but a stored text of 80 is not cut by Esc or by a plain Enter. Retyping the same
  // text is no change.
  const Case cases[] = {
      {"Esc", header, "xyz{Esc}", header, false},
      {"Enter at once", header, "{Enter}", header, false},
      {"the same text", header, header + "{Enter}", header, false},
      {"a new header", header, "%f wrote:{Enter}", "%f wrote:", true},
      {"stops at 70", header, std::string(75, 'w') + "{Enter}", std::string(70, 'w'), true},
      {"80 characters, Esc", eighty, "x{Esc}", eighty, false},
      {"80 characters, Enter", eighty, "{Enter}", eighty, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Params.Set(gp::QuoteHeader, c.stored);
    EXPECT_FALSE(Open("{End}{Enter}{Wait 1}" + c.typed + "{Wait 1}"));
    EXPECT_EQ(Params.Get(gp::QuoteHeader), c.result);
    EXPECT_EQ(ConfigChanged, c.changed);
    // The line editor is gone: the desktop under it is back.
    for (int row = 12; row <= 14; ++row)
      for (int col = 2; col <= 53; ++col)
        ASSERT_EQ(AttrAt(col, row), Slot(1)[CellOffset(col, row) + 1]) << col << "," << row;
  }
  // The line editor asks under its prompt.
  Fresh();
  EXPECT_FALSE(Open("{End}{Enter}"));
  EXPECT_EQ(TextAt(4, 12, 13), " Quote line: ");
  // Fresh has put the defaults back, so the editor shows the default header, which is these same
  // 22 characters.
  EXPECT_EQ(TextAt(4, 13, 22), header);
}

TEST_F(MiscTest, MacroAndShellItemsOpenTheManagers) {
  struct Case {
    std::string select;
    int top;
    const char* title;
  };
  const Case cases[] = {{"", 4, " Macros "}, {"{Down}", 5, " Shells "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Fresh();
    EXPECT_FALSE(Open(c.select));
    // A copy of the open menu with the bar on the chosen item, kept to compare with the screen
    // after the manager has closed.
    const ScreenImage menu = LiveScreen();
    Fresh();
    EXPECT_FALSE(Open(c.select + "{Enter}"));
    EXPECT_EQ(TextAt(71, c.top, 8), c.title);
    // Esc in the manager gives back the menu exactly as it was, help line included.
    Fresh();
    EXPECT_FALSE(Open(c.select + "{Enter}{Esc}"));
    EXPECT_TRUE(LiveScreen() == menu);
    EXPECT_FALSE(ConfigChanged);
  }
}

TEST_F(MiscTest, KeysWithoutMeaningBeepUnlessNoSound) {
  // One beep for each of the four keys: blank, PgUp, F1 and x.
  EXPECT_FALSE(Open(" {PgUp}{F1}x"));
  EXPECT_EQ(host.Beeps(), 4);
  // Switching No Sound on here silences the very next beep.
  Fresh();
  EXPECT_FALSE(Open("{Down 4}{Enter} {PgDn}"));
  EXPECT_EQ(host.Beeps(), 0);
}

}  // namespace
}  // namespace tavel::test
