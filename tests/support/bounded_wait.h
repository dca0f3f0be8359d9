// Bounds for the tests that wait on another process, such as one holding the
// pair's lock: when the lock's conflict is broken (ignored, or waited for)
// such a test fails in seconds instead of hanging until ctest's limit.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tavel::test {

// Ends the test process with a failure when the object still exists after
// `seconds`, after `clean_up` (the test's files): for calls of the test's own
// that would wait for ever, such as a lock taken in the test that waits
// where it should refuse.
class Watchdog {
 public:
  Watchdog(int seconds, std::string what, std::function<void()> clean_up)
      : thread_([this, seconds, what = std::move(what), clean_up = std::move(clean_up)] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (ended_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; }))
            return;
          std::fprintf(stderr, "%s: still waiting after %d s; the test gives up\n", what.c_str(),
                       seconds);
          std::fflush(nullptr);
          clean_up();
          std::_Exit(1);
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_;  // last: it uses the members above
};

// Makes the calling process die when `parent` does (at once if it already
// has). A change of user clears this: a child that becomes another user
// calls it again.
inline void DieWith(pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(1);
}

// A forked child that tells the test it is ready by one byte on a pipe. It is
// killed and reaped when the object goes, however the test ends, and dies
// with the test process, so that it never holds a lock or the test's output
// past the test. `body` gets the pipe's write end; the child ends with
// _exit(0) when it returns.
class ChildProcess {
 public:
  explicit ChildProcess(const std::function<void(int ready)>& body) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    std::fflush(nullptr);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      DieWith(parent);
      body(fds[1]);
      ::_exit(0);
    }
    ::close(fds[1]);
    if (pid_ < 0)
      ::close(fds[0]);
    else
      ready_ = fds[0];
  }
  ~ChildProcess() {
    Kill();
    if (ready_ >= 0) ::close(ready_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The byte the child wrote; nullopt when none came within `timeout_ms`, or
  // the child ended without one.
  std::optional<char> Ready(int timeout_ms = 10000) {
    if (ready_ < 0) return std::nullopt;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      struct pollfd p = {ready_, POLLIN, 0};
      const int n = ::poll(&p, 1, int(left.count()));
      if (n < 0 && errno == EINTR) continue;
      if (n != 1) return std::nullopt;
      char c = 0;
      if (::read(ready_, &c, 1) != 1) return std::nullopt;
      return c;
    }
  }
  // SIGKILL, as a crash would end it; nothing of its own clean-up runs.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int ready_ = -1;
};

}  // namespace tavel::test
