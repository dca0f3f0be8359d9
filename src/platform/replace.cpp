#include "platform/replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "platform/file_io.h"

namespace tavel::dos {
namespace {

std::string TempLeaf(const std::string& leaf) {
  static unsigned counter = 0;
  return "." + leaf + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) + ".tmp";
}

std::string TempName(const std::string& dir, const std::string& leaf) {
  return InDir(dir, TempLeaf(leaf));
}

// A new temporary file for `leaf` in `dir`: its descriptor, or -1 (errno).
int CreateTemp(const std::string& dir, const std::string& leaf, mode_t mode, std::string& temp) {
  for (int attempt = 0;; ++attempt) {
    temp = TempName(dir, leaf);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST || attempt >= 100) return fd;
  }
}

void Unlink(const std::string& path) {
  if (::unlink(path.c_str()) == 0) StepDone(FileStep::kUnlink, path);
}

// Gives the file `fd` the owner, group, extended attributes (ACLs among them)
// and mode of the file `from`, whose status is `st`, as far as the system
// allows: only root may give a file away, a member of the file's group may
// keep the group, and attributes of a name space the user may not set are
// left out. False only when the mode could not be set.
bool CopyMetadata(const std::string& from, const struct stat& st, int fd) {
  if (::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, uid_t(-1), st.st_gid) != 0) {
    // the file stays the user's, in the user's group
  }
  ssize_t n = ::listxattr(from.c_str(), nullptr, 0);
  if (n > 0) {
    std::vector<char> names(static_cast<size_t>(n));
    n = ::listxattr(from.c_str(), names.data(), names.size());
    std::vector<char> value;
    for (ssize_t at = 0; n > 0 && at < n; at += ssize_t(std::strlen(names.data() + at)) + 1) {
      const char* name = names.data() + at;
      const ssize_t size = ::getxattr(from.c_str(), name, nullptr, 0);
      if (size < 0) continue;
      value.resize(size_t(size));
      const ssize_t got = ::getxattr(from.c_str(), name, value.data(), value.size());
      if (got >= 0) ::fsetxattr(fd, name, value.data(), size_t(got), 0);
    }
  }
  // Last, as a change of owner clears the set-id bits and an ACL sets the
  // group bits.
  return ::fchmod(fd, st.st_mode & 07777) == 0;
}

// Copies the whole contents of `from` over the start of `to`, 64 KiB at a
// time. False with errno set on failure.
bool CopyContents(int from, int to) {
  std::vector<uint8_t> buf(64 * 1024);
  for (off_t at = 0;;) {
    const ssize_t r = ::pread(from, buf.data(), buf.size(), at);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) return true;
    if (::lseek(to, at, SEEK_SET) < 0) return false;
    if (!WriteAll(to, buf.data(), size_t(r))) return false;
    at += r;
  }
}

// Makes the host path `to` the file `from`: a new hard link to it when
// `allow_link` and the system permits, else a flushed copy with its metadata;
// either is made under a temporary name and renamed over `to`. 0, or the errno
// of the failure (nothing is then left behind).
int CloneFile(const std::string& from, const std::string& to, bool allow_link,
              bool* linked = nullptr) {
  const std::string dir = HostDir(to), leaf = HostLeaf(to);
  std::string temp;
  if (linked) *linked = false;
  if (allow_link) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      temp = TempName(dir, leaf);
      if (::link(from.c_str(), temp.c_str()) == 0) {
        StepDone(FileStep::kLink, temp);
        if (const int err = MoveEntry(temp, to); err != 0) {
          Unlink(temp);
          return err;
        }
        if (linked) *linked = true;
        return 0;
      }
      if (errno != EEXIST) break;  // links not allowed here: copy
    }
  }
  const int in = OpenNoWait(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st;
  if (::fstat(in, &st) != 0) {
    const int err = errno;
    ::close(in);
    return err;
  }
  const int out = CreateTemp(dir, leaf, 0600, temp);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return err;
  }
  int err = 0;
  if (!CopyContents(in, out))
    err = errno;
  else if (!CopyMetadata(from, st, out))
    err = EPERM;
  else if (!Flush(out, temp))
    err = errno;
  if (::close(out) != 0 && err == 0) err = errno;
  ::close(in);
  if (err == 0) err = MoveEntry(temp, to);
  if (err != 0) Unlink(temp);
  return err;
}

