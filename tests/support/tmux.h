// Runs a program in a detached tmux session of 80 x 25 for end-to-end tests:
// send keys as a terminal would, read the screen back (text and colours), and
// collect the exit status.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tavel::test {

inline std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// Output of a shell command.
inline std::string Capture(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

class TmuxSession {
 public:
  // Starts `command` in `cwd` with the environment `env` (added to a clean
  // base of PATH, HOME, LANG=C.UTF-8 and the TERM of a program inside tmux;
  // `env` may override any of them). Each session has its own tmux server
  // socket and configuration, so tests never disturb each other or the
  // user's tmux. The status line is off from the start: the pane is the
  // whole cols x rows window. The server, its socket and the session's
  // files are gone when the session object is (tmux itself leaves the
  // socket file behind when its server is killed).
  TmuxSession(const std::string& command, const std::string& cwd,
              const std::map<std::string, std::string>& env = {}, int cols = 80, int rows = 25) {
    static int counter = 0;
    name_ = "tv" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    status_file_ = "/tmp/" + name_ + ".status";
    conf_file_ = "/tmp/" + name_ + ".conf";
    socket_file_ = "/tmp/" + name_ + ".sock";
    std::remove(status_file_.c_str());
    std::remove(socket_file_.c_str());
    {
      std::ofstream conf(conf_file_);
      conf << "set -g status off\nset -g default-terminal " << InnerTerm() << "\n";
    }
    std::string envs = "env -i PATH=/usr/bin:/bin TERM=" + InnerTerm() + " LANG=C.UTF-8 HOME=/tmp";
    for (auto& [k, v] : env) envs += " " + k + "=" + ShellQuote(v);
    std::string inner = "cd " + ShellQuote(cwd) + " && " + envs + " " + command + "; echo $? > " +
                        ShellQuote(status_file_) + "; sleep 30";
    Tmux("new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " -s " +
         name_ + " " + ShellQuote("sh -c " + ShellQuote(inner)));
  }
  // The TERM for programs inside tmux: tmux-256color where its terminfo
  // entry is installed, else screen-256color.
  static const std::string& InnerTerm() {
    static const std::string term =
        Capture("infocmp tmux-256color >/dev/null 2>&1 && echo ok").rfind("ok", 0) == 0
            ? "tmux-256color"
            : "screen-256color";
    return term;
  }
  ~TmuxSession() {
    Tmux("kill-server");
    std::remove(socket_file_.c_str());
    std::remove(status_file_.c_str());
    std::remove(conf_file_.c_str());
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // tmux key names ("Enter", "Escape", "Down", "M-f", ...) or literal text.
  void Keys(const std::string& tmux_keys) { Tmux("send-keys -t " + name_ + " " + tmux_keys); }
  // Raw bytes as the terminal would send them (send-keys -H).
  void Bytes(const std::string& bytes) {
    static const char* hex = "0123456789abcdef";
    std::string args;
    for (unsigned char c : bytes) {
      args += ' ';
      args += hex[c >> 4];
      args += hex[c & 15];
    }
    Tmux("send-keys -H -t " + name_ + args);
  }
  void Text(const std::string& text) { Tmux("send-keys -l -t " + name_ + " " + ShellQuote(text)); }
  void Resize(int cols, int rows) {
    Tmux("resize-window -t " + name_ + " -x " + std::to_string(cols) + " -y " +
         std::to_string(rows));
  }

  // The screen as UTF-8 text, one string per row.
  std::vector<std::string> Screen() {
    std::vector<std::string> rows;
    std::istringstream in(Tmux("capture-pane -p -t " + name_));
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }
  // The screen with colour escapes (capture-pane -e).
  std::string ScreenWithEscapes() { return Tmux("capture-pane -p -e -t " + name_); }
  std::string ScreenText() {
    std::string s;
    for (auto& r : Screen()) s += r + "\n";
    return s;
  }

  // Waits until the screen holds `text`; false after `timeout_ms`.
  bool WaitFor(const std::string& text, int timeout_ms = 5000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < until) {
      if (ScreenText().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Waits for the program to end; its exit status, or -1 after `timeout_ms`.
  int WaitExit(int timeout_ms = 5000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < until) {
      std::ifstream f(status_file_);
      int status;
      if (f >> status) return status;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  // A tmux format value of the pane, e.g. "#{alternate_on}".
  std::string Format(const std::string& format) {
    return Trim(Tmux("display-message -p -t " + name_ + " " + ShellQuote(format)));
  }

  // Pid of the program running in the pane's shell (its first child).
  std::string PanePid() { return Trim(Tmux("display-message -p -t " + name_ + " '#{pane_pid}'")); }

  std::string Tmux(const std::string& args) {
    return Capture("tmux -S " + socket_file_ + " -f " + conf_file_ + " " + args + " 2>/dev/null");
  }

 private:
  static std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
  }
  std::string name_;
  std::string status_file_;
  std::string conf_file_;
  std::string socket_file_;
};

}  // namespace tavel::test
