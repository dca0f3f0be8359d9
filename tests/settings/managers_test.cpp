// The three lists of numbered lines (origins, macros, shells) and the two
// managers of the Miscellaneous menu.
#include "settings/managers.h"

#include <functional>
#include <string>

#include "settings/menus.h"
#include "store/fields.h"
#include "support/screen_test.h"

namespace tavel::test {
namespace {

// This character fills the unused part of an open input field. It needs the cast because 176 does
// not fit a signed char, and the tests compare it with characters held in strings.
const char kFill = static_cast<char>(176);

// The letters repeat every 26 cells and the attributes every 127, so cell 127 has attribute 1
// again but the letter x instead of a. Cells moved by a faulty restore therefore rarely match, and
// no attribute is 0.
void PaintPattern() {
  ScreenImage& s = LiveScreen();
  for (int i = 0; i < kScreenBytes; i += 2) {
    s[i] = static_cast<uint8_t>('a' + (i / 2) % 26);
    s[i + 1] = static_cast<uint8_t>((i / 2) % 127 + 1);
  }
}

// One row describes one list, so each test can run the same checks on all three. Line n of a list
// is on row top + n and is stored in field(n), both counted from 1.
struct ListUnderTest {
  const char* name;
  int top;  // row of the frame's top side
  StrField (*field)(int);
  std::function<void()> open;
};

const ListUnderTest kLists[] = {
    {"origins", 4, gp::Origin,
     [] {
       // OriginsManager takes a position and an escape flag by reference, which the other two
       // lists do not. The tests here look at neither afterwards.
       uint8_t position = 3;
       bool escaped = false;
       OriginsManager(position, escaped);
     }},
    {"macros", 4, gp::Macro, [] { MacrosManager(); }},
    {"shells", 5, gp::Shell, [] { ShellsManager(); }},
};

// The tests loop over the lists and their cases inside one test body, so each round calls Fresh
// for a new host, default records and a painted screen. They then queue keys, run the list and
// compare the screen and Params with what was expected.
class ListTest : public ScreenTest {
 protected:
  void Fresh() {
    host = ScriptedHost();
    SetHost(&host);
    ResetConsole();
    ResetState();
    DefaultParams(Params);
    // Numbered texts make every macro and shell line different, so a line drawn in the wrong place
    // is noticed. The origins keep their defaults.
    for (int n = 1; n <= 10; ++n) {
      Params.Set(gp::Macro(n), "macro " + std::to_string(n));
      Params.Set(gp::Shell(n), "shell " + std::to_string(n));
    }
    PaintPattern();
    CopyScreen(0, 1);
  }
  uint8_t HighlightAttr() { return Attr(kBlue, kLightGrey); }
  // The line (1-10) drawn in the highlight colours, 0 if none.
  int Highlighted(const ListUnderTest& l) {
    // A second highlighted line turns the result into -1, which can never equal an expected line,
    // so a bar left behind after a move fails.
    int found = 0;
    for (int n = 1; n <= 10; ++n)
      if (AttrAt(2, l.top + n) == HighlightAttr()) found = found ? -1 : n;
    return found;
  }
};

TEST_F(ListTest, Layout) {
  for (const ListUnderTest& l : kLists) {
    SCOPED_TRACE(l.name);
    Fresh();
    Params.Set(l.field(4), "");
    EXPECT_FALSE(Run(l.open));
    EXPECT_EQ(CharAt(1, l.top), 218);
    EXPECT_EQ(CharAt(80, l.top + 11), 217);
    EXPECT_EQ(CharAt(1, l.top + 11), 192);
    for (int n = 1; n <= 10; ++n) {
      SCOPED_TRACE(n);
      const std::string text = Params.Get(l.field(n));
      // The number is right-aligned in two columns and followed by a blank, so the text starts at
      // column 5. Fit pads to column 79 and so checks that the rest is blank.
      EXPECT_EQ(TextAt(2, l.top + n, 78), Fit(RightAlign(n, 2) + " " + text, 78));
      EXPECT_EQ(CharAt(1, l.top + n), 179);
      EXPECT_EQ(CharAt(80, l.top + n), 179);
      const uint8_t attr = n == 1 ? HighlightAttr() : Attr(kLightGrey, kBlack);
      EXPECT_EQ(AttrAt(2, l.top + n), attr);
      EXPECT_EQ(AttrAt(79, l.top + n), attr);
    }
    // An empty line shows only its number; the bar still spans columns 2-79.
    Fresh();
    Params.Set(l.field(4), "");
    host.Keys("{Down 3}");
    EXPECT_FALSE(Run(l.open));
    EXPECT_EQ(TextAt(2, l.top + 4, 78), Fit(" 4", 78));
    EXPECT_EQ(AttrAt(2, l.top + 4), HighlightAttr());
    EXPECT_EQ(AttrAt(79, l.top + 4), HighlightAttr());
  }
}

TEST_F(ListTest, MovesWrapAround) {
  struct Case {
    const char* keys;
    int line;
  };
  const Case cases[] = {
      {"", 1},          {"{Up}", 10},        {"{Down}", 2},         {"{Up}{Down}", 1},
      {"{End}", 10},    {"{End}{Down}", 1},  {"{Down 4}{Home}", 1}, {"{Down 3}{Up}", 3},
      {"{Down 11}", 2}, {"{Up}{Up}{Up}", 8},
  };
  for (const ListUnderTest& l : kLists) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(l.name) + " " + c.keys);
      Fresh();
      host.Keys(c.keys);
      EXPECT_FALSE(Run(l.open));
      EXPECT_EQ(Highlighted(l), c.line);
    }
  }
}