// Rewrites the file `target` in place with the contents of `from`.
bool RestoreInPlace(const std::string& from, const std::string& target) {
  const int in = OpenNoWait(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  bool ok = ::fstat(in, &st) == 0;
  const int out = ok ? OpenNoWait(target, O_WRONLY | O_CLOEXEC) : -1;
  ok = out >= 0 && CopyContents(in, out) && ::ftruncate(out, st.st_size) == 0 && Flush(out, target);
  if (out >= 0 && ::close(out) != 0) ok = false;
  ::close(in);
  return ok;
}

// A rename that never replaces: a file that another program created meanwhile
// under the target's name stays. EEXIST then. Where neither the flag nor a
// link works, a plain rename is the last resort unless `strict`.
int MoveNew(const std::string& from, const std::string& to, bool strict) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    StepDone(FileStep::kRename, to);
    SyncDir(HostDir(to));
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a link fails on an existing name too.
  if (::link(from.c_str(), to.c_str()) == 0) {
    StepDone(FileStep::kLink, to);
    Unlink(from);
    SyncDir(HostDir(to));
    return 0;
  }
  if (errno == EEXIST || strict) return errno;
  return MoveEntry(from, to);
}

}  // namespace

FileName DosFile(std::string_view dos_name) {
  const auto host = HostPath(dos_name);
  if (!host) throw IoError(kPathNotFound, std::string(dos_name));
  return {*host, std::string(dos_name)};
}

bool CanReplace(const FileName& file) {
  std::string target;
  try {
    target = FollowLinks(file.host, file.shown);
  } catch (const IoError&) {
    return false;
  }
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || ::access(target.c_str(), W_OK) != 0) return false;
  } else if (errno != ENOENT) {
    return false;
  }
  return ::access(HostDir(target).c_str(), W_OK | X_OK) == 0;
}

int MoveEntry(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return errno;
  StepDone(FileStep::kRename, to);
  SyncDir(HostDir(to));
  return 0;
}

