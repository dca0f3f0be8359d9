#include "store/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/dosfs.h"
#include "platform/file_io.h"
#include "platform/replace.h"
#include "platform/text_escape.h"
#include "store/image.h"

namespace tavel {
namespace {

constexpr const char* kMagic = "tavelsetup journal 1";
// No file of the pair comes near this; a journal naming more is not ours.
constexpr uint64_t kMaxEntrySize = 16u << 20;

std::string Hex(const std::string& s) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out.empty() ? "-" : out;
}

std::optional<std::string> Unhex(const std::string& s) {
  if (s == "-") return std::string();
  if (s.size() % 2 != 0) return std::nullopt;
  std::string out;
  auto digit = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  for (size_t i = 0; i < s.size(); i += 2) {
    const int hi = digit(s[i]), lo = digit(s[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(char(hi * 16 + lo));
  }
  return out;
}

std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
  std::string p = path;
  while (p.rfind("./", 0) == 0) p.erase(0, 2);
  return dos::InDir(cwd, p);
}

struct Journal {
  long pid = 0;
  uint64_t start_time = 0;
  std::vector<JournalEntry> entries;
};

std::optional<Journal> Parse(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  if (!std::getline(in, line) || line != kMagic) return std::nullopt;
  Journal j;
  if (!std::getline(in, line)) return std::nullopt;
  {
    std::istringstream f(line);
    std::string word;
    if (!(f >> word >> j.pid >> j.start_time) || word != "process") return std::nullopt;
  }
  while (std::getline(in, line)) {
    if (line == "end")
      return j.entries.empty() || j.entries.size() > 2 ? std::nullopt : std::optional(j);
    std::istringstream f(line);
    std::string word, target, temp, backup, mode;
    JournalEntry e;
    if (!(f >> word >> target >> temp >> backup >> e.size >> std::hex >> e.sum >> mode) ||
        word != "file" || e.size > kMaxEntrySize || (mode != "rename" && mode != "inplace"))
      return std::nullopt;
    const auto t = Unhex(target), p = Unhex(temp), b = Unhex(backup);
    if (!t || !p || !b || t->empty() || p->empty()) return std::nullopt;
    e.target = *t;
    e.temp = *p;
    e.backup = *b;
    e.in_place = mode == "inplace";
    j.entries.push_back(std::move(e));
  }
  return std::nullopt;
}

// The bytes of a file when it has exactly `size` of them, else nullopt.
std::optional<Bytes> ContentsOfSize(const std::string& path, uint64_t size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::optional<Bytes> out;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) == size) {
    Bytes buf(size);
    size_t got = 0;
    while (got < buf.size()) {
      const ssize_t r = ::read(fd, buf.data() + got, buf.size() - got);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += size_t(r);
    }
    if (got == buf.size()) out = std::move(buf);
  }
  ::close(fd);
  return out;
}

bool Holds(const std::string& path, const JournalEntry& e) {
  const auto bytes = ContentsOfSize(path, e.size);
  return bytes && dos::Fnv1a(bytes->data(), bytes->size()) == e.sum;
}

std::string Shown(const std::vector<JournalEntry>& entries) {
  std::string names;
  for (const JournalEntry& e : entries) names += (names.empty() ? "" : " and ") + e.target;
  return EscapeControls(names);
}

// Finishes the save when every new file is whole (already in place, or
// waiting in its temporary file); else puts back what was put in place.
std::string Recover(const std::string& path) {
  const auto journal = Parse(path);
  if (!journal) {
    RemoveJournal(path);
    return "tavelsetup: removed the damaged save journal " + EscapeControls(path);
  }
  bool whole = true;
  for (const JournalEntry& e : journal->entries)
    whole = whole && (Holds(e.temp, e) || Holds(e.target, e));
  const std::string who = "process " + std::to_string(journal->pid);
  if (whole) {
    bool done = true;
    for (const JournalEntry& e : journal->entries) {
      const auto bytes = ContentsOfSize(e.temp, e.size);
      if (!bytes || dos::Fnv1a(bytes->data(), bytes->size()) != e.sum) continue;  // in place
      if (e.in_place) {
        done = dos::RewriteInPlace(e.target, *bytes) == 0 && done;
        ::unlink(e.temp.c_str());
      } else {
        done = dos::MoveEntry(e.temp, e.target) == 0 && done;
      }
    }
    if (!done)
      return "tavelsetup: could not finish the save that " + who + " left unfinished (" +
             Shown(journal->entries) + "); its journal " + EscapeControls(path) + " is kept";
    RemoveJournal(path);
    return "tavelsetup: finished the save of " + Shown(journal->entries) + " that " + who +
           " left unfinished";
  }
  for (const JournalEntry& e : journal->entries) {
    if (Holds(e.target, e) && !e.backup.empty()) {
      if (const auto old = ContentsOfSize(e.backup, [&] {
            struct stat st;
            return ::stat(e.backup.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
          }()))
        dos::RewriteInPlace(e.target, *old);
    }
    ::unlink(e.temp.c_str());
  }
  RemoveJournal(path);
  return "tavelsetup: undid the save of " + Shown(journal->entries) + " that " + who +
         " left unfinished (its new files were not whole)";
}

// The temporary files of ended processes among the entries of `dir`: names
// ".LEAF.PID.N.tmp" of the leaves the pair's saves write.
int Leftovers(const std::string& dir, const std::vector<std::string>& leaves, bool remove) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return 0;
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
    const std::string pid = stem.substr(pid_dot + 1, n_dot - pid_dot - 1);
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid.size() > 9)
      continue;
    bool ours = false;
    for (const std::string& l : leaves) ours = ours || l == leaf;
    if (ours && !ProcessRuns(std::stol(pid), 0)) gone.push_back(dos::InDir(dir, name));
  }
  ::closedir(d);
  if (!remove) return int(gone.size());
  int removed = 0;
  for (const std::string& path : gone) removed += ::unlink(path.c_str()) == 0;
  return removed;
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

}  // namespace

