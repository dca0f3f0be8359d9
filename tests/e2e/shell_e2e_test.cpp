// File / Dos shell in a real terminal: the interpreter gets the terminal, and
// the menu comes back exactly as it was when the interpreter ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/records.h"
#include "e2e/default_files.h"
#include "support/files.h"
#include "support/tmux.h"

namespace tavel::test {
namespace {

using ShellE2e = DefaultFilesTest;

// Waits until `pred` holds for the session's screen; false after `ms`.
template <typename Pred>
bool WaitUntil(Pred pred, int ms = 5000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pred();
}

// Whether the terminal shows its cursor: "1" or "0".
std::string CursorFlag(TmuxSession& tv) {
  std::string flag = tv.Tmux("display-message -p '#{cursor_flag}'");
  while (!flag.empty() && flag.back() == '\n') flag.pop_back();
  return flag;
}

// Past the title window to the File menu's Dos shell item; the settled screen
// (text and colours) is kept in `before`.
void OpenDosShellItem(TmuxSession& tv, std::string& before) {
  ASSERT_TRUE(tv.WaitFor("Velmor SetUp")) << tv.ScreenText();
  tv.Keys("Space");  // ends the title window
  ASSERT_TRUE(tv.WaitFor(" Display program information")) << tv.ScreenText();
  tv.Keys("Down");
  tv.Keys("Down");
  ASSERT_TRUE(tv.WaitFor(" Shell to operative system")) << tv.ScreenText();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  before = tv.ScreenWithEscapes();
  EXPECT_EQ(CursorFlag(tv), "0");  // the menu hides the cursor
}

TEST_F(ShellE2e, InterpreterRunsAndFileMenuComesBack) {
  TmuxSession tv(TAVEL_BINARY, dir.string(), {{"COMSPEC", "/bin/sh"}});
  std::string before;
  OpenDosShellItem(tv, before);
  if (HasFatalFailure()) return;
  const std::string before_text = tv.ScreenText();

  tv.Keys("Enter");
  EXPECT_TRUE(tv.WaitFor("Type 'EXIT' to return to TavelSetUp.")) << tv.ScreenText();
  // The prompt comes on the row below the message.
  EXPECT_TRUE(WaitUntil([&] {
    auto rows = tv.Screen();
    return rows.size() > 1 && !rows[1].empty();
  })) << tv.ScreenText();
  {
    auto rows = tv.Screen();
    EXPECT_EQ(rows[0], "Type 'EXIT' to return to TavelSetUp.") << tv.ScreenText();
  }
  EXPECT_EQ(CursorFlag(tv), "1");
  tv.Text("echo hi-there");
  tv.Keys("Enter");
  ASSERT_TRUE(WaitUntil([&] {
    for (const std::string& row : tv.Screen())
      if (row == "hi-there") return true;
    return false;
  })) << tv.ScreenText();

  tv.Text("exit");
  tv.Keys("Enter");
  EXPECT_TRUE(WaitUntil([&] { return tv.ScreenWithEscapes() == before; }))
      << "before:\n"
      << before_text << "after:\n"
      << tv.ScreenText();
  EXPECT_EQ(CursorFlag(tv), "0");

  // The menu works as before: Esc leaves it, and with nothing changed the
  // program ends at once.
  tv.Keys("Escape");
  EXPECT_EQ(tv.WaitExit(), 0) << tv.ScreenText();
}

// The interpreter is started directly, with no arguments, every signal
// unblocked and the job-control and terminating signals at their defaults
// (the program itself ignores some while it waits).
TEST_F(ShellE2e, InterpreterGetsNoArgumentsAndDefaultSignals) {
  const fs::path probe = dir / "probe";
  const fs::path report = dir / "report";
  {
    std::ofstream f(probe);
    // Read with the shell's own builtins: a child it forks (grep, cat)
    // could read the mask the shell holds around the fork, not its own.
    f << "#!/bin/sh\n{\n"
      << "echo \"args $#\"\n"
      << "while read -r key value; do\n"
      << "  case $key in SigBlk:|SigIgn:) echo \"$key $value\";; esac\n"
      << "done < /proc/self/status\n"
      << "read -r stat < /proc/self/stat\n"
      << "echo \"stat $stat\"\n"
      << "} > " << report.string() << ".new\n"
      << "exec mv " << report.string() << ".new " << report.string() << "\n";
  }
  fs::permissions(probe, fs::perms::owner_all);
  TmuxSession tv(TAVEL_BINARY, dir.string(), {{"COMSPEC", probe.string()}});
  std::string before;
  OpenDosShellItem(tv, before);
  if (HasFatalFailure()) return;
  tv.Keys("Enter");
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(report) && fs::file_size(report) > 0; }));
  EXPECT_TRUE(WaitUntil([&] { return tv.ScreenWithEscapes() == before; })) << tv.ScreenText();
  EXPECT_EQ(CursorFlag(tv), "0");

  std::ifstream in(report);
  std::string line, args;
  unsigned long long blocked = ~0ull, ignored = ~0ull;
  long pid = -1, group = -2, foreground = -3;
  while (std::getline(in, line)) {
    if (line.rfind("stat ", 0) == 0) {
      // pid (name) state ppid pgrp session tty tpgid ...
      std::istringstream fields(line.substr(5));
      std::string name, state;
      long ppid, session, tty;
      fields >> pid >> name >> state >> ppid >> group >> session >> tty >> foreground;
    }
    if (line.rfind("args ", 0) == 0) args = line.substr(5);
    if (line.rfind("SigBlk:", 0) == 0) blocked = std::stoull(line.substr(7), nullptr, 16);
    if (line.rfind("SigIgn:", 0) == 0) ignored = std::stoull(line.substr(7), nullptr, 16);
  }
  EXPECT_EQ(args, "0");
  EXPECT_EQ(blocked, 0u);
  // A job of its own: its own process group, the terminal's foreground one.
  EXPECT_EQ(group, pid);
  EXPECT_EQ(foreground, group);
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH,
                  SIGPIPE, SIGXFSZ, SIGUSR1, SIGALRM})
    EXPECT_EQ(ignored & (1ull << (sig - 1)), 0u) << "signal " << sig << " ignored";

  tv.Keys("Escape");
  EXPECT_EQ(tv.WaitExit(), 0) << tv.ScreenText();
}

