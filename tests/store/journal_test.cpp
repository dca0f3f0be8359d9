// A save cut short at each of its steps, as a kill would cut it: the next
// start finishes or undoes it from the journal, so the pair is the old one or
// the new one, both files, and no temporary file or journal is left; the same
// for a second save cut short after the first one. Readers that run while
// saves go on see one version of the pair or the other, never a mix.
#include "store/journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "store/read.h"
#include "store/save.h"
#include "store_fixture.h"

namespace tavel::test {
namespace {

class JournalTest : public StoreTest {
 protected:
  // The pair on disk, when both files are of one of `versions`: its index.
  int VersionOnDisk(const std::vector<PairImage>& versions) {
    const Bytes tavel = ReadFile(dir / "TAVEL.PRM"), areas = ReadFile(dir / "AREAS.PRM");
    for (size_t v = 0; v < versions.size(); ++v)
      if (tavel == versions[v].TavelBytes() && areas == versions[v].AreasBytes()) return int(v);
    return -1;
  }
  void ExpectClean(const std::string& when) {
    for (const std::string& name : Names())
      EXPECT_TRUE(name == "TAVEL.PRM" || name == "AREAS.PRM" || name == "TAVEL.BAK" ||
                  name == "AREAS.BAK")
          << when << ": " << name << " left";
    struct stat st;
    ASSERT_EQ(::stat((dir / "TAVEL.PRM").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u) << when << ": TAVEL.PRM has a second name";
    ASSERT_EQ(::stat((dir / "AREAS.PRM").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u) << when << ": AREAS.PRM has a second name";
  }

  const PairImage old_ = ImageOf("Old", 3, "Old "), new_ = ImageOf("New", 5, "New "),
                  next_ = ImageOf("Next", 2, "Next ");
};

TEST_F(JournalTest, ASaveCutShortAtAnyStepLeavesTheOldPairOrTheNew) {
  int steps = 0;
  for (int stop = 1;; ++stop) {
    SCOPED_TRACE("stopped after step " + std::to_string(stop));
    fs::remove_all(dir);
    fs::create_directory(dir);
    WritePair(old_);
    if (SaveCutAt(new_, stop)) break;
    ++steps;
    RecoverPair(Locate());
    EXPECT_NE(VersionOnDisk({old_, new_}), -1) << "a pair that is neither";
    ExpectClean("after the recovery");
    // And the next save goes through, onto what is there.
    ASSERT_TRUE(SavePair(Locate(), next_).Any());
    EXPECT_EQ(VersionOnDisk({next_}), 0);
    ExpectClean("after the next save");
  }
  EXPECT_GE(steps, 8) << "fewer steps than a save of two files makes";
}

// A second save that is cut short, after a first one that was: whatever the
// two steps, the pair is one of the three versions, whole.
TEST_F(JournalTest, TwoSavesCutShortInARowLeaveOneWholeVersion) {
  for (int first = 1; first < 30; ++first) {
    for (int second = 1; second < 30; ++second) {
      SCOPED_TRACE(std::to_string(first) + ", " + std::to_string(second));
      fs::remove_all(dir);
      fs::create_directory(dir);
      WritePair(old_);
      if (SaveCutAt(new_, first)) return;
      // The next start: what the first left is settled, then the second runs.
      RecoverPair(Locate());
      const bool done = SaveCutAt(next_, second);
      RecoverPair(Locate());
      const int version = VersionOnDisk({old_, new_, next_});
      EXPECT_NE(version, -1) << "a pair that is neither";
      if (done) {
        EXPECT_EQ(version, 2);
      }
      ExpectClean("after both");
      if (done) break;
    }
  }
}

// What the recovery says it did, and that it leaves a live save alone.
TEST_F(JournalTest, TheRecoverySaysWhatItDidAndSparesLiveProcesses) {
  WritePair(old_);
  int stop = 1;
  // Cut the save after its last rename into place but before the journal
  // went: the recovery finishes it.
  for (;; ++stop) {
    fs::remove_all(dir);
    fs::create_directory(dir);
    WritePair(old_);
    if (SaveCutAt(new_, stop)) {
      FAIL() << "no step left the journal";
    }
    if (VersionOnDisk({new_}) == 0 && fs::exists(dir / ".TAVEL.PRM.journal")) break;
  }
  const auto lines = RecoverPair(Locate());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("tavelsetup: finished the save of "), std::string::npos) << lines[0];
  EXPECT_FALSE(fs::exists(dir / ".TAVEL.PRM.journal"));
  EXPECT_EQ(RecoverPair(Locate()), std::vector<std::string>{});

  // A temporary file of a process that runs is not touched; of one that
  // ended, it is removed.
  const std::string mine = ".TAVEL.PRM." + std::to_string(getpid()) + ".1.tmp";
  WriteFile(dir / mine, {1});
  WriteFile(dir / ".AREAS.PRM.999999999.1.tmp", {1});
  WriteFile(dir / ".OTHER.DAT.999999999.1.tmp", {1});
  const auto cleaned = RecoverPair(Locate());
  ASSERT_EQ(cleaned.size(), 1u);
  EXPECT_EQ(cleaned[0], "tavelsetup: removed 1 temporary file of saves that did not finish");
  EXPECT_TRUE(fs::exists(dir / mine));
  EXPECT_TRUE(fs::exists(dir / ".OTHER.DAT.999999999.1.tmp")) << "not a file of ours";
  fs::remove(dir / mine);
  fs::remove(dir / ".OTHER.DAT.999999999.1.tmp");
}

// A reader that takes no lock, while another process saves 1,000 times:
// every read is one version of the pair, and none fails.
TEST_F(JournalTest, ReadersSeeOneVersionWhileSavesRun) {
  const PairImage a = ImageOf("A", 3, "A"), b = ImageOf("B", 7, "B");
  WritePair(a);
  const pid_t writer = fork();
  if (writer == 0) {
    for (int k = 0; k < 1000; ++k) SavePair(Locate(), k % 2 ? a : b);
    _exit(0);
  }
  int reads = 0, mixed = 0, failed = 0;
  for (int status = 0; waitpid(writer, &status, WNOHANG) == 0;) {
    const PairRead r = ReadPair(Locate(), 0);
    ++reads;
    if (r.tavel_part.error || r.areas_part.error || !r.tavel_part.found || !r.areas_part.found) {
      ++failed;
      continue;
    }
    const std::string sysop = r.tavel.params.Get(gp::SysOp);
    const size_t expected = sysop == "A" ? 3 : 7;
    if (r.areas.areas.size() != expected || r.areas.areas[0].Get(ar::Title)[0] != sysop[0]) ++mixed;
  }
  EXPECT_GT(reads, 50);
  EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
  EXPECT_EQ(failed, 0) << "of " << reads << " reads";
}

}  // namespace
}  // namespace tavel::test
