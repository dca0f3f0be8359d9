// The Global menu: drawing, moves, leaving, and the user name edited in place.
#include <cstring>
#include <string>

#include "settings/menus.h"
#include "support/screen_test.h"

namespace tavel::test {
namespace {

// The tests paint a desktop, save it in slot 1 and run the Global menu over it with scripted keys.
// The menu works on MenuState.bar and escaped by reference, so after it returns they tell where
// and how it was left. MenuState.global keeps the current item from one Open to the next, and
// several tests depend on that.
class GlobalMenuTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // A recognisable desktop in slot 1, as the main loop leaves it.
    for (int row = 1; row <= kScreenRows; ++row)
      for (int col = 1; col <= kScreenCols; ++col) {
        // Each cell differs from its neighbours in the row and in the column, so a desktop
        // restored one cell off would be noticed.
        LiveScreen()[CellOffset(col, row)] = static_cast<uint8_t>('a' + (col + row) % 26);
        LiveScreen()[CellOffset(col, row) + 1] = Attr(kCyan, kBlue);
      }
    CopyScreen(0, 1);
    // Position 2 has neighbours on both sides, so Left and Right give 1 and 3 without wrapping.
    MenuState.bar = 2;
  }
  // Runs the menu until it returns or the keys run out; true when it returned.
  bool Open(const std::string& keys) {
    host.Keys(keys);
    return Run([&] { GlobalMenu(MenuState.bar, escaped); });
  }
  // The row of the highlighted item (3-6), 0 when none or more than one.
  int HighlightedRow() {
    int found = 0;
    for (int row = 3; row <= 6; ++row)
      if (AttrAt(11, row) == Attr(kBlue, kLightGrey)) {
        if (found) return 0;
        found = row;
      }
    return found;
  }
  // It starts as true so that a test can see the menu clear it.
  bool escaped = true;
};

TEST_F(GlobalMenuTest, OpeningDrawsTitleFrameItemsAndHelpLine) {
  Params.Set(gp::SysOp, "Jan Jansen");
  EXPECT_FALSE(Open(""));
  EXPECT_FALSE(escaped);  // cleared on entry
  EXPECT_EQ(TextAt(19, 1, 8), " Global ");
  EXPECT_EQ(AttrAt(19, 1), Attr(kBlue, kLightGrey));
  // The title takes columns 19 to 26. The cells on either side must keep the desktop's attributes.
  EXPECT_EQ(AttrAt(18, 1), Slot(1)[CellOffset(18, 1) + 1]);
  EXPECT_EQ(AttrAt(27, 1), Slot(1)[CellOffset(27, 1) + 1]);
  // The frame spans columns 10 to 57 and rows 2 to 7, so item n stands on row n + 2.
  EXPECT_EQ(CharAt(10, 2), 218);
  EXPECT_EQ(CharAt(57, 2), 191);
  EXPECT_EQ(CharAt(10, 7), 192);
  EXPECT_EQ(CharAt(57, 7), 217);
  EXPECT_EQ(Fg(10, 4), kLightCyan);
  EXPECT_EQ(TextAt(11, 3, 46), Fit(" User     Jan Jansen", 46));
  EXPECT_EQ(TextAt(11, 4, 46), Fit(" Address     ..", 46));
  EXPECT_EQ(TextAt(11, 5, 46), Fit(" Domain      ..", 46));
  EXPECT_EQ(TextAt(11, 6, 46), Fit(" Directories ..", 46));
  // The bar runs from column 11 to 56 on the current item; the others are
  // light grey on black; the frame keeps columns 10 and 57.
  for (int col = 11; col <= 56; ++col) EXPECT_EQ(AttrAt(col, 3), Attr(kBlue, kLightGrey)) << col;
  EXPECT_EQ(AttrAt(56, 4), Attr(kLightGrey, kBlack));
  EXPECT_EQ(CharAt(57, 3), 179);
  EXPECT_EQ(RowText(25), Fit(" Your name, used as default in new messages", 80));
  EXPECT_EQ(AttrAt(80, 25), Attr(kLightGrey, kBlack));
}

