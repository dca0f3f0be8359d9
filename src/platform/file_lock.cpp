#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_io.h"
#include "platform/process.h"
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

// The holder of another user's regular lock file that a process has
// locked (0 when unknown); nullopt when it is not one or no one holds it.
std::optional<long> ForeignHolder(const std::string& path, const SideCheck& check) {
  if (check.fault != SideCheck::kForeign) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  struct stat st;
  const bool locked = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  const std::optional<long> pid = locked ? std::optional(Holder(fd)) : std::nullopt;
  ::close(fd);
  return pid;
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
  const uid_t owner = target_exists ? tst.st_uid : ::geteuid();
  // A holder that ends removes the lock file: a descriptor of a file no
  // longer at the path is locked in vain, and the open is tried again.
  for (int attempt = 0; attempt < 20; ++attempt) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      mode_t mode = LockMode(target_exists ? &tst : nullptr);
      // The group of the file, where the user is one of it; else the user's.
      if (target_exists && (mode & 0060) && ::fchown(fd, uid_t(-1), tst.st_gid) != 0) mode &= ~0060;
      // The file's owner, where the user may give it away (root on a user's
      // pair), so that the owner's next run may use it.
      if (owner != ::geteuid() && ::fchown(fd, owner, gid_t(-1)) != 0) {
        // it stays the user's
      }
      ::fchmod(fd, mode);
    } else if (errno == EEXIST) {
      SideCheck check;
      fd = OpenSideFile(path, O_RDWR, owner, check);
      // One this user may not open is still judged by what it is.
      if (fd < 0 && check.fault == SideCheck::kError) check = CheckSideName(path, owner);
      if (fd < 0 && check.fault == SideCheck::kMissing) continue;  // removed meanwhile
      if (fd < 0 && check.refused()) {
        // Another user's lock file that a live process holds is that
        // process's lock, not a file left to steer the run.
        if (const auto pid = ForeignHolder(path, check)) return Conflict{*pid, {}, path};
        return Conflict{0, check, path};
      }
    }
    if (fd < 0) return std::nullopt;  // not ours to take: we cannot write here
    if (!SetLock(fd, 0, 1)) {
      const int err = errno;
      const long pid = Holder(fd);
      ::close(fd);
      if (err == EAGAIN || err == EACCES) return Conflict{pid, {}, path};
      return std::nullopt;  // a file system without locks
    }
    struct stat lst, now;
    if (::fstat(fd, &lst) != 0 || ::stat(path.c_str(), &now) != 0 || now.st_dev != lst.st_dev ||
        now.st_ino != lst.st_ino) {
      ::close(fd);
      continue;
    }
    SetLock(fd, kPidBase + off_t(::getpid()), 1);
    const std::string holder =
        std::to_string(::getpid()) + " " + std::to_string(ProcessStartTime(::getpid())) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, holder.data(), holder.size(), 0) < 0) {
      // the lock holds without its note
    }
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
