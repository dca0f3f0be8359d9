/*
 * Decides whether a file found under a fixed name may be used, and opens it if so. The facts from
 * stat, taken from a descriptor or a name, go through Judge, which sorts them into one fault or
 * none; failed calls go through Failed. The open functions judge the descriptor they obtained, so
 * the verdict holds for the very file handed back, whatever happens to the name.
 */
#include "platform/side_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tavel::dos {
namespace {

// The first fault that applies is reported: another user's file with two links is kForeign, not
// kLinked.
SideCheck Judge(const struct stat& st, uid_t trusted) {
  SideCheck c;
  c.mode = st.st_mode;
  c.owner = st.st_uid;
  c.links = st.st_nlink;
  if (!S_ISREG(st.st_mode))
    c.fault = SideCheck::kNotRegular;
  else if (st.st_nlink == 0)
    c.fault = SideCheck::kMissing;  // removed since it was opened: no longer under its name
  else if (st.st_uid != ::geteuid() && st.st_uid != trusted)
    c.fault = SideCheck::kForeign;
  else if (st.st_nlink != 1)
    c.fault = SideCheck::kLinked;
  else
    c.fault = SideCheck::kNone;
  return c;
}

// ENOENT becomes kMissing, which refused() does not count as a refusal.
SideCheck Failed(int err) {
  SideCheck c;
  c.fault = err == ENOENT ? SideCheck::kMissing : SideCheck::kError;
  c.err = err;
  return c;
}

const char* KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

}  // namespace

std::string SideCheck::What() const {
  switch (fault) {
    case kNone:
      return "usable";
    case kMissing:
      return "not there";
    case kNotRegular:
      return std::string("is ") + KindOf(mode) + " of user " + UserName(owner);
    case kForeign:
      return "belongs to user " + UserName(owner);
    case kLinked:
      return "has " + std::to_string(links) + " links, of user " + UserName(owner);
    case kError:
      break;
  }
  return std::strerror(err);
}

SideCheck CheckSideFd(int fd, uid_t trusted) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return Failed(errno);
  return Judge(st, trusted);
}

SideCheck CheckSideName(const std::string& path, uid_t trusted) {
  return CheckSideNameAt(AT_FDCWD, path, trusted);
}

SideCheck CheckSideNameAt(int dir, const std::string& leaf, uid_t trusted) {
  struct stat st;
  if (::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Failed(errno);
  return Judge(st, trusted);
}

int OpenSideFile(const std::string& path, int flags, uid_t trusted, SideCheck& check) {
  return OpenSideFileAt(AT_FDCWD, path, flags, trusted, check);
}

int OpenSideFileAt(int dir, const std::string& leaf, int flags, uid_t trusted, SideCheck& check) {
  // O_CREAT is masked out even if the caller passes it. O_NONBLOCK keeps the open of a FIFO from
  // hanging until its other end is opened.
  const int fd =
      ::openat(dir, leaf.c_str(), (flags & ~O_CREAT) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    // A link: O_NOFOLLOW fails with ELOOP; say what it is, and whose.
    check = err == ELOOP || err == ENXIO ? CheckSideNameAt(dir, leaf, trusted) : Failed(err);
    // The name may have changed since the open failed and now pass the checks; the open's own
    // error is then reported, so that -1 never comes with a usable check.
    if (check.fault == SideCheck::kNone) check = Failed(err);
    return -1;
  }
  check = CheckSideFd(fd, trusted);
  if (!check.usable()) {
    ::close(fd);
    return -1;
  }
  const int fl = ::fcntl(fd, F_GETFL);
  // Cleared so that the caller's reads and writes behave as on an ordinary open.
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

uid_t OwnerOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_uid : ::geteuid();
}

std::string UserName(uid_t uid) {
  struct passwd pw, *found = nullptr;
  std::vector<char> buf(16384);
  // A uid without an entry gives 0 with `found` left null, so both are tested. The name lies in
  // `buf` and is copied into the returned string.
  if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr)
    return found->pw_name;
  return std::to_string(uid);
}

}  // namespace tavel::dos
