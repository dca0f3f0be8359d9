// DOS-style file services on the host's file system: the program names files
// as DOS did (code page 437, backslashes, an optional drive letter); these
// services map such names to host paths, search for them, read files of
// fixed-size records, and report failures with the run-time error numbers of
// the original platform. Writing is replace.h's and text_file.h's.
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

// A failed file operation: the error number, the file's name as the program
// gave it, and the host's error (errno) when one caused it.
struct IoError : std::runtime_error {
  IoError(int code, std::string file, int host_errno = 0);
  int code;
  std::string file;
  int host_errno;
  std::string reason;  // the failure in words, where the host's error says too little
};
// The failure in a few words for a message box: "Access denied", "Disk
// full", "File too large", ... from the error's own reason or the host's error
// when known, else the meaning of the error number.
std::string ReasonText(const IoError& error);

// Maps a DOS-style path to a host path. Backslash and slash both separate;
// "X:" maps to the directory named by the environment variable DOSDRIVE_X (no
// variable: nullopt); a leading separator starts at the host's root; other
// paths are relative to the current directory. Each existing component is
// matched case-insensitively (an exact match first); components that do not
// exist are kept as written. Names are converted from code page 437 to UTF-8.
std::optional<std::string> HostPath(std::string_view dos_path);

// The entry of the host directory `dir` that the UTF-8 name `name` names:
// itself when it exists as written, else the first entry, in byte order,
// equal to it but for case.
std::optional<std::string> MatchEntry(const std::string& dir, const std::string& name);

// Follows symbolic links from the host path `path` to the final target (which
// need not exist: a dangling link gives the name it points to); a relative
// link is taken from the link's directory. A link in a sticky directory that
// everyone may write is followed only when the directory's owner or the user
// running the program owns it, as the kernel's protected_symlinks rule has
// it, so another user's link cannot send a write elsewhere. IoError 5 for such
// a link (its reason names it), 3 for a loop.
std::string FollowLinks(const std::string& path, const std::string& shown);

// The directory search (find first, attribute mask 63): true when at least
// one entry matches. "?" and "*" may stand in the last component; "*.*"
// matches every name, directories included, and an existing directory
// searched with "*.*" always succeeds.
bool FindFirst(std::string_view pattern);

// A regular file open for reading through one descriptor, so that its size
// and its bytes are of the same file even while another program replaces it.
// Throws IoError: 2/3 when missing, 5 without permission or for anything but a
// regular file (a directory, a device, a FIFO, a socket, or a link to one).
class InFile {
 public:
  InFile(std::string_view dos_name);
  ~InFile();
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;
  uint64_t size() const { return size_; }
  // Identity and change time as fstat gives them now.
  struct Identity {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t mtime_ns = 0, ctime_ns = 0;
    bool operator==(const Identity&) const = default;
  };
  Identity Now() const;
  // Reads up to `n` bytes; fewer only at the end of the file. IoError 100.
  size_t Read(uint8_t* p, size_t n);
  [[noreturn]] void Fail(int code) const;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

// Reads a whole file of fixed-size records. Throws IoError: 2/3 when missing,
// 5 without permission or for anything but a regular file (a directory, a
// device, a FIFO, a socket, or a link to one), 100 when the last record is
// short.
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

// What a file was when it was read: identity, size, modification time and a
// checksum of its first bytes. Links are followed.
struct FileStamp {
  bool exists = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t mtime_ns = 0;
  uint64_t checksum = 0;  // of the first `max_bytes` bytes; 0 when unreadable
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampFile(std::string_view dos_name, uint64_t max_bytes);

}  // namespace tavel::dos
