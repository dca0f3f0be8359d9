#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_io.h"
#include "platform/signals.h"

namespace tavel::dos {
namespace {

// The lock is byte 0 of the lock file. The holder also locks one byte at
// kPidBase + its process id, so that another process can read the holder
// from the lock that conflicts with its test (open file description locks
// carry no process id of their own).
constexpr off_t kPidBase = off_t(1) << 30;
constexpr off_t kPidRange = off_t(1) << 23;  // above the largest process id

bool SetLock(int fd, off_t start, off_t len) {
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

long Holder(int fd) {
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kPidBase;
  fl.l_len = kPidRange;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK) return 0;
  if (fl.l_len == 1 && fl.l_start > kPidBase) return long(fl.l_start - kPidBase);
  return fl.l_pid > 0 ? long(fl.l_pid) : 0;
}

// Who may open a new lock file: those who may write the file.
mode_t LockMode(const struct stat* target) {
  mode_t mode = 0600;
  if (target && (target->st_mode & S_IWGRP)) mode |= 0060;
  if (target && (target->st_mode & S_IWOTH)) mode |= 0006;
  return mode;
}

// The lock files this process holds, for the removal when a signal ends it.
constexpr int kHeldSlots = 8;
char g_held[kHeldSlots][4096];

void RemoveHeldLockFiles() {
  for (auto& path : g_held)
    if (path[0] != '\0') ::unlink(path);
}

void Hold(const std::string& path) {
  SetSignalExitHook(RemoveHeldLockFiles);
  if (path.size() >= sizeof g_held[0]) return;
  for (auto& slot : g_held)
    if (slot[0] == '\0') {
      std::memcpy(slot, path.c_str(), path.size() + 1);
      return;
    }
}

void Drop(const std::string& path) {
  for (auto& slot : g_held)
    if (path == slot) slot[0] = '\0';
}

}  // namespace

std::string LockFileOf(const std::string& target) {
  std::string leaf = ".";
  leaf += HostLeaf(target);
  leaf += ".lock";
  return InDir(HostDir(target), leaf);
}

FileLock::~FileLock() {
  Release();
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

std::optional<FileLock::Conflict> FileLock::Acquire(const std::string& target) {
  Release();
  const std::string path = LockFileOf(target);
  struct stat tst, dst;
  const bool target_exists = ::stat(target.c_str(), &tst) == 0;
  if (::stat(HostDir(target).c_str(), &dst) != 0) return std::nullopt;
  const bool shared_dir = (dst.st_mode & S_ISVTX) && (dst.st_mode & S_IWOTH);
  // A holder that ends removes the lock file: a descriptor of a file no
  // longer at the path is locked in vain, and the open is tried again.
  for (int attempt = 0; attempt < 20; ++attempt) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      mode_t mode = LockMode(target_exists ? &tst : nullptr);
      // The group of the file, where the user is one of it; else the user's.
      if (target_exists && (mode & 0060) && ::fchown(fd, uid_t(-1), tst.st_gid) != 0) mode &= ~0060;
      ::fchmod(fd, mode);
    } else if (errno == EEXIST) {
      fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0 && errno == ENOENT) continue;  // removed meanwhile
    }
    if (fd < 0) return std::nullopt;  // not ours to take: we cannot write here
    struct stat lst;
    if (::fstat(fd, &lst) != 0 || !S_ISREG(lst.st_mode) ||
        (shared_dir && lst.st_uid != ::geteuid() && lst.st_uid != dst.st_uid &&
         !(target_exists && lst.st_uid == tst.st_uid))) {
      ::close(fd);
      return std::nullopt;
    }
    if (!SetLock(fd, 0, 1)) {
      const int err = errno;
      const long pid = Holder(fd);
      ::close(fd);
      if (err == EAGAIN || err == EACCES) return Conflict{pid};
      return std::nullopt;  // a file system without locks
    }
    struct stat now;
    if (::stat(path.c_str(), &now) != 0 || now.st_dev != lst.st_dev || now.st_ino != lst.st_ino) {
      ::close(fd);
      continue;
    }
    SetLock(fd, kPidBase + off_t(::getpid()), 1);
    fd_ = fd;
    path_ = path;
    Hold(path_);
    return std::nullopt;
  }
  return std::nullopt;
}

void FileLock::Release() {
  if (fd_ < 0) return;
  Drop(path_);
  struct stat mine, now;
  if (::fstat(fd_, &mine) == 0 && ::stat(path_.c_str(), &now) == 0 && mine.st_dev == now.st_dev &&
      mine.st_ino == now.st_ino)
    ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

}  // namespace tavel::dos
