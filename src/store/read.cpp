/*
 * Reads the two files, each with a stamp of the bytes taken. ReadPair waits while a journal is
 * live, notes what both paths show, reads, and accepts the result only if the journal and the
 * paths show that nothing came between; otherwise it starts over until its time bound runs out.
 * The readers return short or oversized files without judging their length, which is left to
 * RequireWhole and RequireUsable. The hook, the notice and the bound are shared by the whole
 * process and replaced through the setters.
 */
#include "store/read.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/file_io.h"
#include "store/errors.h"
#include "store/journal.h"

namespace tavel {
namespace {

// Runs after a file's bytes are read but before ReadPair's closing checks, so a change the hook
// makes to the files is seen there. An areas file with too many records returns before it.
std::function<void(const std::string&)> g_read_hook;
std::function<void(long)> g_wait_notice;
int g_wait_bound_ms = 0;

// What a reader saw of a file when it opened it, and what the path shows now:
// a rename over it changes the inode, a rewrite in place the change time.
struct Seen {
  bool found = false;
  dos::InFile::Identity id;
  bool operator==(const Seen&) const = default;
};

// Whatever makes stat fail counts as not found, not only a missing file.
Seen SeenNow(const std::string& dos_name) {
  Seen seen;
  const auto host = dos::HostPath(dos_name);
  struct stat st;
  if (!host || ::stat(host->c_str(), &st) != 0) return seen;
  seen.found = true;
  seen.id.device = st.st_dev;
  seen.id.inode = st.st_ino;
  seen.id.size = uint64_t(st.st_size);
  seen.id.mtime_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  seen.id.ctime_ns = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return seen;
}

// The checksum spans only the bytes read, and `covered` records how many those were.
Loaded LoadedOf(const dos::InFile::Identity& id, const Bytes& read) {
  Loaded l;
  l.stamp.exists = true;
  l.stamp.device = id.device;
  l.stamp.inode = id.inode;
  l.stamp.size = id.size;
  l.stamp.mtime_ns = id.mtime_ns;
  l.stamp.checksum = dos::Fnv1a(read.data(), read.size());
  l.covered = read.size();
  return l;
}

Bytes ReadUpTo(dos::InFile& in, uint64_t n) {
  Bytes buf(n);
  // A file that shrank while it was read is a read error, as a short record.
  if (in.Read(buf.data(), buf.size()) < buf.size()) in.Fail(dos::kDiskReadError);
  return buf;
}

}  // namespace

TavelFile ReadTavel(const std::string& dos_name, uint64_t keep_after) {
  dos::InFile in(dos_name);
  // Taken before the bytes are read, so the stamp describes the file as it was at the start.
  const dos::InFile::Identity id = in.Now();
  TavelFile f;
  f.size = in.size();
  // Either the whole file or the record alone is read: with keep_after 10, a file 10 bytes past
  // the record is read to its end, one 11 bytes past gives only the record.
  f.tail_read = f.size <= gp::kSize + keep_after;
  const Bytes buf = ReadUpTo(in, f.tail_read ? f.size : gp::kSize);
  std::copy_n(buf.begin(), std::min<size_t>(buf.size(), gp::kSize), f.params.bytes.begin());
  if (f.tail_read && buf.size() > gp::kSize) f.tail.assign(buf.begin() + gp::kSize, buf.end());
  f.loaded = LoadedOf(id, buf);
  if (g_read_hook) g_read_hook(dos_name);
  return f;
}

AreasFile ReadAreas(const std::string& dos_name) {
  dos::InFile in(dos_name);
  const dos::InFile::Identity id = in.Now();
  AreasFile f;
  f.size = in.size();
  if (f.TooMany()) {
    f.loaded = LoadedOf(id, {});
    return f;
  }
  const Bytes buf = ReadUpTo(in, f.size);
  // Rounds down: two records and 5 more bytes give two areas and a tail of 5 bytes.
  const size_t whole = buf.size() / ar::kSize;
  f.areas.resize(whole);
  for (size_t k = 0; k < whole; ++k)
    std::copy_n(buf.begin() + ptrdiff_t(k * ar::kSize), ar::kSize, f.areas[k].bytes.begin());
  f.tail.assign(buf.begin() + ptrdiff_t(whole * ar::kSize), buf.end());
  f.loaded = LoadedOf(id, buf);
  if (g_read_hook) g_read_hook(dos_name);
  return f;
}

void RequireWhole(const TavelFile& file, const std::string& dos_name) {
  if (!file.Whole()) throw dos::IoError(dos::kDiskReadError, dos_name);
}

void RequireUsable(const AreasFile& file, const std::string& dos_name, bool keep_partial) {
  // Must come first: a file with too many records was not read, so its tail is empty and the next
  // test would let it pass.
  if (file.TooMany()) throw TooManyAreas(dos_name, file.Records());
  if (!keep_partial && !file.tail.empty()) throw dos::IoError(dos::kDiskReadError, dos_name);
}

PairRead ReadPair(const Places& where, uint64_t keep_after) {
  using Clock = std::chrono::steady_clock;
  // Set once for the call, so all retries share one bound.
  const Clock::time_point start = Clock::now();
  const int bound_ms = g_wait_bound_ms > 0 ? g_wait_bound_ms : kSaveWaitSeconds * 1000;
  bool told = false;
  // A save takes milliseconds; one that runs is waited for, and a read that
  // a save (or another writer) came between is done again, within the bound.
  auto wait = [&](long pid) {
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // Rounded up to whole seconds: a bound of 1500 ms is reported as 2.
    if (waited >= bound_ms) throw SaveStillRunning(pid, (bound_ms + 999) / 1000);
    // A pid of 0 means no save is running, only that the files changed, so there is nobody to name
    // in a notice.
    if (pid != 0 && !told && waited >= kSaveNoticeMs) {
      told = true;
      if (g_wait_notice) g_wait_notice(pid);
    }
    ::usleep(10000);
  };
  for (;;) {
    if (const JournalStatus s = CheckJournal(where); s.state == JournalState::kLive) {
      wait(s.pid);
      continue;
    }
    PairRead r;
    Seen tavel_seen, areas_seen;
    auto read = [](const std::string& name, PairRead::Part& part, Seen& seen, auto&& reader) {
      seen = SeenNow(name);
      part.found = seen.found;
      if (!seen.found) return;
      try {
        reader();
      } catch (const dos::IoError& e) {
        // The file went away between the stat and the open, which counts as absent. Other errors
        // are kept in the part, so the second file is still read.
        if (e.code == dos::kFileNotFound) {
          part.found = false;
          seen.found = false;
        } else {
          part.error = std::current_exception();
        }
      }
    };
    read(where.tavel, r.tavel_part, tavel_seen,
         [&] { r.tavel = ReadTavel(where.tavel, keep_after); });
    read(where.areas, r.areas_part, areas_seen, [&] { r.areas = ReadAreas(where.areas); });
    const JournalStatus after = CheckJournal(where);
    // The same files at the paths before and after, unchanged: what was read
    // is of one version of the pair.
    auto opened = [](const PairRead::Part& part, const Loaded& loaded, const Seen& seen) {
      // The stamp comes from the opened file and `seen` from the path before it, so differing
      // inodes mean another file was put there in between.
      return !part.found || part.error || loaded.stamp.inode == seen.id.inode;
    };
    const bool same = opened(r.tavel_part, r.tavel.loaded, tavel_seen) &&
                      opened(r.areas_part, r.areas.loaded, areas_seen);
    if (after.state != JournalState::kLive && same && SeenNow(where.tavel) == tavel_seen &&
        SeenNow(where.areas) == areas_seen)
      return r;
    wait(after.state == JournalState::kLive ? after.pid : 0);
  }
}

void SetSaveWaitNotice(std::function<void(long)> notice) {
  g_wait_notice = std::move(notice);
}

// Zero or less brings back the default of kSaveWaitSeconds.
void SetSaveWaitBound(int ms) {
  g_wait_bound_ms = ms;
}

void SetReadHook(std::function<void(const std::string&)> hook) {
  g_read_hook = std::move(hook);
}

Loaded StampNow(const std::string& dos_name, uint64_t covered) {
  return Loaded{dos::StampFile(dos_name, covered), covered};
}

}  // namespace tavel