// Enter edits the current line in place; ConfigChanged only when the text
// differs afterwards.
TEST_F(ListTest, EditingAndConfigChanged) {
  struct Case {
    const char* what;
    std::string typed;  // keys given to the field once it is open
    std::string result;
    bool changed;
  };
  // The field takes 74 characters, so 80 typed ones are cut to 74. The comparison behind the flag
  // sees case, and retyping the same text leaves the flag clear.
  const Case cases[] = {
      {"Esc in the field", "xyz{Esc}", "old text", false},
      {"Enter at once", "{Enter}", "old text", false},
      {"the same text again", "old text{Enter}", "old text", false},
      {"only the case of a letter", "Old text{Enter}", "Old text", true},
      {"appended", "{End}!{Enter}", "old text!", true},
      {"emptied", "{CtrlX}{Enter}", "", true},
      {"typing stops at 74", std::string(80, 'z') + "{Enter}", std::string(74, 'z'), true},
  };
  for (const ListUnderTest& l : kLists) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(l.name) + ": " + c.what);
      Fresh();
      Params.Set(l.field(3), "old text");
      // This copy is the reference for the whole record. With only field 3 replaced in it, any
      // stray write to another field shows as a difference.
      const GlobalParams before = Params;
      host.Keys("{Down 2}{Enter}{Wait 1}" + c.typed + "{Wait 1}");
      EXPECT_FALSE(Run(l.open));
      EXPECT_EQ(Params.Get(l.field(3)), c.result);
      EXPECT_EQ(ConfigChanged, c.changed);
      // Nothing else in the record moved.
      GlobalParams expected = before;
      expected.Set(l.field(3), c.result);
      EXPECT_TRUE(Params == expected);
      // The list shows the new text and the bar stays on the line.
      EXPECT_EQ(TextAt(2, l.top + 3, 78), Fit(" 3 " + c.result, 78));
      EXPECT_EQ(Highlighted(l), 3);
    }
  }
}

TEST_F(ListTest, FieldLiesOverTheLine) {
  for (const ListUnderTest& l : kLists) {
    SCOPED_TRACE(l.name);
    Fresh();
    Params.Set(l.field(3), "abc");
    host.Keys("{Down 2}{Enter}");
    EXPECT_FALSE(Run(l.open));
    const int row = l.top + 3;
    // The field covers columns 5 to 78, which is 74 cells: three for abc and 71 of fill.
    EXPECT_EQ(TextAt(5, row, 74), "abc" + std::string(71, kFill));
    EXPECT_EQ(AttrAt(5, row), Attr(kYellow, kRed));
    EXPECT_EQ(AttrAt(78, row), Attr(kYellow, kRed));
    EXPECT_NE(AttrAt(79, row), Attr(kYellow, kRed));
    // The cursor waits just behind the text, since abc takes columns 5 to 7.
    EXPECT_EQ(host.cursor_col, 8);
    EXPECT_EQ(host.cursor_row, row);
  }
}

