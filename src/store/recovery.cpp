/*
 * Writes a cut-off session's edits to a new JSON file and later finds, takes apart and applies
 * them. WriteRecovery stores the session's dump with a "kept" object built from the loaded pair,
 * and FindRecovery reads such files back. Their text goes through SplitKept, whose KeptText is
 * what ApplyKept needs: matching sums let the dump be loaded over the current pair, while
 * differing sums lead to a three-way merge. Writing and finding agree on the file names through
 * KeptNumbers and KeptName.
 */
#include "store/recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/dosfs.h"
#include "platform/file_io.h"
#include "platform/replace.h"
#include "platform/side_file.h"
#include "platform/text_escape.h"
#include "store/merge.h"

namespace tavel {
namespace {

using Json = nlohmann::ordered_json;

constexpr uint64_t kMaxKept = kMaxJsonBytes;
// Names tried past the first free one before giving up.
constexpr int kMaxTries = 100;
// The most digits of the number of a kept-edits name.
constexpr size_t kMaxDigits = 6;
// The largest number that fits kMaxDigits; change both together, as KeptNumber does not recognise
// a longer number and the file would not be found again.
constexpr long kMaxNumber = 999999;

// Fills from the last digit back and keeps leading zeros, so 255 gives "00000000000000ff";
// ReadFileSums accepts nothing but 16 digits.
std::string Hex16(uint64_t v) {
  static const char digits[] = "0123456789abcdef";
  std::string s(16, '0');
  for (int k = 15; k >= 0; --k, v >>= 4) s[size_t(k)] = digits[v & 15];
  return s;
}

// The number of a kept-edits name: 0 for LEAF.save, N for LEAF.save.N; -1
// for any other name.
long KeptNumber(const std::string& name, const std::string& leaf) {
  if (name == leaf) return 0;
  if (name.size() <= leaf.size() + 1 || name.compare(0, leaf.size() + 1, leaf + ".") != 0)
    return -1;
  const std::string digits = name.substr(leaf.size() + 1);
  // A leading zero is refused because KeptName could not rebuild the name: "LEAF.007" would come
  // back as "LEAF.7".
  if (digits.size() > kMaxDigits || digits[0] == '0') return -1;
  long n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return ec == std::errc() && end == digits.data() + digits.size() ? n : -1;
}

std::string KeptName(const std::string& first, long n) {
  return n == 0 ? first : first + "." + std::to_string(n);
}

// The numbers of the kept-edits names in the directory, in ascending order.
std::vector<long> KeptNumbers(const std::string& first) {
  std::vector<long> found;
  DIR* d = ::opendir(dos::HostDir(first).c_str());
  // A directory that cannot be opened looks like one without kept edits; WriteRecovery then starts
  // at number 0 and relies on new_only to spare an existing file.
  if (d == nullptr) return found;
  const std::string leaf = dos::HostLeaf(first);
  while (const dirent* e = ::readdir(d))
    if (const long n = KeptNumber(e->d_name, leaf); n >= 0) found.push_back(n);
  ::closedir(d);
  std::sort(found.begin(), found.end());
  return found;
}

// The values at load of what the session changed, in the dump's layout.
Json LoadedValues(const PairImage& base, const PairImage& session) {
  const Json b = Json::parse(DumpJson(base)), s = Json::parse(DumpJson(session));
  Json loaded = Json::object();
  const Json& bp = b.at("params");
  const Json& sp = s.at("params");
  Json params = Json::object();
  // The old value is stored, not the new one: a field loaded as 5 and changed to 7 gives 5. "raw"
  // is compared on its own below.
  for (const auto& [key, value] : bp.items())
    if (key != "raw" && (!sp.contains(key) || sp.at(key) != value)) params[key] = value;
  // An absent "raw" counts as an empty object, so bytes that only the session has still record
  // that there were none at load.
  const Json braw = bp.value("raw", Json::object());
  if (braw != sp.value("raw", Json::object())) params["raw"] = braw;
  if (!params.empty()) loaded["params"] = std::move(params);
  if (b.at("areas") != s.at("areas")) {
    // Every byte of each area given: "raw" even when it has none.
    Json areas = b.at("areas");
    for (Json& a : areas)
      if (!a.contains("raw")) a["raw"] = Json::object();
    loaded["areas"] = std::move(areas);
  }
  const Json btail = b.value("raw", Json::object());
  if (btail != s.value("raw", Json::object())) loaded["raw"] = btail;
  return loaded;
}

Json FileSums(uint64_t size, uint64_t sum) {
  Json f = Json::object();
  f["size"] = size;
  f["sum"] = Hex16(sum);
  return f;
}

struct Bad {
  JsonProblem problem;
};

void ReadFileSums(const Json& kept, const char* name, uint64_t& size, uint64_t& sum) {
  const std::string where = std::string(".kept[\"") + name + "\"]";
  if (!kept.contains(name) || !kept.at(name).is_object())
    throw Bad{{where, "is missing or not an object"}};
  const Json& f = kept.at(name);
  if (!f.contains("size") || !f.at("size").is_number_unsigned())
    throw Bad{{where + ".size", "is missing or not a size"}};
  size = f.at("size").get<uint64_t>();
  const Json* s = f.contains("sum") ? &f.at("sum") : nullptr;
  std::string hex = s != nullptr && s->is_string() ? s->get<std::string>() : "";
  const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), sum, 16);
  // from_chars alone would take "ff", or stop quietly at the "g" of "12g", so the length and the
  // end are tested too.
  if (hex.size() != 16 || ec != std::errc() || end != hex.data() + hex.size())
    throw Bad{{where + ".sum", "is missing or not 16 hexadecimal digits"}};
}

}  // namespace

