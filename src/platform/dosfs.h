// DOS-style file services on the host's file system. The program names files
// as DOS did (code page 437, backslashes, an optional drive letter); these
// services map such names to host paths and report failures with the run-time
// error numbers of the original platform.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavel::dos {

// Run-time error numbers.
enum ErrorCode : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kFileNotOpen = 103,
};
// "File not found", "Path not found", ... for the numbers above.
const char* ErrorText(int code);

// A failed file operation: the error number and the file's name as the
// program gave it.
struct IoError : std::runtime_error {
  IoError(int code, std::string file);
  int code;
  std::string file;
};

// Maps a DOS-style path to a host path. Backslash and slash both separate;
// "X:" maps to the directory named by the environment variable DOSDRIVE_X (no
// variable: nullopt); a leading separator starts at the host's root; other
// paths are relative to the current directory. Each existing component is
// matched case-insensitively (an exact match first); components that do not
// exist are kept as written. Names are converted from code page 437 to UTF-8.
std::optional<std::string> HostPath(std::string_view dos_path);

// The directory search (find first, attribute mask 63): true when at least
// one entry matches. "?" and "*" may stand in the last component; "*.*"
// matches every name, directories included, and an existing directory
// searched with "*.*" always succeeds.
bool FindFirst(std::string_view pattern);

// Reads a whole file of fixed-size records. Throws IoError: 2/3 when missing,
// 5 without permission (or for a directory), 100 when the last record is short.
// `max_records` > 0 stops after that many.
std::vector<std::vector<uint8_t>> ReadRecords(std::string_view dos_name, size_t record_size,
                                              size_t max_records = 0);
// Reads the file's whole records one at a time, at most `max_records`, and
// hands each to `take`, which returns false to stop; only one record is held
// at a time. The result: the records read, and whether the end of the file
// was reached with part of a record left (IoError as above).
struct RecordScan {
  size_t records = 0;
  bool short_tail = false;
};
RecordScan ForEachRecord(std::string_view dos_name, size_t record_size, size_t max_records,
                         const std::function<bool(const uint8_t*)>& take);
// Number of bytes of the file (IoError as above).
uint64_t FileSize(std::string_view dos_name);
// Reads exactly `size` bytes from the start of the file (IoError 100 when it is
// shorter).
std::vector<uint8_t> ReadPrefix(std::string_view dos_name, size_t size);

// Replaces the file with `data` atomically: a temporary file in the same
// directory is written, flushed and renamed over the old one, which keeps its
// permission bits. On failure (IoError) the old file is as it was and no
// temporary file is left.
void ReplaceFile(std::string_view dos_name, const std::vector<uint8_t>& data);

// A text file written line by line (lines end in CR LF). Lines are buffered;
// a failed write is reported by the WriteLine that flushes or by Close.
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

// Test hook: from now on every write of ReplaceFile and TextFile fails as a
// full disk or an I/O error would, or (kShortWrite) the first write stores
// only half of its bytes and every later one none. Cleared with kNone.
enum class Fault { kNone, kDiskFull, kIoError, kShortWrite };
void InjectFault(Fault fault);

}  // namespace tavel::dos
