// Shared pieces of the hardening tests: scratch directories, whole-file reads
// and writes, a forked child whose verdict is its exit status, and the figures
// the tests print for the record.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/records.h"
#include "platform/scripted_host.h"
#include "screen/console.h"
#include "store/fields.h"
#include "support/files.h"

namespace tavel::hardening {

using test::Bytes;
namespace fs = std::filesystem;

inline fs::path MakeScratch(const char* tag) {
  std::string tmpl = std::string("/tmp/tvh") + tag + "XXXXXX";
  if (!mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  return tmpl;
}

using test::ReadFile;
using test::WriteFile;

inline std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The unprivileged user the tests that root would pass run as.
constexpr uid_t kNobody = 65534;

// Row `row` of the live screen, its characters only.
inline std::string ScreenRow(int row) {
  std::string t;
  for (int c = 1; c <= kScreenCols; ++c) t.push_back(char(LiveScreen()[CellOffset(c, row)]));
  return t;
}

// A TAVEL.PRM of the previous format version, so that leaving the menus
// always asks to save, and an AREAS.PRM of two areas.
inline Bytes OldTavel() {
  GlobalParams p;
  DefaultParams(p);
  p.Set(gp::FormatVersion, 19);
  p.Set(gp::SysOp, "Old Sysop");
  return Bytes(p.bytes.begin(), p.bytes.end());
}
inline Bytes TwoAreas() {
  Bytes data;
  for (const char* title : {"First", "Second"}) {
    AreaRec a;
    DefaultArea(a, "");
    a.Set(ar::Title, title);
    data.insert(data.end(), a.bytes.begin(), a.bytes.end());
  }
  return data;
}

// The first child of process `parent` (the program a tmux pane's shell
// started); 0 when none appears within two seconds.
inline pid_t FirstChild(const std::string& parent) {
  for (int i = 0; i < 100; ++i) {
    std::ifstream in("/proc/" + parent + "/task/" + parent + "/children");
    pid_t pid = 0;
    if (in >> pid && pid > 0) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

// Runs `body` in a forked child and returns its wait status. The child ends
// with exit(body()), so the sanitizers' exit checks (leaks) run in it too.
inline int InChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int code = body();
    std::fflush(nullptr);
    std::exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

inline std::string StatusText(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// A positive number from the environment, or `fallback`.
inline long EnvNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  return (end && *end == 0 && n > 0) ? n : fallback;
}

// One line of figures on standard output, for the record of a run.
inline void Figure(const std::string& line) {
  std::printf("[hardening] %s\n", line.c_str());
  std::fflush(stdout);
}

// Types one key of `keys` (scripted-host notation) each time the program
// waits, as an operator does: windows that drop keys typed ahead get every
// key. `at_wait`, when set, sees each wait first with the number of keys
// typed so far. After the last key the script is exhausted.
inline void TypeSlowly(ScriptedHost& host, std::vector<std::string> keys,
                       std::function<void(size_t)> at_wait = nullptr) {
  auto typed = std::make_shared<size_t>(0);
  host.on_wait = [&host, keys = std::move(keys), at_wait = std::move(at_wait), typed] {
    if (at_wait) at_wait(*typed);
    if (*typed < keys.size()) host.Keys(keys[(*typed)++]);
  };
}

// The keys that type `text` one character at a time.
inline std::vector<std::string> Typing(const std::string& text) {
  std::vector<std::string> keys;
  for (char c : text) keys.push_back(c == '{' ? "{{" : std::string(1, c));
  return keys;
}

}  // namespace tavel::hardening
