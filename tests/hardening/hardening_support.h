// Shared pieces of the hardening tests: scratch directories, whole-file reads
// and writes, a forked child whose verdict is its exit status, and the figures
// the tests print for the record.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace tavel::hardening {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline fs::path MakeScratch(const char* tag) {
  std::string tmpl = std::string("/tmp/tvh") + tag + "XXXXXX";
  if (!mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  return tmpl;
}

inline void WriteFile(const fs::path& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

inline Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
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

}  // namespace tavel::hardening