std::string RecoveryPath(const Places& where) {
  const auto host = dos::HostPath(where.tavel);
  if (!host) return "";
  try {
    // The suffix goes on the name after links are followed, so the edits stand beside the file
    // itself. FindRecovery cuts these five characters off again to ask for the owner, so a suffix
    // of another length must change there too.
    return dos::FollowLinks(*host, where.tavel) + ".save";
  } catch (const dos::IoError&) {
    return "";
  }
}

PairSums SumsOf(const PairImage& image, uint64_t tavel_size) {
  PairSums s;
  s.tavel_size = tavel_size;
  s.tavel_sum = dos::Fnv1a(image.params.bytes.data(), image.params.bytes.size());
  const Bytes areas = image.AreasBytes();
  s.areas_size = areas.size();
  s.areas_sum = dos::Fnv1a(areas.data(), areas.size());
  return s;
}

std::string WriteRecovery(const Places& where, const PairImage& session, const PairImage& base,
                          const PairSums& base_sums) {
  const std::string first = RecoveryPath(where);
  if (first.empty()) throw dos::IoError(dos::kPathNotFound, where.tavel);
  Json doc = Json::parse(DumpJson(session));
  Json kept = Json::object();
  kept["TAVEL.PRM"] = FileSums(base_sums.tavel_size, base_sums.tavel_sum);
  kept["AREAS.PRM"] = FileSums(base_sums.areas_size, base_sums.areas_sum);
  kept["loaded"] = LoadedValues(base, session);
  doc["kept"] = std::move(kept);
  const std::string text = doc.dump(2) + "\n";
  dos::ReplaceOptions options;
  options.mode = 0600;
  // The retry loop below needs this: a name taken meanwhile fails with EEXIST instead of being
  // overwritten.
  options.new_only = true;
  // Past every name in use, whoever's it is, so that older kept edits stay;
  // when the numbers run out, the first free one.
  const std::vector<long> used = KeptNumbers(first);
  // With 0, 1 and 4 in use this gives 5; the gaps at 2 and 3 are left.
  long n = used.empty() ? 0 : used.back() + 1;
  // Room for all retries must remain within six digits: 999898 as the highest gives 999899, whose
  // hundredth retry is 999999, but 999899 as the highest sends the search back to the lowest free
  // number from 1.
  if (n + kMaxTries > kMaxNumber)
    for (n = 1; std::binary_search(used.begin(), used.end(), n);) ++n;
  for (int attempt = 0;; ++attempt, ++n) {
    const std::string path = KeptName(first, n);
    try {
      dos::ReplaceFile(dos::FileName{path, path}, Bytes(text.begin(), text.end()), options);
      return path;
    } catch (const dos::IoError& e) {
      // Another process can take the name between the listing and the write, so EEXIST moves on to
      // the next number; any other error ends the attempt at once.
      if (e.host_errno != EEXIST || attempt >= kMaxTries) throw;
    }
  }
}

