// The files the program keeps beside the pair under fixed names (the save's
// journal, temporary files, lock files, kept edits) live in directories that
// other users may write, so whatever is found under such a name may be
// another user's link, FIFO or file. A side file is opened without following
// a link and without blocking, and used only when it is a regular file with
// one link that belongs to the running user or to the owner of the file it
// serves; anything else is left exactly as it is.
#pragma once

#include <sys/types.h>

#include <string>

namespace tavel::dos {

// What was found under a side file's name.
struct SideCheck {
  enum Fault { kNone, kMissing, kNotRegular, kLinked, kForeign, kError };
  Fault fault = kMissing;
  mode_t mode = 0;  // of what was found
  uid_t owner = 0;
  nlink_t links = 0;
  int err = 0;  // kError: the errno
  bool usable() const { return fault == kNone; }
  bool refused() const { return fault != kNone && fault != kMissing; }
  // What is wrong with it, with its owner, for a line after the path:
  // "belongs to user nobody", "is a FIFO of user nobody".
  std::string What() const;
};

// The checks of an open descriptor (fstat), or of a name (lstat, no link
// followed): usable when a regular file with one link owned by the effective
// user or by `trusted`.
SideCheck CheckSideFd(int fd, uid_t trusted);
SideCheck CheckSideName(const std::string& path, uid_t trusted);

// Opens the side file `path` with `flags` (O_NOFOLLOW, O_NONBLOCK and
// O_CLOEXEC added; O_NONBLOCK is cleared again once it is open) and returns
// its descriptor when it passes the checks; else -1 with `check` saying why
// (kMissing when there is nothing under the name). No file is created.
int OpenSideFile(const std::string& path, int flags, uid_t trusted, SideCheck& check);
// The same for the entry `leaf` of the directory open as `dir`.
int OpenSideFileAt(int dir, const std::string& leaf, int flags, uid_t trusted, SideCheck& check);
// The checks of the entry `leaf` of the directory `dir` (no link followed).
SideCheck CheckSideNameAt(int dir, const std::string& leaf, uid_t trusted);

// The owner of the file at `path` (links followed), or the effective user
// when there is none: the second trusted owner of the side files it serves.
uid_t OwnerOf(const std::string& path);

// "root", or the number when the user has no name.
std::string UserName(uid_t uid);

}  // namespace tavel::dos
