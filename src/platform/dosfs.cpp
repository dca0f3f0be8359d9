#include "platform/dosfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/cp437.h"
#include "platform/host.h"

namespace tavel::dos {
namespace {

// ---- Names -----------------------------------------------------------------

// Decodes a host name. A byte that is not part of a valid sequence becomes a
// code point of its own (U+DC00 + byte), so such names still compare exactly:
// no valid sequence gives those code points, as surrogates are not UTF-8.
std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    const Utf8Char c = DecodeUtf8Char(s.substr(i));
    if (c.status == Utf8Char::kOk) {
      out.push_back(c.ch);
      i += c.length;
    } else {
      out.push_back(0xDC00 + static_cast<uint8_t>(s[i]));
      ++i;
    }
  }
  return out;
}

// Simple case folding for the letters code page 437 can hold: ASCII, the
// Latin-1 letters and the basic Greek ones.
char32_t Fold(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
  return c;
}

std::u32string Folded(std::u32string s) {
  for (char32_t& c : s) c = Fold(c);
  return s;
}

std::u32string FoldedCp437(std::string_view s) {
  std::u32string out;
  for (char ch : s) out.push_back(Fold(Cp437ToUnicode(static_cast<uint8_t>(ch))));
  return out;
}

bool IsSep(char c) {
  return c == '\\' || c == '/';
}
bool IsWild(char c) {
  return c == '?' || c == '*';
}
bool HasDrive(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' &&
         ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

std::string Join(const std::string& base, const std::vector<std::string>& comps) {
  std::string out = base;
  for (const std::string& c : comps) {
    if (!out.empty() && out.back() != '/') out += '/';
    out += c;
  }
  return out.empty() ? "." : out;
}

bool IsDir(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The directory part of a host path built by Join.
std::string HostDir(const std::string& host) {
  const size_t pos = host.find_last_of('/');
  if (pos == std::string::npos) return ".";
  if (pos == 0) return "/";
  return host.substr(0, pos);
}

std::string HostLeaf(const std::string& host) {
  const size_t pos = host.find_last_of('/');
  return pos == std::string::npos ? host : host.substr(pos + 1);
}

// The entry of `dir` that `name` (UTF-8) names: itself when it exists as
// written, else the first entry, in byte order, equal to it but for case.
std::optional<std::string> MatchEntry(const std::string& dir, const std::string& name) {
  struct stat st;
  const std::string exact = dir == "/" ? "/" + name : dir + "/" + name;
  if (::lstat(exact.c_str(), &st) == 0) return name;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return std::nullopt;
  const std::u32string want = Folded(DecodeUtf8(name));
  std::optional<std::string> best;
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (Folded(DecodeUtf8(entry)) == want && (!best || entry < *best)) best = entry;
  }
  ::closedir(d);
  return best;
}

// ---- Errors ----------------------------------------------------------------

// The error number for a failed open of `host`.
int OpenError(int err, const std::string& host) {
  switch (err) {
    case ENOENT:
      return IsDir(HostDir(host)) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    default:  // EACCES, EPERM, EISDIR, EROFS, ETXTBSY, ...
      return kAccessDenied;
  }
}

// Opens `host` without waiting on a FIFO (whose open would block until a peer
// comes, or whose reads would wait for one) and refuses FIFOs and sockets,
// which no file of the program can be: -1 with errno set on failure.
int OpenFile(const std::string& host, int flags, mode_t mode = 0) {
  const int fd = ::open(host.c_str(), flags | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

// ---- Writing ---------------------------------------------------------------

Fault g_fault = Fault::kNone;
bool g_short_write_done = false;

ssize_t WriteSome(int fd, const uint8_t* p, size_t n) {
  switch (g_fault) {
    case Fault::kNone:
      break;
    case Fault::kDiskFull:
      errno = ENOSPC;
      return -1;
    case Fault::kIoError:
      errno = EIO;
      return -1;
    case Fault::kShortWrite:
      if (g_short_write_done) return 0;
      g_short_write_done = true;
      n /= 2;
      break;
  }
  return ::write(fd, p, n);
}

// Writes every byte, continuing after partial writes; false on an error or
// when the file takes no more bytes.
bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t r = WriteSome(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= size_t(r);
  }
  return true;
}

// ---- Reading ---------------------------------------------------------------

class ReadFile {
 public:
  explicit ReadFile(std::string_view dos_name) : name_(dos_name) {
    const auto host = HostPath(dos_name);
    if (!host) throw IoError(kPathNotFound, name_);
    fd_ = OpenFile(*host, O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw IoError(OpenError(errno, *host), name_);
    struct stat st;
    const int code = ::fstat(fd_, &st) != 0 ? kDiskReadError
                     : !S_ISREG(st.st_mode) ? kAccessDenied
                                            : 0;
    if (code != 0) {
      ::close(fd_);
      throw IoError(code, name_);
    }
    size_ = uint64_t(st.st_size);
  }
  ~ReadFile() { ::close(fd_); }
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;

  uint64_t size() const { return size_; }

  // Reads up to `n` bytes; fewer only at the end of the file.
  size_t Read(uint8_t* p, size_t n) {
    size_t got = 0;
    while (got < n) {
      const ssize_t r = ::read(fd_, p + got, n - got);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) Fail(errno == EISDIR ? kAccessDenied : kDiskReadError);
      if (r == 0) break;
      got += size_t(r);
    }
    return got;
  }

  [[noreturn]] void Fail(int code) { throw IoError(code, name_); }

 private:
  std::string name_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace

const char* ErrorText(int code) {
  switch (code) {
    case kFileNotFound:
      return "File not found";
    case kPathNotFound:
      return "Path not found";
    case kTooManyOpenFiles:
      return "Too many open files";
    case kAccessDenied:
      return "File access denied";
    case kDiskReadError:
      return "Disk read error";
    case kDiskWriteError:
      return "Disk write error";
    case kFileNotOpen:
      return "File not open";
    default:
      return "Unknown error";
  }
}

IoError::IoError(int c, std::string f, int err)
    : std::runtime_error(std::string(ErrorText(c)) + ": " + f),
      code(c),
      file(std::move(f)),
      host_errno(err) {}

std::string ReasonText(const IoError& error) {
  switch (error.host_errno) {
    case EACCES:
    case EPERM:
      return "Access denied";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    case EFBIG:
      return "File too large";
    case EROFS:
      return "Read-only file system";
    case EIO:
      return "I/O error";
    case EISDIR:
      return "Is a directory";
    case ENOTEMPTY:
    case EEXIST:
      return "Name in use";
    default:
      break;
  }
  if (error.code == kAccessDenied) return "Access denied";
  return ErrorText(error.code);
}

std::optional<std::string> HostPath(std::string_view dos_path) {
  if (dos_path.find('\0') != std::string_view::npos) return std::nullopt;
  std::string base;  // empty: the current directory
  std::string_view rest = dos_path;
  bool rooted = false;
  if (HasDrive(dos_path)) {
    const char letter = static_cast<char>(dos_path[0] & ~0x20);
    const auto dir = CurrentHost().GetEnv(std::string("DOSDRIVE_") + letter);
    if (!dir || dir->empty()) return std::nullopt;
    base = *dir;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    rooted = true;
    rest.remove_prefix(2);
  } else if (!rest.empty() && IsSep(rest[0])) {
    base = "/";
    rooted = true;
  }

  std::vector<std::string> comps;  // host names below `base`
  bool found = true;               // every component so far exists
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && IsSep(rest[i])) ++i;
    size_t end = i;
    while (end < rest.size() && !IsSep(rest[end])) ++end;
    if (end == i) break;
    const std::string_view comp = rest.substr(i, end - i);
    i = end;
    if (comp == ".") continue;
    if (comp == ".." && found) {
      if (!comps.empty() && comps.back() != "..")
        comps.pop_back();
      else if (!rooted)
        comps.push_back("..");
      continue;
    }
    std::string name = Cp437ToUtf8(comp);
    if (found) {
      if (auto match = MatchEntry(Join(base, comps), name))
        name = *match;
      else
        found = false;
    }
    comps.push_back(std::move(name));
  }
  std::string host = Join(base, comps);
  if (!comps.empty() && IsSep(dos_path.back())) host += '/';
  return host;
}

bool FindFirst(std::string_view pattern) {
  if (pattern.find('\0') != std::string_view::npos) return false;
  size_t cut = HasDrive(pattern) ? 2 : 0;
  for (size_t k = cut; k < pattern.size(); ++k)
    if (IsSep(pattern[k])) cut = k + 1;
  const std::string_view dir_part = pattern.substr(0, cut);
  const std::string_view last = pattern.substr(cut);
  if (last.empty()) return false;
  for (char c : dir_part)
    if (IsWild(c)) return false;

  bool wild = false;
  for (char c : last) wild = wild || IsWild(c);
  if (!wild) {
    const auto host = HostPath(pattern);
    struct stat st;
    return host && ::stat(host->c_str(), &st) == 0;
  }

  const auto dir = HostPath(dir_part);
  if (!dir) return false;
  DIR* d = ::opendir(dir->c_str());
  if (d == nullptr) return false;

  // Name and extension are matched apart, split at the last dot: "*" takes
  // the rest of its part, "?" one character or none at the part's end.
  auto split = [](std::u32string s) {
    const size_t dot = (s == U"." || s == U"..") ? std::u32string::npos : s.rfind(U'.');
    if (dot == std::u32string::npos) return std::pair{s, std::u32string()};
    return std::pair{s.substr(0, dot), s.substr(dot + 1)};
  };
  auto part_matches = [](const std::u32string& pat, const std::u32string& name) {
    size_t j = 0;
    for (char32_t c : pat) {
      if (c == U'*') return true;
      if (c == U'?') {
        if (j < name.size()) ++j;
      } else if (j >= name.size() || name[j] != c) {
        return false;
      } else {
        ++j;
      }
    }
    return j == name.size();
  };
  const auto [pat_name, pat_ext] = split(FoldedCp437(last));
  bool hit = false;
  while (!hit) {
    const dirent* e = ::readdir(d);
    if (e == nullptr) break;
    const auto [name, ext] = split(Folded(DecodeUtf8(e->d_name)));
    hit = part_matches(pat_name, name) && part_matches(pat_ext, ext);
  }
  ::closedir(d);
  return hit;
}

std::vector<std::vector<uint8_t>> ReadRecords(std::string_view dos_name, size_t record_size,
                                              size_t max_records) {
  ReadFile file(dos_name);
  std::vector<std::vector<uint8_t>> records;
  if (record_size == 0) return records;
  while (max_records == 0 || records.size() < max_records) {
    std::vector<uint8_t> rec(record_size);
    const size_t got = file.Read(rec.data(), record_size);
    if (got == 0) break;
    if (got < record_size) file.Fail(kDiskReadError);
    records.push_back(std::move(rec));
  }
  return records;
}

RecordScan ForEachRecord(std::string_view dos_name, size_t record_size, size_t max_records,
                         const std::function<bool(const uint8_t*)>& take) {
  ReadFile file(dos_name);
  RecordScan scan;
  std::vector<uint8_t> rec(record_size);
  while (record_size > 0 && scan.records < max_records) {
    const size_t got = file.Read(rec.data(), record_size);
    if (got < record_size) {
      scan.short_tail = got > 0;
      break;
    }
    ++scan.records;
    if (!take(rec.data())) break;
  }
  return scan;
}

uint64_t FileSize(std::string_view dos_name) {
  return ReadFile(dos_name).size();
}

std::vector<uint8_t> ReadPrefix(std::string_view dos_name, size_t size) {
  ReadFile file(dos_name);
  std::vector<uint8_t> data(size);
  if (file.Read(data.data(), size) < size) file.Fail(kDiskReadError);
  return data;
}

namespace {

// Follows symbolic links from `path` to the final target; a relative link is
// taken from the link's directory. nullopt after 40 links (a loop).
std::optional<std::string> FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    if (n <= 0 || size_t(n) >= sizeof buf) return std::nullopt;
    const std::string to(buf, size_t(n));
    if (to[0] == '/') {
      path = to;
    } else {
      const std::string dir = HostDir(path);
      path = dir == "/" ? "/" + to : dir + "/" + to;
    }
  }
  return std::nullopt;
}

