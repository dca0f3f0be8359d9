// The save of the pair: only the files whose bytes change are written (and
// backed up), every new file is flushed before it is renamed into place, a
// failure puts back what was replaced, and the change check sees what other
// programs did since the load.
#include "store/save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <utility>

#include "platform/dosfs.h"
#include "store/read.h"
#include "store_fixture.h"

namespace tavel::test {
namespace {

class SaveTest : public StoreTest {
 protected:
  Places Where() { return Locate(); }
  LoadedPair Load() {
    const Places w = Where();
    return {ReadTavel(w.tavel, 0).loaded, ReadAreas(w.areas).loaded};
  }
};

TEST_F(SaveTest, OnlyTheFilesWhoseBytesChangeAreWrittenAndBackedUp) {
  PairImage image = ImageOf("Joe", 2, "Area ");
  WritePair(image);
  WriteFile(dir / "TAVEL.BAK", {'o', 'l', 'd'});
  WriteFile(dir / "AREAS.BAK", {'o', 'l', 'd'});

  const Saved none = SavePair(Where(), image);
  EXPECT_FALSE(none.tavel);
  EXPECT_FALSE(none.areas);
  EXPECT_EQ(ReadFile(dir / "TAVEL.BAK"), Bytes({'o', 'l', 'd'})) << "the last real backup is gone";

  const Bytes old_areas = image.AreasBytes();
  image.areas[1].Set(ar::Title, "Changed");
  const Saved one = SavePair(Where(), image);
  EXPECT_FALSE(one.tavel);
  EXPECT_TRUE(one.areas);
  EXPECT_EQ(ReadFile(dir / "AREAS.PRM"), image.AreasBytes());
  EXPECT_EQ(ReadFile(dir / "AREAS.BAK"), old_areas);
  EXPECT_EQ(ReadFile(dir / "TAVEL.BAK"), Bytes({'o', 'l', 'd'}));
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"AREAS.BAK", "AREAS.PRM", "TAVEL.BAK", "TAVEL.PRM"}));
}

// Each new file is flushed before the rename that puts it in place, and the
// journal that names them before the first of those renames.
TEST_F(SaveTest, EveryFileIsFlushedBeforeItsRename) {
  PairImage image = ImageOf("Joe", 2, "Area ");
  WritePair(image);
  std::vector<std::pair<dos::FileStep, std::string>> steps;
  dos::SetStepHook([&](dos::FileStep s, const std::string& p) { steps.emplace_back(s, p); });
  image.params.Set(gp::SysOp, "Ann");
  image.areas[0].Set(ar::Title, "Changed");
  ASSERT_TRUE(SavePair(Where(), image).Any());
  dos::SetStepHook(nullptr);

  auto flushed_before = [&](size_t at, const std::string& leaf) {
    for (size_t k = 0; k < at; ++k)
      if (steps[k].first == dos::FileStep::kFlush &&
          fs::path(steps[k].second).filename().string().rfind("." + leaf + ".", 0) == 0)
        return true;
    return false;
  };
  int renames = 0;
  size_t first_target = steps.size(), journal = steps.size();
  for (size_t k = 0; k < steps.size(); ++k) {
    if (steps[k].first != dos::FileStep::kRename) continue;
    const std::string leaf = fs::path(steps[k].second).filename();
    if (leaf == "TAVEL.PRM" || leaf == "AREAS.PRM") {
      ++renames;
      first_target = std::min(first_target, k);
    }
    if (leaf == ".TAVEL.PRM.journal") journal = std::min(journal, k);
    if (leaf[0] == '.' && leaf.find(".tmp") == std::string::npos && leaf != ".TAVEL.PRM.journal")
      ADD_FAILURE() << "unexpected rename to " << leaf;
    if (leaf.find(".BAK") != std::string::npos) continue;  // a link of the old file
    EXPECT_TRUE(flushed_before(k, leaf)) << leaf << " renamed into place unflushed";
  }
  EXPECT_EQ(renames, 2);
  EXPECT_LT(journal, first_target) << "the journal was not in place before the first rename";
}

// A save that creates TAVEL.PRM and then fails on AREAS.PRM leaves no new
// TAVEL.PRM, no journal and no temporary file; the old AREAS.PRM's backup,
// made before the renames, stays.
TEST_F(SaveTest, ACreatedFileIsRemovedWhenTheOtherFails) {
  const PairImage old = ImageOf("Joe", 1, "Area ");
  WriteFile(dir / "AREAS.PRM", old.AreasBytes());
  PairImage image = old;
  image.areas[0].Set(ar::Title, "Changed");
  SetSavePauseHook([&] {
    fs::remove(dir / "AREAS.PRM");
    fs::create_directory(dir / "AREAS.PRM");
  });
  EXPECT_THROW(SavePair(Where(), image), dos::IoError);
  SetSavePauseHook(nullptr);
  EXPECT_FALSE(fs::exists(dir / "TAVEL.PRM"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"AREAS.BAK", "AREAS.PRM"}));
  EXPECT_EQ(ReadFile(dir / "AREAS.BAK"), old.AreasBytes());
}

TEST_F(SaveTest, TheChangeCheckSeesWritesRemovalsAndNewFiles) {
  const PairImage image = ImageOf("Joe", 2, "Area ");
  WritePair(image);
  const Places w = Where();
  LoadedPair loaded = Load();
  EXPECT_EQ(ChangedFiles(w, loaded), std::vector<std::string>{});

  PairImage other = image;
  other.params.Set(gp::SysOp, "Bob");  // the same size, other bytes
  WriteFile(dir / "TAVEL.PRM", other.TavelBytes());
  EXPECT_EQ(ChangedFiles(w, loaded), std::vector<std::string>{"TAVEL.PRM"});
  loaded = StampPair(w, loaded);
  fs::remove(dir / "AREAS.PRM");
  EXPECT_EQ(ChangedFiles(w, loaded), std::vector<std::string>{"AREAS.PRM"});

  // A file that was not there at the load and is now.
  loaded.areas = StampNow(w.areas, 0);
  WriteFile(dir / "AREAS.PRM", image.AreasBytes());
  EXPECT_EQ(ChangedFiles(w, loaded), std::vector<std::string>{"AREAS.PRM"});
}

}  // namespace
}  // namespace tavel::test
