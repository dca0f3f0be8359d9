// The address and origin pickers of the area editor: what they return, where
// they open, and what they show.
#include <string>

#include "settings/menus.h"
#include "support/screen_test.h"

namespace tavel::test {
namespace {

struct PickCase {
  int current;
  const char* keys;
  int result;
  int beeps;
};

class PickersTest : public ScreenTest {
 protected:
  // Each case: the picker opened on `current` with `keys` returns `result`
  // after `beeps` beeps, and leaves the screen and the window as they were.
  template <size_t N>
  void ExpectResults(int (*pick)(int), const PickCase (&cases)[N]) {
    for (const PickCase& c : cases) {
      SCOPED_TRACE(std::to_string(c.current) + c.keys);
      LiveScreen().fill(7);
      const ScreenImage before = LiveScreen();
      const int beeps = host.Beeps();
      host.Keys(c.keys);
      int result = -1;
      ASSERT_TRUE(Run([&] { result = pick(c.current); }));
      EXPECT_EQ(result, c.result);
      EXPECT_EQ(host.Beeps() - beeps, c.beeps);
      EXPECT_TRUE(LiveScreen() == before);
      EXPECT_EQ(WindowLeft(), 1);
      EXPECT_EQ(WindowBottom(), 25);
    }
  }
  void SetUp() override {
    ScreenTest::SetUp();
    MainAddressText = "2:332/10.0";
    Params.SetAka(3, {2, 332, 13, 0});
    Params.SetAka(10, {1, 2, 3, 4});
    Params.SetAka(7, {0, 100, 1, 0});  // zone 0 but set
    for (int n = 1; n <= 10; ++n) Params.Set(gp::Origin(n), "Origin " + std::to_string(n));
  }
  // The highlighted screen row among `first`..`last` at column 2; 0 when not
  // exactly one.
  static int HighlightedRow(int first, int last) {
    int found = 0;
    for (int row = first; row <= last; ++row) {
      if (AttrAt(2, row) != Attr(kBlue, kLightGrey)) continue;
      if (found) return 0;
      found = row;
    }
    return found;
  }
};

TEST_F(PickersTest, PickAddressResults) {
  const PickCase cases[] = {
      {0, "{Enter}", 0, 0},
      {3, "{Enter}", 3, 0},
      {0, "{Down 3}{Enter}", 3, 0},
      {0, "{Down 5}{Enter}", 0, 0},  // AKA 5 reads 0:0/0.0: the number passed in
      {4, "{Down}{Enter}", 4, 0},
      {0, "{Down 7}{Enter}", 7, 0},
      {3, "{Up 3}{Enter}", 0, 0},
      {0, "{Up}{Enter}", 10, 0},
      {10, "{Down}{Enter}", 0, 0},
      {3, "{Home}{End}{Enter}", 10, 0},
      {3, "{End}{Home}{Enter}", 0, 0},
      {2, "{Down}{Up 2}{Esc}", 2, 0},
      {0, "x{PgDn}{Esc}", 0, 2},
      // A number beyond the table opens on the main address; Esc keeps it.
      {77, "{Esc}", 77, 0},
      {77, "{Enter}", 0, 0},
  };
  ExpectResults(PickAddress, cases);
}

TEST_F(PickersTest, PickAddressShowsTheListOnThePresentNumber) {
  ASSERT_FALSE(Run([] { PickAddress(3); }));
  EXPECT_EQ(TextAt(3, 6, 42), " Please, select address for current area: ");
  EXPECT_EQ(AttrAt(3, 6), Attr(kYellow, kRed));
  EXPECT_EQ(Fg(1, 6), kLightBlue);
  EXPECT_EQ(TextAt(2, 7, 20), " Main   : 2:332/10.0");
  EXPECT_EQ(TextAt(2, 10, 20), " Aka  3 : 2:332/13.0");
  EXPECT_EQ(HighlightedRow(7, 17), 10);
  EXPECT_EQ(AttrAt(79, 10), Attr(kBlue, kLightGrey));  // the bar runs to column 79
  EXPECT_EQ(CharAt(80, 10), 179);

  host.Keys("{Up 3}");
  ASSERT_FALSE(Run([] { PickAddress(0); }));
  EXPECT_EQ(HighlightedRow(7, 17), 15);
}

TEST_F(PickersTest, PickOriginResults) {
  const PickCase cases[] = {
      {7, "{Esc}", 7, 0},
      {7, "{Down}{Up 3}{Esc}", 7, 0},
      {7, "{Enter}", 7, 0},
      {7, "{Up 2}{Enter}", 5, 0},
      {1, "{Up}{Enter}", 10, 0},
      {10, "{Down}{Enter}", 1, 0},
      {4, "{Home}{Enter}", 1, 0},
      {4, "{End}{Enter}", 10, 0},
      {3, "{PgDn}{PgUp}{Enter}", 3, 2},
      // A number beyond the ten origins opens on line 1; Esc keeps it.
      {42, "{Esc}", 42, 0},
      {42, "{Enter}", 1, 0},
  };
  ExpectResults(PickOrigin, cases);
}

TEST_F(PickersTest, PickOriginShowsTheOriginsOnThePresentNumber) {
  Params.Set(gp::Origin(2), std::string(78, 'a') + "bc");
  Params.Set(gp::Origin(7), "");
  ASSERT_FALSE(Run([] { PickOrigin(7); }));
  EXPECT_EQ(TextAt(3, 6, 41), " Please, select origin for current area: ");
  EXPECT_EQ(AttrAt(3, 6), Attr(kYellow, kRed));
  EXPECT_EQ(TextAt(2, 7, 9), "Origin 1 ");
  EXPECT_EQ(TextAt(2, 8, 79), std::string(78, 'a') + "\xB3");  // the first 78
  EXPECT_EQ(HighlightedRow(7, 16), 13);
  // An empty origin highlighted is a bar of blanks over columns 2-79.
  EXPECT_EQ(TextAt(2, 13, 78), std::string(78, ' '));
  EXPECT_EQ(AttrAt(79, 13), Attr(kBlue, kLightGrey));
  EXPECT_EQ(CharAt(80, 13), 179);

  host.Keys("{Down 4}");
  ASSERT_FALSE(Run([] { PickOrigin(7); }));
  EXPECT_EQ(HighlightedRow(7, 16), 7);  // 7 + 4 wraps to line 1
  EXPECT_EQ(AttrAt(2, 13), Attr(kLightGrey, kBlack));
}

}  // namespace
}  // namespace tavel::test
