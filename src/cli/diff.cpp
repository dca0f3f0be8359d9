#include "cli/diff.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/output.h"
#include "config/records.h"
#include "platform/batch_host.h"
#include "platform/dos_names.h"
#include "platform/dosfs.h"
#include "platform/file_io.h"
#include "platform/text_escape.h"
#include "store/diff.h"
#include "store/errors.h"
#include "store/fields.h"
#include "store/journal.h"
#include "store/json.h"
#include "store/pair.h"
#include "store/places.h"
#include "store/read.h"
#include "store/recovery.h"

namespace tavel::cli {
namespace {

constexpr int kDiffers = 1;
constexpr int kTrouble = 2;

// Trouble that ends the comparison: the line after "tavelsetup: ".
struct Trouble {
  std::string line;
};
[[noreturn]] void Refuse(std::string line) {
  throw Trouble{std::move(line)};
}

// The files as the command line's loaders take them: what they refuse is
// trouble here too.
constexpr PairRules kRules{.keep_tail = true, .keep_partial = false};
void TakeTavel(const TavelFile& f, const std::string& name, Version& v) {
  tavel::TakeTavel(v.image, f, name, kRules);
  v.tavel = true;
}
void TakeAreas(const AreasFile& f, const std::string& name, Version& v) {
  tavel::TakeAreas(v.image, f, name, kRules);
  v.areas = true;
}

// A save that did not finish leaves a mix of the old and the new pair; a
// reader that writes nothing cannot finish it.
void RefuseUnfinished(const Places& where) {
  if (CheckJournal(where).state == JournalState::kEnded)
    Refuse(Shown(where.tavel) +
           ": a save of the pair did not finish; tavelsetup --check finishes it");
}

Version ReadVersion(const Places& where) {
  RefuseUnfinished(where);
  const PairRead r = ReadPair(where, kMaxTavelTail);
  Version v;
  v.tavel_name = where.tavel;
  v.areas_name = where.areas;
  r.tavel_part.Rethrow();
  if (r.tavel_part.found) TakeTavel(r.tavel, where.tavel, v);
  r.areas_part.Rethrow();
  if (r.areas_part.found) TakeAreas(r.areas, where.areas, v);
  return v;
}

// The backup a save makes of `dos_name`: `leaf` in the directory of the file
// a link names, matched as DOS matches names; `dos_dir` + `leaf` when the name
// is no link.
std::string BackupOf(const std::string& dos_name, const std::string& dos_dir, const char* leaf) {
  const std::string beside = dos_dir + leaf;
  const auto host = dos::HostPath(dos_name);
  if (!host) return beside;
  std::string target;
  try {
    target = dos::FollowLinks(*host, dos_name);
  } catch (const dos::IoError&) {
    return beside;
  }
  if (target == *host) return beside;
  const std::string dir = dos::HostDir(target);
  return dos::Utf8ToCp437(dos::InDir(dir, dos::MatchEntry(dir, leaf).value_or(leaf)))
      .value_or(beside);
}

// A read whose file may be missing: nullopt then.
template <typename Read>
auto IfThere(Read read) -> std::optional<decltype(read())> {
  try {
    return read();
  } catch (const dos::IoError& e) {
    if (e.code == dos::kFileNotFound || e.code == dos::kPathNotFound) return std::nullopt;
    throw;
  }
}

}  // namespace

Version ReadBackups(const Places& where) {
  Version v;
  v.tavel_leaf = "TAVEL.BAK";
  v.areas_leaf = "AREAS.BAK";
  v.tavel_name = BackupOf(where.tavel, where.program_dir, "TAVEL.BAK");
  v.areas_name = BackupOf(where.areas, where.mail_dir, "AREAS.BAK");
  if (const auto f = IfThere([&] { return ReadTavel(v.tavel_name, kMaxTavelTail); }))
    TakeTavel(*f, v.tavel_name, v);
  if (const auto f = IfThere([&] { return ReadAreas(v.areas_name); }))
    TakeAreas(*f, v.areas_name, v);
  return v;
}

std::vector<std::string> ChangeLines(const PairImage& before, const PairImage& after) {
  auto lines = [&](RawBytes raw) {
    std::vector<std::string> out = ParamChanges(before, after, raw, Marks());
    const std::vector<std::string> areas = AreaChanges(before, after, raw, Marks());
    out.insert(out.end(), areas.begin(), areas.end());
    return out;
  };
  std::vector<std::string> out = lines(RawBytes::kMeaningful);
  if (out.empty() &&
      (before.TavelBytes() != after.TavelBytes() || before.AreasBytes() != after.AreasBytes()))
    out = lines(RawBytes::kAll);
  return out;
}

bool SayMissing(const Version& v) {
  auto say = [](bool there, const std::string& leaf, const std::string& name) {
    if (!there) Err("tavelsetup: " + leaf + ": not found (" + Shown(name) + ")");
    return !there;
  };
  const bool tavel = say(v.tavel, v.tavel_leaf, v.tavel_name);
  return say(v.areas, v.areas_leaf, v.areas_name) || tavel;
}

namespace {

// OTHER as a directory, a host path or a DOS name.
bool NamesDirectory(const std::string& other) {
  if (other == "-") return false;
  if (dos::IsDir(other)) return true;
  const auto dos_name = dos::Utf8ToCp437(other);
  const auto host = dos_name ? dos::HostPath(*dos_name) : std::nullopt;
  return host && dos::IsDir(*host);
}

// The pair in the directory OTHER: its own files, DROMO not looked at.
Places OtherPlaces(const std::string& other) {
  Places where;
  try {
    where = Locate({other, MissingDir::kRefuse});
  } catch (const DirRefused& e) {
    const std::string what = e.what(), label = "DIRECTORY ";
    throw DirRefused(what.rfind(label, 0) == 0 ? "OTHER " + what.substr(label.size()) : what);
  }
  if (where.mail_dir != where.program_dir) {
    where.mail_dir = where.program_dir;
    where.areas = where.program_dir + "AREAS.PRM";
    where.areas_found = false;
  }
  return where;
}

std::string InputName(const std::string& file) {
  return file == "-" ? std::string("standard input") : EscapeControls(file);
}

// The file OTHER or FILE names, whole; a FIFO or a device, whose reading could
// wait for ever, is refused as --import refuses it.
std::string ReadInput(const std::string& file) {
  try {
    return ReadHostFile(file, kMaxJsonBytes, true);
  } catch (const HostFileError& e) {
    Refuse(InputName(file) + ": " +
           (e.error == EFBIG
                ? std::string("more than 16 MB, far more than a configuration; not read")
            : e.error == 0 ? std::string("not a regular file")
                           : std::strerror(e.error)));
  }
}

// The JSON onto the pair as --load takes it: what it leaves out stays as the
// files have it, or as new files would.
Version JsonVersion(const std::string& file, const Version& pair, const Places& where) {
  const std::string text = ReadInput(file);
  Version v;
  v.image = pair.image;
  v.tavel = v.areas = true;
  auto new_area = [&] { return NewArea(where); };
  if (!pair.tavel) DefaultParams(v.image.params);
  if (!pair.areas) v.image.areas = {new_area()};
  // Kept edits over files changed since bring only what the session changed.
  KeptText kept;
  AppliedKept applied;
  auto problem = SplitKept(text, kept);
  if (!problem)
    problem =
        ApplyKept(kept, v.image, SumsOf(v.image, v.image.TavelBytes().size()), new_area, applied);
  if (problem)
    Refuse(InputName(file) + ": " + problem->path + ": " + EscapeControls(problem->what));
  v.image = std::move(applied.image);
  return v;
}

// The changes of what both versions have; a file that one of them lacks is
// named on standard error.
struct Compared {
  std::vector<std::string> lines;
  bool missing = false;
};
Compared Compare(const Version& before, const Version& after, RawBytes raw) {
  Compared c;
  auto add = [&](std::vector<std::string> more) {
    c.lines.insert(c.lines.end(), more.begin(), more.end());
  };
  c.missing = SayMissing(before);
  c.missing = SayMissing(after) || c.missing;
  if (before.tavel && after.tavel) add(ParamChanges(before.image, after.image, raw, Marks()));
  if (before.areas && after.areas) add(AreaChanges(before.image, after.image, raw, Marks()));
  return c;
}

}  // namespace

int GuardedComparison(const std::function<int()>& body) {
  int status = 0;
  try {
    status = body();
  } catch (const Trouble& t) {
    Err("tavelsetup: " + t.line);
    status = kTrouble;
  } catch (const FileRefused& e) {
    Err(std::string("tavelsetup: ") + e.what());
    status = kTrouble;
  } catch (const DirRefused& e) {
    Err("tavelsetup: " + EscapeControls(e.what()));
    status = kTrouble;
  } catch (const dos::IoError& e) {
    Err(Fatal(e));
    status = kTrouble;
  } catch (const TooManyAreas& e) {
    Err(Fatal(e));
    status = kTrouble;
  }
  // A failed write is said once, by the caller.
  return OutputError() != 0 ? kTrouble : status;
}

namespace {

RawBytes RawOf(const Request& r) {
  return r.raw ? RawBytes::kAll : RawBytes::kMeaningful;
}

void Print(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) Out(line + "\n");
}

}  // namespace

