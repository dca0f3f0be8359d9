/*
 * Checks two basics of the console: a frame stays inside its corners and leaves the whole screen
 * as the window, and GetKey joins the two bytes of an extended key.
 */
#include "support/screen_test.h"

namespace tavel::test {
namespace {

using ConsoleSmoke = ScreenTest;

TEST_F(ConsoleSmoke, DrawFrameExampleLeavesWholeScreenAndNoScroll) {
  LiveScreen().fill(0);
  DrawFrame(10, 2, 57, 7, kBlack, kLightCyan);
  EXPECT_EQ(CharAt(10, 2), 218);
  EXPECT_EQ(TextAt(11, 2, 46), std::string(46, char(196)));
  EXPECT_EQ(CharAt(57, 2), 191);
  EXPECT_EQ(CharAt(10, 7), 192);
  EXPECT_EQ(CharAt(57, 7), 217);
  EXPECT_EQ(CharAt(10, 1), 0);  // nothing scrolled up onto row 1
  EXPECT_EQ(CharAt(10, 8), 0);
  EXPECT_EQ(WindowLeft(), 1);
  EXPECT_EQ(WindowBottom(), 25);
}

TEST_F(ConsoleSmoke, GetKeyReadsExtendedAndIgnoresLoneZero) {
  host.Keys("a{Down}{Null}");
  EXPECT_EQ(GetKey(), 'a');
  EXPECT_EQ(GetKey(), kKeyDown);
  // The lone zero yields no key, so GetKey waits on until the script ends.
  EXPECT_FALSE(Run([] { GetKey(); }));
}

}  // namespace
}  // namespace tavel::test
