// --dump while another process is in the middle of a save: it prints the
// pair the save leaves, never TAVEL.PRM new beside AREAS.PRM old.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "e2e/cli_support.h"
#include "platform/scripted_host.h"
#include "store/places.h"
#include "store/save.h"
#include "store/store_fixture.h"

namespace tavel::test {
namespace {

class CliHeldSave : public CliE2e {};

// The save is held 1.5 s between its two renames.
TEST_F(CliHeldSave, DumpWaitsForASaveHeldBetweenItsRenames) {
  const PairImage old_pair = ImageOf("Old", 3, "Old "), new_pair = ImageOf("New", 5, "New ");
  WriteFile(dir / "TAVEL.PRM", old_pair.TavelBytes());
  WriteFile(dir / "AREAS.PRM", old_pair.AreasBytes());
  const Result before = Cli("--dump");
  ASSERT_EQ(before.status, 0) << before.err;

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    ScriptedHost host;
    host.SetEnv("TAVEL", dir.string());
    SetHost(&host);
    SetSavePauseHook([&] {
      if (write(ready[1], "h", 1) != 1) _exit(3);
      struct timespec hold = {1, 500 * 1000 * 1000};
      while (nanosleep(&hold, &hold) != 0) {
      }
    });
    try {
      SavePair(Locate(), new_pair);
    } catch (...) {
      _exit(2);
    }
    _exit(0);
  }
  close(ready[1]);
  char c = 0;
  const bool held = read(ready[0], &c, 1) == 1;
  close(ready[0]);
  const Result during = Cli("--dump");
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(held);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  const Result after = Cli("--dump");
  ASSERT_EQ(after.status, 0) << after.err;
  ASSERT_NE(after.out, before.out);
  EXPECT_EQ(during.status, 0) << during.err;
  EXPECT_EQ(during.out, after.out);
}

}  // namespace
}  // namespace tavel::test
