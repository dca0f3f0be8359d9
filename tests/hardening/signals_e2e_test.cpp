// The real program and the signals of its world: every signal whose default
// ends a program, a file-size limit with SIGXFSZ at its default (as every
// shell starts a program), a terminal that stops reading when SIGTERM comes,
// and windows far larger than any screen. Each time the terminal is given
// back, the parameter files stay whole and no temporary file is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "config/records.h"
#include "hardening/hardening_support.h"
#include "hardening/pty_support.h"
#include "platform/dosfs.h"
#include "support/tmux.h"

namespace tavel::hardening {
namespace {

using test::TmuxSession;

class SignalsE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeScratch("sig");
    run = root / "run";
    fs::create_directories(run);
    WriteFile(run / "TAVEL.PRM", OldTavel());
    WriteFile(run / "AREAS.PRM", TwoAreas());
  }
  void TearDown() override { fs::remove_all(root); }

  // The program started by a shell that first runs `limits` (ulimit ...).
  std::unique_ptr<TmuxSession> Start(const std::string& limits) {
    const std::string inner = limits + "; exec " + std::string(TAVEL_BINARY);
    auto tv = std::make_unique<TmuxSession>("sh -c " + test::ShellQuote(inner), run.string());
    EXPECT_TRUE(tv->WaitFor("Velmor SetUp")) << tv->ScreenText();
    tv->Keys("x");
    EXPECT_TRUE(tv->WaitFor("Prog. Info")) << tv->ScreenText();
    return tv;
  }
  static void ExpectRestored(TmuxSession& tv) {
    EXPECT_EQ(tv.Format("#{alternate_on}"), "0");
    EXPECT_EQ(tv.Format("#{cursor_flag}"), "1");
  }
  // How many of the two files differ from what they were.
  int Damaged() {
    return (ReadFile(run / "TAVEL.PRM") != OldTavel()) +
           (ReadFile(run / "AREAS.PRM") != TwoAreas());
  }
  // Both files byte for byte, and no temporary file beside them.
  void ExpectFilesWhole(const std::string& what) {
    EXPECT_EQ(ReadFile(run / "TAVEL.PRM"), OldTavel()) << what;
    EXPECT_EQ(ReadFile(run / "AREAS.PRM"), TwoAreas()) << what;
    for (const std::string& name : Names(run))
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << what << ": " << name << " left behind";
  }

  fs::path root, run;
};

// Every signal whose default ends the program gives the terminal back first;
// the exit status tells the signal, as the shell reports it.
TEST_F(SignalsE2e, EverySignalThatEndsTheProgramRestoresTheTerminal) {
  const struct {
    int sig;
    const char* name;
  } cases[] = {
      {SIGQUIT, "SIGQUIT"},   {SIGUSR1, "SIGUSR1"},         {SIGUSR2, "SIGUSR2"},
      {SIGALRM, "SIGALRM"},   {SIGVTALRM, "SIGVTALRM"},     {SIGPROF, "SIGPROF"},
      {SIGIO, "SIGIO"},       {SIGSYS, "SIGSYS"},           {SIGTRAP, "SIGTRAP"},
      {SIGXCPU, "SIGXCPU"},   {SIGPWR, "SIGPWR"},           {SIGSTKFLT, "SIGSTKFLT"},
      {SIGRTMIN, "SIGRTMIN"}, {SIGRTMIN + 7, "SIGRTMIN+7"}, {SIGRTMAX, "SIGRTMAX"},
  };
  int restored = 0, damaged = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto tv = Start("ulimit -c 0");  // no core file in the directory
    tv->Keys("Right");
    tv->Keys("Right");
    ASSERT_TRUE(tv->WaitFor("Origins manager")) << tv->ScreenText();
    tv->Keys("Enter");
    tv->Text("Zed");
    ASSERT_TRUE(tv->WaitFor("Zed")) << tv->ScreenText();
    const pid_t pid = FirstChild(tv->PanePid());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, c.sig), 0);
    EXPECT_EQ(tv->WaitExit(), 128 + c.sig);
    ExpectRestored(*tv);
    ExpectFilesWhole(c.name);
    restored += tv->Format("#{alternate_on}") == "0";
    damaged += Damaged();
  }
  Figure("terminating signals: " + std::to_string(std::size(cases)) + " sent, terminal restored " +
         std::to_string(restored) + ", files damaged " + std::to_string(damaged));
}

// Under `ulimit -f` a write past the limit fails: Write To shows its write
// error box and the program goes on; nothing else is touched.
TEST_F(SignalsE2e, WriteToPastAFileSizeLimitShowsTheErrorBoxAndGoesOn) {
  auto tv = Start("ulimit -f 1");  // 512 bytes, less than any profile
  tv->Keys("Down");
  ASSERT_TRUE(tv->WaitFor(" Export configuration to a text file")) << tv->ScreenText();
  tv->Keys("Enter");
  ASSERT_TRUE(tv->WaitFor("File to export to:")) << tv->ScreenText();
  tv->Text("OUT.TXT");
  tv->Keys("Enter");
  EXPECT_TRUE(tv->WaitFor("ERROR: Can't write file")) << tv->ScreenText();
  tv->Keys("x");
  ASSERT_TRUE(tv->WaitFor(" Export configuration to a text file")) << tv->ScreenText();
  // Still working: the menus end as usual, the save question included.
  tv->Keys("Escape");
  ASSERT_TRUE(tv->WaitFor("Save changes ?")) << tv->ScreenText();
  tv->Keys("N");
  EXPECT_EQ(tv->WaitExit(), 0) << tv->ScreenText();
  ExpectRestored(*tv);
  EXPECT_LE(fs::file_size(run / "OUT.TXT"), 512u);
  fs::remove(run / "OUT.TXT");
  ExpectFilesWhole("Write To");
}

