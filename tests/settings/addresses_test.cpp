// The addresses editor: the parser of a typed address, the list, its moves and
// the edits of the main address and the AKAs.
#include "settings/addresses.h"

#include <string>

#include "settings/menus.h"
#include "support/screen_test.h"

namespace tavel::test {
namespace {

// The first part ends at ':', the second at '/' and the third at '.'. A missing part reads 0, and
// the rebuilt text keeps the typed characters, adding only the separators and a ".0" when there is
// no dot. So "2:332" has no second part and puts 332 in the third. The first field keeps 8 bits,
// which turns 256 into 0 and -1 into 255; the others keep 16 signed bits, so 70000 becomes 4464. A
// number as large as 99999999999 reads 0 instead of its low bits.
TEST(ParseAddressText, ReadsThePartsAndRebuildsTheMainText) {
  struct Case {
    const char* text;
    Address4D address;
    const char* rebuilt;
  } cases[] = {
      {"2:332/10", {2, 332, 10, 0}, "2:332/10.0"},
      {"2:332/10.5", {2, 332, 10, 5}, "2:332/10.5"},
      {"   2:332/10.5", {2, 332, 10, 5}, "2:332/10.5"},
      {"332/10", {0, 332, 10, 0}, ":332/10.0"},
      {"2:332", {2, 0, 332, 0}, "2:/332.0"},
      {"2:332/10.x", {2, 332, 10, 0}, "2:332/10.x"},
      {"$10:1/$FF", {16, 1, 255, 0}, "$10:1/$FF.0"},
      {"", {0, 0, 0, 0}, ":/.0"},
      // A part with a blank or any other character reads 0 but keeps its text.
      {"2 :332/ 10.5", {0, 332, 10, 5}, "2 :332/ 10.5"},
      {"1:2/3.4.5", {1, 2, 3, 0}, "1:2/3.4.5"},
      {"1/2:3", {0, 0, 3, 0}, "1/2:/3.0"},
      // Signed 16-bit parts; numbers beyond a field keep their low bits.
      {"2:-1/-32768.32767", {2, -1, -32768, 32767}, "2:-1/-32768.32767"},
      {"256:65535/32768.65536", {0, -1, -32768, 0}, "256:65535/32768.65536"},
      {"-1:70000/1", {255, 4464, 1, 0}, "-1:70000/1.0"},
      {"99999999999:1/1", {0, 1, 1, 0}, "99999999999:1/1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Values no case expects, so a part or a text that the parser fails to set shows up.
    Address4D a{9, 9, 9, 9};
    std::string rebuilt = "old";
    ParseAddressText(c.text, a, rebuilt);
    EXPECT_EQ(a, c.address) << AddressText(a);
    EXPECT_EQ(rebuilt, c.rebuilt);
  }
}

// Opens the editor on a main address and two AKAs, the first and the last; the tests read the
// screen and `Params` afterwards.
class AddressesTest : public ScreenTest {
 protected:
  // Also called by a test to start a case over, so it must set everything that an edit can change
  // here.
  void SetUp() override {
    ScreenTest::SetUp();
    Params.SetMainAddress({2, 332, 10, 0});
    // The main address is held twice, as numbers and as text, and the two are set together.
    MainAddressText = "2:332/10.0";
    Params.SetAka(1, {2, 332, 11, 0});
    Params.SetAka(10, {1, -1, 65, 7});
  }
  // True when the editor was left, false when the script ran out inside it, which leaves the list
  // on the screen for the checks.
  bool Open(const std::string& keys) {
    host.Keys(keys);
    return Run([] { AddressesEditor(); });
  }
  // The highlighted line (1-11), 0 when none or more than one.
  int Highlighted() {
    // Looks at column 2 of each line; line n is on screen row 6 + n. Two highlighted lines give 0,
    // so a bar that was not cleared after a move fails the test.
    int found = 0;
    for (int line = 1; line <= 11; ++line)
      if (AttrAt(2, 6 + line) == Attr(kBlue, kLightGrey)) {
        if (found) return 0;
        found = line;
      }
    return found;
  }
};

TEST_F(AddressesTest, ListsMainTextAndAkasInsideTheFrame) {
  EXPECT_FALSE(Open(""));
  EXPECT_EQ(CharAt(1, 6), 218);
  EXPECT_EQ(CharAt(80, 18), 217);
  EXPECT_EQ(Fg(1, 10), kLightBlue);
  EXPECT_EQ(TextAt(67, 6, 11), " Addresses ");
  EXPECT_EQ(AttrAt(67, 6), Attr(kYellow, kBlue));
  EXPECT_EQ(TextAt(2, 7, 78), Fit(" Main   : 2:332/10.0", 78));
  EXPECT_EQ(TextAt(2, 8, 78), Fit(" Aka  1 : 2:332/11.0", 78));
  // An AKA that was not set is listed as zeros, not skipped.
  EXPECT_EQ(TextAt(2, 9, 78), Fit(" Aka  2 : 0:0/0.0", 78));
  EXPECT_EQ(TextAt(2, 17, 78), Fit(" Aka 10 : 1:-1/65.7", 78));
  // The bar spans columns 2-79 of the current line; the frame keeps 1 and 80.
  for (int col = 2; col <= 79; ++col) EXPECT_EQ(AttrAt(col, 7), Attr(kBlue, kLightGrey)) << col;
  EXPECT_EQ(AttrAt(79, 8), Attr(kLightGrey, kBlack));
  EXPECT_EQ(CharAt(1, 7), 179);
  EXPECT_EQ(CharAt(80, 7), 179);
  EXPECT_EQ(Highlighted(), 1);
}

TEST_F(AddressesTest, EscRestoresTheScreen) {
  // Fills characters and colours alike with a value the editor does not draw, so that any cell not
  // put back differs.
  LiveScreen().fill('z');
  const ScreenImage before = LiveScreen();
  EXPECT_TRUE(Open("{Down}{Enter}{Wait 1}9:9/9{Enter}{Esc}"));
  EXPECT_EQ(LiveScreen(), before);
}

TEST_F(AddressesTest, MovesWrapAround) {
  struct Case {
    const char* keys;
    int line;
  } cases[] = {
      {"{Up}", 11}, {"{End}", 11}, {"{End}{Down}", 1}, {"{Down 3}", 4}, {"{Down 3}{Home}", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_FALSE(Open(c.keys));
    EXPECT_EQ(Highlighted(), c.line);
  }
}

TEST_F(AddressesTest, EditsStoreNumbersAndTheMainTextAsTyped) {
  struct Case {
    const char* keys;  // move, then what is typed into the field
    int line;
    Address4D stored;
    const char* shown;
  } cases[] = {
      {"  2:332/10.5{Enter}", 1, {2, 332, 10, 5}, "2:332/10.5"},
      {"332/10{Enter}", 1, {0, 332, 10, 0}, ":332/10.0"},
      {"2:332/10.x{Enter}", 1, {2, 332, 10, 0}, "2:332/10.x"},
      {"300:1/1{Enter}", 1, {44, 1, 1, 0}, "300:1/1.0"},
      {"{Down 3}{Enter}{Wait 1}2:332/10.x{Enter}", 4, {2, 332, 10, 0}, "2:332/10.0"},
      {"{Up}{Enter}{Wait 1}2:332{Enter}", 11, {2, 0, 332, 0}, "2:0/332.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Puts the addresses back, as the case before has changed one of them.
    SetUp();
    std::string keys = c.keys;
    if (c.line == 1) keys = "{Enter}{Wait 1}" + keys;
    EXPECT_FALSE(Open(keys));
    const Address4D got = c.line == 1 ? Params.MainAddress() : Params.Aka(c.line - 1);
    EXPECT_EQ(got, c.stored) << AddressText(got);
    EXPECT_TRUE(ConfigChanged);
    EXPECT_EQ(TextAt(12, 6 + c.line, 68), Fit(c.shown, 68));
    EXPECT_EQ(Highlighted(), c.line);
  }
  // An AKA edit leaves the main address text alone.
  EXPECT_EQ(MainAddressText, "2:332/10.0");
}

TEST_F(AddressesTest, EscOrEnterWithoutTypingChangesNothing) {
  // Differs from what the numbers alone would give, "2:332/10.0", so a text rebuilt from them
  // would be noticed.
  MainAddressText = "2:332/10.x";
  Params.SetMainAddress({2, 332, 10, 0});
  // The cases share one state without a reset, since none of them may change it.
  for (const char* keys : {"{Enter}{Wait 1}1:1/1{Esc}", "{Enter}{Wait 1}{Enter}",
                           "{End}{Enter}{Wait 1}{Enter}", "{Down}{Enter}{Wait 1}3:3/3{Esc}"}) {
    SCOPED_TRACE(keys);
    EXPECT_FALSE(Open(keys));
    EXPECT_FALSE(ConfigChanged);
    EXPECT_EQ(MainAddressText, "2:332/10.x");
    EXPECT_EQ(Params.MainAddress(), (Address4D{2, 332, 10, 0}));
    EXPECT_EQ(Params.Aka(1), (Address4D{2, 332, 11, 0}));
    EXPECT_EQ(Params.Aka(10), (Address4D{1, -1, 65, 7}));
  }
}

TEST_F(AddressesTest, KeysWithoutMeaningBeep) {
  EXPECT_FALSE(Open("a{Left}{F1}"));
  EXPECT_EQ(host.Beeps(), 3);
  EXPECT_EQ(Highlighted(), 1);
}

TEST_F(AddressesTest, LongMainTextIsCutAtTheFrame) {
  MainAddressText = std::string(200, '7');
  EXPECT_FALSE(Open(""));
  // The text starts at column 12 and the last column inside the frame is 79, which leaves 68
  // characters.
  EXPECT_EQ(TextAt(12, 7, 68), std::string(68, '7'));
  EXPECT_EQ(CharAt(80, 7), 179);
  // The cut text must not run on into the next line or scroll the frame.
  EXPECT_EQ(TextAt(1, 8, 20), "\xB3 Aka  1 : 2:332/11.");
  EXPECT_EQ(CharAt(80, 6), 191);
}

// The same lines in a narrower window: each row is cut and cleared at its
// right edge.
TEST_F(AddressesTest, DrawAddressLinesKeepsToItsWindow) {
  LiveScreen().fill('#');
  MainAddressText = std::string(40, '1');
  // The lines are placed from column 2 and row 2 of this window, so they fill screen rows 8 to 18.
  // Each has 38 columns, 2 to 39, of which the label takes 10 and leaves 28 for the address.
  Window(1, 7, 39, 19);
  DrawAddressLines(2, 2, 0);
  WholeScreen();
  EXPECT_EQ(TextAt(2, 8, 38), " Main   : " + std::string(28, '1'));
  EXPECT_EQ(TextAt(2, 9, 38), Fit(" Aka  1 : 2:332/11.0", 38));
  EXPECT_EQ(TextAt(2, 18, 38), Fit(" Aka 10 : 1:-1/65.7", 38));
  EXPECT_EQ(AttrAt(39, 9), Attr(kLightGrey, kBlack));
  for (int row = 7; row <= 19; ++row) {
    EXPECT_EQ(CharAt(1, row), '#') << row;
    EXPECT_EQ(CharAt(40, row), '#') << row;
  }
  // Rows 7 and 19 belong to the window but not to the eleven lines, so they must keep their old
  // contents.
  EXPECT_EQ(TextAt(1, 7, 39), std::string(39, '#'));
  EXPECT_EQ(TextAt(1, 19, 39), std::string(39, '#'));
}

}  // namespace
}  // namespace tavel::test