// Without colours the title and the bar are black on light grey, and the frame is white instead of
// light cyan.
TEST_F(GlobalMenuTest, MonochromeColours) {
  host.SetColours(false);
  EXPECT_FALSE(Open("{Down}"));
  EXPECT_EQ(AttrAt(19, 1), Attr(kBlack, kLightGrey));
  EXPECT_EQ(AttrAt(10, 2), Attr(kWhite, kBlack));
  EXPECT_EQ(AttrAt(11, 4), Attr(kBlack, kLightGrey));
  EXPECT_EQ(AttrAt(56, 4), Attr(kBlack, kLightGrey));
  EXPECT_EQ(AttrAt(11, 3), Attr(kLightGrey, kBlack));
}

TEST_F(GlobalMenuTest, MovesWrapAndTheHelpLineFollows) {
  struct Case {
    const char* keys;
    int item;
    const char* help;
  } cases[] = {
      {"{Up}", 4, " Message base, nodelist etc. directories"},
      {"{Down}", 2, " Your 4D main address and Aka's"},
      {"{Down 2}", 3, " Domains matching"},
      {"{Down 4}", 1, " Your name, used as default in new messages"},
      {"{End}", 4, " Message base, nodelist etc. directories"},
      {"{End}{Down}", 1, " Your name, used as default in new messages"},
      {"{Down 2}{Home}", 1, " Your name, used as default in new messages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // The item is remembered between openings, so without this reset each case would start where
    // the last one stopped.
    MenuState.global = 1;
    EXPECT_FALSE(Open(c.keys));
    EXPECT_EQ(MenuState.global, c.item);
    EXPECT_EQ(HighlightedRow(), c.item + 2);
    EXPECT_EQ(RowText(25), Fit(c.help, 80));
  }
}

TEST_F(GlobalMenuTest, ReopeningHighlightsTheRememberedItem) {
  // The keys run out here with the menu still open. The next run leaves it by Esc, and the third
  // must still find item 4, on row 6.
  EXPECT_FALSE(Open("{End}"));
  EXPECT_TRUE(Open("{Esc}"));
  EXPECT_FALSE(Open(""));
  EXPECT_EQ(HighlightedRow(), 6);
  EXPECT_EQ(RowText(25), Fit(" Message base, nodelist etc. directories", 80));
}

// The bar has five positions and wraps at both ends: Left from 1 gives 5, and Right from 5 gives
// 1. Esc leaves the position alone and is the only one of these keys that sets escaped.
TEST_F(GlobalMenuTest, LeavingRestoresTheDesktop) {
  struct Case {
    const char* keys;
    uint8_t position_before;
    uint8_t position_after;
    bool escaped;
  } cases[] = {
      {"{Left}", 2, 1, false}, {"{Right}", 2, 3, false}, {"{Esc}", 2, 2, true},
      {"{Left}", 1, 5, false}, {"{Right}", 5, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    MenuState.bar = c.position_before;
    MenuState.global = 1;
    // The flag starts as the opposite of the expected value, so a menu that never wrote it would
    // fail.
    escaped = !c.escaped;
    EXPECT_TRUE(Open("{Down}" + std::string(c.keys)));
    EXPECT_EQ(MenuState.bar, c.position_after);
    EXPECT_EQ(escaped, c.escaped);
    EXPECT_EQ(LiveScreen(), Slot(1));
    // The text window must be back to the full screen too, since later output would otherwise be
    // placed inside the menu's window.
    EXPECT_EQ(WindowLeft(), 1);
    EXPECT_EQ(WindowBottom(), 25);
    // The current item survives every way out and is highlighted again.
    EXPECT_EQ(MenuState.global, 2);
    EXPECT_FALSE(Open(""));
    EXPECT_EQ(HighlightedRow(), 4);
  }
}

TEST_F(GlobalMenuTest, KeysWithoutMeaningBeepOnceUnlessNoSound) {
  EXPECT_FALSE(Open("x{F1}{PgDn}"));
  EXPECT_EQ(host.Beeps(), 3);
  EXPECT_EQ(MenuState.global, 1);
  Params.Set(gp::NoSound, 1);
  EXPECT_FALSE(Open("x"));
  // The count carries on from the three beeps above, so 3 again means that this x was silent.
  EXPECT_EQ(host.Beeps(), 3);
}

// The flag follows a comparison of the old and new text, case included: retyping Jan Jansen is no
// change, but jan jansen is.
TEST_F(GlobalMenuTest, UserNameChangesOnlyWhenTheTextDiffers) {
  struct Case {
    const char* keys;
    const char* stored;
    bool changed;
  } cases[] = {
      {"Other Name{Esc}", "Jan Jansen", false},
      {"{Enter}", "Jan Jansen", false},
      {"Jan Jansen{Enter}", "Jan Jansen", false},
      {"jan jansen{Enter}", "jan jansen", true},
      {"  Piet  {Enter}", "  Piet  ", true},  // as typed: no trimming
      {"{CtrlX}{Enter}", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // A case may store a new name, so each one starts again from the same name and a cleared flag.
    Params.Set(gp::SysOp, "Jan Jansen");
    ConfigChanged = false;
    // The pause lets the field open before the keys arrive (it drops
    // keys typed ahead).
    EXPECT_FALSE(Open("{Enter}{Wait 1}" + std::string(c.keys)));
    EXPECT_EQ(Params.Get(gp::SysOp), c.stored);
    EXPECT_EQ(ConfigChanged, c.changed);
    // The item is redrawn with the name, still highlighted.
    EXPECT_EQ(TextAt(11, 3, 46), Fit(std::string(" User     ") + c.stored, 46));
    EXPECT_EQ(HighlightedRow(), 3);
  }
}

// The label takes columns 11 to 20, so 35 characters fill columns 21 to 55 and leave column 56 as
// the blank end of the bar.
TEST_F(GlobalMenuTest, LongestNameStaysInsideTheBar) {
  const std::string name(35, 'N');
  Params.Set(gp::SysOp, name);
  EXPECT_FALSE(Open(""));
  EXPECT_EQ(TextAt(21, 3, 35), name);
  EXPECT_EQ(CharAt(56, 3), ' ');
  EXPECT_EQ(AttrAt(56, 3), Attr(kBlue, kLightGrey));
  EXPECT_EQ(CharAt(57, 3), 179);
  EXPECT_EQ(TextAt(11, 4, 15), " Address     ..");
  EXPECT_EQ(CharAt(10, 4), 179);
}

TEST_F(GlobalMenuTest, ReturnFromTheDomainsAndDirectoriesWindowsShowsTheMenuUnchanged) {
  struct Case {
    const char* move;
    int title_column, title_row;
    const char* title;
  } cases[] = {{"{Down 2}", 69, 2, " Domains "}, {"{End}", 65, 8, " Directories "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move);
    MenuState.global = 1;
    EXPECT_FALSE(Open(c.move));
    const ScreenImage menu = LiveScreen();
    const int item = MenuState.global;
    // The remembered item makes {Enter} enough to open its window. The keys then run out, which
    // leaves the window on the screen for the title check.
    EXPECT_FALSE(Open("{Enter}"));  // the item's window is open
    EXPECT_EQ(TextAt(c.title_column, c.title_row, static_cast<int>(strlen(c.title))), c.title);
    // This starts the menu afresh, opens the window again and closes it with Esc. The menu must
    // then look exactly as it did before, help line included.
    EXPECT_FALSE(Open("{Enter}{Esc}"));
    EXPECT_EQ(LiveScreen(), menu);
    EXPECT_EQ(MenuState.global, item);
    EXPECT_EQ(host.Beeps(), 0);
  }
}

TEST_F(GlobalMenuTest, AddressItemOpensTheAddressesWindow) {
  EXPECT_FALSE(Open("{Down}{Enter}"));
  EXPECT_EQ(TextAt(67, 6, 11), " Addresses ");
  // Item 2 is still the current one from the run above, so {Enter} opens the same window without a
  // move.
  EXPECT_FALSE(Open("{Enter}{Esc}"));
  EXPECT_EQ(HighlightedRow(), 4);
  EXPECT_EQ(TextAt(11, 4, 15), " Address     ..");
}

}  // namespace
}  // namespace tavel::test
