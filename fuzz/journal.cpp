// The save journal's parser on any text: a text it takes names only DOS names
// (no slash, no "." or "..", no NUL), temporary files of their own file and
// process, and is exactly what the writer would write for what it took.
#include "store/journal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto journal = tavel::ParseJournal(text);
  if (!journal) return 0;
  if (tavel::FormatJournal(*journal) != text) std::abort();
  if (journal->files.empty() || journal->files.size() > 2 || journal->pid <= 0) std::abort();
  for (const auto& f : journal->files) {
    for (const std::string& name : {f.leaf, f.backup}) {
      if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) std::abort();
      if (name == "." || name == ".." || name.size() > 12) std::abort();
    }
    if (f.leaf.empty() || (f.dir != 0 && f.dir != 1)) std::abort();
    if (f.temp.rfind("." + f.leaf + "." + std::to_string(journal->pid) + ".", 0) != 0) std::abort();
  }
  return 0;
}