// An interpreter that writes its process id to `pid_file` and then becomes
// `command`, a plain program without job control.
fs::path PlainInterpreter(const fs::path& dir, const fs::path& pid_file,
                          const std::string& command) {
  const fs::path script = dir / "plain-shell";
  std::ofstream(script) << "#!/bin/sh\nset +m\necho $$ > " << pid_file.string() << ".new\nmv "
                        << pid_file.string() << ".new " << pid_file.string() << "\nexec " << command
                        << "\n";
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

pid_t ReadPid(const fs::path& file) {
  long pid = 0;
  WaitUntil([&] { return (std::ifstream(file) >> pid) && pid > 0; });
  return pid_t(pid);
}

bool Alive(pid_t pid) {
  return pid > 0 && ::kill(pid, 0) == 0;
}

// Ctrl-Z in a program without job control stops it: the program takes the
// terminal back, ends the stopped program and returns to the menu as it was.
TEST_F(ShellE2e, AStoppedInterpreterIsEndedAndTheMenuComesBack) {
  const fs::path pid_file = dir / "child.pid";
  TmuxSession tv(TAVEL_BINARY, dir.string(),
                 {{"COMSPEC", PlainInterpreter(dir, pid_file, "cat").string()}});
  std::string before;
  OpenDosShellItem(tv, before);
  if (HasFatalFailure()) return;
  tv.Keys("Enter");
  const pid_t child = ReadPid(pid_file);
  ASSERT_GT(child, 0);
  tv.Text("typed to cat");
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor("typed to cat")) << tv.ScreenText();
  tv.Keys("C-z");
  EXPECT_TRUE(WaitUntil([&] { return tv.ScreenWithEscapes() == before; })) << tv.ScreenText();
  EXPECT_EQ(CursorFlag(tv), "0");
  EXPECT_TRUE(WaitUntil([&] { return !Alive(child); })) << "the stopped program is still there";
  // The menu takes keys again.
  tv.Keys("Up");
  EXPECT_TRUE(tv.WaitFor(" Export configuration to a text file")) << tv.ScreenText();
  tv.Keys("Escape");
  EXPECT_EQ(tv.WaitExit(), 0) << tv.ScreenText();
  if (Alive(child)) ::kill(child, SIGKILL);
}

