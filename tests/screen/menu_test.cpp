/*
 * Feeds scripted keys and mouse events to RunMenu and compares how the run ended, where the bar
 * stopped and what the hooks were given. Most tests fill a Menu with lambdas that record into
 * locals, queue the input on `host`, then call RunMenu inside Run. Run gives false when the script
 * runs out while the menu still waits for input, and the result is then never assigned. The bar's
 * row is passed as `current` and written back by reference, so it can be checked even after a run
 * that was cut short.
 */
#include "screen/menu.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/editors.h"
#include "support/screen_test.h"

namespace tavel::test {
namespace {

// Appends `word` to a blank-separated list.
void AddWord(std::string& list, const std::string& word) {
  // The blank goes in front of each word but the first, so a hook that was not called leaves ""
  // and the tables can compare whole strings.
  if (!list.empty()) list += ' ';
  list += word;
}

using MenuTest = ScreenTest;

// What the `choose` hook of a case answers. kNone leaves the hook unset, which differs from kStay:
// without a hook Enter ends the run with kChosen, with kStay the menu goes on.
enum class Choose { kNone, kStay, kRedraw, kCloseOn3 };

// One row of the key table. The cases are brace-initialised by position, so a new field goes at
// the end or into every case.
struct KeyCase {
  const char* what;
  int count;
  bool wrap;
  // Rows a page key moves; with 0 the page keys count as keys without meaning and beep.
  int page;
  // Left and Right end the run with kLeft and kRight when set, and beep otherwise.
  bool menu_keys;
  // Keys the menu has no use for end the run with kKey and their code instead of beeping.
  bool pass_keys;
  Choose choose;
  // Rows count from 1; 0 is the bar of an empty list.
  int start;
  const char* keys;
  MenuEnd end;  // how the run ended; kKey with `key` 0: the script ran out
  int key;
  int current;         // the bar afterwards
  int beeps;           // keys without meaning
  const char* chosen;  // the rows Enter was given to `choose`, in order
  int draws;           // whole-window draws, the first one included
  const char* moves;   // "from>to" for each bar move
};

// Runs each script on a fresh menu and compares the end, the bar and the calls of every hook. Home
// and End report a move even when the bar is already there ("4>4"), while a step that is stopped
// at the end of a list without wrap reports none.
TEST_F(MenuTest, KeysMoveTheBarAndEndTheRun) {
  constexpr MenuEnd kEsc = MenuEnd::kEsc, kChosen = MenuEnd::kChosen, kLeft = MenuEnd::kLeft,
                    kRight = MenuEnd::kRight, kKey = MenuEnd::kKey;
  // Pages are clamped, not wrapped: from row 1 with a page of 18 the bar goes to 19 and 37, then
  // 55 becomes 40; back up it goes to 22 and 4, then -14 becomes 1. The redraw case counts three
  // draws, the first one and one for each Enter. In the empty list the only beep comes from the
  // `x`, and Enter hands row 0 to `choose`.
  const KeyCase cases[] = {
      // A wrapping menu of four rows.
      {"down and up", 4, true, 0, false, false, Choose::kNone, 1, "{Down 2}{Up}{Esc}", kEsc,
       kKeyEsc, 2, 0, "", 1, "1>2 2>3 3>2"},
      {"up wraps to the last", 4, true, 0, false, false, Choose::kNone, 1, "{Up}{Esc}", kEsc,
       kKeyEsc, 4, 0, "", 1, "1>4"},
      {"down wraps to the first", 4, true, 0, false, false, Choose::kNone, 4, "{Down}{Esc}", kEsc,
       kKeyEsc, 1, 0, "", 1, "4>1"},
      {"home and end, also where the bar is", 4, true, 0, false, false, Choose::kNone, 2,
       "{End}{End}{Home}{Home}{Esc}", kEsc, kKeyEsc, 1, 0, "", 1, "2>4 4>4 4>1 1>1"},
      {"page keys beep without a page", 4, true, 0, false, false, Choose::kNone, 2,
       "{PgDn}{PgUp}{Esc}", kEsc, kKeyEsc, 2, 2, "", 1, ""},
      {"left, right and letters beep without menu keys", 4, true, 0, false, false, Choose::kNone, 1,
       "{Left}{Right}x{Ins}{Esc}", kEsc, kKeyEsc, 1, 4, "", 1, ""},
      {"left leaves with menu keys", 4, true, 0, true, false, Choose::kNone, 3, "{Down}{Left}",
       kLeft, kKeyLeft, 4, 0, "", 1, "3>4"},
      {"right leaves with menu keys", 4, true, 0, true, false, Choose::kNone, 1, "{Right}", kRight,
       kKeyRight, 1, 0, "", 1, ""},
      {"enter without choose ends the run", 4, true, 0, false, false, Choose::kNone, 1,
       "{Down}{Enter}", kChosen, kKeyEnter, 2, 0, "", 1, "1>2"},
      {"enter calls choose and stays", 4, true, 0, false, false, Choose::kStay, 1,
       "{Enter}{Down}{Enter}{Esc}", kEsc, kKeyEsc, 2, 0, "1 2", 1, "1>2"},
      {"choose asks for a redraw", 4, true, 0, false, false, Choose::kRedraw, 2,
       "{Enter}{Enter}{Esc}", kEsc, kKeyEsc, 2, 0, "2 2", 3, ""},
      {"choose closes the run", 4, true, 0, false, false, Choose::kCloseOn3, 1,
       "{Enter}{Down 2}{Enter}", kChosen, kKeyEnter, 3, 0, "1 3", 1, "1>2 2>3"},
      {"other keys go to the caller with pass keys", 4, true, 0, false, true, Choose::kNone, 1,
       "{Down}{Ins}", kKey, kExtended + 82, 2, 0, "", 1, "1>2"},
      {"letters go to the caller with pass keys", 4, true, 0, false, true, Choose::kNone, 1, "q",
       kKey, 'q', 1, 0, "", 1, ""},
      {"the script running out ends nothing", 4, true, 0, false, false, Choose::kNone, 1, "{Down}",
       kKey, 0, 2, 0, "", 1, "1>2"},
      // A list of 40 rows that stops at its ends and pages by 18.
      {"no wrap: up at the first stays without a draw", 40, false, 18, false, false, Choose::kNone,
       1, "{Up}{Esc}", kEsc, kKeyEsc, 1, 0, "", 1, ""},
      {"no wrap: down at the last stays without a draw", 40, false, 18, false, false, Choose::kNone,
       40, "{Down}{Esc}", kEsc, kKeyEsc, 40, 0, "", 1, ""},
      {"pages stop at the ends", 40, false, 18, false, false, Choose::kNone, 1,
       "{PgDn}{PgDn}{PgDn}{PgUp}{PgUp}{PgUp}{Esc}", kEsc, kKeyEsc, 1, 0, "", 1,
       "1>19 19>37 37>40 40>22 22>4 4>1"},
      {"pages from the middle", 40, false, 18, false, false, Choose::kNone, 20,
       "{PgUp}{End}{Home}{Esc}", kEsc, kKeyEsc, 1, 0, "", 1, "20>2 2>40 40>1"},
      // An empty list: bar keys do nothing and say nothing; Enter still reaches choose.
      {"empty list", 0, false, 18, false, false, Choose::kStay, 0,
       "{Down}{Up}{PgDn}{Home}{End}{Enter}x{Esc}", kEsc, kKeyEsc, 0, 1, "0", 1, ""},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new host for each case, so that keys left over and beeps counted in one case cannot reach
    // the next.
    host = ScriptedHost();
    host.Keys(c.keys);
    int beeps = 0, draws = 0;
    std::string chosen, moves;
    Menu menu;
    menu.count = c.count;
    menu.wrap = c.wrap;
    menu.page = c.page;
    menu.menu_keys = c.menu_keys;
    menu.pass_keys = c.pass_keys;
    menu.beep = [&] { ++beeps; };
    menu.draw = [&](int) { ++draws; };
    menu.moved = [&](int, int from, int to) {
      AddWord(moves, std::to_string(from) + ">" + std::to_string(to));
    };
    // The hook is set only when the case wants one, since its mere presence changes what Enter
    // does.
    if (c.choose != Choose::kNone)
      menu.choose = [&, how = c.choose](int row) {
        AddWord(chosen, std::to_string(row));
        if (how == Choose::kRedraw) return AfterChoice::kRedraw;
        if (how == Choose::kCloseOn3 && row == 3) return AfterChoice::kClose;
        return AfterChoice::kStay;
      };
    int current = c.start;
    // Stays as it is when the script runs out, because the assignment inside Run is then not
    // reached; `result` is compared only for runs that ended.
    MenuResult result{MenuEnd::kKey, 0};
    const bool ended = Run([&] { result = RunMenu(menu, current); });
    // Key 0 in the table stands for a script that ran out, so this also fails when a menu ends too
    // early or waits too long.
    EXPECT_EQ(ended, c.key != 0);
    if (ended) {
      EXPECT_EQ(result.end, c.end);
      EXPECT_EQ(result.key, c.key);
    }
    // Checked for unfinished runs too: the script "{Down}" alone must leave the bar on row 2.
    EXPECT_EQ(current, c.current);
    EXPECT_EQ(beeps, c.beeps);
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(draws, c.draws);
    EXPECT_EQ(moves, c.moves);
    EXPECT_EQ(host.Beeps(), 0);  // the engine beeps only through its hook
  }
}

// With kResume the menu starts without the first whole-window draw, which the key table counts as
// 1 for an ordinary start.
TEST_F(MenuTest, ResumingDrawsNothingFirst) {
  host.Keys("{Esc}");
  int draws = 0;
  Menu menu;
  menu.count = 3;
  menu.draw = [&](int) { ++draws; };
  int current = 2;
  EXPECT_TRUE(Run([&] { RunMenu(menu, current, MenuStart::kResume); }));
  EXPECT_EQ(draws, 0);
}

// An action may change the number of rows; the next key sees the new count.
TEST_F(MenuTest, TheCountIsReadForEveryKey) {
  // Enter on row 3 lowers the count from 7 to 5, so End goes to 5 and Down wraps to 1. A count
  // remembered from the start of the run would give 7 and 1.
  host.Keys("{Enter}{End}{Down}{Esc}");
  Menu menu;
  menu.count = 7;
  menu.draw = [](int) {};
  menu.choose = [&](int) {
    // Changes the very menu that RunMenu is working on, through the reference capture.
    menu.count = 5;
    return AfterChoice::kStay;
  };
  int current = 3;
  std::vector<int> seen;
  menu.moved = [&](int, int, int to) { seen.push_back(to); };
  EXPECT_TRUE(Run([&] { RunMenu(menu, current); }));
  EXPECT_EQ(seen, (std::vector<int>{5, 1}));
}

// Without a draw hook the rows are written from the data: every row in the
// item colours, the bar's row in the highlight colours, its help line on row
// 25; a move draws the window again.
TEST_F(MenuTest, TheDefaultDrawingWritesRowsAndHelp) {
  const char* const texts[] = {" One", " Two", " Three"};
  Menu menu;
  // The window's left column and top row stay free of rows: row n is written from column 11 on
  // screen row 2 + n. The right edge is included, so a row is 15 columns wide, 11 to 25.
  menu.left = 10, menu.top = 2, menu.right = 25, menu.bottom = 6;
  menu.count = 3;
  // The hooks get rows counted from 1, the array starts at 0.
  menu.text = [&](int n) { return std::string(texts[n - 1]); };
  menu.help = [&](int n) { return std::string(" Help") + texts[n - 1]; };
  host.Keys("{Down}");
  int current = 1;
  // There is no Esc in the script, so the run is cut short and the checks below read the screen as
  // it stood while the menu waited, with the bar on row 2.
  EXPECT_FALSE(Run([&] { RunMenu(menu, current); }));
  EXPECT_EQ(TextAt(11, 3, 15), Fit(" One", 15));
  EXPECT_EQ(TextAt(11, 4, 15), Fit(" Two", 15));
  EXPECT_EQ(TextAt(11, 5, 15), Fit(" Three", 15));
  EXPECT_EQ(AttrAt(11, 3), Attr(kLightGrey, kBlack));
  // The highlight fills the row up to the last column of the window, past the end of the text.
  EXPECT_EQ(AttrAt(25, 4), Attr(kBlue, kLightGrey));
  EXPECT_EQ(AttrAt(26, 4), 0);  // the window's edge
  EXPECT_EQ(AttrAt(11, 5), Attr(kLightGrey, kBlack));
  EXPECT_EQ(RowText(25), Fit(" Help Two", 80));
  EXPECT_EQ(WindowTop(), 1);  // the help line leaves the whole screen

  // Without help lines the window is the whole screen again, with the colours
  // of the bar's row, written last.
  menu.help = nullptr;
  // Draws directly with the bar on row 3, without a run or any keys.
  DrawMenu(menu, 3);
  EXPECT_EQ(AttrAt(11, 5), Attr(kBlue, kLightGrey));
  EXPECT_EQ(AttrAt(11, 4), Attr(kLightGrey, kBlack));
  EXPECT_EQ(WindowTop(), 1);
  EXPECT_EQ(WindowRight(), 80);
  EXPECT_EQ(TextAttr(), Attr(kBlue, kLightGrey));
}

TEST_F(MenuTest, RowsKnowTheirScreenPlace) {
  Menu menu;
  menu.left = 10, menu.top = 2, menu.right = 56, menu.bottom = 7;
  menu.count = 4;
  // Without a `place` hook row n stands at column left + 1 and row top + n, here 11 and 3 for the
  // first row.
  EXPECT_EQ(ScreenPlace(menu, 1).column, 11);
  EXPECT_EQ(ScreenPlace(menu, 1).row, 3);
  EXPECT_EQ(ScreenPlace(menu, 4).row, 6);
  // A place counts from 1 inside the window, so the screen column is left + column - 1 and the row
  // follows the same sum: {40, 8} becomes 10 + 40 - 1 = 49 and 2 + 8 - 1 = 9. Row 3 has the place
  // {2, 6} and lands on screen row 7.
  menu.place = [](int n) { return n == 2 ? RowPlace{40, 8} : RowPlace{2, 2 * n}; };
  EXPECT_EQ(ScreenPlace(menu, 2).column, 49);
  EXPECT_EQ(ScreenPlace(menu, 2).row, 9);
  EXPECT_EQ(ScreenPlace(menu, 3).row, 7);
}

// The five bar positions form a ring. BarAfter must agree with Next and Previous for kRight and
// kLeft, and keeps the position after kEsc and kChosen.
TEST_F(MenuTest, TheBarWrapsAtBothEnds) {
  struct Case {
    uint8_t from, next, previous;
  };
  const Case cases[] = {{1, 2, 5}, {2, 3, 1}, {4, 5, 3}, {5, 1, 4}};
  for (const Case& c : cases) {
    // Converted because a uint8_t would be printed as a character.
    SCOPED_TRACE(int(c.from));
    EXPECT_EQ(static_cast<uint8_t>(Next(BarPosition{c.from})), c.next);
    EXPECT_EQ(static_cast<uint8_t>(Previous(BarPosition{c.from})), c.previous);
    EXPECT_EQ(BarAfter(c.from, MenuEnd::kRight), c.next);
    EXPECT_EQ(BarAfter(c.from, MenuEnd::kLeft), c.previous);
    EXPECT_EQ(BarAfter(c.from, MenuEnd::kEsc), c.from);
    EXPECT_EQ(BarAfter(c.from, MenuEnd::kChosen), c.from);
  }
}

}  // namespace
}  // namespace tavel::test

