// Inserting and deleting areas: positions, the Before/After question, the
// refusal of a full table, the delete question and the only area.
#include <string>
#include <vector>

#include "areas_fixture.h"

namespace tavel::test {
namespace {

using TitleList = std::vector<std::string>;
// The title a newly made area carries. The expected lists below use it to show where the new
// record landed.
const std::string kNew = "Tavel default area title";

class AreaDialogsTest : public AreasTest {
 protected:
  // DefaultArea takes ProgramDir, both when AddAreas fills a record and when IsNewArea builds the
  // one it compares with, so it has to hold the same value at both moments.
  void SetUp() override {
    AreasTest::SetUp();
    ProgramDir = "C:\\TAVEL\\";
  }
};

// With three areas, position 3 is the last: "b" puts the new area at 3 and pushes C to 4, "a" puts
// it at 4 behind C. Position 4 is one past the end and appends. In the Esc, x, Enter row three
// refused keys give three beeps before A answers.
TEST_F(AreaDialogsTest, InsertPutsANewAreaBeforeOrAfterAsAsked) {
  struct Case {
    int position;
    bool ask;
    const char* keys;
    TitleList titles;
    int beeps;
  } cases[] = {
      {1, true, "", {kNew, "A", "B", "C"}, 0},  // not the last: no question
      {2, true, "", {"A", kNew, "B", "C"}, 0},
      {3, true, "b", {"A", "B", kNew, "C"}, 0},  // the last: asked
      {3, true, "B", {"A", "B", kNew, "C"}, 0},
      {3, true, "a", {"A", "B", "C", kNew}, 0},
      {3, true, "{Esc}x{Enter}A", {"A", "B", "C", kNew}, 3},  // only A or B answer
      {3, false, "", {"A", "B", kNew, "C"}, 0},               // moves and imports never ask
      {4, false, "", {"A", "B", "C", kNew}, 0},               // appended
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + c.keys);
    ResetState();
    ProgramDir = "C:\\TAVEL\\";
    AddAreas({"A", "B", "C"});
    // A uniform fill makes leftovers visible: if the box were not taken off completely, some cells
    // would differ from the copy made here.
    LiveScreen().fill(7);
    const ScreenImage before = LiveScreen();
    const int beeps = host.Beeps();
    host.Keys(c.keys);
    // Run is true only if the call returned before the keys ran out, so the rows with no keys also
    // prove that no question was asked.
    ASSERT_TRUE(Run([&] { InsertArea(c.position, c.ask); }));
    EXPECT_EQ(Titles(), c.titles);
    EXPECT_EQ(host.Beeps() - beeps, c.beeps);
    EXPECT_TRUE(LiveScreen() == before);
    // The title alone would not show a half-filled record, so the new area is compared whole with
    // a fresh default one.
    for (int k = 1; k <= Areas.Count(); ++k) {
      if (Areas[k].Get(ar::Title) == kNew) {
        EXPECT_TRUE(IsNewArea(Areas[k]));
      }
    }
  }
}

// With no keys scripted, Run stops while the question waits and the box stays on the screen to be
// read.
TEST_F(AreaDialogsTest, TheBeforeAfterQuestionIsShown) {
  AddAreas({"A", "B"});
  ASSERT_FALSE(Run([] { InsertArea(2, true); }));
  EXPECT_EQ(TextAt(19, 12, 44), "Insert Before or After current area (B/A) ? ");
  EXPECT_EQ(Bg(19, 12), kCyan);
  EXPECT_EQ(Fg(19, 12), kWhite);
  EXPECT_EQ(CharAt(15, 11), 218);
  EXPECT_EQ(CharAt(65, 13), 217);
}

// The first call has no key and halts at the box, which is where its text and single beep are
// checked. The second gets "x" to close it and must return with the titles unchanged.
TEST_F(AreaDialogsTest, AFullTableRefusesWithABoxAndStaysAsItWas) {
  AddAreas(200);
  const TitleList before = Titles();
  ASSERT_FALSE(Run([] { InsertArea(5, true); }));
  EXPECT_EQ(TextAt(28, 11, 25), "ERROR: Can't insert area!");
  EXPECT_EQ(TextAt(28, 13, 27), "Press any key to continue: ");
  EXPECT_EQ(host.Beeps(), 1);

  host.Keys("x");
  ASSERT_TRUE(Run([] { InsertArea(5, true); }));
  EXPECT_EQ(Titles(), before);
}

TEST_F(AreaDialogsTest, DeleteRemovesTheAreaAndShiftsTheRest) {
  struct Case {
    int areas;
    int position;
    TitleList titles;
  } cases[] = {
      {5, 3, {"Area 1", "Area 2", "Area 4", "Area 5"}},
      {5, 5, {"Area 1", "Area 2", "Area 3", "Area 4"}},
      {5, 1, {"Area 2", "Area 3", "Area 4", "Area 5"}},
      {1, 1, {kNew}},  // the only area becomes a new one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    ResetState();
    AddAreas(c.areas);
    // The record is marked in a field and in a raw reserved byte. When the only area is deleted,
    // IsNewArea compares the whole record, so either mark left behind would fail the last case.
    Areas[c.position].Set(ar::Tag, "GONE");
    Areas[c.position].bytes[ar::ReservedTail] = 0x55;
    host.Keys("y");
    bool declined = true;
    ASSERT_TRUE(Run([&] { declined = DeleteArea(c.position); }));
    EXPECT_FALSE(declined);
    EXPECT_EQ(Titles(), c.titles);
    if (c.areas == 1) {
      EXPECT_TRUE(IsNewArea(Areas[1]));
    }
  }
}

// Enter counts as yes and Esc as no. Other keys beep and leave the question open: x and F1 before
// "y" make two beeps.
TEST_F(AreaDialogsTest, TheDeleteQuestionTakesOnlyItsAnswers) {
  struct Case {
    const char* keys;
    bool declined;
    int beeps;
  } cases[] = {
      {"y", false, 0}, {"Y", false, 0},    {"{Enter}", false, 0}, {"n", true, 0},
      {"N", true, 0},  {"{Esc}", true, 0}, {"x{F1}y", false, 2},  {"{Down}n", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ResetState();
    AddAreas(3);
    LiveScreen().fill(7);
    const ScreenImage before = LiveScreen();
    const int beeps = host.Beeps();
    host.Keys(c.keys);
    // Starts as the opposite of the expected answer, so the check passes only if DeleteArea's own
    // result arrives.
    bool declined = !c.declined;
    ASSERT_TRUE(Run([&] { declined = DeleteArea(2); }));
    EXPECT_EQ(declined, c.declined);
    EXPECT_EQ(Areas.Count(), c.declined ? 3 : 2);
    EXPECT_EQ(host.Beeps() - beeps, c.beeps);
    EXPECT_TRUE(LiveScreen() == before);
  }
}

TEST_F(AreaDialogsTest, TheDeleteQuestionIsShown) {
  AddAreas(2);
  ASSERT_FALSE(Run([] { DeleteArea(1); }));
  EXPECT_EQ(TextAt(36, 11, 9), "WARNING !");
  EXPECT_EQ(Fg(36, 11), kYellow);
  EXPECT_EQ(TextAt(29, 13, 25), "Delete this area (Y/N) ? ");
  EXPECT_EQ(Fg(29, 13), kWhite);
  EXPECT_EQ(Bg(29, 13), kCyan);
}

// No keys are scripted, so Run being true means no question came up. The result reads as declined
// and the table stays empty; no default area is made, unlike when the only area is deleted.
TEST_F(AreaDialogsTest, DeleteOfANumberOutsideTheTableAsksNothing) {
  // An empty table (an AREAS.PRM of 0 bytes) has no area to delete.
  bool declined = false;
  ASSERT_TRUE(Run([&] { declined = DeleteArea(1); }));
  EXPECT_TRUE(declined);
  EXPECT_EQ(Areas.Count(), 0);
}

TEST_F(AreaDialogsTest, TheBoxesLookTheSameOnAMonochromeDisplay) {
  host.SetColours(false);
  AddAreas(2);
  ASSERT_FALSE(Run([] { InsertArea(2, true); }));
  EXPECT_EQ(AttrAt(19, 12), Attr(kWhite, kCyan));
  EXPECT_EQ(AttrAt(15, 11), Attr(kBlack, kCyan));
  ASSERT_FALSE(Run([] { DeleteArea(1); }));
  EXPECT_EQ(AttrAt(36, 11), Attr(kYellow, kCyan));
  EXPECT_EQ(AttrAt(29, 13), Attr(kWhite, kCyan));
  EXPECT_EQ(AttrAt(15, 10), Attr(kBlack, kCyan));
  // AddAreas appends, so the two areas from above must go first for the table to hold exactly 200.
  ResetState();
  AddAreas(200);
  ASSERT_FALSE(Run([] { InsertArea(1, true); }));
  EXPECT_EQ(AttrAt(28, 11), Attr(kWhite, kRed));
  EXPECT_EQ(AttrAt(28, 13), Attr(kYellow, kRed));
  EXPECT_EQ(AttrAt(15, 10), Attr(kLightCyan, kRed));
}

}  // namespace
}  // namespace tavel::test
