// The merge of imported areas into AREAS.PRM's: by tag against the EchoMail
// and passthru areas alone and ignoring case, the listed areas added once,
// --update's new path and title, passthru areas never changed, and a title
// asked for only when an area takes it.
#include "store/area_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/fields.h"

namespace tavel {
namespace {

AreaRec Area(uint8_t kind, const std::string& tag) {
  AreaRec a{};
  DefaultArea(a, "C:\\OLD\\");
  a.Set(ar::Kind, kind);
  a.Set(ar::Tag, tag);
  return a;
}

TEST(AreaMerge, ByTagUpdateAndPassthru) {
  using L = AreaMerge::Listed;
  struct Case {
    const char* tag;
    bool update;
    L::Outcome outcome;
    size_t area;
    std::string path, title;  // of that area afterwards
  } cases[] = {
      {"FIDO.SYSOP", false, L::kAlreadyThere, 1, "C:\\OLD\\", "Tavel default area title"},
      {"FIDO.SYSOP", true, L::kUpdated, 1, "C:\\NEW\\", "Title of FIDO.SYSOP"},
      {"PASS.ECHO", true, L::kPassthru, 2, "C:\\OLD\\", "Tavel default area title"},
      {"PASS.ECHO", false, L::kAlreadyThere, 2, "C:\\OLD\\", "Tavel default area title"},
      // The tag of a local area is no echo's: the echo is added.
      {"LOCAL.TAG", true, L::kAdded, 4, "C:\\NEW\\", "Title of LOCAL.TAG"},
      {"NEW.ECHO", false, L::kAdded, 4, "C:\\NEW\\", "Title of NEW.ECHO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + (c.update ? " --update" : ""));
    // A tag in lower case matches too.
    AreaList areas =
        std::vector<AreaRec>{Area(kKindEcho, "fido.sysop"), Area(kKindPassthru, "PASS.ECHO"),
                             Area(kKindLocal, "LOCAL.TAG")};
    const std::vector<AreaRec> before = areas;
    AreaMerge merge(
        areas, [] { return Area(kKindNet, ""); }, c.update);
    std::vector<std::string> asked;
    auto title = [&](const std::string& tag) {
      asked.push_back(tag);
      return "Title of " + tag;
    };
    const L done = merge.AddListed({1, c.tag, "C:\\NEW\\"}, title);
    EXPECT_EQ(done.outcome, c.outcome);
    EXPECT_EQ(done.area, c.area);
    ASSERT_GE(areas.size(), c.area);
    const AreaRec& a = areas[c.area - 1];
    EXPECT_EQ(a.Get(ar::Path), c.path);
    EXPECT_EQ(a.Get(ar::Title), c.title);
    const bool took = c.outcome == L::kAdded || c.outcome == L::kUpdated;
    EXPECT_EQ(asked, took ? std::vector<std::string>{c.tag} : std::vector<std::string>{});
    if (c.outcome == L::kAdded) {
      EXPECT_EQ(a.Get(ar::Kind), kKindEcho);
      EXPECT_EQ(a.Get(ar::Tag), c.tag);
      EXPECT_EQ(a.Get(ar::OriginNumber), 1);
    } else {
      EXPECT_EQ(areas.size(), before.size());
    }
    if (!took) {
      EXPECT_EQ(areas, before);
    }
  }
}

// An area added from one list is there for the next, and the areas of
// FOLDER.FD and MESSAGES.RA come in between as they are.
TEST(AreaMerge, AnAddedTagIsThereForTheNextList) {
  AreaList areas = std::vector<AreaRec>{Area(kKindEcho, "FIDO.SYSOP")};
  AreaMerge merge(
      areas, [] { return Area(kKindNet, ""); }, false);
  auto title = [](const std::string& tag) { return tag; };
  EXPECT_EQ(merge.AddListed({1, "NEW.ECHO", "C:\\A\\"}, title).outcome, AreaMerge::Listed::kAdded);
  merge.AddImported({false, "Board", "7", kKindLocal});
  const AreaMerge::Listed again = merge.AddListed({9, "NEW.ECHO", "C:\\B\\"}, title);
  EXPECT_EQ(again.outcome, AreaMerge::Listed::kAlreadyThere);
  EXPECT_EQ(again.area, 2u);
  ASSERT_EQ(areas.size(), 3u);
  EXPECT_EQ(areas[1].Get(ar::Path), "C:\\A\\");
  EXPECT_EQ(areas[2].Get(ar::Title), "Board");
  EXPECT_EQ(areas[2].Get(ar::Path), "7");
  EXPECT_EQ(areas[2].Get(ar::Kind), kKindLocal);
}

// The areas of a tosser's configuration: EchoMail by tag with its address
// number, NetMail and Local by kind and path (a board of FOLDER.FD among
// them); --update sets the title and address number of the area matched.
TEST(AreaMerge, DefinedAreasByTagOrByKindAndPath) {
  using L = AreaMerge::Listed;
  struct Case {
    const char* name;
    uint8_t kind;
    const char* tag;
    const char* path;
    bool update;
    L::Outcome outcome;
    size_t area;
    std::string title;  // of that area afterwards
    int aka;
  } cases[] = {
      {"an echo there", kKindEcho, "FIDO.SYSOP", "C:\\NEW\\", false, L::kAlreadyThere, 1,
       "Tavel default area title", 0},
      {"an echo there, updated", kKindEcho, "FIDO.SYSOP", "C:\\NEW\\", true, L::kUpdated, 1, "New",
       3},
      {"a new echo", kKindEcho, "NEW.ECHO", "C:\\NEW\\", false, L::kAdded, 5, "New", 3},
      {"NetMail of a path there", kKindNet, "", "C:\\NET\\", false, L::kAlreadyThere, 2,
       "Tavel default area title", 0},
      {"NetMail there, updated", kKindNet, "", "C:\\NET\\", true, L::kUpdated, 2, "New", 3},
      {"the path of a NetMail area as Local", kKindLocal, "", "C:\\NET\\", false, L::kAdded, 5,
       "New", 3},
      {"a path in another case is another", kKindNet, "", "c:\\net\\", false, L::kAdded, 5, "New",
       3},
      {"a board imported before", kKindLocal, "", "7", false, L::kAlreadyThere, 4, "Board", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AreaList areas = std::vector<AreaRec>{Area(kKindEcho, "FIDO.SYSOP"), Area(kKindNet, ""),
                                          Area(kKindPassthru, "PASS")};
    areas[1].Set(ar::Path, "C:\\NET\\");
    AreaMerge merge(
        areas, [] { return Area(kKindNet, ""); }, c.update);
    merge.AddImported({false, "Board", "7", kKindLocal});
    const std::vector<AreaRec> before = areas;
    int asked = 0;
    const L done = merge.AddDefined({c.kind, c.tag, c.path, 3}, [&] {
      ++asked;
      return std::string("New");
    });
    EXPECT_EQ(done.outcome, c.outcome);
    EXPECT_EQ(done.area, c.area);
    ASSERT_GE(areas.size(), c.area);
    const AreaRec& a = areas[c.area - 1];
    EXPECT_EQ(a.Get(ar::Title), c.title);
    EXPECT_EQ(a.Get(ar::AkaNumber), c.aka);
    EXPECT_EQ(asked, c.outcome == L::kAlreadyThere ? 0 : 1);
    if (c.outcome == L::kAlreadyThere) {
      EXPECT_EQ(areas, before);
    }
    if (c.outcome == L::kAdded) {
      EXPECT_EQ(a.Get(ar::Kind), c.kind);
      EXPECT_EQ(a.Get(ar::Path), c.path);
      EXPECT_EQ(a.Get(ar::Tag), c.tag);
    }
  }
}

}  // namespace
}  // namespace tavel
