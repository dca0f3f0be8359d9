// DOS-style file services on the host's file system. The program names files
// as DOS did (code page 437, backslashes, an optional drive letter); these
// services map such names to host paths and report failures with the run-time
// error numbers of the original platform.
#pragma once

#include <signal.h>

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
};
// The failure in a few words for a message box: "Access denied", "Disk
// full", "File too large", ... from the host's error when known, else the
// meaning of the error number.
std::string ReasonText(const IoError& error);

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

// The host path of the file a DOS name stands for, symbolic links followed to
// their final target (which need not exist: a dangling link gives the name it
// points to). nullopt when the name cannot be mapped or the links loop.
std::optional<std::string> TargetPath(std::string_view dos_name);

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

// Whether the file could be replaced: its target is a regular file the user
// may write (or does not exist) in a directory the user may write.
bool CanReplace(std::string_view dos_name);

// A new version of a file, written in steps so that a pair of files can be
// replaced together: the constructor writes the new contents to a temporary
// file beside the target (a link's final target; a dangling link's target is
// created) with the owner, group, extended attributes (ACLs included) and
// mode of the old file, as far as the system allows; Backup keeps the old
// file; Commit puts the new one in place; Rollback puts the old one back. A
// target with more than one hard link is rewritten in place at Commit, so
// that every name sees the new contents. Only a regular file is replaced
// (IoError 5 otherwise). The temporary file never outlives the object.
class Replacement {
 public:
  Replacement(std::string_view dos_name, const std::vector<uint8_t>& data);
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // Makes `leaf` (TAVEL.BAK) in the target's directory the present file (a
  // hard link to it where possible, else a copy), replacing an older one.
  // Nothing when there is no present file. Throws IoError.
  void Backup(std::string_view leaf);
  // Puts the new contents in place. Throws IoError; the old file is then as
  // it was (an in-place rewrite that fails is undone from the backup).
  void Commit();
  // After Commit: the old file back from the backup (the backup itself when
  // it is the old file under a second name, so it is gone afterwards), or a
  // file that did not exist removed. False when that failed or there is no
  // backup.
  bool Rollback();

 private:
  void Fail(int code, int err);
  std::string name_;    // as the program gave it
  std::string target_;  // host path of the file replaced
  std::string temp_;    // the new contents, until Commit
  std::string backup_;  // host path of the backup, once made
  std::vector<uint8_t> data_;
  bool existed_ = false;
  bool in_place_ = false;
  bool backup_linked_ = false;  // the backup is the old file, not a copy
  bool committed_ = false;
};

// Replaces the file with `data` atomically (a Replacement without backup).
// On failure (IoError) the old file is as it was and no temporary file is
// left.
void ReplaceFile(std::string_view dos_name, const std::vector<uint8_t>& data);

// Holds the signals whose default ends the program (SIGHUP, SIGINT, SIGTERM,
// SIGQUIT, SIGUSR1, ...) while it lives, so that a group of files is never
// left half written; a signal that came meanwhile is delivered at the end.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// An exclusive advisory lock on the directories that hold a group of files
// (their links' targets), so that one process at a time works on them. The
// lock is flock on each directory: it survives the renames that replace the
// files, needs no lock file (so it works in a read-only directory too), and
// ends with the process. Which of the files a holder works on is marked with
// a shared byte-range lock at the file's index, so a second process can name
// the file it shares.
class DirLock {
 public:
  struct Conflict {
    size_t index;  // of the first file whose directory another process holds
    long pid;      // the holder, 0 when unknown
  };
  DirLock() = default;
  ~DirLock();
  DirLock(const DirLock&) = delete;
  DirLock& operator=(const DirLock&) = delete;
  // Locks the directories of `dos_names`; on a conflict nothing stays locked.
  // A directory that cannot be opened is left unlocked (nothing in it can be
  // read or written either).
  std::optional<Conflict> Acquire(const std::vector<std::string>& dos_names);
  void Release();

 private:
  std::vector<int> fds_;
};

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

// Test hook: from now on every write of Replacement, ReplaceFile and TextFile
// fails as a full disk or an I/O error would, or (kShortWrite) the first write
// stores only half of its bytes and every later one none. Cleared with kNone.
enum class Fault { kNone, kDiskFull, kIoError, kShortWrite };
void InjectFault(Fault fault);

}  // namespace tavel::dos
