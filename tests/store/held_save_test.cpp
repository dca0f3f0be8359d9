// A save held still at one of its steps while another process reads the
// pair or sends it SIGTERM: the reader gets one whole version of the pair,
// waiting for the save when it must, and the signal ends the saving process
// only once both files are new and nothing is left beside them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "store/read.h"
#include "store/save.h"
#include "store_fixture.h"

namespace tavel::test {
namespace {

void SleepMs(long ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000};
  while (nanosleep(&t, &t) != 0) {
  }
}

class HeldSave : public StoreTest {
 protected:
  void TearDown() override {
    SetReadHook(nullptr);
    SetSavePauseHook(nullptr);
    StoreTest::TearDown();
  }
  // Starts the save of new_ in a child; `setup` installs, in the child, the
  // hooks that hold it. `ready_` and `go_` are the pipes they use: the child
  // writes a byte to ready_ where it is held, and reads one from go_ where it
  // waits for the test.
  void StartSave(const std::function<void()>& setup) {
    ASSERT_EQ(pipe(ready_), 0);
    ASSERT_EQ(pipe(go_), 0);
    child_ = fork();
    if (child_ == 0) {
      close(ready_[0]);
      close(go_[1]);
      setup();
      try {
        SavePair(Locate(), new_);
      } catch (...) {
        _exit(78);
      }
      _exit(0);
    }
    close(ready_[1]);
    close(go_[0]);
  }
  // Whether the child reached the place it is held at (false: it ended
  // without).
  bool Held() {
    char c = 0;
    return read(ready_[0], &c, 1) == 1;
  }
  void Go() { EXPECT_EQ(write(go_[1], "g", 1), 1); }
  // Waits for the child; its wait status.
  int Finish() {
    close(ready_[0]);
    close(go_[1]);
    int status = 0;
    waitpid(child_, &status, 0);
    return status;
  }
  // Which pair the read is: 0 the old, 1 the new, -1 a mix or a failure.
  int VersionRead(const PairRead& r) {
    if (!r.tavel_part.found || !r.areas_part.found || r.tavel_part.error || r.areas_part.error)
      return -1;
    for (int v = 0; v < 2; ++v) {
      const PairImage& image = v == 0 ? old_ : new_;
      if (r.tavel.params == image.params && r.areas.areas == image.areas && r.areas.tail.empty())
        return v;
    }
    return -1;
  }
  int ready_[2] = {-1, -1}, go_[2] = {-1, -1};
  pid_t child_ = -1;
  const PairImage old_ = ImageOf("Old", 3, "Old "), new_ = ImageOf("New", 5, "New ");
};

// The save held for a moment after each of its steps, the pair read meanwhile.
TEST_F(HeldSave, AReaderAtAnyStepOfASaveGetsOneWholePair) {
  int steps = 0;
  for (int stop = 1;; ++stop) {
    SCOPED_TRACE("held after step " + std::to_string(stop));
    WritePair(old_);
    StartSave([&] {
      dos::SetStepHook([this, stop, step = 0](dos::FileStep, const std::string&) mutable {
        if (++step != stop) return;
        if (write(ready_[1], "h", 1) != 1) _exit(3);
        SleepMs(100);
      });
    });
    const bool held = Held();
    const int version = held ? VersionRead(ReadPair(Locate(), 0)) : 1;
    const int status = Finish();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    if (!held) break;
    ++steps;
    EXPECT_NE(version, -1) << "a mixed pair";
  }
  EXPECT_GE(steps, 8) << "fewer steps than a save of two files makes";
}

// A save held 1.5 s between its renames: the reader waits for it and reads
// the new pair, rather than TAVEL.PRM new beside AREAS.PRM old at once.
TEST_F(HeldSave, AReaderWaitsForASaveHeldBetweenItsRenames) {
  WritePair(old_);
  StartSave([&] {
    SetSavePauseHook([this] {
      if (write(ready_[1], "h", 1) != 1) _exit(3);
      SleepMs(1500);
    });
  });
  ASSERT_TRUE(Held());
  const PairRead r = ReadPair(Locate(), 0);
  EXPECT_EQ(VersionRead(r), 1);
  const int status = Finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A save that runs whole while the reader is between its reads of the two
// files (it has TAVEL.PRM, not yet AREAS.PRM): the reader sees the files
// changed under it and reads again. TAVEL.PRM renamed over shows by its
// inode; rewritten in place (it has a second name), by its change time.
TEST_F(HeldSave, AReaderThatASaveOvertakesReadsAgain) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "TAVEL.PRM rewritten in place" : "TAVEL.PRM renamed over");
    fs::remove_all(dir);
    fs::create_directory(dir);
    WritePair(old_);
    if (linked) fs::create_hard_link(dir / "TAVEL.PRM", dir / "LINK.PRM");
    SleepMs(20);  // so that the rewrite's change time differs from the link's
    // Held at its first step, before anything shows beside the pair.
    StartSave([&] {
      dos::SetStepHook([this, first = true](dos::FileStep, const std::string&) mutable {
        if (!first) return;
        first = false;
        char c = 0;
        if (write(ready_[1], "h", 1) != 1 || read(go_[0], &c, 1) != 1) _exit(3);
      });
    });
    ASSERT_TRUE(Held());
    bool released = false;
    int status = -1;
    const Places where = Locate();
    SetReadHook([&](const std::string& name) {
      if (released || name != where.tavel) return;
      released = true;
      Go();
      status = Finish();
    });
    const PairRead r = ReadPair(where, 0);
    SetReadHook(nullptr);
    ASSERT_TRUE(released);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(VersionRead(r), 1);
  }
}

// SIGTERM while the save is between its renames ends the process only after
// the save: both files new, nothing left beside them.
TEST_F(HeldSave, SigtermBetweenTheRenamesWaitsForTheSave) {
  WritePair(old_);
  StartSave([&] {
    SetSavePauseHook([this] {
      if (write(ready_[1], "h", 1) != 1) _exit(3);
      SleepMs(200);
    });
  });
  ASSERT_TRUE(Held());
  ASSERT_EQ(kill(child_, SIGTERM), 0);
  const int status = Finish();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(ReadFile(dir / "TAVEL.PRM"), new_.TavelBytes());
  EXPECT_EQ(ReadFile(dir / "AREAS.PRM"), new_.AreasBytes());
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"AREAS.BAK", "AREAS.PRM", "TAVEL.BAK", "TAVEL.PRM"}));
}

}  // namespace
}  // namespace tavel::test
