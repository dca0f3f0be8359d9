#include "platform/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace tavel {

volatile sig_atomic_t g_active = 0;
volatile sig_atomic_t g_cursor_styled = 0;
char g_reset[512];
size_t g_reset_len = 0;
char g_cursor_reset[64];
size_t g_cursor_reset_len = 0;
struct termios g_saved_termios;
int g_wake[2] = {-1, -1};
volatile sig_atomic_t g_child_group = 0;
volatile sig_atomic_t g_passed_on = 0;
volatile sig_atomic_t g_ending = 0;
volatile sig_atomic_t g_end_by_flow = 0;

namespace {

// Signals whose default ends the program without a core file; SIGKILL aside.
constexpr int kTerminateSignals[] = {SIGTERM,   SIGHUP,  SIGINT, SIGUSR1, SIGUSR2,  SIGALRM,
                                     SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,  SIGSTKFLT};
// Signals whose default dumps core: the terminal is restored, then the
// default action is taken, core file included.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL, SIGABRT,
                                 SIGQUIT, SIGTRAP, SIGSYS, SIGXCPU};
// Signals that make a write fail instead: a file-size limit, a closed pipe.
constexpr int kIgnoredSignals[] = {SIGXFSZ, SIGPIPE};
constexpr int kWakeSignals[] = {SIGWINCH, SIGCONT};

// How long the reset may wait for a terminal that does not read.
constexpr long kResetWaitMs = 400;

struct sigaction g_old[NSIG];
bool g_saved[NSIG];

long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Writes what the terminal takes before the deadline, never blocking: a
// terminal whose output is held (a stopped or unread pseudo-terminal) must
// not keep the program alive. The descriptor's flags are shared with other
// processes on the terminal, so they are put back.
void WriteBounded(const char* p, size_t n, long deadline, int fd = STDOUT_FILENO) {
  const int flags = fcntl(fd, F_GETFL);
  const bool set =
      flags >= 0 && (flags & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN) {
      const long left = deadline - NowMs();
      if (left <= 0) break;
      pollfd pfd = {fd, POLLOUT, 0};
      poll(&pfd, 1, static_cast<int>(left));
      continue;
    }
    break;
  }
  if (set) fcntl(fd, F_SETFL, flags);
}

void RestoreFromSignal() {
  if (!g_active) return;
  g_active = 0;
  const int saved = errno;
  const long deadline = NowMs() + kResetWaitMs;
  if (g_cursor_styled) WriteBounded(g_cursor_reset, g_cursor_reset_len, deadline);
  WriteBounded(g_reset, g_reset_len, deadline);
  tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
  errno = saved;
}

void OnTerminate(int sig) {
  // An interpreter has the terminal: it is asked to end as well (and woken if
  // stopped), and the program ends once it has gone.
  if (const pid_t group = g_child_group; group > 0) {
    const int saved = errno;
    kill(-group, sig);
    kill(-group, SIGCONT);
    g_passed_on = sig;
    errno = saved;
    return;
  }
  // Asked to end: the terminal goes back now, the program's flow ends it
  // (keeping unsaved edits); should that not come, the alarm ends it here.
  if (g_end_by_flow && (sig == SIGHUP || sig == SIGTERM)) {
    if (g_ending) return;  // a second one: the end is under way (a hung-up terminal sends more)
    const int saved = errno;
    g_ending = sig;
    RestoreFromSignal();
    if (g_wake[1] >= 0) (void)!write(g_wake[1], "e", 1);
    alarm(3);
    errno = saved;
    return;
  }
  EndBySignal(g_ending ? int(g_ending) : sig);
}

void (*volatile g_exit_hook)() = nullptr;

void OnCrash(int sig) {
  RestoreFromSignal();
  if (g_exit_hook) g_exit_hook();
  signal(sig, SIG_DFL);
  raise(sig);  // delivered on return, with the default action
}

void OnWake(int sig) {
  const int saved = errno;
  const char c = sig == SIGCONT ? 'c' : 'w';
  if (g_wake[1] >= 0) (void)!write(g_wake[1], &c, 1);
  errno = saved;
}

void Install(int sig, const struct sigaction& sa) {
  if (sig <= 0 || sig >= NSIG) return;
  if (sigaction(sig, &sa, g_saved[sig] ? nullptr : &g_old[sig]) == 0) g_saved[sig] = true;
}

template <typename F>
void ForEachHandled(F f) {
  auto each = [&f](int sig) {
    if (sig > 0 && sig < NSIG) f(sig);
  };
  for (int sig : kTerminateSignals) each(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) each(sig);
  for (int sig : kCrashSignals) each(sig);
  for (int sig : kIgnoredSignals) each(sig);
  for (int sig : kWakeSignals) each(sig);
}

}  // namespace

void WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    if (g_ending) return;
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void SetSignalExitHook(void (*hook)()) {
  g_exit_hook = hook;
}

void RunSignalExitHook() {
  if (g_exit_hook) g_exit_hook();
}

void RestoreBounded() {
  RestoreFromSignal();
}

void WriteBoundedTo(int fd, const char* p, size_t n, long wait_ms) {
  WriteBounded(p, n, NowMs() + wait_ms, fd);
}

void EndBySignal(int sig) {
  RestoreFromSignal();
  if (g_exit_hook) g_exit_hook();
  _exit(128 + sig);
}

void InstallSignalHandlers() {
  struct sigaction sa {};
  sigfillset(&sa.sa_mask);
  sa.sa_handler = OnTerminate;
  for (int sig : kTerminateSignals) Install(sig, sa);
  // Real-time signals (those the C library keeps for itself are refused).
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Install(sig, sa);
  sa.sa_handler = OnCrash;
  for (int sig : kCrashSignals) Install(sig, sa);
  sa.sa_handler = SIG_IGN;
  for (int sig : kIgnoredSignals) Install(sig, sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnWake;
  sa.sa_flags = SA_RESTART;
  for (int sig : kWakeSignals) Install(sig, sa);
}

void RemoveSignalHandlers() {
  ForEachHandled([](int sig) {
    if (g_saved[sig]) {
      sigaction(sig, &g_old[sig], nullptr);
      g_saved[sig] = false;
    }
  });
}

void DefaultSignalsInChild() {
  // What the program changed goes back to what it found: the default, or
  // ignored where the program was started with the signal ignored (nohup).
  ForEachHandled([](int sig) {
    struct sigaction sa {};
    sa.sa_handler = g_saved[sig] && g_old[sig].sa_handler == SIG_IGN ? SIG_IGN : SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  });
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace tavel
