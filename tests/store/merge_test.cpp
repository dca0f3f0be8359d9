// Edits made on one version of the pair put on top of a newer one: a table of
// what the session and another writer changed, the result and the fields
// named as changed both ways.
#include "store/merge.h"

#include <gtest/gtest.h>

#include <functional>

#include "store/store_fixture.h"

namespace tavel {
namespace {

using test::ImageOf;

// Keeps the order of the table, so comparing the result checks where an area stands as well as
// whether it is there.
std::vector<std::string> Titles(const PairImage& image) {
  std::vector<std::string> t;
  for (const AreaRec& a : image.areas) t.push_back(a.Get(ar::Title));
  return t;
}

// Title and tag are set after DefaultArea, so nothing it writes can replace them. With no tag
// given, the tag is set to an empty text.
AreaRec Area(const std::string& title, const std::string& tag = "") {
  AreaRec a;
  DefaultArea(a, "");
  a.Set(ar::Title, title);
  a.Set(ar::Tag, tag);
  return a;
}

// A three-way merge run from a table. Every row edits two separate copies of one base, merges
// them, and compares the outcome with the row's values. A change made on one side only is taken.
// Where both sides changed a field to different values, the file's value stays and the field is
// named.
TEST(MergeEdits, TheSessionsChangesGoOnTopOfTheFilesAsTheyAreNow) {
  using Edit = std::function<void(PairImage&)>;
  // For the last row: with a session equal to its base, the merge must return the other writer's
  // image as it is, even when that writer emptied the area table.
  auto none = [](PairImage&) {};
  struct Case {
    const char* name;
    // Both edits start from the base, so an index in either lambda counts in A1, A2, A3 and never
    // in what the other edit left.
    Edit session, other;
    // Expected SysOp and Origin(1) after the merge. Rows that touch neither repeat the base's
    // "Base" and "O", which shows that area edits leave the parameters alone.
    std::string sysop, origin;
    // Expected titles in order. In the row that adds after A1, the session holds A1, Added, A2, A3
    // and the file A1, A2, so the result is A1, Added, A2: the new area keeps its place behind A1,
    // and A3 stays deleted.
    std::vector<std::string> titles;
    // Expected messages, word for word. Area numbers in them count from 1, so a clash on areas[1]
    // reads "area 2"; an area deleted in the file has no place there and is named without a
    // number.
    std::vector<std::string> conflicts;
  };
  // Base: user "Base", origin 1 "O", areas A1..A3.
  const std::vector<Case> cases = {
      {"the session's field, the other's field",
       [](PairImage& i) { i.params.Set(gp::SysOp, "Mine"); },
       [](PairImage& i) { i.params.Set(gp::Origin(1), "Theirs"); },
       "Mine",
       "Theirs",
       {"A1", "A2", "A3"},
       {}},
      {"the same field both ways keeps the file's and is named",
       [](PairImage& i) { i.params.Set(gp::SysOp, "Mine"); },
       [](PairImage& i) { i.params.Set(gp::SysOp, "Theirs"); },
       "Theirs",
       "O",
       {"A1", "A2", "A3"},
       {"TAVEL.PRM: SysOp"}},
      {"the same change both ways is no conflict",
       [](PairImage& i) { i.params.Set(gp::SysOp, "Same"); },
       [](PairImage& i) { i.params.Set(gp::SysOp, "Same"); },
       "Same",
       "O",
       {"A1", "A2", "A3"},
       {}},
      {"what stands after a text's characters is no part of its value",
       [](PairImage& i) { i.params.Set(gp::SysOp, "Mine"); },
       [](PairImage& i) { i.params.bytes[gp::SysOp.offset + 10] = 'x'; },
       "Mine",
       "O",
       {"A1", "A2", "A3"},
       {}},
      {"one entry of a list is one field",
       [](PairImage& i) { i.params.Set(gp::Origin(2), "Mine"); },
       [](PairImage& i) { i.params.Set(gp::Origin(1), "Theirs"); },
       "Base",
       "Theirs",
       {"A1", "A2", "A3"},
       {}},
      {"an area the session edited, found where the other writer moved it",
       [](PairImage& i) { i.areas[2].Set(ar::Title, "A3 mine"); },
       [](PairImage& i) { i.areas.insert(i.areas.begin(), Area("New")); },
       "Base",
       "O",
       {"New", "A1", "A2", "A3 mine"},
       {}},
      {"an area the session added goes after the one before it",
       [](PairImage& i) { i.areas.insert(i.areas.begin() + 1, Area("Added")); },
       [](PairImage& i) { i.areas.erase(i.areas.begin() + 2); },
       "Base",
       "O",
       {"A1", "Added", "A2"},
       {}},
      {"an area the session added first stays first",
       [](PairImage& i) { i.areas.insert(i.areas.begin(), Area("Added")); },
       [](PairImage& i) { i.areas.push_back(Area("Theirs")); },
       "Base",
       "O",
       {"Added", "A1", "A2", "A3", "Theirs"},
       {}},
      {"an area the session deleted goes",
       [](PairImage& i) { i.areas.erase(i.areas.begin()); },
       [](PairImage& i) { i.params.Set(gp::SysOp, "Theirs"); },
       "Theirs",
       "O",
       {"A2", "A3"},
       {}},
      {"an area the session moved moves",
       [](PairImage& i) { std::rotate(i.areas.begin(), i.areas.begin() + 2, i.areas.end()); },
       [](PairImage& i) { i.areas.push_back(Area("Theirs")); },
       "Base",
       "O",
       {"A3", "A1", "A2", "Theirs"},
       {}},
      {"an area deleted by the session and edited in the file stays",
       [](PairImage& i) { i.areas.erase(i.areas.begin() + 1); },
       [](PairImage& i) { i.areas[1].Set(ar::Kind, 2); },
       "Base",
       "O",
       {"A1", "A2", "A3"},
       {"AREAS.PRM: area 2 (\"A2\"): deleted by the edits, changed in the file"}},
      {"an area edited by the session and deleted in the file stays deleted",
       [](PairImage& i) { i.areas[1].Set(ar::Kind, 2); },
       [](PairImage& i) { i.areas.erase(i.areas.begin() + 1); },
       "Base",
       "O",
       {"A1", "A3"},
       {"AREAS.PRM: area (\"A2\"): changed by the edits, deleted in the file"}},
      {"a field of an area changed both ways keeps the file's",
       [](PairImage& i) { i.areas[0].Set(ar::Tag, "MINE"); },
       [](PairImage& i) { i.areas[0].Set(ar::Tag, "THEIRS"); },
       "Base",
       "O",
       {"A1", "A2", "A3"},
       {"AREAS.PRM: area 1 (THEIRS): Tag"}},
      {"nothing changed in the session changes nothing",
       none,
       [](PairImage& i) { i.areas.clear(); },
       "Base",
       "O",
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PairImage base = ImageOf("Base", 3, "A");
    // Set before the copies are made, so the three images agree on it. Set later, on the base
    // alone, it would look like a change made by both sides.
    base.params.Set(gp::Origin(1), "O");
    PairImage session = base, current = base;
    c.session(session);
    c.other(current);
    // The order of the arguments matters: base, session, then the file as it is now. With "Base",
    // "Mine" and "Theirs" for SysOp, both sides differ from the base and from one another, so
    // "Theirs" stays and "TAVEL.PRM: SysOp" is reported. Swapping the last two would keep "Mine".
    const Merged m = MergeEdits(base, session, current);
    EXPECT_EQ(m.image.params.Get(gp::SysOp), c.sysop);
    EXPECT_EQ(m.image.params.Get(gp::Origin(1)), c.origin);
    EXPECT_EQ(Titles(m.image), c.titles);
    // The whole list is compared, so a conflict reported without cause fails a row just as a
    // missing one does.
    EXPECT_EQ(m.conflicts, c.conflicts);
    // The table has no column for Origin(2), so it is checked only where the session changed it.
    // In that row the other writer changed Origin(1), and both entries must survive.
    if (session.params.Get(gp::Origin(2)) != base.params.Get(gp::Origin(2))) {
      EXPECT_EQ(m.image.params.Get(gp::Origin(2)), session.params.Get(gp::Origin(2)));
    }
  }
}

// A byte that no field covers is taken from the session the same way, and
// named when both changed it.
TEST(MergeEdits, BytesNoFieldCoversAreMergedToo) {
  const size_t free = gp::kSize - 1;  // the record's last byte belongs to no field
  PairImage base = ImageOf("Base", 1, "A");
  PairImage session = base, current = base;
  session.params.bytes[free] = 7;
  // Here current still equals base, so the change is the session's alone and the 7 is carried
  // over.
  EXPECT_EQ(MergeEdits(base, session, current).image.params.bytes[free], 7);
  // From here on both sides have changed the byte, 7 against 9, and the file's 9 must stay.
  current.params.bytes[free] = 9;
  const Merged m = MergeEdits(base, session, current);
  EXPECT_EQ(m.image.params.bytes[free], 9);
  EXPECT_EQ(m.conflicts, std::vector<std::string>{"TAVEL.PRM: raw bytes"});
}

// The table holds 200 areas: an area the session added that finds it full
// stays out, and is named.
TEST(MergeEdits, AnAddedAreaThatFindsTheTableFullIsNamed) {
  // One place is left free. Each side fills it in its own copy and stays within the limit; only
  // the merge of the two would need one area more than the table holds.
  const PairImage base = ImageOf("Base", AreaTable::kMaxAreas - 1, "A");
  PairImage session = base, current = base;
  session.areas.push_back(Area("Mine", "MINE"));
  current.areas.push_back(Area("Theirs"));
  const Merged m = MergeEdits(base, session, current);
  EXPECT_EQ(m.image.areas.size(), size_t(AreaTable::kMaxAreas));
  // The last place still belongs to the other writer's area: the one refused has pushed nothing
  // out.
  EXPECT_EQ(m.image.areas.back().Get(ar::Title), "Theirs");
  EXPECT_EQ(m.conflicts,
            std::vector<std::string>{
                "AREAS.PRM: area added by the edits: \"Mine\" (MINE): no room in the table"});
}

}  // namespace
}  // namespace tavel
