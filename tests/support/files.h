// Whole-file reads and writes, records as bytes, and the shade character as
// a terminal shows it: shared by the program-level and end-to-end tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tavel::test {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline void WriteFile(const fs::path& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

inline Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <typename Record>
Bytes RecordBytes(const Record& rec) {
  return Bytes(rec.bytes.begin(), rec.bytes.end());
}

template <typename Record>
void WriteRecord(const fs::path& path, const Record& rec) {
  WriteFile(path, RecordBytes(rec));
}

// The work area's fill character (code page 437 176) in UTF-8, `n` times.
inline const std::string kShade = "\u2591";
inline std::string Shades(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kShade;
  return s;
}

}  // namespace tavel::test
