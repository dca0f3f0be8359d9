// The real program on a pseudo-terminal of our own, for what tmux cannot do:
// windows of any size (TIOCSWINSZ), a terminal that stops reading, the
// terminal's modes read back. The output is collected as it comes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace tavel::hardening {

class PtyProgram {
 public:
  // Starts `program` in `cwd` as the leader of a new session on a new
  // pseudo-terminal of `rows` x `cols`, with `env` (NAME=value) only.
  PtyProgram(const std::string& program, const std::string& cwd,
             const std::vector<std::string>& env, int rows, int cols) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_name_ = ptsname(master_);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const int slave = open(slave_name_.c_str(), O_RDWR);  // the controlling terminal
      if (slave < 0) _exit(126);
      winsize ws{};
      ws.ws_row = static_cast<unsigned short>(rows);
      ws.ws_col = static_cast<unsigned short>(cols);
      ioctl(slave, TIOCSWINSZ, &ws);
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      if (slave > 2) close(slave);
      if (chdir(cwd.c_str()) != 0) _exit(126);
      char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
      execve(program.c_str(), argv, envp.data());
      _exit(127);
    }
    // A second handle on the terminal, to read its modes and hold its output.
    slave_ = open(slave_name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~PtyProgram() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      int status;
      waitpid(pid_, &status, 0);
    }
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  bool Started() const { return pid_ > 0 && slave_ >= 0; }
  pid_t Pid() const { return pid_; }
  int Slave() const { return slave_; }
  const std::string& Output() const { return output_; }

  void Send(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }
  void Resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH
  }

  // Reads what has come for up to `ms`; true once the output holds `text`
  // after `from` (an offset into Output()).
  bool WaitOutput(const std::string& text, int ms = 10000, size_t from = 0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      if (output_.find(text, from) != std::string::npos) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            until - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return false;
      Read(static_cast<int>(left));
    }
  }
  // Reads for `ms` whatever comes.
  void Drain(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            until - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return;
      Read(static_cast<int>(left));
    }
  }

  // The wait status once the program has ended, or -1 after `ms`. The output
  // is read meanwhile only when `read` is set.
  int WaitExit(int ms, bool read = true) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (status_ < 0) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        break;
      }
      if (std::chrono::steady_clock::now() >= until) break;
      if (read)
        Read(10);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
  }

 private:
  void Read(int ms) {
    pollfd pfd = {master_, POLLIN, 0};
    if (poll(&pfd, 1, ms) <= 0) return;
    char buf[65536];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0)
      output_.append(buf, static_cast<size_t>(n));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(ms < 10 ? ms : 10));
  }

  int master_ = -1;
  int slave_ = -1;
  std::string slave_name_;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string output_;
};

}  // namespace tavel::hardening