namespace tavel::test {
namespace {

// The mouse on a menu of six rows at columns 11-30, row n on screen row
// n + 2, on the File position of the menu bar.
TEST_F(MenuTest, ClicksTheWheelAndTheRightButton) {
  // One row of the mouse table. The input is a function, so that clicks, wheel turns and keys can
  // be queued in one order.
  struct MouseCase {
    const char* what;
    bool menu_keys;
    int start;
    std::function<void(ScriptedHost&)> script;
    MenuEnd end;  // kKey with `ends` false: the script ran out
    bool ends;
    int current;
    const char* chosen;
    const char* moves;
    // Compared only when the run ends with kBar; the default lets the other cases leave it out.
    BarPosition bar = BarPosition::kFile;
  };
  constexpr MenuEnd kEsc = MenuEnd::kEsc, kChosen = MenuEnd::kChosen, kKey = MenuEnd::kKey,
                    kBar = MenuEnd::kBar;
  // Screen row 5 is menu row 3, so a click there from row 1 reports the steps 1>2 and 2>3, as two
  // Down keys would. Only a click on the row that already has the bar counts as Enter.
  const MouseCase cases[] = {
      {"a click moves the bar as the keys step it", false, 1,
       [](ScriptedHost& h) { h.Click(11, 5); }, kKey, false, 3, "", "1>2 2>3"},
      {"anywhere on the row to the window's edge", false, 5,
       [](ScriptedHost& h) { h.Click(30, 4); }, kKey, false, 2, "", "5>4 4>3 3>2"},
      {"a second click is Enter", false, 1, [](ScriptedHost& h) { h.Click(15, 5).Click(15, 5); },
       kChosen, true, 3, "3", "1>2 2>3"},
      {"a click on the bar's row is Enter", false, 4,
       [](ScriptedHost& h) { h.Click(20, 6).Keys("{Esc}"); }, kEsc, true, 4, "4", ""},
      {"clicks elsewhere do nothing", false, 2,
       [](ScriptedHost& h) {
         // In order: left of the rows, right of them, above the first, on screen row 9 inside the
         // window but below the sixth row, below the window, and on the menu bar's line while
         // `menu_keys` is off.
         h.Click(10, 5).Click(31, 5).Click(20, 2).Click(20, 9).Click(20, 13).Click(9, 1);
         h.Keys("{Esc}");
       },
       kEsc, true, 2, "", ""},
      {"the wheel moves three rows and stops at the ends", false, 1,
       [](ScriptedHost& h) {
         // Two turns down go from 1 to 4 and then to 6, where 7 is cut; one turn up goes back to
         // 3. The pointer is off the rows each time, so its place does not matter.
         h.Wheel(false, 1, 1).Wheel(false, 1, 1).Wheel(true, 40, 20);
         h.Keys("{Esc}");
       },
       kEsc, true, 3, "", "1>2 2>3 3>4 4>5 5>6 6>5 5>4 4>3"},
      {"the right button is Esc", false, 2, [](ScriptedHost& h) { h.RightClick(50, 20); }, kEsc,
       true, 2, "", ""},
      {"a name of the menu bar ends the run", true, 2, [](ScriptedHost& h) { h.Click(22, 1); },
       kBar, true, 2, "", "", BarPosition::kGlobal},
      {"its blanks count, its own name does nothing", true, 2,
       [](ScriptedHost& h) { h.Click(13, 1).Click(70, 1); }, kBar, true, 2, "", "",
       BarPosition::kMiscellaneous},
      {"typed, the mouse key is a key without meaning", false, 1,
       [](ScriptedHost& h) {
         // The two bytes of an extended key, sent as typed input and not through Click or Wheel;
         // the menu must beep once and go on.
         h.Bytes({0, scan::kMouse}).Keys("{Esc}");
       },
       kEsc, true, 1, "", ""},
  };
  for (const MouseCase& c : cases) {
    SCOPED_TRACE(c.what);
    host = ScriptedHost();
    c.script(host);
    int beeps = 0;
    std::string chosen, moves;
    Menu menu;
    menu.left = 10, menu.top = 2, menu.right = 30, menu.bottom = 12;
    menu.count = 6;
    menu.menu_keys = c.menu_keys;
    // The position this menu hangs under: a click on that name is ignored, a click on another one
    // ends the run.
    menu.bar = BarPosition::kFile;
    menu.beep = [&] { ++beeps; };
    menu.draw = [](int) {};
    menu.moved = [&](int, int from, int to) {
      AddWord(moves, std::to_string(from) + ">" + std::to_string(to));
    };
    menu.choose = [&](int row) {
      AddWord(chosen, std::to_string(row));
      // The case is recognised by its text, so this string and the one in the table must change
      // together. The same holds for the prefix "typed" in the beep check below.
      return std::string_view(c.what) == "a second click is Enter" ? AfterChoice::kClose
                                                                   : AfterChoice::kStay;
    };
    int current = c.start;
    MenuResult result{MenuEnd::kKey, 0};
    EXPECT_EQ(Run([&] { result = RunMenu(menu, current); }), c.ends);
    if (c.ends) {
      EXPECT_EQ(result.end, c.end);
      if (c.end == kBar) {
        EXPECT_EQ(result.bar, c.bar);
        // Given the whole result, BarAfter returns the position that was clicked.
        EXPECT_EQ(BarAfter(1, result), static_cast<uint8_t>(c.bar));
      }
    }
    EXPECT_EQ(current, c.current);
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(moves, c.moves);
    EXPECT_EQ(beeps, std::string_view(c.what).starts_with("typed") ? 1 : 0);
  }
}

// A menu item edited in place: the right button leaves the field, and the
// next one the menu, as Esc and Esc would.
TEST_F(MenuTest, RightButtonLeavesAFieldAndThenTheMenu) {
  // The first right click must be taken by the open field and the second by the menu; both read
  // the same script.
  host.Keys("{Enter}{Wait 1}x").RightClick(40, 12).Keys("{Wait 1}").RightClick(40, 12);
  std::vector<FieldEdit> edits;
  Menu menu;
  menu.left = 10, menu.top = 2, menu.right = 30, menu.bottom = 12;
  menu.count = 3;
  menu.text = [](int) { return std::string(" Item"); };
  menu.choose = [&](int) {
    // The field runs its own input loop inside the hook, while RunMenu waits for the answer. It
    // sits on screen row 3, which is row 1 of the menu.
    edits.push_back(EditField({.column = 12, .row = 3, .max_length = 10}, "ABC"));
    return AfterChoice::kRedraw;
  };
  int current = 1;
  MenuResult result{MenuEnd::kKey, 0};
  // Stops the test when the run was cut short, since `result` would then hold only its starting
  // value.
  ASSERT_TRUE(Run([&] { result = RunMenu(menu, current); }));
  EXPECT_EQ(result.end, MenuEnd::kEsc);
  // Must hold before edits[0] is read; a second entry would mean that the field was opened again.
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_TRUE(edits[0].escaped);
  // The typed `x` is dropped: a field left with the right button gives back the value it started
  // with.
  EXPECT_EQ(edits[0].value, "ABC");
  EXPECT_EQ(host.KeysLeft(), 0u);
}

}  // namespace
}  // namespace tavel::test