uint64_t ProcessStartTime(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t paren = text.rfind(')');
  if (paren == std::string::npos) return 0;
  std::istringstream f(text.substr(paren + 1));
  std::string field;
  // Fields from the state (3) on; the start time is field 22.
  for (int k = 3; k < 22 && f >> field; ++k) {
  }
  uint64_t start = 0;
  f >> start;
  return start;
}

bool ProcessRuns(long pid, uint64_t start_time) {
  if (pid <= 0) return false;
  if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) return false;
  if (start_time == 0) return true;
  const uint64_t now = ProcessStartTime(pid);
  return now == 0 || now == start_time;
}

std::string JournalPath(const std::string& tavel_dos) {
  const std::string target = TargetOf(tavel_dos);
  if (target.empty()) return "";
  std::string leaf = ".";
  leaf += dos::HostLeaf(target);
  leaf += ".journal";
  return Absolute(dos::InDir(dos::HostDir(target), leaf));
}

void WriteJournal(const std::string& path, const std::vector<JournalEntry>& entries) {
  std::string text = std::string(kMagic) + "\n";
  text += "process " + std::to_string(::getpid()) + " " +
          std::to_string(ProcessStartTime(::getpid())) + "\n";
  for (const JournalEntry& e : entries) {
    char sum[17];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(e.sum));
    text += "file " + Hex(Absolute(e.target)) + " " + Hex(Absolute(e.temp)) + " " +
            Hex(e.backup.empty() ? "" : Absolute(e.backup)) + " " + std::to_string(e.size) + " " +
            sum + (e.in_place ? " inplace\n" : " rename\n");
  }
  text += "end\n";
  dos::ReplaceOptions options;
  options.mode = 0600;
  dos::ReplaceFile(dos::FileName{path, path}, Bytes(text.begin(), text.end()), options);
}

void RemoveJournal(const std::string& path) {
  if (::unlink(path.c_str()) == 0) {
    dos::StepDone(dos::FileStep::kUnlink, path);
    dos::SyncDir(dos::HostDir(path));
  }
}

JournalState CheckJournal(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return JournalState::kNone;
  const auto journal = Parse(path);
  if (journal && ProcessRuns(journal->pid, journal->start_time)) return JournalState::kLive;
  return JournalState::kEnded;
}

namespace {

// The directories of the pair's files, and the leaves their saves write.
struct PairDirs {
  std::vector<std::string> dirs, leaves;
};
PairDirs DirsOf(const Places& where, const std::string& journal) {
  PairDirs p;
  p.leaves = {"TAVEL.PRM", "AREAS.PRM", "TAVEL.BAK", "AREAS.BAK"};
  for (const std::string& t : {TargetOf(where.tavel), TargetOf(where.areas)}) {
    if (t.empty()) continue;
    p.leaves.push_back(dos::HostLeaf(t));
    p.leaves.push_back(dos::HostLeaf(t) + ".save");
    const std::string dir = dos::HostDir(t);
    bool seen = false;
    for (const std::string& d : p.dirs) seen = seen || d == dir;
    if (!seen) p.dirs.push_back(dir);
  }
  if (!journal.empty()) p.leaves.push_back(dos::HostLeaf(journal));
  return p;
}

}  // namespace

bool NeedsRecovery(const Places& where) {
  const std::string journal = JournalPath(where.tavel);
  if (!journal.empty() && CheckJournal(journal) == JournalState::kEnded) return true;
  const PairDirs p = DirsOf(where, journal);
  for (const std::string& dir : p.dirs)
    if (Leftovers(dir, p.leaves, false) > 0) return true;
  return false;
}

std::vector<std::string> RecoverPair(const Places& where) {
  std::vector<std::string> lines;
  const std::string journal = JournalPath(where.tavel);
  if (!journal.empty() && CheckJournal(journal) == JournalState::kEnded)
    lines.push_back(Recover(journal));
  const PairDirs p = DirsOf(where, journal);
  int removed = 0;
  for (const std::string& dir : p.dirs) removed += Leftovers(dir, p.leaves, true);
  if (removed > 0)
    lines.push_back("tavelsetup: removed " + std::to_string(removed) + " temporary file" +
                    (removed == 1 ? "" : "s") + " of saves that did not finish");
  return lines;
}

}  // namespace tavel
