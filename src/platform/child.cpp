#include "platform/child.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <iterator>

#include "platform/signals.h"

namespace tavel {
namespace {

// Ignored while the interpreter runs: this program, in the background then,
// hands the terminal over and takes it back. When the interpreter cannot
// have a group of its own, the keyboard's signals reach this program too and
// are ignored as well.
constexpr int kJobSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGINT, SIGQUIT};
constexpr size_t kKeyboardSignals = 2;  // the last two
// How long a stopped interpreter has to end after its hang-up.
constexpr long kEndWaitMs = 1000;

long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Waits until `pid` has ended, at most `ms`; SIGCHLD is blocked, so each wait
// blocks in sigtimedwait until a child changes state. True when it ended.
bool WaitEnded(pid_t pid, long ms) {
  const long deadline = NowMs() + ms;
  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  for (;;) {
    int status;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) return true;
    const long left = deadline - NowMs();
    if (left <= 0) return false;
    const timespec wait = {left / 1000, (left % 1000) * 1000000L};
    sigtimedwait(&chld, nullptr, &wait);
  }
}

// A stopped interpreter is ended as the system ends a stopped job that has
// lost its terminal: hang-up, then continue; what is left of its group after
// a second is killed.
void EndStopped(pid_t pid) {
  kill(-pid, SIGHUP);
  kill(-pid, SIGCONT);
  if (!WaitEnded(pid, kEndWaitMs)) {
    kill(-pid, SIGKILL);
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  kill(-pid, SIGKILL);
}

}  // namespace

bool RunChild(const std::string& path) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  // Only the terminal's foreground group can hand the terminal on.
  const bool own_group = tcgetpgrp(STDIN_FILENO) == getpgrp();
  const size_t ignored = std::size(kJobSignals) - (own_group ? kKeyboardSignals : 0);
  struct sigaction ignore {
  }, old[std::size(kJobSignals)];
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (size_t i = 0; i < ignored; ++i) sigaction(kJobSignals[i], &ignore, &old[i]);

  // Every signal is held over the fork, so that a signal to pass on finds the
  // child's group known; SIGCHLD stays held for the waits.
  sigset_t all, old_mask;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old_mask);
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    if (own_group) {
      setpgid(0, 0);
      tcsetpgrp(STDIN_FILENO, getpid());  // SIGTTOU is still ignored here
    }
    struct sigaction dfl = ignore;
    dfl.sa_handler = SIG_DFL;
    for (size_t i = 0; i < ignored; ++i) sigaction(kJobSignals[i], &dfl, nullptr);
    DefaultSignalsInChild();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    execv(path.c_str(), argv);
    const int err = errno;
    WriteAll(report[1], reinterpret_cast<const char*>(&err), sizeof err);
    _exit(127);
  }
  close(report[1]);
  bool started = false;
  if (pid > 0) {
    if (own_group) {
      setpgid(pid, pid);
      tcsetpgrp(STDIN_FILENO, pid);
      g_child_group = pid;
    }
    sigset_t mask = old_mask;
    sigaddset(&mask, SIGCHLD);
    sigprocmask(SIG_SETMASK, &mask, nullptr);

    int err = 0;
    ssize_t got;
    do got = read(report[0], &err, sizeof err);
    while (got < 0 && errno == EINTR);
    started = got == 0;  // the pipe closed on a successful exec
    for (;;) {
      int status;
      const pid_t r = waitpid(pid, &status, WUNTRACED);
      if (r < 0 && errno == EINTR) continue;
      if (r == pid && WIFSTOPPED(status)) {
        // Stopped with nothing to resume it: the terminal comes back here,
        // and the interpreter is ended rather than left stopped.
        if (own_group) tcsetpgrp(STDIN_FILENO, getpgrp());
        EndStopped(pid);
      }
      break;
    }
    if (own_group) tcsetpgrp(STDIN_FILENO, getpgrp());
    g_child_group = 0;
  }
  close(report[0]);
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  for (size_t i = 0; i < ignored; ++i) sigaction(kJobSignals[i], &old[i], nullptr);
  // Asked to end while the interpreter ran: now that it has gone, the
  // program ends (a hang-up or SIGTERM by its own flow, keeping its edits).
  if (g_end_by_flow && (g_passed_on == SIGHUP || g_passed_on == SIGTERM)) {
    if (!g_ending) g_ending = g_passed_on;
  } else if (g_passed_on) {
    EndBySignal(g_passed_on);
  }
  return started;
}

}  // namespace tavel
