// A text file written line by line, lines ending in CR LF: a new file, or
// the end of an existing one (File / Write To's Append).
#pragma once

#include <string>
#include <string_view>

namespace tavel::dos {

// Lines are buffered; a failed write is reported by the WriteLine that flushes
// or by Close.
class TextFile {
 public:
  enum class Mode { kCreate, kAppend };
  // kCreate creates the file anew (an existing one loses its content);
  // kAppend writes at the end of an existing file (2/3 when it is missing).
  // Throws IoError when the file cannot be opened: 2/3 missing, 4 too many
  // open files, 5 no permission or a directory.
  TextFile(std::string_view dos_name, Mode mode);
  // Closes a file still open, writing what is buffered unless a write has
  // failed; reports nothing.
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  // Throw IoError: 101 when writing fails (then and for every later call),
  // 103 after Close.
  void WriteLine(std::string_view line);
  void Close();

 private:
  void Flush();
  int fd_ = -1;
  bool failed_ = false;
  std::string name_;
  std::string buffer_;
};

}  // namespace tavel::dos
