// The areas manager: the list, the bar and the thumb, its keys, move mode and
// an empty table.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "areas_fixture.h"

namespace tavel::test {
namespace {

using TitleList = std::vector<std::string>;

// A run that ends with false leaves the manager's screen as it stood while waiting for a key, and
// the tests read the list from it. A new run starts with the bar on area 1 again.
class AreasManagerTest : public AreasTest {};

TEST_F(AreasManagerTest, OpeningDrawsPanelListAndScrollBar) {
  AddAreas(3);
  ASSERT_FALSE(RunManager(""));
  EXPECT_EQ(TextAt(45, 1, 6), " Area ");
  EXPECT_EQ(AttrAt(45, 1), Attr(kBlue, kLightGrey));
  EXPECT_EQ(TextAt(1, 25, 14), " Areas manager");
  const char* panel[] = {"Ins   : Insert area", "Del   : Delete area", "Alt-F : Import from",
                         "        FOLDER.FD",   "Alt-M : Move area",   "Alt-R : Import from",
                         "        MESSAGES.RA"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(TextAt(4, 10 + i, int(strlen(panel[i]))), panel[i]);
  EXPECT_EQ(Fg(2, 9), kLightBlue);
  EXPECT_EQ(Fg(26, 2), kLightCyan);
  EXPECT_EQ(CharAt(73, 3), 24);
  EXPECT_EQ(CharAt(73, 20), 25);
  EXPECT_EQ(AttrAt(73, 10), Attr(kYellow, kMagenta));
  // An entry is 46 columns wide, 27 to 72: a blank, the number right-aligned in 28-30, a blank,
  // the title from 32 to 71 and a closing blank.
  EXPECT_EQ(TextAt(27, 4, 46), Fit("   2 Area 2", 46));
  EXPECT_EQ(AttrAt(27, 4), Attr(kWhite, kBlack));
  EXPECT_EQ(BarRow(), 3);
  EXPECT_EQ(AttrAt(72, 3), BarAttr());  // the bar spans columns 27-72
  EXPECT_EQ(ThumbRow(), 4);
  // Three areas fill rows 3 to 5; NumberOnRow gives 0 for a blank row.
  for (int row = 6; row <= 20; ++row) EXPECT_EQ(NumberOnRow(row), 0) << row;
}

// The list has 18 rows, 3 to 20, and a page is 18 areas. With 50 areas two PgDn go from 1 to 19 to
// 37, with area 20 on top; PgUp then goes back to 19, which lies above the top row, so the list
// scrolls just far enough to show it there. With 20 areas the second PgDn is cut off at area 20,
// leaving area 3 on top.
TEST_F(AreasManagerTest, BarMovementAndThumb) {
  struct Case {
    int areas;
    const char* keys;
    int current;  // the area under the bar
    int bar_row;  // its screen row
    int first;    // the area on the top row
  } cases[] = {
      {30, "", 1, 3, 1},
      {30, "{Down 17}", 18, 20, 1},
      {30, "{Down 18}", 19, 20, 2},  // the list scrolls by one
      {50, "{PgDn}", 19, 20, 2},
      {50, "{PgDn}{PgUp}", 1, 3, 1},
      {50, "{PgDn 2}{PgUp}", 19, 3, 19},
      {20, "{PgDn 2}", 20, 20, 3},
      {10, "{End}", 10, 12, 1},
      {10, "{End}{Down}", 10, 12, 1},  // Down on the last area changes nothing
      {10, "{Up}", 1, 3, 1},           // nor Up on the first
      {10, "{PgDn}", 10, 12, 1},
      {30, "{End}", 30, 20, 13},
      {30, "{End}{Up 17}", 13, 3, 13},
      {30, "{End}{Up 18}", 12, 3, 12},
      {30, "{End}{Home}", 1, 3, 1},
      {30, "{Down 3}{PgUp}", 1, 3, 1},
      {1, "{Down}{End}{PgDn}", 1, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.areas) + " " + c.keys);
    ResetState();
    AddAreas(c.areas);
    ASSERT_FALSE(RunManager(c.keys));
    EXPECT_EQ(host.Beeps(), 0);
    ASSERT_EQ(BarRow(), c.bar_row);
    EXPECT_EQ(NumberOnRow(c.bar_row), c.current);
    EXPECT_EQ(NumberOnRow(3), c.first);
    // The last area on view is 17 below the top one, or the end of a shorter table. With 10 areas
    // it is area 10 on row 12, and rows 13 to 20 must be blank.
    const int last_shown = std::min(c.areas, c.first + 17);
    EXPECT_EQ(NumberOnRow(3 + last_shown - c.first), last_shown);
    for (int row = 4 + last_shown - c.first; row <= 20; ++row) EXPECT_EQ(NumberOnRow(row), 0);
    // Integer division spreads the areas over track rows 4 to 19: area 19 of 30 gives 285 / 30 =
    // 9, so row 13, and the last area gives 15, so row 19. Area 1 is set apart to stay at the top;
    // in a table of one area the formula would put it at the bottom.
    const int thumb = c.current == 1 ? 0 : 15 * c.current / c.areas;
    EXPECT_EQ(ThumbRow(), 4 + thumb);
  }
}

// A title of 40 characters fills its columns exactly and leaves column 72 blank. A passthru area
// shows a fixed text in place of its stored title. Down moves the bar to row 4, so row 3 can be
// checked in the normal colours.
TEST_F(AreasManagerTest, EntriesShowPassthruAreasAndLongTitles) {
  AddAreas({std::string(40, 'T'), "Pass"});
  Areas[2].Set(ar::Kind, kKindPassthru);
  Areas[1].Set(ar::Kind, 0);  // an unknown kind is listed by its title
  ASSERT_FALSE(RunManager("{Down}"));
  EXPECT_EQ(TextAt(27, 3, 46), "   1 " + std::string(40, 'T') + " ");
  EXPECT_EQ(AttrAt(72, 3), Attr(kWhite, kBlack));
  EXPECT_EQ(TextAt(27, 4, 46), Fit("   2 Dromo Passthru area", 46));
}

// RunManager hands in position 4, so Left and Right come back as 3 and 5, while Esc leaves 4 and
// sets the escaped flag.
TEST_F(AreasManagerTest, LeftRightAndEscRestoreTheDesktop) {
  struct Case {
    const char* keys;
    uint8_t position;
    bool escaped;
  } cases[] = {
      {"{Left}", 3, false},
      {"{Right}", 5, false},
      {"{Esc}", 4, true},
      {"{Alt-M}{Down}{Left}", 3, false},  // move mode ends without effect
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ResetState();
    AddAreas(3);
    // Screen slot 1 holds the desktop. A recognisable fill shows that leaving the manager puts
    // that picture back on the live screen.
    Slot(1).fill(0x21);
    uint8_t position = 0;
    bool escaped = !c.escaped;
    ASSERT_TRUE(RunManager(c.keys, &position, &escaped));
    EXPECT_EQ(position, c.position);
    EXPECT_EQ(escaped, c.escaped);
    EXPECT_TRUE(LiveScreen() == Slot(1));
    EXPECT_EQ(Titles(), TitleList({"Area 1", "Area 2", "Area 3"}));
    EXPECT_FALSE(ConfigChanged);
  }
}

// Area 2 of 3 is not the last, so no question comes. The new area takes number 2 under the unmoved
// bar, and the old area 3 shows as number 4 on row 6.
TEST_F(AreasManagerTest, InsKeepsTheBarAndSetsConfigChanged) {
  AddAreas(3);
  ASSERT_FALSE(RunManager("{Down}{Ins}"));
  EXPECT_EQ(Titles(), TitleList({"Area 1", "Tavel default area title", "Area 2", "Area 3"}));
  EXPECT_EQ(BarRow(), 4);
  EXPECT_EQ(NumberOnRow(6), 4);
  EXPECT_TRUE(ConfigChanged);
}

// The "x" closes the refusal box. ConfigChanged is set after Ins even though the table stayed the
// same, whereas a declined Del leaves it alone.
TEST_F(AreasManagerTest, RefusedInsStillSetsConfigChanged) {
  AddAreas(200);
  ASSERT_FALSE(RunManager("{Ins}x"));
  EXPECT_EQ(Areas.Count(), 200);
  EXPECT_TRUE(ConfigChanged);
}

// Area 5 sits on row 7. Once it is gone the bar must step to area 4 on row 6, and the old row must
// be blanked.
TEST_F(AreasManagerTest, DelOfTheLastAreaMovesTheBarUp) {
  AddAreas(5);
  ASSERT_FALSE(RunManager("{End}{Del}y"));
  EXPECT_EQ(Areas.Count(), 4);
  EXPECT_EQ(BarRow(), 6);
  EXPECT_EQ(NumberOnRow(6), 4);
  EXPECT_EQ(NumberOnRow(7), 0);
  EXPECT_TRUE(ConfigChanged);
}

TEST_F(AreasManagerTest, DeletingTheLastAreaOnTheTopRowKeepsTheBarThere) {
  AddAreas(20);
  // End, PgUp: area 2 on the top row; eighteen deletions make it the last.
  std::string keys = "{End}{PgUp}";
  // PgUp from area 20 lands on 2, above the top area 3, so 2 becomes the top row. Each deletion
  // there pulls the next area into number 2, until two areas are left.
  for (int i = 0; i < 18; ++i) keys += "{Del}y";
  ASSERT_FALSE(RunManager(keys));
  ASSERT_EQ(Areas.Count(), 2);
  EXPECT_EQ(BarRow(), 3);
  EXPECT_EQ(NumberOnRow(3), 2);

  ResetState();
  AddAreas(20);
  // The nineteenth deletion removes area 2 while it is both the last area and the top row. Bar and
  // top must both fall back to area 1, or the list would start beyond the table.
  ASSERT_FALSE(RunManager(keys + "{Del}y"));
  ASSERT_EQ(Areas.Count(), 1);
  EXPECT_EQ(BarRow(), 3);
  EXPECT_EQ(NumberOnRow(3), 1);
}

TEST_F(AreasManagerTest, DeclinedDelChangesNothing) {
  AddAreas(3);
  ASSERT_FALSE(RunManager("{Del}n"));
  EXPECT_EQ(Areas.Count(), 3);
  EXPECT_FALSE(ConfigChanged);
}

// The screen must match a freshly opened manager, and there is no beep: the key is accepted but
// opens nothing.
TEST_F(AreasManagerTest, EnterOnAPassthruAreaDoesNothing) {
  AddAreas(2);
  Areas[1].Set(ar::Kind, kKindPassthru);
  ASSERT_FALSE(RunManager(""));
  const ScreenImage before = LiveScreen();
  ASSERT_FALSE(RunManager("{Enter}"));
  EXPECT_TRUE(LiveScreen() == before);
  EXPECT_EQ(host.Beeps(), 0);
}

TEST_F(AreasManagerTest, EnterOpensTheAreaEditorAndTheListIsRedrawnAfter) {
  AddAreas(2);
  ASSERT_FALSE(RunManager("{Down}{Enter}"));
  EXPECT_EQ(TextAt(72, 8, 7), " Areas ");
  EXPECT_EQ(TextAt(3, 9, 13), "Area      : 2");

  ResetState();
  AddAreas(2);
  // The first Enter opens the editor and the second its title field, where typing replaces the old
  // text. Enter stores the new title and Esc returns to the list, which must show it along with
  // the side panel the form had covered.
  ASSERT_FALSE(RunManager("{Down}{Enter}{Enter}{Wait 1}Renamed{Enter}{Esc}"));
  EXPECT_EQ(TextAt(27, 4, 12), "   2 Renamed");
  EXPECT_EQ(BarRow(), 4);
  EXPECT_EQ(TextAt(4, 10, 19), "Ins   : Insert area");
}

TEST_F(AreasManagerTest, OtherKeysBeep) {
  AddAreas(2);
  ASSERT_FALSE(RunManager("x{F1}{Alt-X}"));
  EXPECT_EQ(host.Beeps(), 3);
}

// A move inserts a copy before the bar, then asks to delete the original. Moving Q from 2 to the
// bar on T at 5 gives P Q R S Q T U, and deleting number 2 leaves P R S Q T U. When the bar is
// above the original, the copy pushes the original down one: T moved from 5 to 2 must be deleted
// at 6. The bar keeps its number, not its area, so it ends on T in the first row and on the copy
// in the second.
TEST_F(AreasManagerTest, MoveTakesTheAreaToJustBeforeTheBar) {
  struct Case {
    const char* keys;
    TitleList titles;
    int bar_number;
  } cases[] = {
      {"{Down}{Alt-M}{Down 3}{Enter}y", {"P", "R", "S", "Q", "T", "U"}, 5},
      {"{Down 4}{Alt-M}{Up 3}{Enter}y", {"P", "T", "Q", "R", "S", "U"}, 2},
      {"{Down 2}{Alt-M}{Enter}y", {"P", "Q", "R", "S", "T", "U"}, 3},  // onto itself
      {"{End}{Alt-M}{Home}{Enter}{Enter}", {"U", "P", "Q", "R", "S", "T"}, 1},
      // Declined at the delete question: the area is in the table twice.
      {"{Down}{Alt-M}{Down 3}{Enter}n", {"P", "Q", "R", "S", "Q", "T", "U"}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ResetState();
    AddAreas({"P", "Q", "R", "S", "T", "U"});
    ASSERT_FALSE(RunManager(c.keys));
    EXPECT_EQ(Titles(), c.titles);
    const int row = BarRow();
    ASSERT_NE(row, 0);
    EXPECT_EQ(NumberOnRow(row), c.bar_number);
    // Column 32 holds the first character of the title, and the expected list counts from 0 while
    // areas count from 1.
    EXPECT_EQ(TextAt(32, row, 1), c.titles[size_t(c.bar_number - 1)]);
    EXPECT_TRUE(ConfigChanged);
    EXPECT_EQ(TextAt(4, 10, 19), "Ins   : Insert area");  // the move panel is gone
  }
}

TEST_F(AreasManagerTest, MovePanelAndEscAbort) {
  AddAreas({"P", "Q", "R"});
  ASSERT_FALSE(RunManager(""));
  const ScreenImage before = LiveScreen();
  ASSERT_FALSE(RunManager("{Alt-M}"));
  EXPECT_EQ(TextAt(4, 10, 19), "Move bar to desired");
  EXPECT_EQ(TextAt(4, 11, 19), "position and press:");
  EXPECT_EQ(TextAt(4, 13, 13), "Enter to move");
  EXPECT_EQ(TextAt(4, 14, 14), "Esc   to abort");
  EXPECT_EQ(AttrAt(4, 10), Attr(kWhite, kRed));
  EXPECT_EQ(Fg(2, 9), kYellow);

  // After the abort, Home takes the bar back to area 1, where it stood in the saved picture, so
  // the two screens can be compared cell by cell.
  ASSERT_FALSE(RunManager("{Alt-M}{Down 2}{Esc}{Home}"));
  EXPECT_TRUE(LiveScreen() == before);
  EXPECT_EQ(Titles(), TitleList({"P", "Q", "R"}));
  EXPECT_FALSE(ConfigChanged);
}

TEST_F(AreasManagerTest, KeysThatShiftTheTableBeepInMoveMode) {
  // Ins, Del, the imports and a second Alt-M would leave the area to move
  // pointing at another record: they beep, and the move goes on unharmed.
  for (const char* key : {"{Ins}", "{Del}", "{Alt-F}", "{Alt-R}", "{Alt-M}"}) {
    SCOPED_TRACE(key);
    ResetState();
    AddAreas({"P", "Q", "R", "S", "T", "U"});
    const int beeps = host.Beeps();
    // The extra key is pressed with the bar already on area 5. The result must be the same as for
    // the plain move of Q, and the one beep comes from that key alone.
    ASSERT_FALSE(RunManager(std::string("{Down}{Alt-M}{Down 3}") + key + "{Enter}y"));
    EXPECT_EQ(host.Beeps() - beeps, 1);
    EXPECT_EQ(Titles(), TitleList({"P", "R", "S", "Q", "T", "U"}));
  }
}

// The copy needs a free record, so the insertion is refused. The delete question must not follow,
// or the area would be lost without a copy; closing the box leaves area 1 in place and the bar on
// 3, where it was taken.
TEST_F(AreasManagerTest, MoveInAFullTableIsRefused) {
  AddAreas(200);
  ASSERT_FALSE(RunManager("{Alt-M}{Down 2}{Enter}"));
  EXPECT_EQ(TextAt(28, 11, 25), "ERROR: Can't insert area!");
  ASSERT_FALSE(RunManager("{Alt-M}{Down 2}{Enter}x"));
  EXPECT_EQ(Areas.Count(), 200);
  EXPECT_EQ(Areas[1].Get(ar::Title), "Area 1");
  EXPECT_EQ(TextAt(4, 10, 19), "Ins   : Insert area");
  EXPECT_EQ(NumberOnRow(BarRow()), 3);
}

TEST_F(AreasManagerTest, AnEmptyTableOpensAndTakesAFirstArea) {
  // An AREAS.PRM of 0 bytes: no current area, no bar, nothing to divide by.
  ASSERT_FALSE(RunManager("{Enter}{Del}{Alt-M}{Down}{Up}{End}{PgDn}{PgUp}{Home}"));
  EXPECT_EQ(host.Beeps(), 3);  // Enter, Del and Alt-M need an area
  EXPECT_EQ(BarRow(), 0);
  for (int row = 3; row <= 20; ++row) EXPECT_EQ(NumberOnRow(row), 0);
  EXPECT_EQ(ThumbRow(), 4);
  EXPECT_FALSE(ConfigChanged);

  // The first Ins fills the empty table without a question. The new area is then also the last
  // one, so the second Ins asks and waits, and the count stays at 1.
  ASSERT_FALSE(RunManager("{Ins}{Ins}"));
  EXPECT_EQ(Areas.Count(), 1);  // the second Ins asks Before/After
  ASSERT_FALSE(RunManager("{Ins}a"));
  EXPECT_EQ(Areas.Count(), 2);
  EXPECT_EQ(BarRow(), 3);
  EXPECT_EQ(NumberOnRow(3), 1);
  EXPECT_TRUE(ConfigChanged);
}

TEST_F(AreasManagerTest, MonochromeColours) {
  host.SetColours(false);
  AddAreas(3);
  ASSERT_FALSE(RunManager("{Down}"));
  EXPECT_EQ(AttrAt(45, 1), Attr(kBlack, kLightGrey));
  EXPECT_EQ(AttrAt(2, 9), Attr(kWhite, kBlack));   // side panel frame
  EXPECT_EQ(AttrAt(26, 2), Attr(kWhite, kBlack));  // list frame
  EXPECT_EQ(AttrAt(4, 10), Attr(kLightGrey, kBlack));
  EXPECT_EQ(AttrAt(27, 3), Attr(kWhite, kBlack));      // an entry
  EXPECT_EQ(AttrAt(27, 4), Attr(kBlack, kLightGrey));  // the bar
  EXPECT_EQ(AttrAt(72, 4), Attr(kBlack, kLightGrey));
  EXPECT_EQ(AttrAt(73, 3), Attr(kBlack, kLightGrey));  // the arrows
  EXPECT_EQ(AttrAt(73, 20), Attr(kBlack, kLightGrey));
  EXPECT_EQ(AttrAt(73, 12), Attr(kLightGrey, kBlack));  // the track
  // Track and thumb have the same colours here, so the character tells them apart. Area 2 of 3
  // gives 15 * 2 / 3 = 10, which is row 14.
  EXPECT_EQ(CharAt(73, 4 + 15 * 2 / 3), 219);
  EXPECT_EQ(AttrAt(73, 4 + 15 * 2 / 3), Attr(kLightGrey, kBlack));  // the thumb

  ASSERT_FALSE(RunManager("{Alt-M}"));
  EXPECT_EQ(AttrAt(2, 9), Attr(kBlack, kLightGrey));  // move panel frame
  EXPECT_EQ(AttrAt(4, 10), Attr(kBlack, kLightGrey));
  EXPECT_EQ(Bg(23, 12), kLightGrey);
}

TEST_F(AreasManagerTest, ControlCodesInATitleShowAsGlyphsAndScrollNothing) {
  // Another program's file may hold any bytes; the console would ring, move
  // the cursor or scroll on 7, 8, 10 and 13.
  AddAreas(18);
  // Four different control codes and 36 line feeds make up the full 40 characters of a title. As
  // area 18 it stands on row 20, the bottom row of the list.
  const std::string odd = "\x07\x08\x0A\x0D" + std::string(36, '\n');
  Areas[18].Set(ar::Title, odd);
  // With no keys the bar is on area 1 and the odd title is drawn in the normal colours; End draws
  // it under the bar. All 18 areas fit, so area 1 must stay on row 3 both times.
  for (const char* keys : {"", "{End}"}) {  // in the normal and the bar colours
    SCOPED_TRACE(keys);
    ASSERT_FALSE(RunManager(keys));
    EXPECT_EQ(TextAt(32, 20, 40), odd);
    // Column 71 is the last character of the title, so the colours must have reached its end.
    EXPECT_EQ(AttrAt(71, 20), *keys ? BarAttr() : Attr(kWhite, kBlack));
    EXPECT_EQ(TextAt(4, 10, 19), "Ins   : Insert area");
    EXPECT_EQ(TextAt(1, 25, 14), " Areas manager");
    EXPECT_EQ(CharAt(26, 21), 192);
    EXPECT_EQ(NumberOnRow(3), 1);
    EXPECT_EQ(host.bells, 0);
  }
}

}  // namespace
}  // namespace tavel::test
