#include "platform/command.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavel {
namespace {

volatile sig_atomic_t g_running = 0;

// Hands the terminal to `group`, SIGTTOU (which a background group gets for
// it) held meanwhile.
void GiveTerminal(pid_t group) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, &old);
  ::tcsetpgrp(STDIN_FILENO, group);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

pid_t RunningCommand() {
  return pid_t(g_running);
}

std::optional<int> RunCommand(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return std::nullopt;
  const bool foreground = ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();

  // Held over the fork, so that a handler that passes a signal on finds the
  // command's group known.
  sigset_t all, old_mask;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old_mask);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    ::setpgid(0, 0);
    if (foreground) GiveTerminal(::getpid());
    ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    ::execv(args[0], args.data());
    const int err = errno;
    (void)!::write(report[1], &err, sizeof err);
    ::_exit(127);
  }
  ::close(report[1]);
  if (pid > 0) {
    ::setpgid(pid, pid);
    if (foreground) GiveTerminal(pid);
    g_running = pid;
  }
  ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  std::optional<int> result;
  if (pid > 0) {
    int err = 0;
    ssize_t got;
    do got = ::read(report[0], &err, sizeof err);
    while (got < 0 && errno == EINTR);
    int status = 0;
    for (;;) {
      const pid_t r = ::waitpid(pid, &status, WUNTRACED);
      if (r < 0 && errno == EINTR) continue;
      if (r == pid && WIFSTOPPED(status)) {
        // Stopped from the keyboard: this program stops as well, and when
        // the shell resumes it, the command goes on in the foreground.
        if (foreground) GiveTerminal(::getpgrp());
        ::raise(SIGSTOP);
        if (foreground) GiveTerminal(pid);
        ::kill(-pid, SIGCONT);
        continue;
      }
      if (r == pid && got == 0) result = status;  // the pipe closed on a successful exec
      break;
    }
    g_running = 0;
    if (foreground) GiveTerminal(::getpgrp());
  }
  ::close(report[0]);
  return result;
}

}  // namespace tavel
