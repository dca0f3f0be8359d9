/*
 * Drives the one-line field editor and the boxed line editor with scripted keys, clicks and
 * pastes, then checks the text handed back, the bells and the cells drawn. Input is queued on a
 * scripted host and the editor is called inside Run, which gives true when the editor came back
 * and false when the script ran dry while it still waited. Many tests want that false: the screen,
 * cursor and colours can then be examined in mid-edit. Loops install a new host before a case, so
 * that leftover keys and bells do not count.
 */
#include "screen/editors.h"

#include <functional>
#include <string>
#include <vector>

#include "support/screen_test.h"

namespace tavel::test {
namespace {

const char kFill = static_cast<char>(176);
// The expected tail of a field with n free cells. n must not be negative, since the cast would
// turn it into a huge length.
std::string Fill(int n) {
  return std::string(static_cast<size_t>(n), kFill);
}

// Fills the screen with a pattern of characters and colours, so that a
// restored or untouched cell can be told from a written one.
void PaintPattern() {
  ScreenImage& s = LiveScreen();
  for (int i = 0; i < kScreenBytes; i += 2) {
    s[i] = static_cast<uint8_t>('A' + (i / 2) % 26);
    // Runs from 1 to 127, so no cell has attribute 0. As 26 and 127 share no factor, a pair of
    // letter and colour repeats only after 3302 cells, more than the 2000 of an 80 by 25 screen.
    s[i + 1] = static_cast<uint8_t>((i / 2) % 127 + 1);
  }
}

struct Outcome {
  std::string value;
  bool escaped = false;
  bool up_ends = false;
  int bells = 0;
  // False when the script ended before the edit did. For a field, value and escaped are then still
  // the starting ones, because Edit assigns them after EditField has returned.
  bool returned = false;
};

// One field edit, its result given back in the variables the tests check:
// the value, whether it was escaped, and whether Up may still end an edit.
void Edit(int column, int row, int max, std::string& value, bool& escaped, bool& up_ends) {
  // up_ends goes in as permission and comes out as the answer whether Up ended the edit. A second
  // call with the same variable would therefore refuse Up after an edit ended with Enter.
  const FieldEdit r = EditField({.column = column, .row = row, .max_length = max}, value, up_ends);
  value = r.value;
  escaped = r.escaped;
  up_ends = r.up;
}

// Keys given to the editors are typed once the editor waits: keys already
// waiting when it opens are discarded.
class EditorTest : public ScreenTest {
 protected:
  void Type(const std::string& keys) { host.Keys("{Wait 1}" + keys); }
  Outcome Field(int column, int row, int max, std::string value, bool up_ends,
                const std::string& keys) {
    Type(keys);
    Outcome o;
    o.escaped = !up_ends;  // must be overwritten by the editor
    o.up_ends = up_ends;
    o.returned = Run([&] { Edit(column, row, max, value, o.escaped, o.up_ends); });
    o.value = value;
    // The host adds up bells over its whole life, so this is the count of one edit only if the
    // caller installed a fresh host.
    o.bells = host.bells;
    return o;
  }
  Outcome Line(std::string value, const std::string& keys) {
    Type(keys);
    Outcome o;
    o.escaped = true;
    o.returned = Run([&] { LineEditor("Quote line:", value, o.escaped); });
    o.value = value;
    o.bells = host.bells;
    return o;
  }
};

struct KeyCase {
  const char* what;
  const char* initial;
  int max;
  bool up_ends;
  const char* keys;
  const char* value;
  bool escaped;
  // Expected to be true just where Up itself ended the edit; Esc sets escaped without it.
  bool up_ends_after;
  int bells;
};

// The value opens in a replace state, where the first character typed takes the place of the whole
// text. Left, Right, Home and End leave that state; F1, Tab, or Del behind the value keep it. With
// {Home}{Ins}xy in a full field of 3, x and y are both refused, so ABC comes back with 2 bells. A
// value longer than its field is cut once a key changes the text: with room for 5, Backspace at
// the end makes ABCDEFGH into ABCD, while a refused x leaves all eight characters.
const KeyCase kFieldCases[] = {
    {"first key replaces", "2:332/10.0", 23, false, "5{Enter}", "5", false, false, 0},
    {"Left then overwrite", "ABC", 23, false, "{Left}x{Enter}", "ABx", false, false, 0},
    {"Home, Ins, insert", "ABC", 23, false, "{Home}{Ins}x{Enter}", "xABC", false, false, 0},
    {"insert in the middle", "ABD", 23, false, "{Left}{Ins}C{Enter}", "ABCD", false, false, 0},
    {"overwrite at the end of a full field", "ABC", 3, false, "{End}x{Enter}", "ABC", false, false,
     1},
    {"insert when full, cursor at start", "ABC", 3, false, "{Home}{Ins}xy{Enter}", "ABC", false,
     false, 2},
    {"insert when full, cursor at end", "ABC", 3, false, "{End}{Ins}x{Enter}", "ABC", false, false,
     1},
    {"typing past the end after replace", "", 3, false, "abcd{Enter}", "abc", false, false, 1},
    {"Right at the end appends", "ABC", 23, false, "{Right}D{Enter}", "ABCD", false, false, 0},
    {"Right within the value moves", "ABC", 23, false, "{Home}{Right}x{Enter}", "AxC", false, false,
     0},
    {"Del behind the value keeps replace", "ABC", 23, false, "{Del}x{Enter}", "x", false, false, 0},
    {"Del within the value", "ABC", 23, false, "{Home}{Del}{Enter}", "BC", false, false, 0},
    {"Backspace at the end", "ABC", 23, false, "{Bs}{Enter}", "AB", false, false, 0},
    {"Backspace at the start ends replace", "ABC", 23, false, "{Home}{Bs}x{Enter}", "xBC", false,
     false, 0},
    {"Backspace in the middle", "ABCD", 23, false, "{Left}{Bs}{Enter}", "ABD", false, false, 0},
    {"Ctrl-X empties", "ABC", 23, false, "{CtrlX}{Enter}", "", false, false, 0},
    {"Ctrl-X then type", "ABC", 23, false, "{CtrlX}Z{Enter}", "Z", false, false, 0},
    {"Esc after edits", "ABC", 23, false, "xyz{Bs}{Esc}", "ABC", true, false, 0},
    {"Enter at once", "ABC", 23, false, "{Enter}", "ABC", false, false, 0},
    {"Up without UpEnds does nothing", "ABC", 23, false, "{Up}x{Enter}", "x", false, false, 0},
    {"Up with UpEnds ends", "ABC", 23, true, "xy{Up}", "ABC", true, true, 0},
    {"Enter with UpEnds", "ABC", 23, true, "x{Enter}", "x", false, false, 0},
    {"Esc with UpEnds", "ABC", 23, true, "x{Esc}", "ABC", true, false, 0},
    {"keys without meaning keep replace", "ABC", 23, false, "{F1}{Tab}{PgUp}{Down}x{Enter}", "x",
     false, false, 0},
    {"Ins twice is overwrite again", "ABC", 23, false, "{Home}{Ins}{Ins}x{Enter}", "xBC", false,
     false, 0},
    {"characters above 127", "", 23, false, "{Byte 130}{Byte 255}{Enter}", "\x82\xff", false, false,
     0},
    // A value longer than its field: whole unless a key changed the text.
    {"long value, Enter", "ABCDEFGH", 5, false, "{End}{Home}{Enter}", "ABCDEFGH", false, false, 0},
    {"long value, Esc after edits", "ABCDEFGH", 5, false, "x{Esc}", "ABCDEFGH", true, false, 0},
    {"long value, Up", "ABCDEFGH", 5, true, "{Del}{Up}", "ABCDEFGH", true, true, 0},
    {"long value, edit cuts to field", "ABCDEFGH", 5, false, "{End}{Bs}{Enter}", "ABCD", false,
     false, 0},
    {"long value, End then type refused", "ABCDEFGH", 5, false, "{End}x{Enter}", "ABCDEFGH", false,
     false, 1},
    {"long value, replace", "ABCDEFGH", 5, false, "xy{Enter}", "xy", false, false, 0},
};

TEST_F(EditorTest, FieldKeys) {
  for (const KeyCase& c : kFieldCases) {
    SCOPED_TRACE(c.what);
    host = ScriptedHost();
    SetHost(&host);
    Outcome o = Field(12, 7, c.max, c.initial, c.up_ends, c.keys);
    ASSERT_TRUE(o.returned);
    EXPECT_EQ(o.value, c.value);
    EXPECT_EQ(o.escaped, c.escaped);
    EXPECT_EQ(o.up_ends, c.up_ends_after);
    EXPECT_EQ(o.bells, c.bells);
    EXPECT_EQ(host.Beeps(), 0);  // the console bell only, never the tone
    EXPECT_TRUE(GetCursorType().Hidden());
  }
}

// The same key rules in the line editor, whose field holds 70 characters and which Up cannot end.
TEST_F(EditorTest, LineKeys) {
  struct Case {
    const char* what;
    std::string initial;
    std::string keys;
    std::string value;
    bool escaped;
    int bells;
  };
  // Exactly the capacity. The parentheses matter: braces would build a string of two characters,
  // code 70 and q.
  const std::string seventy(70, 'q');
  // In a full field r is refused when overwriting, because the cursor stands behind the last cell,
  // and when inserting, because nothing may be pushed out. An 80-character text is cut to 70 by
  // the first change, so End and Backspace leave 69; unchanged, it comes back with all 80.
  const Case cases[] = {
      {"first keys replace", "MESSAGES.RA", "C:\\{Enter}", "C:\\", false, 0},
      {"End then type appends", "MESSAGES.RA", "{End}X{Enter}", "MESSAGES.RAX", false, 0},
      {"Esc after edits", "MESSAGES.RA", "{Home}{Del}x{Esc}", "MESSAGES.RA", true, 0},
      {"Enter at once", "MESSAGES.RA", "{Enter}", "MESSAGES.RA", false, 0},
      {"71st character in overwrite", "", seventy + "r{Enter}", seventy, false, 1},
      {"insert when full", seventy, "{Home}{Ins}r{Enter}", seventy, false, 1},
      {"Up and Down do nothing", "FOLDER.FD", "{Up}{Down}X{Enter}", "X", false, 0},
      {"Ctrl-X and Backspace", "FOLDER.FD", "{Bs}{CtrlX}ab{Bs}{Enter}", "a", false, 0},
      {"an 80-character text comes back whole", std::string(80, 'h'), "{Enter}",
       std::string(80, 'h'), false, 0},
      {"an 80-character text, Esc", std::string(80, 'h'), "x{Esc}", std::string(80, 'h'), true, 0},
      {"an 80-character text cut by an edit", std::string(80, 'h'), "{End}{Bs}{Enter}",
       std::string(69, 'h'), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host = ScriptedHost();
    SetHost(&host);
    Outcome o = Line(c.initial, c.keys);
    ASSERT_TRUE(o.returned);
    EXPECT_EQ(o.value, c.value);
    EXPECT_EQ(o.escaped, c.escaped);
    EXPECT_EQ(o.bells, c.bells);
    EXPECT_TRUE(GetCursorType().Hidden());
  }
}

// A refused key rings the console bell, which the NoSound switch does not
// silence; it never sounds the tone.
TEST_F(EditorTest, NoSoundLeavesTheBellOfAFullField) {
  for (bool line : {false, true}) {
    SCOPED_TRACE(line ? "line" : "field");
    host = ScriptedHost();
    SetHost(&host);
    // Turns the tone off, so the bells counted below cannot come from a path that obeys this
    // switch.
    Params.Set(gp::NoSound, 1);
    const std::string full = line ? std::string(70, 'f') : "ABC";
    // Home and Ins select insertion at the start, where x finds the field full: bell 1. End and a
    // second Ins return to overwriting, now behind the last character, where y has no cell: bell
    // 2.
    Outcome o = line ? Line(full, "{Home}{Ins}x{End}{Ins}y{Enter}")
                     : Field(12, 7, 3, full, false, "{Home}{Ins}x{End}{Ins}y{Enter}");
    ASSERT_TRUE(o.returned);
    EXPECT_EQ(o.value, full);
    EXPECT_EQ(o.bells, 2);
    EXPECT_EQ(host.Beeps(), 0);
  }
}

TEST_F(EditorTest, FieldShowsValueFillAndColours) {
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "mono" : "colour");
    host = ScriptedHost();
    SetHost(&host);
    host.SetColours(!mono);
    PaintPattern();
    const uint8_t left = AttrAt(11, 7), right = AttrAt(35, 7);
    // No keys are queued, so the editor is stopped in its first wait and its drawing is still on
    // the screen.
    EXPECT_FALSE(Run([] {
      std::string v = "2:332/10.0";
      bool esc = false, up = false;
      Edit(12, 7, 23, v, esc, up);
    }));
    // Ten characters and 13 fill cells make up the 23 of the field, columns 12 to 34.
    EXPECT_EQ(TextAt(12, 7, 23), "2:332/10.0" + Fill(13));
    const uint8_t field = mono ? Attr(kYellow, kBlack) : Attr(kYellow, kRed);
    for (int col = 12; col <= 34; ++col) EXPECT_EQ(AttrAt(col, 7), field) << col;
    EXPECT_EQ(AttrAt(11, 7), left);  // nothing outside the field
    EXPECT_EQ(AttrAt(35, 7), right);
    EXPECT_EQ(host.cursor_col, 22);  // just behind the value
    EXPECT_EQ(host.cursor_row, 7);
    const CursorType normal = mono ? CursorType{12, 13} : CursorType{6, 7};
    EXPECT_EQ(host.cursor, normal);
  }
}

// Looks at the field before the edit ends, since ending it puts the old screen back.
TEST_F(EditorTest, FieldScreenWhileEditing) {
  struct Case {
    const char* what;
    const char* keys;
    std::string shown;
    int cursor_col;
  };
  // The cursor column is 12 plus its place in the text. In the insert row, Home and Right put it
  // behind the 2 at column 13 and two inserted z move it to 15; 12 characters and 11 fill cells
  // still make 23.
  const Case cases[] = {
      {"replace leaves one character and fill", "5", '5' + Fill(22), 13},
      {"Ctrl-X fills the whole field", "{CtrlX}", Fill(23), 12},
      {"Backspace frees the last column", "{Bs}{Bs}", "2:332/10" + Fill(15), 20},
      {"Del closes the gap", "{Home}{Del}{Del}", "332/10.0" + Fill(15), 12},
      {"insert shifts the rest", "{Home}{Right}{Ins}zz", "2zz:332/10.0" + Fill(11), 15},
      {"Left moves the cursor only", "{Left}{Left}", "2:332/10.0" + Fill(13), 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host = ScriptedHost();
    SetHost(&host);
    Type(c.keys);
    EXPECT_FALSE(Run([] {
      std::string v = "2:332/10.0";
      bool esc = false, up = false;
      Edit(12, 7, 23, v, esc, up);
    }));
    EXPECT_EQ(TextAt(12, 7, 23), c.shown);
    EXPECT_EQ(host.cursor_col, c.cursor_col);
  }
}

TEST_F(EditorTest, InsCursorShape) {
  struct Case {
    bool mono;
    const char* keys;
    CursorType shape;
  };
  // Insertion gets a taller cursor that begins two lines higher, and a second Ins brings the
  // normal one back.
  const Case cases[] = {
      {false, "{Ins}", {4, 7}},
      {true, "{Ins}", {10, 13}},
      {false, "{Ins}{Ins}", {6, 7}},
      {true, "{Ins}{Ins}", {12, 13}},
  };
  for (const Case& c : cases) {
    for (bool line : {false, true}) {
      SCOPED_TRACE(std::string(c.keys) + (c.mono ? " mono" : " colour") +
                   (line ? " line" : " field"));
      host = ScriptedHost();
      SetHost(&host);
      host.SetColours(!c.mono);
      Type(c.keys);
      EXPECT_FALSE(Run([&] {
        std::string v = "ABC";
        bool esc = false, up = false;
        if (line)
          LineEditor("Prompt", v, esc);
        else
          Edit(5, 5, 10, v, esc, up);
      }));
      EXPECT_EQ(host.cursor, c.shape);
    }
  }
}

// The right button is Esc in both editors; a left click and the wheel do
// nothing at all: no bell, and the first key still replaces the value.
TEST_F(EditorTest, RightButtonIsEscOtherClicksDoNothing) {
  struct Case {
    const char* what;
    std::function<void(ScriptedHost&)> script;
    const char* value;
    bool escaped;
  };
  // Clicks land in and beside the fields: column 13, row 7 is inside the one-line field, and
  // column 40, row 13 inside the line editor's. The position must make no difference.
  const Case cases[] = {
      {"right button after edits", [](ScriptedHost& h) { h.Keys("xyz").RightClick(40, 12); }, "ABC",
       true},
      {"right button at once", [](ScriptedHost& h) { h.RightClick(13, 7); }, "ABC", true},
      {"left click and wheel, then a key replaces",
       [](ScriptedHost& h) {
         h.Click(13, 7).Click(40, 13).Wheel(true, 13, 7).Wheel(false, 40, 13);
         h.Keys("q{Enter}");
       },
       "q", false},
  };
  for (bool line : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(line ? "line: " : "field: ") + c.what);
      host = ScriptedHost();
      SetHost(&host);
      // The pause must come before the script's events, or its keys would count as typed ahead and
      // be discarded.
      host.Keys("{Wait 1}");
      c.script(host);
      Outcome o = line ? Line("ABC", "") : Field(12, 7, 23, "ABC", false, "");
      ASSERT_TRUE(o.returned);
      EXPECT_EQ(o.value, c.value);
      EXPECT_EQ(o.escaped, c.escaped);
      EXPECT_EQ(o.bells, 0);
      EXPECT_EQ(host.KeysLeft(), 0u);
    }
}

TEST_F(EditorTest, KeysTypedBeforeTheCallAreDiscarded) {
  for (bool line : {false, true}) {
    SCOPED_TRACE(line ? "line" : "field");
    host = ScriptedHost();
    SetHost(&host);
    // If the keys before the pause were kept, the first Enter would end the edit with zz. They are
    // dropped, so End and y act on the untouched value and give ABCy; without End, y would replace
    // it.
    host.Keys("zz{Down}{Enter}{Wait 1}{End}y{Enter}");
    std::string v = "ABC";
    bool esc = true, up = false;
    ASSERT_TRUE(Run([&] {
      if (line)
        LineEditor("Prompt", v, esc);
      else
        Edit(12, 7, 23, v, esc, up);
    }));
    EXPECT_EQ(v, "ABCy");
    EXPECT_FALSE(esc);
  }
}

TEST_F(EditorTest, ScreenRestoredExactly) {
  for (bool line : {false, true}) {
    SCOPED_TRACE(line ? "line" : "field");
    host = ScriptedHost();
    SetHost(&host);
    PaintPattern();
    const ScreenImage before = LiveScreen();
    // Slot 2 stands for an image that a caller saved earlier and that has to survive the edit.
    CopyScreen(0, 2);
    Type("ab{Ins}{Home}cd{CtrlX}xyz{Enter}");
    ASSERT_TRUE(Run([&] {
      std::string v = "old value";
      bool esc = false, up = false;
      if (line)
        LineEditor("File to export to:", v, esc);
      else
        Edit(5, 8, 74, v, esc, up);
    }));
    EXPECT_TRUE(LiveScreen() == before);
    EXPECT_TRUE(Slot(2) == before);  // only slot 3 is used
    EXPECT_EQ(WindowLeft(), 1);
    EXPECT_EQ(WindowTop(), 1);
    EXPECT_EQ(WindowRight(), 80);
    EXPECT_EQ(WindowBottom(), 25);
  }
}

TEST_F(EditorTest, LineEditorLayout) {
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "mono" : "colour");
    host = ScriptedHost();
    SetHost(&host);
    host.SetColours(!mono);
    EXPECT_FALSE(Run([] {
      std::string v;
      bool esc = false;
      LineEditor("Quote line:", v, esc);
    }));
    EXPECT_EQ(CharAt(2, 12), 218);
    EXPECT_EQ(CharAt(79, 12), 191);
    EXPECT_EQ(CharAt(2, 14), 192);
    EXPECT_EQ(CharAt(79, 14), 217);
    EXPECT_EQ(AttrAt(2, 13), Attr(kLightGreen, kMagenta));
    // The prompt gets a blank on both sides: 11 characters become 13 cells, columns 4 to 16, and
    // the frame line goes on at 17.
    EXPECT_EQ(TextAt(4, 12, 13), " Quote line: ");
    EXPECT_EQ(AttrAt(4, 12), Attr(kYellow, kBlack));
    EXPECT_EQ(AttrAt(16, 12), Attr(kYellow, kBlack));
    EXPECT_EQ(CharAt(17, 12), 196);
    // The input field takes columns 4 to 73; column 74 is an ordinary blank inside the frame.
    EXPECT_EQ(TextAt(4, 13, 70), Fill(70));
    EXPECT_EQ(AttrAt(4, 13), Attr(kLightCyan, kMagenta));
    EXPECT_EQ(AttrAt(73, 13), Attr(kLightCyan, kMagenta));
    EXPECT_EQ(CharAt(74, 13), ' ');
    EXPECT_EQ(host.cursor_col, 4);
    EXPECT_EQ(host.cursor_row, 13);
  }
}

