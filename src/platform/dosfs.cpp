#include "platform/dosfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "platform/cp437.h"
#include "platform/host.h"

namespace tavel::dos {
namespace {

// ---- Names -----------------------------------------------------------------

// Decodes a host name. A byte that is not part of a valid sequence becomes a
// code point of its own (U+DC00 + byte), so such names still compare exactly.
std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<uint8_t>(s[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = extra >= 0 && i + size_t(extra) < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto cb = static_cast<uint8_t>(s[i + size_t(k)]);
      if ((cb & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (cb & 0x3F);
    }
    if (ok) {
      out.push_back(c);
      i += size_t(extra) + 1;
    } else {
      out.push_back(0xDC00 + b);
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
                     : S_ISDIR(st.st_mode)  ? kAccessDenied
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

IoError::IoError(int c, std::string f)
    : std::runtime_error(std::string(ErrorText(c)) + ": " + f), code(c), file(std::move(f)) {}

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

void ReplaceFile(std::string_view dos_name, const std::vector<uint8_t>& data) {
  const std::string name(dos_name);
  const auto host = HostPath(dos_name);
  if (!host) throw IoError(kPathNotFound, name);

  // A link is followed: the file it names is replaced, the link stays.
  std::string target = *host;
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  mode_t mode = 0644;
  bool existed = false;
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw IoError(kAccessDenied, name);
    // Writing over a file we may not write to is refused, as it was in place.
    if (::access(target.c_str(), W_OK) != 0) throw IoError(kAccessDenied, name);
    mode = st.st_mode & 07777;
    existed = true;
  } else if (errno != ENOENT) {
    throw IoError(OpenError(errno, target), name);
  }
  if (target.back() == '/') throw IoError(kPathNotFound, name);  // no file name
  const std::string dir = HostDir(target);
  if (!IsDir(dir)) throw IoError(kPathNotFound, name);

  static unsigned counter = 0;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = (dir == "/" ? "/." : dir + "/.") + HostLeaf(target) + "." + std::to_string(::getpid()) +
           "." + std::to_string(++counter) + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existed ? 0600 : mode);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) throw IoError(OpenError(errno, temp), name);
  }
  auto fail = [&](int code) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    throw IoError(code, name);
  };
  if (existed) {
    if (::fchmod(fd, mode) != 0) fail(kAccessDenied);
    // Keeps the owner when run by root; for others this fails harmlessly.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      // not root: the file stays ours, which it was to be writable anyway
    }
  }
  if (!WriteAll(fd, data.data(), data.size())) fail(kDiskWriteError);
  if (::fsync(fd) != 0) fail(kDiskWriteError);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) fail(kDiskWriteError);
  if (::rename(temp.c_str(), target.c_str()) != 0)
    fail(errno == EACCES || errno == EPERM ? kAccessDenied : kDiskWriteError);
  // The new entry is made durable as well; the data already are.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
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