std::string InDir(const std::string& dir, const std::string& leaf) {
  return dir == "/" ? "/" + leaf : dir + "/" + leaf;
}

std::string TempName(const std::string& dir, const std::string& leaf) {
  static unsigned counter = 0;
  return InDir(dir, "." + leaf + "." + std::to_string(::getpid()) + "." +
                        std::to_string(++counter) + ".tmp");
}

// A new temporary file for `leaf` in `dir`: its descriptor, or -1 (errno).
int CreateTemp(const std::string& dir, const std::string& leaf, mode_t mode, std::string& temp) {
  for (int attempt = 0;; ++attempt) {
    temp = TempName(dir, leaf);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST || attempt >= 100) return fd;
  }
}

// Makes the new entry of a renamed file durable; its data already are.
void SyncDir(const std::string& dir) {
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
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
    errno = 0;
    if (!WriteAll(to, buf.data(), size_t(r))) {
      if (errno == 0) errno = EIO;
      return false;
    }
    at += r;
  }
}

// Makes the host path `to` the file `from`: a new hard link to it when
// `allow_link` and the system permits, else a copy with its metadata; either
// is made under a temporary name and renamed over `to`. 0, or the errno of
// the failure (nothing is then left behind).
int CloneFile(const std::string& from, const std::string& to, bool allow_link,
              bool* linked = nullptr) {
  const std::string dir = HostDir(to), leaf = HostLeaf(to);
  std::string temp;
  if (linked) *linked = false;
  if (allow_link) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      temp = TempName(dir, leaf);
      if (::link(from.c_str(), temp.c_str()) == 0) {
        if (::rename(temp.c_str(), to.c_str()) == 0) {
          SyncDir(dir);
          if (linked) *linked = true;
          return 0;
        }
        const int err = errno;
        ::unlink(temp.c_str());
        return err;
      }
      if (errno != EEXIST) break;  // links not allowed here: copy
    }
  }
  const int in = OpenFile(from, O_RDONLY | O_CLOEXEC);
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
  else if (::fsync(out) != 0)
    err = errno;
  if (::close(out) != 0 && err == 0) err = errno;
  ::close(in);
  if (err == 0 && ::rename(temp.c_str(), to.c_str()) != 0) err = errno;
  if (err != 0)
    ::unlink(temp.c_str());
  else
    SyncDir(dir);
  return err;
}