std::optional<JsonProblem> SplitKept(std::string_view text, KeptText& out) {
  out = {};
  Json doc;
  try {
    doc = Json::parse(text.begin(), text.end());
  } catch (const Json::exception&) {
    out.dump = std::string(text);
    return std::nullopt;
  }
  if (!doc.is_object() || !doc.contains("kept")) {
    out.dump = std::string(text);
    return std::nullopt;
  }
  try {
    const Json& kept = doc.at("kept");
    if (!kept.is_object()) throw Bad{{".kept", "is not an object"}};
    KeptText::Base base;
    ReadFileSums(kept, "TAVEL.PRM", base.sums.tavel_size, base.sums.tavel_sum);
    ReadFileSums(kept, "AREAS.PRM", base.sums.areas_size, base.sums.areas_sum);
    if (!kept.contains("loaded") || !kept.at("loaded").is_object())
      throw Bad{{".kept.loaded", "is missing or not an object"}};
    Json loaded = Json::object();
    // LoadJson reads "loaded" as a document of its own, so it gets the format of the whole text,
    // or 1 when that names none.
    loaded["format"] = doc.value("format", Json(1));
    for (const auto& [key, value] : kept.at("loaded").items()) {
      if (key == "format") throw Bad{{".kept.loaded.format", "is not a value a session changes"}};
      loaded[key] = value;
    }
    base.loaded = loaded.dump();
    out.base = std::move(base);
  } catch (const Bad& bad) {
    return bad.problem;
  }
  doc.erase("kept");
  out.dump = doc.dump(2) + "\n";
  return std::nullopt;
}

std::optional<JsonProblem> ApplyKept(const KeptText& kept, const PairImage& current,
                                     const PairSums& now, const std::function<AreaRec()>& new_area,
                                     AppliedKept& out) {
  out = {};
  out.image = current;
  if (!kept.base || kept.base->sums == now) return LoadJson(kept.dump, out.image, new_area);
  out.files_changed = true;
  // The session's version whole, and the version it was made on.
  PairImage session;
  if (auto problem = LoadJson(kept.dump, session, new_area)) return problem;
  // "loaded" holds only what changed, so the rest must come from the session. If A went from 5 to
  // 7 and B stayed 3, base becomes A=5, B=3; against a current A=5, B=9 the merge gives A=7, B=9.
  PairImage base = session;
  if (auto problem = LoadJson(kept.base->loaded, base, new_area)) {
    problem->path = ".kept.loaded" + (problem->path == "." ? std::string() : problem->path);
    return problem;
  }
  Merged merged = MergeEdits(base, session, current);
  out.image = std::move(merged.image);
  out.conflicts = std::move(merged.conflicts);
  return std::nullopt;
}

FoundKept FindRecovery(const Places& where) {
  FoundKept found;
  const std::string first = RecoveryPath(where);
  if (first.empty()) return found;
  // Kept edits of TAVEL.PRM's owner are trusted as the user's own.
  const uid_t owner = dos::OwnerOf(first.substr(0, first.size() - 5));
  const std::vector<long> numbers = KeptNumbers(first);
  for (auto n = numbers.rbegin(); n != numbers.rend(); ++n) {
    const std::string path = KeptName(first, *n);
    dos::SideCheck check;
    const int fd = dos::OpenSideFile(path, O_RDONLY, owner, check);
    if (fd < 0) {
      if (check.fault != dos::SideCheck::kMissing)
        found.refused.push_back(EscapeControls(path) + ": " + check.What());
      continue;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && uint64_t(st.st_size) <= kMaxKept;
    KeptEdits k;
    if (ok) {
      k.path = path;
      k.mtime = st.st_mtim.tv_sec;
      k.owner = st.st_uid;
      k.text.resize(size_t(st.st_size));
      size_t got = 0;
      // read may return less than asked; a file that shrank meanwhile ends the loop early and
      // fails the length test.
      while (got < k.text.size()) {
        const ssize_t r = ::read(fd, k.text.data() + got, k.text.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += size_t(r);
      }
      ok = got == k.text.size();
    }
    ::close(fd);
    if (ok) {
      k.mtime_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
      k.number = *n;
      found.usable.push_back(std::move(k));
    } else
      found.refused.push_back(EscapeControls(path) + ": cannot be read");
  }
  // The newest first: by when they were kept, then by name.
  std::stable_sort(
      found.usable.begin(), found.usable.end(), [](const KeptEdits& a, const KeptEdits& b) {
        // Nanoseconds separate edits kept within one second; equal times go by the higher number.
        return a.mtime_ns != b.mtime_ns ? a.mtime_ns > b.mtime_ns : a.number > b.number;
      });
  return found;
}

// The directory is synced so that the removal outlasts a crash; a failed unlink is not reported.
void RemoveRecovery(const std::string& path) {
  if (!path.empty() && ::unlink(path.c_str()) == 0) dos::SyncDir(dos::HostDir(path));
}

std::string KeptWhen(int64_t mtime) {
  const time_t t = time_t(mtime);
  struct tm local;
  char buf[32] = "";
  if (localtime_r(&t, &local) != nullptr) std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &local);
  return buf;
}

}  // namespace tavel