// SIGTERM or SIGHUP to the program while the interpreter runs is passed on to
// it; the program ends once it has gone, with the signal's status.
TEST_F(ShellE2e, TerminateAndHangupArePassedOnToTheInterpreter) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const fs::path pid_file = dir / ("child" + std::to_string(sig) + ".pid");
    TmuxSession tv(TAVEL_BINARY, dir.string(),
                   {{"COMSPEC", PlainInterpreter(dir, pid_file, "sleep 1000").string()}});
    std::string before;
    OpenDosShellItem(tv, before);
    if (HasFatalFailure()) return;
    tv.Keys("Enter");
    const pid_t child = ReadPid(pid_file);
    ASSERT_GT(child, 0);
    long program = 0;
    {
      std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
      std::string pid, name, state;
      stat >> pid >> name >> state >> program;  // pid (name) state ppid
    }
    ASSERT_GT(program, 1);
    ASSERT_EQ(::kill(pid_t(program), sig), 0);
    EXPECT_EQ(tv.WaitExit(), 128 + sig) << tv.ScreenText();
    EXPECT_TRUE(WaitUntil([&] { return !Alive(child); })) << "the interpreter is still there";
    if (Alive(child)) ::kill(child, SIGKILL);
  }
}

// An interpreter that cannot be started is named in an error box (a long
// path by its end); a key brings the menu back as it was, and it goes on
// working.
TEST_F(ShellE2e, InterpreterThatCannotStartShowsErrorBox) {
  const fs::path plain = dir / "plain.txt";
  std::ofstream(plain) << "not a program\n";
  const fs::path deep = dir / "a-directory-with-a-long-name" / "of-interpreters" / "missing-sh";
  const struct {
    fs::path comspec;
    std::string box;
  } cases[] = {
      {dir / "missing", "ERROR: Can't run " + (dir / "missing").string() + " "},
      {plain, "ERROR: Can't run " + plain.string() + " "},
      {deep, "\u2502 ERROR: Can't run .../of-interpreters/missing-sh \u2502"},
  };
  for (const auto& [comspec, box] : cases) {
    SCOPED_TRACE(comspec);
    TmuxSession tv(TAVEL_BINARY, dir.string(), {{"COMSPEC", comspec.string()}});
    std::string before;
    OpenDosShellItem(tv, before);
    if (HasFatalFailure()) return;
    tv.Keys("Enter");
    EXPECT_TRUE(tv.WaitFor(box)) << tv.ScreenText();
    EXPECT_TRUE(tv.WaitFor("Press any key to continue: ")) << tv.ScreenText();
    tv.Keys("x");
    EXPECT_TRUE(WaitUntil([&] { return tv.ScreenWithEscapes() == before; }, 2000))
        << tv.ScreenText();
    EXPECT_EQ(CursorFlag(tv), "0");
    tv.Keys("Up");
    EXPECT_TRUE(tv.WaitFor(" Export configuration to a text file")) << tv.ScreenText();
    tv.Keys("Escape");
    EXPECT_EQ(tv.WaitExit(), 0) << tv.ScreenText();
  }
}

}  // namespace
}  // namespace tavel::test
