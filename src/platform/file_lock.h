// One process at a time on a file: an exclusive lock on a small lock file
// beside it, ".NAME.lock", that only those who may write the file can open.
// A user who may only read the file therefore never keeps its writers out.
// The lock survives the renames that replace the file, ends with the process,
// and names its holder.
#pragma once

#include <optional>
#include <string>

#include "platform/side_file.h"

namespace tavel::dos {

class FileLock {
 public:
  struct Conflict {
    long pid = 0;  // the holder, 0 when unknown
    // The lock's name is taken by what may not be used (another user's file,
    // a link, a FIFO, a file of several names): what is there, and where.
    std::optional<SideCheck> refused;
    std::string path;
  };
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;

  // Locks the file at the host path `target` (links already followed).
  // nullopt when the lock is ours, or when this user cannot take it (the
  // directory or the lock file may not be written): such a user cannot write
  // the file either. A lock file is used only as a side file (a regular file
  // of one link of the user or the file's owner); anything else under its
  // name is a conflict with `refused` set, never a run without the lock. The
  // lock file takes the owner (where the user may give it) and the write
  // permissions of the file, and holds "PID START" of its holder.
  std::optional<Conflict> Acquire(const std::string& target);
  // Ends the lock and removes the lock file.
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::string path_;
};

// The lock file of the file `target`.
std::string LockFileOf(const std::string& target);

}  // namespace tavel::dos