// A save past the limit fails with an error, never by the signal: the
// program reports it (the run-time error, or the failed-save box where the
// program keeps the edits), the terminal is given back, both files stay whole
// and no temporary file is left.
TEST_F(SignalsE2e, SavingPastAFileSizeLimitFailsWithAnErrorAndKeepsBothFiles) {
  auto tv = Start("ulimit -f 1");
  tv->Keys("Escape");
  ASSERT_TRUE(tv->WaitFor("Save changes ?")) << tv->ScreenText();
  tv->Keys("Y");
  int status = -1;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (status < 0 && std::chrono::steady_clock::now() < until) {
    if (tv->ScreenText().find("ERROR: Can't save") != std::string::npos) {
      tv->Keys("x");
      tv->Keys("Escape");
      ASSERT_TRUE(tv->WaitFor("Save changes ?")) << tv->ScreenText();
      tv->Keys("N");
      EXPECT_EQ(tv->WaitExit(), 0) << tv->ScreenText();
      status = 0;
      break;
    }
    status = tv->WaitExit(100);
  }
  EXPECT_TRUE(status == 0 || status == dos::kDiskWriteError) << "status " << status;
  ExpectRestored(*tv);
  ExpectFilesWhole("save");
  Figure("save under ulimit -f: status " + std::to_string(status) + ", files damaged " +
         std::to_string(Damaged()));
}

// The terminal stops taking output (its flow stopped, as a terminal that is
// not read): SIGTERM still ends the program within a second, with the
// terminal's modes given back.
TEST_F(SignalsE2e, TerminateEndsWithinASecondWhenTheTerminalDoesNotRead) {
  PtyProgram p(TAVEL_BINARY, run.string(),
               {"PATH=/usr/bin:/bin", "TERM=xterm", "LANG=C.UTF-8", "HOME=/tmp"}, 25, 80);
  ASSERT_TRUE(p.Started());
  ASSERT_TRUE(p.WaitOutput("Velmor SetUp")) << p.Output();
  termios modes{};
  ASSERT_EQ(tcgetattr(p.Slave(), &modes), 0);
  EXPECT_EQ(modes.c_lflag & ICANON, 0u);  // the program's raw mode
  ASSERT_EQ(tcflow(p.Slave(), TCOOFF), 0);
  p.Send("x");  // the menus are drawn into the held output
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(p.Pid(), SIGTERM), 0);
  const int status = p.WaitExit(3000, false);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  tcflow(p.Slave(), TCOON);
  ASSERT_NE(status, -1) << "still running after 3 s";
  EXPECT_LT(ms, 1000);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << StatusText(status);
  ASSERT_EQ(tcgetattr(p.Slave(), &modes), 0);
  EXPECT_NE(modes.c_lflag & ICANON, 0u);
  EXPECT_NE(modes.c_lflag & ECHO, 0u);
  ExpectFilesWhole("SIGTERM with output held");
  Figure("SIGTERM with the terminal not reading: ended after " + std::to_string(ms) + " ms");
}

// Windows of 32,768 and 40,000 rows or columns, at the start and as resizes:
// the program goes on and, back at 80 x 25, works as before.
TEST_F(SignalsE2e, WindowsFarLargerThanAnyScreenAreTakenAsLargeEnough) {
  PtyProgram p(TAVEL_BINARY, run.string(),
               {"PATH=/usr/bin:/bin", "TERM=xterm", "LANG=C.UTF-8", "HOME=/tmp"}, 40000, 80);
  ASSERT_TRUE(p.Started());
  ASSERT_TRUE(p.WaitOutput("Velmor SetUp")) << p.Output();
  p.Send("x");
  ASSERT_TRUE(p.WaitOutput("Prog. Info")) << p.Output();
  const int sizes[][2] = {{25, 40000}, {32768, 32768}, {40000, 40000}, {32768, 80}, {65535, 65535}};
  for (const auto& [rows, cols] : sizes) {
    SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
    p.Resize(rows, cols);
    p.Drain(300);
    ASSERT_EQ(p.WaitExit(0), -1) << "ended: " << StatusText(p.WaitExit(0));
  }
  p.Resize(25, 80);
  p.Drain(300);
  const size_t mark = p.Output().size();
  p.Send("\x1b[B");  // Down: the menu bar takes keys
  ASSERT_TRUE(p.WaitOutput("Export configuration", 5000, mark)) << p.Output().substr(mark);
  const size_t mark2 = p.Output().size();
  p.Send("\x1b");
  ASSERT_TRUE(p.WaitOutput("Save changes ?", 5000, mark2)) << p.Output().substr(mark2);
  p.Send("N");
  const int status = p.WaitExit(10000);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << StatusText(status);
  ExpectFilesWhole("large windows");
}

}  // namespace
}  // namespace tavel::hardening
