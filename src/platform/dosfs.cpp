/*
 * Finds and reads files by DOS name on a host whose names are case-sensitive. HostPath turns a
 * name into a host path, taking drives from the environment and matching each component through
 * MatchEntry. InFile resolves the final links with FollowLinks, opens the result and accepts
 * regular files only; the record, size and prefix readers are built on it and report failure by
 * throwing IoError. FindFirst and StampFile use the host path directly and answer a missing file
 * with false or an empty stamp. Lookups are not cached, so each call sees the directories as they
 * are then.
 */
#include "platform/dosfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>

#include "platform/cp437.h"
#include "platform/file_io.h"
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
      // Steps a single byte, not c.length, so that each byte of a broken sequence keeps its own
      // value: a final E2 82 becomes U+DCE2, U+DC82.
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
  // U+00F7, the division sign, would otherwise fold to the multiplication sign, and U+00FF lies
  // outside the range because its capital is not 0x20 below.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  // U+03C2, the final sigma, has no capital 0x20 below it.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
  return c;
}

std::u32string Folded(std::u32string s) {
  for (char32_t& c : s) c = Fold(c);
  return s;
}

// Gives a DOS name the same form as Folded(DecodeUtf8(...)) gives a host name, so the two compare
// directly.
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

// The slash test keeps base "/" from doubling: "/" and "a" give "/a". An empty base without
// components gives ".", the current directory.
std::string Join(const std::string& base, const std::vector<std::string>& comps) {
  std::string out = base;
  for (const std::string& c : comps) {
    if (!out.empty() && out.back() != '/') out += '/';
    out += c;
  }
  return out.empty() ? "." : out;
}

// Whether the link `path` (lstat `link`) may be followed: not another user's
// link in a sticky directory that everyone may write.
bool MayFollow(const std::string& path, const struct stat& link) {
  struct stat dir;
  if (::stat(HostDir(path).c_str(), &dir) != 0) return true;
  // Both bits together, as on a /tmp of mode 1777.
  const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
  return !shared || link.st_uid == dir.st_uid || link.st_uid == ::geteuid();
}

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

// The base class is initialised before the members, so the message is built from `f` before `f` is
// moved into `file`.
IoError::IoError(int c, std::string f, int err)
    : std::runtime_error(std::string(ErrorText(c)) + ": " + f),
      code(c),
      file(std::move(f)),
      host_errno(err) {}

// The most specific source wins: an explicit reason, then the host's errno, then the DOS code.
// ENOENT has no case here and so falls through to the text of the code.
std::string ReasonText(const IoError& error) {
  if (!error.reason.empty()) return error.reason;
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

std::optional<std::string> MatchEntry(const std::string& dir, const std::string& name) {
  struct stat st;
  const std::string exact = dir == "/" ? "/" + name : dir + "/" + name;
  // An exact spelling wins over names that differ in case and saves reading the directory. lstat
  // also accepts a link whose target is missing.
  if (::lstat(exact.c_str(), &st) == 0) return name;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return std::nullopt;
  const std::u32string want = Folded(DecodeUtf8(name));
  std::optional<std::string> best;
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    // readdir has no fixed order, so the smallest name is taken to make the choice repeatable: for
    // "MAIL", "Mail" wins over "mail".
    if (Folded(DecodeUtf8(entry)) == want && (!best || entry < *best)) best = entry;
  }
  ::closedir(d);
  return best;
}

// ---- Reading ---------------------------------------------------------------

std::optional<std::string> HostPath(std::string_view dos_path) {
  // The host calls take C strings, where a NUL would silently cut the name short.
  if (dos_path.find('\0') != std::string_view::npos) return std::nullopt;
  std::string base;  // empty: the current directory
  std::string_view rest = dos_path;
  bool rooted = false;
  if (HasDrive(dos_path)) {
    // Clearing bit 0x20 makes the letter upper case: 'c' (0x63) becomes 'C' (0x43).
    const char letter = static_cast<char>(dos_path[0] & ~0x20);
    const auto dir = CurrentHost().GetEnv(std::string("DOSDRIVE_") + letter);
    if (!dir || dir->empty()) return std::nullopt;
    base = *dir;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // Set for "C:X" as well as "C:\X": both start at the drive's directory, as no current
    // directory per drive is kept.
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
    // Resolved by text while the components exist. After a missing one ".." stays in the path, so
    // "NODIR\..\X" becomes "NODIR/../X" and fails on the host instead of quietly meaning "X".
    if (comp == ".." && found) {
      // A relative path may climb, so "..\..\A" keeps both "..", whereas a rooted one stops at its
      // base.
      if (!comps.empty() && comps.back() != "..")
        comps.pop_back();
      else if (!rooted)
        comps.push_back("..");
      continue;
    }
    std::string name = Cp437ToUtf8(comp);
    // After the first missing component the rest keep the caller's spelling in UTF-8, without
    // further lookups, so the result can also name a file yet to be created.
    if (found) {
      if (auto match = MatchEntry(Join(base, comps), name))
        name = *match;
      else
        found = false;
    }
    comps.push_back(std::move(name));
  }
  std::string host = Join(base, comps);
  // A closing separator is kept, so the host insists on a directory. Having a component implies
  // that dos_path is not empty, which makes back() valid.
  if (!comps.empty() && IsSep(dos_path.back())) host += '/';
  return host;
}

