// Shared pieces of the fuzz targets: a scratch directory, its files, and the
// failure report.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace tavel::fuzz {

[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

// One scratch directory per fuzzer process, emptied for every input; in
// memory where /dev/shm exists, as the fuzzers write files at every run.
inline const std::filesystem::path& ScratchDir() {
  static const std::filesystem::path dir = [] {
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string tmpl = base + "/tavel-fuzz-XXXXXX";
    if (!mkdtemp(tmpl.data())) Fail("cannot create a scratch directory");
    std::filesystem::path p(tmpl);
    std::atexit([] { std::filesystem::remove_all(ScratchDir()); });
    return p;
  }();
  return dir;
}
inline void ClearScratch() {
  for (const auto& entry : std::filesystem::directory_iterator(ScratchDir()))
    std::filesystem::remove_all(entry.path());
}

inline void WriteFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) Fail("cannot write " + path.string());
}
inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The names in the scratch directory, to see that no temporary file is left.
inline std::vector<std::string> ScratchNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(ScratchDir()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tavel::fuzz