// Of the 100 characters 73 are kept. With a blank on both sides they fill columns 4 to 78, the
// last one before the corner.
TEST_F(EditorTest, LongPromptKeepsTheCorner) {
  EXPECT_FALSE(Run([] {
    std::string v;
    bool esc = false;
    LineEditor(std::string(100, 'p'), v, esc);
  }));
  EXPECT_EQ(TextAt(4, 12, 75), ' ' + std::string(73, 'p') + ' ');
  EXPECT_EQ(CharAt(79, 12), 191);
}

// Values and fields that do not fit: nothing is written outside the field or
// past column 79, and the value never grows beyond the field.
TEST_F(EditorTest, NothingWrittenOutsideTheField) {
  struct Case {
    const char* what;
    int column, row, max;
    std::string value;
    std::string keys;
    int first, last;  // the columns of the field
    std::string result;
  };
  const std::string eighty(80, 'o');
  // A field ends at column 79 at the latest: starting at 70 with a limit of 20 it has 10 cells, so
  // 10 of the 15 letters fit. In the overwrite row the 80 characters are cut to 74 and xyz covers
  // three of them, which leaves 71. The refused insert changes nothing, so all 80 come back
  // although 74 are shown.
  const Case cases[] = {
      {"80-character origin", 5, 9, 74, eighty, "", 5, 78, eighty},
      {"80-character origin, overwrite", 5, 9, 74, eighty, "{Home}xyz", 5, 78,
       "xyz" + eighty.substr(0, 71)},
      {"80-character origin, insert refused", 5, 9, 74, eighty, "{Home}{Ins}xyz", 5, 78, eighty},
      {"field reaching past column 79", 70, 25, 20, "", std::string(15, 'w'), 70, 79,
       std::string(10, 'w')},
      {"field of 79 from column 1 on row 25", 1, 25, 79, "", std::string(90, 'w'), 1, 79,
       std::string(79, 'w')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stopped mid-edit: only the field's cells differ from what was there.
    host = ScriptedHost();
    SetHost(&host);
    PaintPattern();
    const ScreenImage before = LiveScreen();
    Type(c.keys);
    std::string v = c.value;
    bool esc = false, up = false;
    EXPECT_FALSE(Run([&] { Edit(c.column, c.row, c.max, v, esc, up); }));
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        if (row == c.row && col >= c.first && col <= c.last) continue;
        const int off = CellOffset(col, row);
        ASSERT_EQ(LiveScreen()[off], before[off]) << col << "," << row;
        ASSERT_EQ(LiveScreen()[off + 1], before[off + 1]) << col << "," << row;
      }
    const int width = c.last - c.first + 1;
    // Fit cuts the result to the cells that exist, as for 80 characters in 74 columns. No result
    // is shorter than its field, so no fill characters are expected.
    EXPECT_EQ(TextAt(c.first, c.row, width), Fit(c.result, width));
    // Ended with Enter: the result.
    host = ScriptedHost();
    SetHost(&host);
    // A second run from the same start, since the stopped one handed no result back.
    Outcome o = Field(c.column, c.row, c.max, c.value, false, c.keys + "{Enter}");
    ASSERT_TRUE(o.returned);
    EXPECT_EQ(o.value, c.result);
  }
}

TEST_F(EditorTest, PasteOfFiveThousandCharacters) {
  std::string paste;
  for (int i = 0; i < 5000; ++i) paste.push_back(static_cast<char>('a' + i % 26));
  for (bool line : {false, true}) {
    SCOPED_TRACE(line ? "line" : "field");
    host = ScriptedHost();
    SetHost(&host);
    // The paste is queued here, so the helpers below get empty key strings and add just a pause
    // behind its Enter.
    Type(paste + "{Enter}");
    const int width = line ? 70 : 74;
    Outcome o = line ? Line("", "") : Field(5, 5, 74, "", false, "");
    ASSERT_TRUE(o.returned);
    EXPECT_EQ(o.value, paste.substr(0, static_cast<size_t>(width)));
    // Each character beyond the width is refused with a bell of its own: 4930 for the line, 4926
    // for the field.
    EXPECT_EQ(o.bells, 5000 - width);
    // The screen goes out once, when the editor first waits, not per key.
    EXPECT_LE(host.presents, 1);
  }
}

}  // namespace
}  // namespace tavel::test
