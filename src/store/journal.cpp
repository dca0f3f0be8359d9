#include "store/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "platform/dosfs.h"
#include "platform/file_io.h"
#include "platform/process.h"
#include "platform/replace.h"
#include "platform/side_file.h"
#include "platform/text_escape.h"
#include "store/errors.h"
#include "store/image.h"

namespace tavel {
namespace {

constexpr std::string_view kMagic = "tavelsetup journal 2";
// No file of the pair comes near this; a journal naming more is not ours.
constexpr uint64_t kMaxEntrySize = 16u << 20;
// The largest process id Linux gives (PID_MAX_LIMIT).
constexpr uint64_t kMaxPid = 4194304;
// Two files' lines are far shorter; a longer journal is not ours.
constexpr size_t kMaxJournalBytes = 4096;
// The backups of the two files, matched as DOS matches names.
constexpr const char* kBackupOf[2] = {"TAVEL.BAK", "AREAS.BAK"};

// ---- The text ---------------------------------------------------------------

std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (size_t at = 0;;) {
    const size_t next = s.find(sep, at);
    parts.push_back(s.substr(at, next == std::string_view::npos ? next : next - at));
    if (next == std::string_view::npos) return parts;
    at = next + 1;
  }
}

// A decimal number of at most `max`, without sign or leading zeros.
std::optional<uint64_t> Number(std::string_view s, uint64_t max) {
  if (s.empty() || s.size() > 20 || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = uint64_t(c - '0');
    if (n > (max - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

// A DOS name: a base of one to eight characters and an extension of up to
// three, none of them a blank, a control byte or one that DOS keeps out of
// names (the path separators among them).
bool IsDosName(std::string_view s) {
  const size_t dot = s.find('.');
  const std::string_view base = s.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : s.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (std::string_view part : {base, ext})
    for (unsigned char c : part)
      if (c <= ' ' || c == 0x7f ||
          std::string_view("\"*+,./:;<=>?[\\]|").find(char(c)) != std::string_view::npos)
        return false;
  return true;
}

// The temporary file of `leaf` that process `pid` writes: ".LEAF.PID.N.tmp".
bool IsTempOf(std::string_view temp, std::string_view leaf, long pid) {
  const std::string head = "." + std::string(leaf) + "." + std::to_string(pid) + ".";
  if (temp.size() <= head.size() + 4 || temp.substr(0, head.size()) != head ||
      temp.substr(temp.size() - 4) != ".tmp")
    return false;
  return Number(temp.substr(head.size(), temp.size() - head.size() - 4), UINT32_MAX).has_value();
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (std::tolower((unsigned char)a[k]) != std::tolower((unsigned char)b[k])) return false;
  return true;
}

}  // namespace

std::string FormatJournal(const JournalText& j) {
  std::string text = std::string(kMagic) + "\n";
  text += "process " + std::to_string(j.pid) + " " + std::to_string(j.start_time) + "\n";
  for (const JournalText::File& f : j.files) {
    char sum[17];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(f.sum));
    text += "file " + std::to_string(f.dir) + " " + f.leaf + " " + f.temp + " " +
            (f.backup.empty() ? "-" : f.backup) + " " + std::to_string(f.size) + " " + sum +
            (f.in_place ? " inplace\n" : " rename\n");
  }
  return text + "end\n";
}

std::optional<JournalText> ParseJournal(std::string_view text) {
  if (text.size() > kMaxJournalBytes || text.empty() || text.back() != '\n') return std::nullopt;
  const std::vector<std::string_view> lines = Split(text.substr(0, text.size() - 1), '\n');
  if (lines.size() < 4 || lines.size() > 5 || lines[0] != kMagic || lines.back() != "end")
    return std::nullopt;
  JournalText j;
  const auto process = Split(lines[1], ' ');
  if (process.size() != 3 || process[0] != "process") return std::nullopt;
  const auto pid = Number(process[1], kMaxPid);
  const auto start = Number(process[2], UINT64_MAX);
  if (!pid || *pid == 0 || !start) return std::nullopt;
  j.pid = long(*pid);
  j.start_time = *start;
  for (size_t k = 2; k + 1 < lines.size(); ++k) {
    const auto w = Split(lines[k], ' ');
    if (w.size() != 8 || w[0] != "file") return std::nullopt;
    JournalText::File f;
    if (w[1] != "0" && w[1] != "1") return std::nullopt;
    f.dir = w[1][0] - '0';
    f.leaf = w[2];
    f.temp = w[3];
    f.backup = w[4] == "-" ? "" : std::string(w[4]);
    const auto size = Number(w[5], kMaxEntrySize);
    if (!IsDosName(f.leaf) || !IsTempOf(f.temp, f.leaf, j.pid) ||
        (!f.backup.empty() && !IsDosName(f.backup)) || !size || w[6].size() != 16 ||
        w[6].find_first_not_of("0123456789abcdef") != std::string_view::npos ||
        (w[7] != "rename" && w[7] != "inplace"))
      return std::nullopt;
    f.size = *size;
    f.sum = std::stoull(std::string(w[6]), nullptr, 16);
    f.in_place = w[7] == "inplace";
    for (const JournalText::File& other : j.files)
      if (other.dir == f.dir) return std::nullopt;
    j.files.push_back(std::move(f));
  }
  return j;
}

namespace {

// Whether the process of a temporary file's name may still write it: it runs,
// and it started before the file was last written (a process that started
// later only has the id of the one that wrote it).
bool WriterRuns(long pid, int64_t written) {
  if (!dos::ProcessRuns(pid, 0)) return false;
  const int64_t started = dos::ProcessStartedAt(pid);
  return started == 0 || started <= written + 2;
}

// ---- The directories of the pair --------------------------------------------

std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
  std::string p = path;
  while (p.rfind("./", 0) == 0) p.erase(0, 2);
  return p == "." ? std::string(cwd) : dos::InDir(cwd, p);
}

// The host path of a file of the pair with links followed; empty when none.
std::string TargetOf(const std::string& dos_name) {
  const auto host = dos::HostPath(dos_name);
  if (!host) return "";
  try {
    return dos::FollowLinks(*host, dos_name);
  } catch (const dos::IoError&) {
    return "";
  }
}

// The journal's name beside TAVEL.PRM's real name.
std::string JournalLeaf(const std::string& tavel_leaf) {
  return "." + tavel_leaf + ".journal";
}

// The two directories of the pair (0: TAVEL.PRM's, 1: AREAS.PRM's, links
// followed), open for the whole recovery, so that every file it touches is an
// entry of one of them whatever happens to the paths meanwhile.
struct PairDirs {
  explicit PairDirs(const Places& where) {
    const std::string targets[2] = {TargetOf(where.tavel), TargetOf(where.areas)};
    for (int k = 0; k < 2; ++k) {
      target[k] = targets[k];
      if (target[k].empty()) continue;
      path[k] = Absolute(dos::HostDir(target[k]));
      leaf[k] = dos::HostLeaf(target[k]);
      owner[k] = dos::OwnerOf(target[k]);
      fd[k] = ::open(path[k].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    same = fd[0] >= 0 && fd[1] >= 0 && path[0] == path[1];
    journal = leaf[0].empty() ? "" : JournalLeaf(leaf[0]);
  }
  ~PairDirs() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  PairDirs(const PairDirs&) = delete;
  PairDirs& operator=(const PairDirs&) = delete;

  bool open(int k) const { return fd[k] >= 0; }
  std::string Shown(int k, const std::string& name) const { return dos::InDir(path[k], name); }
  std::string JournalShown() const { return Shown(0, journal); }

  std::string target[2], path[2], leaf[2], journal;
  uid_t owner[2] = {0, 0};
  int fd[2] = {-1, -1};
  bool same = false;  // both files in one directory
};

// `size` bytes from the start of `fd`; nullopt when it holds fewer.
std::optional<Bytes> ReadExactly(int fd, uint64_t size) {
  Bytes buf(size);
  size_t got = 0;
  while (got < buf.size()) {
    const ssize_t r = ::pread(fd, buf.data() + got, buf.size() - got, off_t(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += size_t(r);
  }
  return got == buf.size() ? std::optional(std::move(buf)) : std::nullopt;
}

[[noreturn]] void Refuse(const PairDirs& p, int k, const std::string& name,
                         const dos::SideCheck& check) {
  throw SideFileRefused(p.Shown(k, name), check.What());
}

// The bytes of the side file `name` of directory k when it has exactly
// `size` of them; nullopt when it is missing or of another size.
// SideFileRefused when something under the name may not be used.
std::optional<Bytes> SideContents(const PairDirs& p, int k, const std::string& name,
                                  std::optional<uint64_t> size) {
  dos::SideCheck check;
  const int fd = dos::OpenSideFileAt(p.fd[k], name, O_RDONLY, p.owner[k], check);
  if (fd < 0) {
    if (check.refused()) Refuse(p, k, name, check);
    return std::nullopt;
  }
  struct stat st;
  std::optional<Bytes> out;
  if (::fstat(fd, &st) == 0 && (!size || uint64_t(st.st_size) == *size) &&
      uint64_t(st.st_size) <= kMaxEntrySize)
    out = ReadExactly(fd, uint64_t(st.st_size));
  ::close(fd);
  return out;
}

// Whether the file of the pair `leaf` of directory k holds the new contents:
// the file itself, which may have other names, never a link.
bool TargetHolds(const PairDirs& p, const JournalText::File& f) {
  const int fd =
      ::openat(p.fd[f.dir], f.leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool holds = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) == f.size) {
    const auto bytes = ReadExactly(fd, f.size);
    holds = bytes && dos::Fnv1a(bytes->data(), bytes->size()) == f.sum;
  }
  ::close(fd);
  return holds;
}

// The journal as found: nothing, or its text and which file it was.
struct Found {
  bool there = false;
  std::string text;
  dev_t device = 0;
  ino_t inode = 0;
};
Found ReadJournalFile(const PairDirs& p) {
  Found found;
  if (!p.open(0) || p.journal.empty()) return found;
  dos::SideCheck check;
  const int fd = dos::OpenSideFileAt(p.fd[0], p.journal, O_RDONLY, p.owner[0], check);
  if (fd < 0) {
    if (check.refused()) Refuse(p, 0, p.journal, check);
    return found;
  }
  found.there = true;
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    found.device = st.st_dev;
    found.inode = st.st_ino;
  }
  char buf[kMaxJournalBytes + 1];
  size_t got = 0;
  while (got < sizeof buf) {
    const ssize_t r = ::read(fd, buf + got, sizeof buf - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += size_t(r);
  }
  ::close(fd);
  found.text.assign(buf, got);
  return found;
}

void RemoveJournalOf(const PairDirs& p) {
  if (p.open(0) && !p.journal.empty()) dos::RemoveEntryAt(p.fd[0], p.path[0], p.journal);
}

// The journal the recovery read, and no file put in its place since.
void RemoveJournalRead(const PairDirs& p, const Found& found) {
  struct stat st;
  if (::fstatat(p.fd[0], p.journal.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      st.st_dev == found.device && st.st_ino == found.inode)
    RemoveJournalOf(p);
}

// Whether the journal is of this pair: its files are the pair's, in their own
// directories, with their own backups.
bool OfThePair(const PairDirs& p, const JournalText& j) {
  if (j.files.empty()) return false;
  for (const JournalText::File& f : j.files)
    if (!p.open(f.dir) || f.leaf != p.leaf[f.dir] ||
        (!f.backup.empty() && !SameName(f.backup, kBackupOf[f.dir])))
      return false;
  return true;
}

std::string ShownFiles(const PairDirs& p, const JournalText& j) {
  std::string names;
  for (const JournalText::File& f : j.files)
    names += (names.empty() ? "" : " and ") + p.Shown(f.dir, f.leaf);
  return EscapeControls(names);
}

// Finishes the save when every new file is whole (already in place, or
// waiting in its temporary file); else puts back what was put in place.
// Everything it will use is checked before anything is changed.
std::string Recover(const PairDirs& p, const Found& found) {
  const auto journal = ParseJournal(found.text);
  if (!journal || !OfThePair(p, *journal)) {
    RemoveJournalRead(p, found);
    return "tavelsetup: removed the damaged save journal " + EscapeControls(p.JournalShown());
  }
  const std::vector<JournalText::File>& files = journal->files;
  std::vector<std::optional<Bytes>> temps;
  std::vector<bool> in_place_now;
  bool whole = true;
  for (const JournalText::File& f : files) {
    auto temp = SideContents(p, f.dir, f.temp, f.size);
    if (temp && dos::Fnv1a(temp->data(), temp->size()) != f.sum) temp.reset();
    const bool target = TargetHolds(p, f);
    whole = whole && (temp || target);
    temps.push_back(std::move(temp));
    in_place_now.push_back(target);
  }
  const std::string who = "process " + std::to_string(journal->pid);
  if (whole) {
    bool done = true;
    for (size_t k = 0; k < files.size(); ++k) {
      const JournalText::File& f = files[k];
      if (!temps[k]) continue;  // already in place
      const int dir = p.fd[f.dir];
      if (f.in_place) {
        done = dos::RewriteInPlaceAt(dir, p.path[f.dir], f.leaf, *temps[k]) == 0 && done;
        dos::RemoveEntryAt(dir, p.path[f.dir], f.temp);
      } else {
        done = dos::MoveEntryAt(dir, p.path[f.dir], f.temp, f.leaf) == 0 && done;
      }
    }
    if (!done)
      return "tavelsetup: could not finish the save that " + who + " left unfinished (" +
             ShownFiles(p, *journal) + "); its journal " + EscapeControls(p.JournalShown()) +
             " is kept";
    RemoveJournalRead(p, found);
    return "tavelsetup: finished the save of " + ShownFiles(p, *journal) + " that " + who +
           " left unfinished";
  }
  std::vector<std::optional<Bytes>> olds;
  for (size_t k = 0; k < files.size(); ++k) {
    const JournalText::File& f = files[k];
    olds.push_back(in_place_now[k] && !f.backup.empty()
                       ? SideContents(p, f.dir, f.backup, std::nullopt)
                       : std::nullopt);
  }
  for (size_t k = 0; k < files.size(); ++k) {
    const JournalText::File& f = files[k];
    if (olds[k]) dos::RewriteInPlaceAt(p.fd[f.dir], p.path[f.dir], f.leaf, *olds[k]);
    dos::RemoveEntryAt(p.fd[f.dir], p.path[f.dir], f.temp);
  }
  RemoveJournalRead(p, found);
  return "tavelsetup: undid the save of " + ShownFiles(p, *journal) + " that " + who +
         " left unfinished (its new files were not whole)";
}

// The temporary files of ended processes among the entries of directory k:
// names ".LEAF.PID.N.tmp" of the leaves the pair's saves write, regular files
// of one link of the user or the pair's owner (another user's are left as
// they are: the journal never names them, so they steer nothing).
int Leftovers(const PairDirs& p, int k, bool remove) {
  if (!p.open(k) || (k == 1 && p.same)) return 0;
  std::vector<std::string> leaves = {"TAVEL.PRM", "AREAS.PRM", "TAVEL.BAK", "AREAS.BAK"};
  for (const std::string& leaf : p.leaf)
    if (!leaf.empty()) {
      leaves.push_back(leaf);
      leaves.push_back(leaf + ".save");
    }
  if (!p.journal.empty()) leaves.push_back(p.journal);
  const int dup = ::fcntl(p.fd[k], F_DUPFD_CLOEXEC, 0);
  DIR* d = dup < 0 ? nullptr : ::fdopendir(dup);
  if (d == nullptr) {
    if (dup >= 0) ::close(dup);
    return 0;
  }
  std::vector<std::string> gone;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() < 8 || name[0] != '.' || name.compare(name.size() - 4, 4, ".tmp") != 0)
      continue;
    const std::string stem = name.substr(1, name.size() - 5);  // LEAF.PID.N
    const size_t n_dot = stem.rfind('.');
    if (n_dot == std::string::npos || n_dot == 0) continue;
    const size_t pid_dot = stem.rfind('.', n_dot - 1);
    if (pid_dot == std::string::npos) continue;
    std::string leaf = stem.substr(0, pid_dot);
    // Kept edits under a later name, LEAF.save.N, count as LEAF.save.
    if (const size_t dot = leaf.rfind('.');
        dot != std::string::npos && dot >= 5 && leaf.compare(dot - 5, 5, ".save") == 0 &&
        leaf.find_first_not_of("0123456789", dot + 1) == std::string::npos)
      leaf.erase(dot);
    // Any id of up to nine digits: one that no process can have has ended.
    const auto pid = Number(stem.substr(pid_dot + 1, n_dot - pid_dot - 1), 999999999);
    if (!pid) continue;
    bool ours = false;
    for (const std::string& l : leaves) ours = ours || l == leaf;
    if (!ours) continue;
    struct stat st;
    if (::fstatat(p.fd[k], name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // The owner of the file of this directory (of both, when they share it).
    bool trusted = dos::CheckSideNameAt(p.fd[k], name, p.owner[k]).usable();
    if (p.same) trusted = trusted || dos::CheckSideNameAt(p.fd[k], name, p.owner[1]).usable();
    if (trusted && !WriterRuns(long(*pid), st.st_mtim.tv_sec)) gone.push_back(name);
  }
  ::closedir(d);
  if (!remove) return int(gone.size());
  int removed = 0;
  for (const std::string& name : gone) removed += dos::RemoveEntryAt(p.fd[k], p.path[k], name) == 0;
  return removed;
}

JournalStatus StatusOf(const Found& found) {
  if (!found.there) return {};
  const auto journal = ParseJournal(found.text);
  if (journal && ProcessRuns(journal->pid, journal->start_time))
    return {JournalState::kLive, journal->pid};
  return {JournalState::kEnded, journal ? journal->pid : 0};
}

}  // namespace

void WriteJournal(const Places& where, const std::vector<JournalEntry>& entries) {
  const PairDirs p(where);
  if (!p.open(0)) throw dos::IoError(dos::kPathNotFound, where.tavel, ENOENT);
  JournalText j;
  j.pid = ::getpid();
  j.start_time = ProcessStartTime(j.pid);
  for (const JournalEntry& e : entries) {
    JournalText::File f;
    f.dir = e.target == p.target[0] ? 0 : 1;
    f.leaf = dos::HostLeaf(e.target);
    f.temp = dos::HostLeaf(e.temp);
    f.backup = dos::HostLeaf(e.backup);
    f.size = e.size;
    f.sum = e.sum;
    f.in_place = e.in_place;
    const std::string dir = dos::HostDir(e.target);
    if (e.target != p.target[f.dir] || dos::HostDir(e.temp) != dir ||
        (!e.backup.empty() && dos::HostDir(e.backup) != dir))
      throw dos::IoError(dos::kAccessDenied, where.tavel, EINVAL);
    j.files.push_back(std::move(f));
  }
  const std::string text = FormatJournal(j);
  if (ParseJournal(text) != j) {
    dos::IoError e(dos::kAccessDenied, where.tavel, ENAMETOOLONG);
    e.reason = "a file's name is not a DOS name";
    throw e;
  }
  if (const auto check = dos::CheckSideNameAt(p.fd[0], p.journal, p.owner[0]); check.refused())
    Refuse(p, 0, p.journal, check);
  if (const int err = dos::WriteEntryAt(p.fd[0], p.path[0], p.journal,
                                        Bytes(text.begin(), text.end()), 0600, p.owner[0]);
      err != 0)
    throw dos::IoError(dos::WriteError(err), where.tavel, err);
}

void RemoveJournal(const Places& where) {
  RemoveJournalOf(PairDirs(where));
}

JournalStatus CheckJournal(const Places& where) {
  const PairDirs p(where);
  return StatusOf(ReadJournalFile(p));
}

bool NeedsRecovery(const Places& where) {
  const PairDirs p(where);
  if (StatusOf(ReadJournalFile(p)).state == JournalState::kEnded) return true;
  return Leftovers(p, 0, false) + Leftovers(p, 1, false) > 0;
}

std::vector<std::string> RecoverPair(const Places& where) {
  std::vector<std::string> lines;
  const PairDirs p(where);
  const Found found = ReadJournalFile(p);
  if (StatusOf(found).state == JournalState::kEnded) lines.push_back(Recover(p, found));
  const int removed = Leftovers(p, 0, true) + Leftovers(p, 1, true);
  if (removed > 0)
    lines.push_back("tavelsetup: removed " + std::to_string(removed) + " temporary file" +
                    (removed == 1 ? "" : "s") + " of saves that did not finish");
  return lines;
}

}  // namespace tavel