// A stored text of 80 characters (from a file) is cut at column 79 in the
// list, so the frame and the other lines stay intact; an edit keeps it
// within its storage.
TEST_F(ListTest, LongStoredText) {
  for (const ListUnderTest& l : kLists) {
    SCOPED_TRACE(l.name);
    Fresh();
    const std::string long_text(80, 'L');
    Params.Set(l.field(2), long_text);
    host.Keys("{Down}");
    EXPECT_FALSE(Run(l.open));
    // The number and its blank take three of the 78 columns, which leaves 75 for the text.
    EXPECT_EQ(TextAt(2, l.top + 2, 78), " 2 " + std::string(75, 'L'));
    EXPECT_EQ(CharAt(80, l.top + 2), 179);
    EXPECT_EQ(TextAt(2, l.top + 3, 3), " 3 ");
    // Enter without a change keeps all 80 characters and changes nothing.
    Fresh();
    Params.Set(l.field(2), long_text);
    // {Home} and {End} move within the field without changing it, so the limit of 74 must not cut
    // the 80 characters already stored.
    host.Keys("{Down}{Enter}{Wait 1}{Home}{End}{Enter}{Wait 1}");
    EXPECT_FALSE(Run(l.open));
    EXPECT_EQ(Params.Get(l.field(2)), long_text);
    EXPECT_FALSE(ConfigChanged);
  }
}

TEST_F(ListTest, KeysWithoutMeaningBeep) {
  for (const ListUnderTest& l : kLists) {
    for (bool silent : {false, true}) {
      SCOPED_TRACE(std::string(l.name) + (silent ? " NoSound" : ""));
      Fresh();
      Params.Set(gp::NoSound, silent ? 1 : 0);
      host.Keys("{PgUp}{PgDn}{F1}x {Tab}");
      EXPECT_FALSE(Run(l.open));
      // The six keys are PgUp, PgDn, F1, x, the space and Tab. Fresh supplies a new host for each
      // round, so the count starts at zero.
      EXPECT_EQ(host.Beeps(), silent ? 0 : 6);
      EXPECT_EQ(Highlighted(l), 1);
    }
  }
}

// Only the macros and shells managers are called without arguments, so a plain function pointer is
// enough here and origins has no row.
struct ManagerCase {
  const char* name;
  void (*run)();
  int top;
  const char* title;
};
const ManagerCase kManagers[] = {
    {"macros", MacrosManager, 4, " Macros "},
    {"shells", ShellsManager, 5, " Shells "},
};

TEST_F(ListTest, ManagerFrameTitleAndHelpLine) {
  for (bool mono : {false, true}) {
    for (const ManagerCase& m : kManagers) {
      SCOPED_TRACE(std::string(m.name) + (mono ? " mono" : " colour"));
      Fresh();
      host.SetColours(!mono);
      // These rows are read after Fresh has painted the pattern and before the manager draws. The
      // frame covers m.top to m.top + 11, so the rows above and below it are the nearest ones that
      // must stay untouched.
      const std::string row25 = RowText(25);
      const std::string above = RowText(m.top - 1);
      const std::string below = RowText(m.top + 12);
      EXPECT_FALSE(Run(m.run));
      EXPECT_EQ(TextAt(71, m.top, 8), m.title);
      EXPECT_EQ(AttrAt(71, m.top), mono ? Attr(kBlack, kLightGrey) : Attr(kYellow, kBlue));
      EXPECT_EQ(AttrAt(1, m.top), Attr(mono ? kWhite : kLightBlue, kBlack));
      EXPECT_EQ(CharAt(80, m.top + 11), 217);
      EXPECT_EQ(RowText(25), row25);  // the caller's help line stays
      EXPECT_EQ(RowText(m.top - 1), above);
      EXPECT_EQ(RowText(m.top + 12), below);
      EXPECT_EQ(AttrAt(2, m.top + 1), mono ? Attr(kBlack, kLightGrey) : Attr(kBlue, kLightGrey));
    }
  }
}

TEST_F(ListTest, ManagerLeavesByEscAloneAndRestoresTheScreen) {
  for (const ManagerCase& m : kManagers) {
    SCOPED_TRACE(m.name);
    Fresh();
    const ScreenImage before = LiveScreen();
    host.Keys("{Left}{Right}{PgUp}{PgDn}{Down 3}{Esc}");
    ASSERT_TRUE(Run(m.run));
    // Left, Right, PgUp and PgDn each beep and none of them closes the list. {Down 3} and {Esc}
    // are silent.
    EXPECT_EQ(host.Beeps(), 4);
    EXPECT_TRUE(LiveScreen() == before);
    EXPECT_FALSE(ConfigChanged);
    // Every opening starts on line 1.
    EXPECT_FALSE(Run(m.run));
    EXPECT_EQ(AttrAt(2, m.top + 1), Attr(kBlue, kLightGrey));
    EXPECT_EQ(AttrAt(2, m.top + 4), Attr(kLightGrey, kBlack));
  }
}

}  // namespace
}  // namespace tavel::test