int RewriteInPlace(const std::string& target, const std::vector<uint8_t>& data) {
  const int fd = OpenNoWait(target, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = 0;
  if (!WriteAll(fd, data.data(), data.size()))
    err = errno;
  else if (::ftruncate(fd, off_t(data.size())) != 0)
    err = errno;
  else if (!Flush(fd, target))
    err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

int MoveEntryAt(int dir, const std::string& dir_path, const std::string& from,
                const std::string& to) {
  if (::renameat(dir, from.c_str(), dir, to.c_str()) != 0) return errno;
  StepDone(FileStep::kRename, InDir(dir_path, to));
  ::fsync(dir);
  return 0;
}

int RewriteInPlaceAt(int dir, const std::string& dir_path, const std::string& leaf,
                     const std::vector<uint8_t>& data) {
  const int fd = ::openat(dir, leaf.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0)
    err = errno;
  else if (!S_ISREG(st.st_mode))
    err = EINVAL;
  else if (!WriteAll(fd, data.data(), data.size()))
    err = errno;
  else if (::ftruncate(fd, off_t(data.size())) != 0)
    err = errno;
  else if (!Flush(fd, InDir(dir_path, leaf)))
    err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

int WriteEntryAt(int dir, const std::string& dir_path, const std::string& leaf,
                 const std::vector<uint8_t>& data, mode_t mode, uid_t owner) {
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = TempLeaf(leaf);
    fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  if (owner != ::geteuid() && ::fchown(fd, owner, gid_t(-1)) != 0) {
    // only root may give a file away: it stays the user's
  }
  int err = 0;
  if (::fchmod(fd, mode) != 0 || !WriteAll(fd, data.data(), data.size()) ||
      !Flush(fd, InDir(dir_path, temp)))
    err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0) err = MoveEntryAt(dir, dir_path, temp, leaf);
  if (err != 0) RemoveEntryAt(dir, dir_path, temp);
  return err;
}

int RemoveEntryAt(int dir, const std::string& dir_path, const std::string& leaf) {
  if (::unlinkat(dir, leaf.c_str(), 0) != 0) return errno;
  StepDone(FileStep::kUnlink, InDir(dir_path, leaf));
  ::fsync(dir);
  return 0;
}

Replacement::Replacement(FileName file, std::vector<uint8_t> data, ReplaceOptions options)
    : file_(std::move(file)), options_(std::move(options)), data_(std::move(data)) {
  target_ = options_.new_only ? file_.host : FollowLinks(file_.host, file_.shown);
  if (target_.empty() || target_.back() == '/') throw IoError(kPathNotFound, file_.shown);
  struct stat st;
  if (options_.new_only) {
    if (::lstat(target_.c_str(), &st) == 0) throw IoError(kAccessDenied, file_.shown, EEXIST);
    if (errno != ENOENT) throw IoError(OpenError(errno, target_), file_.shown, errno);
  } else if (::stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw IoError(kAccessDenied, file_.shown, EISDIR);
    special_ = S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode);
    if (!S_ISREG(st.st_mode) && !special_) throw IoError(kAccessDenied, file_.shown, EACCES);
    // Writing over a file we may not write to is refused, as it was in place.
    if (::access(target_.c_str(), W_OK) != 0) throw IoError(kAccessDenied, file_.shown, errno);
    existed_ = true;
    // A second name that is our own backup (left by a save that did not
    // finish) is no hard link of the user's.
    nlink_t links = st.st_nlink;
    struct stat bak;
    const std::string leaf = Cp437ToUtf8(options_.backup_leaf);
    const auto bak_leaf = MatchEntry(HostDir(target_), leaf);
    if (links > 1 && !options_.backup_leaf.empty() && bak_leaf &&
        ::lstat(InDir(HostDir(target_), *bak_leaf).c_str(), &bak) == 0 && bak.st_dev == st.st_dev &&
        bak.st_ino == st.st_ino)
      --links;
    in_place_ = special_ || links > 1;
  } else if (errno != ENOENT) {
    throw IoError(OpenError(errno, target_), file_.shown, errno);
  }
  const std::string dir = HostDir(target_);
  if (!IsDir(dir)) throw IoError(kPathNotFound, file_.shown, ENOENT);
  if (special_) return;
  if (!options_.backup_leaf.empty()) {
    const std::string leaf = Cp437ToUtf8(options_.backup_leaf);
    backup_leaf_ = MatchEntry(dir, leaf).value_or(leaf);
  }  // written at Commit; nothing to keep

  // An in-place rewrite keeps its new contents beside the file too, so that a
  // save cut short can be finished from them.
  const mode_t mode = options_.mode.value_or(existed_ ? 0600 : 0644);
  const int fd = CreateTemp(dir, HostLeaf(target_), mode, temp_);
  if (fd < 0) {
    const int err = errno;
    temp_.clear();
    throw IoError(OpenError(err, target_), file_.shown, err);
  }
  auto fail = [&](int code, int err) {
    ::close(fd);
    Unlink(temp_);
    temp_.clear();
    throw IoError(code, file_.shown, err);
  };
  if (options_.mode) {
    if (::fchmod(fd, *options_.mode) != 0) fail(kAccessDenied, errno);
  } else if (existed_ && !CopyMetadata(target_, st, fd)) {
    fail(kAccessDenied, EPERM);
  }
  if (!WriteAll(fd, data_.data(), data_.size())) fail(kDiskWriteError, errno);
  if (!Flush(fd, temp_)) fail(kDiskWriteError, errno);
  if (::close(fd) != 0) {
    const int err = errno;
    Unlink(temp_);
    temp_.clear();
    throw IoError(kDiskWriteError, file_.shown, err);
  }
}

Replacement::~Replacement() {
  if (!temp_.empty()) Unlink(temp_);
}

void Replacement::Fail(int code, int err) {
  throw IoError(code, file_.shown, err);
}

std::string Replacement::BackupPath() const {
  if (!existed_ || special_ || backup_leaf_.empty()) return "";
  return InDir(HostDir(target_), backup_leaf_);
}

void Replacement::Backup() {
  const std::string backup = BackupPath();
  if (backup.empty()) return;
  // A file with other names is about to be rewritten in place: its backup
  // must be a copy, not one more name of it.
  if (const int err = CloneFile(target_, backup, !in_place_, &backup_linked_); err != 0)
    Fail(WriteError(err), err);
  backup_ = backup;
}

void Replacement::Commit() {
  if (special_) {
    // A FIFO without a reader fails at once rather than wait for one.
    const int fd = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) Fail(OpenError(errno, target_), errno);
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    const bool ok = WriteAll(fd, data_.data(), data_.size());
    const int err = errno;
    ::close(fd);
    if (!ok) Fail(WriteError(err), err);
    committed_ = true;
    return;
  }
  if (in_place_) {
    if (const int err = RewriteInPlace(target_, data_); err != 0) {
      if (!backup_.empty()) RestoreInPlace(backup_, target_);
      Fail(err == ENOENT ? OpenError(err, target_) : WriteError(err), err);
    }
    Unlink(temp_);
    temp_.clear();
    committed_ = true;
    return;
  }
  const int err = existed_ ? MoveEntry(temp_, target_) : MoveNew(temp_, target_, options_.new_only);
  if (err != 0) {
    Unlink(temp_);
    temp_.clear();
    Fail(WriteError(err), err);
  }
  temp_.clear();
  committed_ = true;
}

bool Replacement::Rollback() {
  if (!committed_) return true;
  bool ok;
  if (special_) {
    ok = false;
  } else if (!existed_) {
    ok = ::unlink(target_.c_str()) == 0 || errno == ENOENT;
    if (ok) SyncDir(HostDir(target_));
  } else if (backup_.empty()) {
    ok = false;
  } else if (in_place_) {
    ok = RestoreInPlace(backup_, target_);
  } else if (backup_linked_) {
    // The backup is the old file itself: it goes back under its name, so
    // that it is not left with a second one.
    ok = MoveEntry(backup_, target_) == 0;
  } else {
    ok = CloneFile(backup_, target_, false) == 0;
  }
  if (ok) committed_ = false;
  return ok;
}

void ReplaceFile(const FileName& file, const std::vector<uint8_t>& data,
                 const ReplaceOptions& options) {
  Replacement replacement(file, data, options);
  replacement.Commit();
}

}  // namespace tavel::dos
