/*
 * Checks the records of the two files against the field catalogue and gathers what is wrong as
 * Problem values. PairProblems is the outer step: it judges each file's presence and size, then
 * hands whole records to ParamProblems and AreaProblems, which both run CheckRecord. The global
 * record goes first, because the areas need its AKAs to tell whether the one they name is empty.
 * The tags seen so far are the state that the areas of one call share. LookupFor and PathFound
 * hold the path rule, split so that a caller can learn which lookup applies without touching the
 * disk.
 */
#include "store/check.h"

#include <map>

#include "config/convert.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/dosfs.h"
#include "store/errors.h"
#include "store/fields.h"

namespace tavel {
namespace {

std::string Quoted(const std::string& cp437) {
  std::string quoted = "'";
  quoted += Cp437ToUtf8(cp437);
  quoted += "'";
  return quoted;
}

using fields::FieldSpec;
using fields::Kind;
using fields::Rule;

std::string UpperCase(std::string_view s) {
  return AsciiUpper(s);
}

// The checks of one record, field by field from the catalogue, in passes:
// the values a save writes, the texts' length bytes, the ranges, the tags,
// the paths. `prefix` names the record ("area 12"; empty for TAVEL.PRM).
// `tags` gathers the EchoMail tags of the areas seen so far.
template <size_t N>
void CheckRecord(const ByteRecord<N>& rec, std::span<const FieldSpec> specs, PairFile file,
                 const std::string& prefix, const GlobalParams* params,
                 std::map<std::string, size_t>* tags, size_t number, std::vector<Problem>& out) {
  // Names one entry of a list from 1, while the loops count from 0: k = 2 of Origins gives
  // "Origins 3", and in an area's record the prefix comes before it, as in "area 12: Tag".
  auto field_where = [&](const FieldSpec& f, int k) {
    std::string name = f.name;
    if (f.count) name += " " + std::to_string(k + 1);
    return prefix.empty() ? name : prefix + ": " + name;
  };
  // For an area this gives the prefix alone, since the messages used with it name the value
  // themselves; only the global record, which has no prefix, needs the field's name here.
  auto value_where = [&](const FieldSpec& f) { return prefix.empty() ? f.name : prefix; };
  // This byte means an area's kind only in an area record. For the global record it is some other
  // byte, which does no harm as long as the rules that look at `kind` stay out of that record's
  // catalogue.
  const uint8_t kind = rec.bytes[ar::Kind.offset];

  for (const FieldSpec& f : specs)
    if (f.rule == Rule::kCurrent && rec.bytes[f.offset] != f.initial)
      out.push_back({file, value_where(f),
                     std::to_string(rec.bytes[f.offset]) + " is not " + std::to_string(f.initial) +
                         " (a save rewrites it)"});

  for (const FieldSpec& f : specs) {
    if (f.kind != Kind::kText && f.kind != Kind::kDomain) continue;
    // A field that is no list has count 0 and still has to be visited once, hence the max with 1.
    for (int k = 0; k < std::max(f.count, 1); ++k) {
      // A domain entry is a small record with its text inside, so the offset of the name is added
      // to that of the entry; the limit is then the name's own and not the entry's.
      const StrField text =
          f.kind == Kind::kText
              ? StrField{fields::EntryOffset(f, k), f.max}
              : StrField{fields::EntryOffset(f, k) + dom::Name.offset, dom::Name.max};
      const uint8_t len = rec.bytes[text.offset];
      if (len > text.max)
        out.push_back({file, field_where(f, k),
                       "length " + std::to_string(len) + " is beyond the field's " +
                           std::to_string(text.max)});
    }
  }

  for (const FieldSpec& f : specs) {
    if (f.rule != Rule::kRange && f.rule != Rule::kAkaNumber) continue;
    const uint8_t v = rec.bytes[f.offset];
    const std::string what = std::string(f.what) + " " + std::to_string(v);
    // The range is tested first, so Aka() is asked only about a number the field allows. AKA 0 is
    // never looked up, and without `params` the test for an empty AKA is left out while the range
    // still counts.
    if (v < f.low || v > f.high)
      out.push_back({file, value_where(f),
                     what + " is outside " + std::to_string(f.low) + "-" + std::to_string(f.high)});
    else if (f.rule == Rule::kAkaNumber && v > 0 && params != nullptr &&
             params->Aka(v) == Address4D{})
      out.push_back({file, value_where(f), what + " names an empty AKA (0:0/0.0)"});
  }

  for (const FieldSpec& f : specs) {
    // Only EchoMail areas take part, so a tag left in an area of another kind is neither checked
    // nor held against a later one.
    if (f.rule != Rule::kEchoTag || kind != kKindEcho || tags == nullptr) continue;
    const std::string tag = rec.Get(StrField{f.offset, f.max});
    if (tag.empty()) {
      out.push_back({file, value_where(f), "EchoMail area without a tag"});
      continue;
    }
    if (UpperCase(tag) != tag)
      out.push_back({file, value_where(f), "tag " + Quoted(tag) + " holds lower-case letters"});
    // The key is the upper-case tag, so "Fido" and "FIDO" collide. emplace keeps the first entry:
    // if areas 3, 7 and 9 share a tag, both 7 and 9 are reported as doubles of area 3, and area 3
    // itself gets no such line.
    const auto [it, fresh] = tags->emplace(UpperCase(tag), number);
    if (!fresh)
      out.push_back(
          {file, value_where(f),
           "tag " + Quoted(tag) + " is also the tag of area " + std::to_string(it->second)});
  }

  // As the editors check a path after an edit; an area's only where its kind
  // has one.
  for (const FieldSpec& f : specs) {
    // Outside kinds 1 to 3 the path is not looked at; the kind byte itself is a matter for the
    // range pass.
    if (f.rule == Rule::kAreaPath && (kind < 1 || kind > 3)) continue;
    const std::string value = rec.Get(StrField{f.offset, f.max});
    const PathLookup lookup = LookupFor(f.rule, value);
    // The test for kNone has to come first, as it keeps values that need no lookup away from the
    // disk.
    if (lookup == PathLookup::kNone || PathFound(value, lookup == PathLookup::kFile)) continue;
    out.push_back(
        {file, field_where(f, 0),
         (lookup == PathLookup::kFile ? "file " : "directory ") + Quoted(value) + " not found"});
  }
}

}  // namespace

// An empty value asks for nothing under kFileWhenSet, but under kDirectory it is still looked up.
// An area's path that is an integer is no directory name, so it asks for no lookup either.
PathLookup LookupFor(fields::Rule rule, std::string_view value) {
  switch (rule) {
    case Rule::kDirectory:
      return PathLookup::kDirectory;
    case Rule::kFileWhenSet:
      return value.empty() ? PathLookup::kNone : PathLookup::kFile;
    case Rule::kAreaPath:
      return IsInteger(value) ? PathLookup::kNone : PathLookup::kDirectory;
    default:
      return PathLookup::kNone;
  }
}

bool PathFound(std::string_view path, bool is_file) {
  return dos::FindFirst(dos::PathSearchPattern(path, is_file));
}

std::vector<Problem> ParamProblems(const GlobalParams& p) {
  std::vector<Problem> out;
  // There are no AKAs to look up and no tags to gather for the global record, so both pointers are
  // null and CheckRecord skips those tests.
  CheckRecord(p, fields::kParamFields, PairFile::kTavel, "", nullptr, nullptr, 0, out);
  return out;
}

// One tag map serves the whole loop, which is how a double is found across records; the areas are
// numbered from 1, as the messages show them.
std::vector<Problem> AreaProblems(const std::vector<AreaRec>& areas, const GlobalParams* params) {
  std::vector<Problem> out;
  std::map<std::string, size_t> tags;  // EchoMail tag to its first area
  for (size_t k = 1; k <= areas.size(); ++k)
    CheckRecord(areas[k - 1], fields::kAreaFields, PairFile::kAreas, "area " + std::to_string(k),
                params, &tags, k, out);
  return out;
}

namespace {

// A directory as the operator knows it.
std::string ShownDir(const std::string& dir) {
  if (dir.empty() || dir == ".\\") return "the current directory";
  const auto host = dos::HostPath(dir);
  return host ? *host : Cp437ToUtf8(dir);
}

}  // namespace

std::vector<Problem> PairProblems(const Places& where, const PairRead& read) {
  std::vector<Problem> out;
  auto add = [&](std::vector<Problem> more) { out.insert(out.end(), more.begin(), more.end()); };
  // Stays null unless a whole TAVEL.PRM was read; the areas are then still checked, except for
  // AKAs that are empty.
  const GlobalParams* params = nullptr;
  const PairFile t = PairFile::kTavel, a = PairFile::kAreas;
  if (!read.tavel_part.found) {
    out.push_back({t, "file", "not found in " + ShownDir(where.program_dir)});
  } else if (!read.tavel_part.error) {
    const TavelFile& f = read.tavel;
    // Separate from the test of Whole() below: a file of the wrong size that still holds a whole
    // record gets this line and has its fields checked as well.
    if (f.size != gp::kSize)
      out.push_back({t, "file",
                     std::to_string(f.size) + " bytes, not the " + std::to_string(gp::kSize) +
                         " of one record"});
    if (f.Whole()) {
      params = &f.params;
      add(ParamProblems(f.params));
    } else {
      out.push_back(
          {t, "file", "too short to load; the program stops with error 100 (Disk read error)"});
    }
  }
  if (!read.areas_part.found) {
    out.push_back(
        {a, "file",
         "not found in " + ShownDir(where.program_dir) +
             (where.dromo_dir == where.program_dir ? "" : " nor in " + ShownDir(where.dromo_dir))});
  } else if (!read.areas_part.error) {
    const AreasFile& f = read.areas;
    if (f.TooMany()) {
      out.push_back({a, "file",
                     std::to_string(f.Records()) + " areas, more than " +
                         std::to_string(AreaTable::kMaxAreas)});
      out.push_back({a, "file",
                     "the program refuses to load it (error " + std::to_string(kRangeError) + ")"});
      // Leaving here also keeps AreaProblems from running on a list that does not stand for the
      // file.
      return out;  // the records are not read
    }
    if (!f.tail.empty()) {
      out.push_back({a, "file",
                     std::to_string(f.size) + " bytes; the last record is incomplete (" +
                         std::to_string(f.tail.size()) + " of " + std::to_string(ar::kSize) +
                         " bytes)"});
      out.push_back({a, "file", "the program stops loading it with error 100 (Disk read error)"});
    }
    // An incomplete last record does not stop this: the complete areas before it are checked all
    // the same.
    add(AreaProblems(f.areas, params));
  }
  return out;
}

const char* FileLeaf(PairFile file) {
  return file == PairFile::kTavel ? "TAVEL.PRM" : "AREAS.PRM";
}

}  // namespace tavel