// The error number for a failed write of `err`.
int WriteError(int err) {
  return err == EACCES || err == EPERM || err == EROFS ? kAccessDenied : kDiskWriteError;
}

// Rewrites the file `target` in place with the contents of `from`.
bool RestoreInPlace(const std::string& from, const std::string& target) {
  const int in = OpenFile(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  bool ok = ::fstat(in, &st) == 0;
  const int out = ok ? OpenFile(target, O_WRONLY | O_CLOEXEC) : -1;
  ok = out >= 0 && CopyContents(in, out) && ::ftruncate(out, st.st_size) == 0 && ::fsync(out) == 0;
  if (out >= 0 && ::close(out) != 0) ok = false;
  ::close(in);
  return ok;
}

// The holder of the flock on the file `st`, from /proc/locks; 0 when unknown.
long FlockHolder(const struct stat& st) {
  char exact[64];
  std::snprintf(exact, sizeof exact, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::string inode = ":";
  inode += std::to_string(st.st_ino);
  std::ifstream in("/proc/locks");
  long by_inode = 0;
  int inode_matches = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, pid, id;
    fields >> number >> kind >> advisory >> mode >> pid >> id;
    if (kind != "FLOCK" || mode != "WRITE") continue;
    const long holder = std::strtol(pid.c_str(), nullptr, 10);
    if (id == exact) return holder;
    // Some file systems report another device number than stat gives.
    if (id.size() > inode.size() &&
        id.compare(id.size() - inode.size(), inode.size(), inode) == 0) {
      by_inode = holder;
      ++inode_matches;
    }
  }
  return inode_matches == 1 ? by_inode : 0;
}

// The mark of a holder working on file `index` of a group: a shared lock on
// that byte of the directory.
struct flock OneByte(short type, size_t index) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(index);
  fl.l_len = 1;
  return fl;
}
bool Mark(int fd, size_t index) {
  struct flock fl = OneByte(F_RDLCK, index);
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}
bool Marked(int fd, size_t index) {
  struct flock fl = OneByte(F_WRLCK, index);
  return ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

}  // namespace

