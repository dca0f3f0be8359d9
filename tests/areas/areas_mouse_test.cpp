// The areas list with the mouse: the wheel takes the path of Up and Down, a
// click on a row moves the bar, a second click opens the area, a click on a
// letter of a question answers it.
#include <functional>
#include <string>
#include <vector>

#include "areas_fixture.h"

namespace tavel::test {
namespace {

using AreasMouseTest = AreasTest;

TEST_F(AreasMouseTest, TheWheelScrollsAsTheKeysDo) {
  struct Case {
    int downs, ups;  // wheel steps, three rows each
    const char* keys;
  } cases[] = {
      {5, 0, "{Down 15}"},
      {7, 0, "{Down 21}"},         // past the bottom row: the list scrolls
      {12, 0, "{Down 29}"},        // stops at the last area
      {12, 2, "{Down 29}{Up 6}"},  // back up within the rows shown
      {1, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ResetState();
    host = ScriptedHost();
    AddAreas(30);
    ASSERT_FALSE(RunManager(c.keys));
    const ScreenImage by_keys = LiveScreen();
    ResetState();
    host = ScriptedHost();
    AddAreas(30);
    for (int i = 0; i < c.downs; ++i) host.Wheel(false, 40, 10);
    for (int i = 0; i < c.ups; ++i) host.Wheel(true, 40, 10);
    ASSERT_FALSE(RunManager(""));
    EXPECT_TRUE(LiveScreen() == by_keys);
    EXPECT_EQ(host.Beeps(), 0);
  }
}

TEST_F(AreasMouseTest, AClickMovesTheBarAndASecondOpensTheArea) {
  auto run = [&](const std::function<void(ScriptedHost&)>& more) {
    ResetState();
    host = ScriptedHost();
    AddAreas(30);
    host.Keys("{Down 20}");  // area 21 on the bottom row, area 4 on the top row
    host.Click(30, 5);       // area 6
    more(host);
    return RunManager("");
  };
  ASSERT_FALSE(run([](ScriptedHost&) {}));
  EXPECT_EQ(BarRow(), 5);
  EXPECT_EQ(NumberOnRow(5), 6);
  EXPECT_EQ(NumberOnRow(3), 4);
  const ScreenImage moved = LiveScreen();
  // Outside the list (the side panel, the frame, the scroll bar, below the
  // frame): nothing changes, nothing beeps.
  ASSERT_FALSE(
      run([](ScriptedHost& h) { h.Click(10, 10).Click(26, 5).Click(73, 10).Click(30, 22); }));
  EXPECT_TRUE(LiveScreen() == moved);
  EXPECT_EQ(host.Beeps(), 0);
  // The bar's row again: the area editor opens, as with Enter.
  ASSERT_FALSE(run([](ScriptedHost& h) { h.Click(72, 5); }));
  const ScreenImage clicked = LiveScreen();
  ASSERT_FALSE(run([](ScriptedHost& h) { h.Keys("{Enter}"); }));
  EXPECT_TRUE(LiveScreen() == clicked);
  EXPECT_FALSE(LiveScreen() == moved);
}

TEST_F(AreasMouseTest, QuestionLettersAnswerAndTheRightButtonIsEsc) {
  auto run = [&](int areas, const std::function<void(ScriptedHost&)>& script) {
    ResetState();
    host = ScriptedHost();
    AddAreas(areas);
    script(host);
    return RunManager("");
  };
  // Delete: a click on the Y of "(Y/N)" deletes, on the N or with the right
  // button keeps; elsewhere nothing happens until a key.
  ASSERT_FALSE(run(3, [](ScriptedHost& h) { h.Keys("{Del}").Click(47, 13); }));
  EXPECT_EQ(Areas.Count(), 2);
  ASSERT_FALSE(run(3, [](ScriptedHost& h) { h.Keys("{Del}").Click(49, 13); }));
  EXPECT_EQ(Areas.Count(), 3);
  ASSERT_FALSE(run(3, [](ScriptedHost& h) { h.Keys("{Del}").RightClick(10, 10); }));
  EXPECT_EQ(Areas.Count(), 3);
  EXPECT_EQ(TextAt(29, 13, 16), std::string(16, ' ')) << "the question is closed";
  ASSERT_FALSE(run(3, [](ScriptedHost& h) {
    h.Keys("{Del}").Click(30, 13).Click(48, 13).Click(47, 12).Wheel(false, 47, 13);
  }));
  EXPECT_EQ(Areas.Count(), 3);
  EXPECT_EQ(TextAt(29, 13, 25), "Delete this area (Y/N) ? ");
  EXPECT_EQ(host.Beeps(), 0);
  // Insert before or after the last area: B and A.
  ASSERT_FALSE(run(2, [](ScriptedHost& h) { h.Keys("{End}{Ins}"); }));
  EXPECT_EQ(RowText(12).find("(B/A)"), 54u);  // column 55: B on 56, A on 58
  ASSERT_FALSE(run(2, [](ScriptedHost& h) { h.Keys("{End}{Ins}").Click(58, 12); }));
  EXPECT_EQ(Titles()[0], "Area 1");
  EXPECT_EQ(Titles()[1], "Area 2");
  EXPECT_TRUE(IsNewArea(Areas[3]));
  ASSERT_FALSE(run(2, [](ScriptedHost& h) { h.Keys("{End}{Ins}").Click(56, 12); }));
  EXPECT_EQ(Titles()[2], "Area 2");
  EXPECT_TRUE(IsNewArea(Areas[2]));
  EXPECT_EQ(host.Beeps(), 0);
}

}  // namespace
}  // namespace tavel::test