int Diff(const Request& r) {
  return GuardedComparison([&] {
    const Places where = Locate({r.directory, MissingDir::kRefuse});
    // The old side first, as git diff REV has it: the backups or OTHER.
    const Version after = ReadVersion(where);
    const Version before = r.file.empty()           ? ReadBackups(where)
                           : NamesDirectory(r.file) ? ReadVersion(OtherPlaces(r.file))
                                                    : JsonVersion(r.file, after, where);
    const Compared c = Compare(before, after, RawOf(r));
    Print(c.lines);
    // A file that one side lacks differs, as diff -N has it.
    return c.missing || !c.lines.empty() ? kDiffers : 0;
  });
}

int Fields(const Request& r) {
  return GuardedComparison([&] {
    const std::string text = ReadInput(r.file);
    const std::string input = InputName(r.file);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const size_t size = text.size();
    PairImage image;
    bool tavel = false, areas = false;
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && text[first] == '{') {
      DefaultParams(image.params);
      auto new_area = [] {
        AreaRec rec{};
        DefaultArea(rec, "");
        return rec;
      };
      // Kept edits: their configuration, without the record of what they
      // were made on.
      KeptText kept;
      auto problem = SplitKept(text, kept);
      if (!problem) problem = LoadJson(kept.dump, image, new_area);
      if (problem) Refuse(input + ": " + problem->path + ": " + EscapeControls(problem->what));
      tavel = areas = true;
    } else if (size == gp::kSize || (size > gp::kSize && size % ar::kSize != 0)) {
      if (size > gp::kSize + kMaxTavelTail) Refuse(TavelTooLongLine(input, size));
      std::copy_n(bytes, gp::kSize, image.params.bytes.begin());
      image.tavel_tail.assign(bytes + gp::kSize, bytes + size);
      tavel = true;
    } else if (size % ar::kSize == 0) {
      if (size / ar::kSize > size_t(AreaTable::kMaxAreas))
        Refuse(input + ": " + std::to_string(size / ar::kSize) + " areas, more than " +
               std::to_string(AreaTable::kMaxAreas));
      image.areas.resize(size / ar::kSize);
      for (size_t k = 0; k < image.areas.size(); ++k)
        std::copy_n(bytes + k * ar::kSize, ar::kSize, image.areas[k].bytes.begin());
      areas = true;
    } else {
      Refuse(input + ": " + std::to_string(size) + " bytes, neither a TAVEL.PRM (" +
             std::to_string(gp::kSize) + " bytes) nor an AREAS.PRM (records of " +
             std::to_string(ar::kSize) + " bytes)");
    }
    if (tavel) Print(ParamFields(image, RawOf(r)));
    if (areas) Print(AreaFields(image, RawOf(r)));
    return 0;
  });
}

}  // namespace tavel::cli