std::optional<std::string> TargetPath(std::string_view dos_name) {
  const auto host = HostPath(dos_name);
  if (!host) return std::nullopt;
  return FollowLinks(*host);
}

FileStamp StampFile(std::string_view dos_name, uint64_t max_bytes) {
  FileStamp stamp;
  const auto host = HostPath(dos_name);
  struct stat st;
  if (!host || ::stat(host->c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = uint64_t(st.st_size);
  stamp.mtime_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  if (!S_ISREG(st.st_mode)) return stamp;
  const int fd = OpenFile(*host, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return stamp;
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  std::vector<uint8_t> buf(64 * 1024);
  for (uint64_t left = max_bytes; left > 0;) {
    const ssize_t r = ::read(fd, buf.data(), size_t(std::min<uint64_t>(left, buf.size())));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    for (ssize_t k = 0; k < r; ++k) hash = (hash ^ buf[size_t(k)]) * 1099511628211ull;
    left -= uint64_t(r);
  }
  ::close(fd);
  stamp.checksum = hash;
  return stamp;
}

bool CanReplace(std::string_view dos_name) {
  const auto target = TargetPath(dos_name);
  if (!target) return false;
  struct stat st;
  if (::stat(target->c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || ::access(target->c_str(), W_OK) != 0) return false;
  } else if (errno != ENOENT) {
    return false;
  }
  return ::access(HostDir(*target).c_str(), W_OK | X_OK) == 0;
}

Replacement::Replacement(std::string_view dos_name, const std::vector<uint8_t>& data)
    : name_(dos_name), data_(data) {
  const auto host = HostPath(dos_name);
  if (!host) throw IoError(kPathNotFound, name_);
  const auto target = FollowLinks(*host);
  if (!target) throw IoError(kPathNotFound, name_, ELOOP);
  target_ = *target;
  if (target_.back() == '/') throw IoError(kPathNotFound, name_);  // no file name
  struct stat st;
  if (::stat(target_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) throw IoError(kAccessDenied, name_, EACCES);
    // Writing over a file we may not write to is refused, as it was in place.
    if (::access(target_.c_str(), W_OK) != 0) throw IoError(kAccessDenied, name_, errno);
    existed_ = true;
    in_place_ = st.st_nlink > 1;
  } else if (errno != ENOENT) {
    throw IoError(OpenError(errno, target_), name_, errno);
  }
  const std::string dir = HostDir(target_);
  if (!IsDir(dir)) throw IoError(kPathNotFound, name_, ENOENT);
  if (in_place_) return;  // written at Commit, after the backup

  const int fd = CreateTemp(dir, HostLeaf(target_), existed_ ? 0600 : 0644, temp_);
  if (fd < 0) {
    const int err = errno;
    temp_.clear();
    throw IoError(OpenError(err, target_), name_, err);
  }
  auto fail = [&](int code, int err) {
    ::close(fd);
    ::unlink(temp_.c_str());
    temp_.clear();
    throw IoError(code, name_, err);
  };
  if (existed_ && !CopyMetadata(target_, st, fd)) fail(kAccessDenied, EPERM);
  errno = 0;
  if (!WriteAll(fd, data_.data(), data_.size())) fail(kDiskWriteError, errno ? errno : EIO);
  if (::fsync(fd) != 0) fail(kDiskWriteError, errno);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp_.c_str());
    temp_.clear();
    throw IoError(kDiskWriteError, name_, err);
  }
}

Replacement::~Replacement() {
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

void Replacement::Fail(int code, int err) {
  throw IoError(code, name_, err);
}

void Replacement::Backup(std::string_view leaf) {
  if (!existed_) return;
  const std::string dir = HostDir(target_);
  std::string name = Cp437ToUtf8(leaf);
  if (const auto match = MatchEntry(dir, name)) name = *match;
  const std::string backup = InDir(dir, name);
  // A file with other names is about to be rewritten in place: its backup
  // must be a copy, not one more name of it.
  if (const int err = CloneFile(target_, backup, !in_place_, &backup_linked_); err != 0)
    Fail(WriteError(err), err);
  backup_ = backup;
}

void Replacement::Commit() {
  if (in_place_) {
    const int fd = OpenFile(target_, O_WRONLY | O_CLOEXEC);
    if (fd < 0) Fail(OpenError(errno, target_), errno);
    errno = 0;
    bool ok = WriteAll(fd, data_.data(), data_.size());
    int err = errno ? errno : EIO;
    if (ok && ::ftruncate(fd, off_t(data_.size())) != 0) ok = false, err = errno;
    if (ok && ::fsync(fd) != 0) ok = false, err = errno;
    if (::close(fd) != 0 && ok) ok = false, err = errno;
    if (!ok) {
      if (!backup_.empty()) RestoreInPlace(backup_, target_);
      Fail(WriteError(err), err);
    }
    committed_ = true;
    return;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp_.c_str());
    temp_.clear();
    Fail(WriteError(err), err);
  }
  temp_.clear();
  committed_ = true;
  SyncDir(HostDir(target_));
}

bool Replacement::Rollback() {
  if (!committed_) return true;
  bool ok;
  if (!existed_) {
    ok = ::unlink(target_.c_str()) == 0 || errno == ENOENT;
    if (ok) SyncDir(HostDir(target_));
  } else if (backup_.empty()) {
    ok = false;
  } else if (in_place_) {
    ok = RestoreInPlace(backup_, target_);
  } else if (backup_linked_) {
    // The backup is the old file itself: it goes back under its name, so
    // that it is not left with a second one.
    ok = ::rename(backup_.c_str(), target_.c_str()) == 0;
    if (ok) SyncDir(HostDir(target_));
  } else {
    ok = CloneFile(backup_, target_, false) == 0;
  }
  if (ok) committed_ = false;
  return ok;
}

void ReplaceFile(std::string_view dos_name, const std::vector<uint8_t>& data) {
  Replacement replacement(dos_name, data);
  replacement.Commit();
}

SignalsHeld::SignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                  SIGXCPU, SIGXFSZ, SIGPIPE, SIGPOLL, SIGPWR, SIGSTKFLT})
    sigaddset(&held, sig);
  sigprocmask(SIG_BLOCK, &held, &saved_);
}