// Resolves links at the last component one hop at a time, so that MayFollow judges each of them. A
// path that does not exist is returned as it is, leaving the error to the open that follows.
std::string FollowLinks(const std::string& start, const std::string& shown) {
  std::string path = start;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (!MayFollow(path, st)) {
      IoError e(kAccessDenied, shown, EACCES);
      e.reason = "Link of another user";
      throw e;
    }
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    // A full buffer may hold a truncated target, so it is given up and ends in the error below,
    // like a chain of 40 links.
    if (n <= 0 || size_t(n) >= sizeof buf) break;
    const std::string to(buf, size_t(n));
    // A relative target counts from the link's own directory, not from the current one.
    path = to[0] == '/' ? to : InDir(HostDir(path), to);
  }
  throw IoError(kPathNotFound, shown, ELOOP);
}

bool FindFirst(std::string_view pattern) {
  if (pattern.find('\0') != std::string_view::npos) return false;
  // "C:\MAIL\*.MSG" is cut into "C:\MAIL\" and "*.MSG"; "C:*.MSG" is cut after the colon.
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
  // Without wildcards existence decides, for directories too; stat follows links, so a dangling
  // one is not found.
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
    // "." and ".." stay whole as names without extension. They are not skipped in the scan, so
    // "*.*" also hits in an otherwise empty directory where the host lists them.
    const size_t dot = (s == U"." || s == U"..") ? std::u32string::npos : s.rfind(U'.');
    if (dot == std::u32string::npos) return std::pair{s, std::u32string()};
    return std::pair{s.substr(0, dot), s.substr(dot + 1)};
  };
  // "A?" matches "A" and "AB" but not "ABC", where one character is left over. Whatever follows a
  // "*" within the part is ignored.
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
  // A pattern without a dot has an empty extension, so "*" alone matches only names without one,
  // while "*.*" matches those as well.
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

InFile::InFile(std::string_view dos_name) : name_(dos_name) {
  const auto host = HostPath(dos_name);
  if (!host) throw IoError(kPathNotFound, name_);
  const std::string target = FollowLinks(*host, name_);
  // FollowLinks has already resolved the links, so with O_NOFOLLOW a link that takes the file's
  // place in between makes the open fail.
  fd_ = OpenNoWait(target, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) throw IoError(OpenError(errno, target), name_);
  struct stat st;
  // Examines the descriptor, not the path, so the answer concerns the very file that was opened.
  const int code = ::fstat(fd_, &st) != 0 ? kDiskReadError
                   : !S_ISREG(st.st_mode) ? kAccessDenied
                                          : 0;
  // The destructor does not run when a constructor throws, so the descriptor is closed here.
  if (code != 0) {
    ::close(fd_);
    throw IoError(code, name_);
  }
  // The size at opening; it does not follow later growth, whereas Now() asks again.
  size_ = uint64_t(st.st_size);
}

InFile::~InFile() {
  ::close(fd_);
}

// Asks the open descriptor, so it describes the file being read even if another has since taken
// its name.
InFile::Identity InFile::Now() const {
  Identity id;
  struct stat st;
  if (::fstat(fd_, &st) != 0) return id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = uint64_t(st.st_size);
  id.mtime_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  id.ctime_ns = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return id;
}

// Repeats partial reads until `n` bytes are there, so a smaller result means the end of the file;
// the record readers rely on that.
size_t InFile::Read(uint8_t* p, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd_, p + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    // Fail throws, so the negative result never reaches the sum below.
    if (r < 0) Fail(errno == EISDIR ? kAccessDenied : kDiskReadError);
    if (r == 0) break;
    got += size_t(r);
  }
  return got;
}

void InFile::Fail(int code) const {
  throw IoError(code, name_);
}

std::vector<std::vector<uint8_t>> ReadRecords(std::string_view dos_name, size_t record_size,
                                              size_t max_records) {
  InFile file(dos_name);
  std::vector<std::vector<uint8_t>> records;
  if (record_size == 0) return records;
  // A limit of 0 means no limit here, whereas ForEachRecord reads nothing for 0.
  while (max_records == 0 || records.size() < max_records) {
    std::vector<uint8_t> rec(record_size);
    const size_t got = file.Read(rec.data(), record_size);
    if (got == 0) break;
    // A partial last record discards the whole result: 250 bytes in records of 100 throw after two
    // good ones.
    if (got < record_size) file.Fail(kDiskReadError);
    records.push_back(std::move(rec));
  }
  return records;
}

RecordScan ForEachRecord(std::string_view dos_name, size_t record_size, size_t max_records,
                         const std::function<bool(const uint8_t*)>& take) {
  InFile file(dos_name);
  RecordScan scan;
  // One buffer serves all records, so `take` must copy what it wants to keep beyond the call.
  std::vector<uint8_t> rec(record_size);
  // A record size of 0 would otherwise count empty records up to the limit, since a read of 0
  // bytes is never short.
  while (record_size > 0 && scan.records < max_records) {
    const size_t got = file.Read(rec.data(), record_size);
    if (got < record_size) {
      // A partial record is reported, not thrown: 250 bytes in records of 100 give two records and
      // short_tail set.
      scan.short_tail = got > 0;
      break;
    }
    // Counted before the call, so the record at which `take` stops is included.
    ++scan.records;
    if (!take(rec.data())) break;
  }
  return scan;
}

uint64_t FileSize(std::string_view dos_name) {
  return InFile(dos_name).size();
}

std::vector<uint8_t> ReadPrefix(std::string_view dos_name, size_t size) {
  InFile file(dos_name);
  std::vector<uint8_t> data(size);
  // A file shorter than `size` is an error; bytes beyond it are not read.
  if (file.Read(data.data(), size) < size) file.Fail(kDiskReadError);
  return data;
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
  // Other kinds of file, and files that cannot be opened, return with their metadata but without a
  // computed checksum.
  if (!S_ISREG(st.st_mode)) return stamp;
  const int fd = OpenNoWait(*host, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return stamp;
  // Covers the first max_bytes only; a change further on has to show in the size or the time. The
  // product wraps modulo 2^64, as the hash intends.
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

}  // namespace tavel::dos