SignalsHeld::~SignalsHeld() {
  sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

DirLock::~DirLock() {
  Release();
}

void DirLock::Release() {
  for (int fd : fds_) ::close(fd);
  fds_.clear();
}

std::optional<DirLock::Conflict> DirLock::Acquire(const std::vector<std::string>& dos_names) {
  Release();
  struct Dir {
    struct stat st;
    int fd;
    std::vector<size_t> files;
  };
  std::vector<Dir> dirs;
  for (size_t k = 0; k < dos_names.size(); ++k) {
    const auto target = TargetPath(dos_names[k]);
    if (!target) continue;
    const int fd = ::open(HostDir(*target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      continue;
    }
    // One lock per directory: a second flock of ours would conflict with
    // the first.
    bool known = false;
    for (Dir& d : dirs)
      if (d.st.st_dev == st.st_dev && d.st.st_ino == st.st_ino) {
        d.files.push_back(k);
        known = true;
      }
    if (known)
      ::close(fd);
    else
      dirs.push_back({st, fd, {k}});
  }
  std::optional<Conflict> conflict;
  for (Dir& d : dirs) {
    fds_.push_back(d.fd);
    if (conflict) continue;
    if (::flock(d.fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) continue;  // no locks on this file system
      size_t shared = d.files.front();
      for (size_t k : d.files)
        if (Marked(d.fd, k)) {
          shared = k;
          break;
        }
      conflict = Conflict{shared, FlockHolder(d.st)};
      continue;
    }
    for (size_t k : d.files) Mark(d.fd, k);
  }
  if (conflict) Release();
  return conflict;
}

TextFile::TextFile(std::string_view dos_name, Mode mode) : name_(dos_name) {
  const auto host = HostPath(dos_name);
  if (!host) throw IoError(kPathNotFound, name_);
  const int flags = O_WRONLY | O_CLOEXEC | (mode == Mode::kCreate ? O_CREAT | O_TRUNC : O_APPEND);
  fd_ = OpenFile(*host, flags, 0644);
  if (fd_ < 0) throw IoError(OpenError(errno, *host), name_);
}

TextFile::~TextFile() {
  if (fd_ < 0) return;
  if (!failed_) WriteAll(fd_, reinterpret_cast<const uint8_t*>(buffer_.data()), buffer_.size());
  ::close(fd_);
}

void TextFile::Flush() {
  const bool ok = WriteAll(fd_, reinterpret_cast<const uint8_t*>(buffer_.data()), buffer_.size());
  buffer_.clear();
  if (!ok) {
    failed_ = true;
    throw IoError(kDiskWriteError, name_);
  }
}

void TextFile::WriteLine(std::string_view line) {
  if (fd_ < 0) throw IoError(kFileNotOpen, name_);
  if (failed_) throw IoError(kDiskWriteError, name_);
  buffer_.append(line);
  buffer_.append("\r\n");
  if (buffer_.size() >= 4096) Flush();
}

void TextFile::Close() {
  if (fd_ < 0) throw IoError(kFileNotOpen, name_);
  bool ok = !failed_;
  if (ok) {
    try {
      Flush();
    } catch (const IoError&) {
      ok = false;
    }
  }
  if (::close(fd_) != 0) ok = false;
  fd_ = -1;
  if (!ok) throw IoError(kDiskWriteError, name_);
}

void InjectFault(Fault fault) {
  g_fault = fault;
  g_short_write_done = false;
}

}  // namespace tavel::dos
