#include "store/check.h"

#include <map>

#include "config/convert.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/dosfs.h"
#include "store/errors.h"

namespace tavel {
namespace {

std::string Quoted(const std::string& cp437) {
  std::string quoted = "'";
  quoted += Cp437ToUtf8(cp437);
  quoted += "'";
  return quoted;
}

// The length byte of a text beyond its field.
template <size_t N>
void CheckLength(const ByteRecord<N>& rec, StrField f, PairFile file, const std::string& where,
                 std::vector<Problem>& out) {
  const uint8_t len = rec.bytes[f.offset];
  if (len > f.max)
    out.push_back(
        {file, where,
         "length " + std::to_string(len) + " is beyond the field's " + std::to_string(f.max)});
}

// The path check of the directories editor and the area editor.
void CheckExists(const std::string& path, bool is_file, PairFile file, const std::string& where,
                 std::vector<Problem>& out) {
  if (dos::FindFirst(dos::PathSearchPattern(path, is_file))) return;
  out.push_back({file, where, (is_file ? "file " : "directory ") + Quoted(path) + " not found"});
}

}  // namespace

std::vector<Problem> ParamProblems(const GlobalParams& p) {
  std::vector<Problem> out;
  const PairFile t = PairFile::kTavel;
  if (p.Get(gp::FormatVersion) != gp::kCurrentFormatVersion)
    out.push_back({t, "FormatVersion",
                   std::to_string(p.Get(gp::FormatVersion)) + " is not " +
                       std::to_string(gp::kCurrentFormatVersion) + " (a save rewrites it)"});
  CheckLength(p, gp::SysOp, t, "SysOp", out);
  for (int n = 1; n <= 10; ++n)
    CheckLength(p, gp::Origin(n), t, "Origins " + std::to_string(n), out);
  const struct {
    const char* name;
    StrField field;
  } texts[] = {{"QbbsPath", gp::QbbsPath},     {"UserList_1", gp::UserList_1},
               {"UserList_2", gp::UserList_2}, {"TossLog", gp::TossLog},
               {"EchoFile", gp::EchoFile},     {"Swap", gp::Swap},
               {"NodelPath", gp::NodelPath},   {"QuoteHeader", gp::QuoteHeader}};
  for (const auto& x : texts) CheckLength(p, x.field, t, x.name, out);
  for (int n = 1; n <= 10; ++n) {
    CheckLength(p, gp::Macro(n), t, "Macros " + std::to_string(n), out);
    CheckLength(p, gp::Shell(n), t, "Shells " + std::to_string(n), out);
  }
  for (int n = 1; n <= 20; ++n)
    CheckLength(p, gp::DomainName(n), t, "Domains " + std::to_string(n), out);

  // As the directories editor checks them after an edit.
  const struct {
    const char* name;
    StrField field;
    bool is_file;
  } paths[] = {{"QbbsPath", gp::QbbsPath, false},
               {"UserList_1", gp::UserList_1, true},
               {"UserList_2", gp::UserList_2, true},
               {"NodelPath", gp::NodelPath, false},
               {"Swap", gp::Swap, false},
               {"EchoFile", gp::EchoFile, true}};
  for (const auto& x : paths) {
    const std::string value = p.Get(x.field);
    if (x.is_file && value.empty()) continue;
    CheckExists(value, x.is_file, t, x.name, out);
  }
  return out;
}

std::vector<Problem> AreaProblems(const std::vector<AreaRec>& areas, const GlobalParams* params) {
  std::vector<Problem> out;
  const PairFile f = PairFile::kAreas;
  std::map<std::string, size_t> tags;  // EchoMail tag to its first area
  for (size_t k = 1; k <= areas.size(); ++k) {
    const AreaRec& a = areas[k - 1];
    const std::string where = "area " + std::to_string(k);
    CheckLength(a, ar::Title, f, where + ": Title", out);
    CheckLength(a, ar::Path, f, where + ": Path", out);
    CheckLength(a, ar::Tag, f, where + ": Tag", out);
    const uint8_t kind = a.Get(ar::Kind);
    if (kind < 1 || kind > 4)
      out.push_back({f, where, "kind " + std::to_string(kind) + " is outside 1-4"});
    const uint8_t origin = a.Get(ar::OriginNumber);
    if (origin < 1 || origin > 10)
      out.push_back({f, where, "origin number " + std::to_string(origin) + " is outside 1-10"});
    const uint8_t aka = a.Get(ar::AkaNumber);
    if (aka > 10)
      out.push_back({f, where, "AKA number " + std::to_string(aka) + " is outside 0-10"});
    else if (aka > 0 && params != nullptr && params->Aka(aka) == Address4D{})
      out.push_back(
          {f, where, "AKA number " + std::to_string(aka) + " names an empty AKA (0:0/0.0)"});
    if (kind == kKindEcho) {
      const std::string tag = a.Get(ar::Tag);
      if (tag.empty()) {
        out.push_back({f, where, "EchoMail area without a tag"});
      } else {
        bool lower = false;
        for (char c : tag) lower = lower || (c >= 'a' && c <= 'z');
        if (lower) out.push_back({f, where, "tag " + Quoted(tag) + " holds lower-case letters"});
        std::string key = tag;
        for (char& c : key)
          if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        const auto [it, fresh] = tags.emplace(key, k);
        if (!fresh)
          out.push_back(
              {f, where,
               "tag " + Quoted(tag) + " is also the tag of area " + std::to_string(it->second)});
      }
    }
    // As the area editor checks a path that is not a board number.
    const std::string path = a.Get(ar::Path);
    if (kind >= 1 && kind <= 3 && !IsInteger(path))
      CheckExists(path, false, f, where + ": Path", out);
  }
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
  const GlobalParams* params = nullptr;
  const PairFile t = PairFile::kTavel, a = PairFile::kAreas;
  if (!read.tavel_part.found) {
    out.push_back({t, "file", "not found in " + ShownDir(where.program_dir)});
  } else if (!read.tavel_part.error) {
    const TavelFile& f = read.tavel;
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
      return out;  // the records are not read
    }
    if (!f.tail.empty()) {
      out.push_back({a, "file",
                     std::to_string(f.size) + " bytes; the last record is incomplete (" +
                         std::to_string(f.tail.size()) + " of " + std::to_string(ar::kSize) +
                         " bytes)"});
      out.push_back({a, "file", "the program stops loading it with error 100 (Disk read error)"});
    }
    add(AreaProblems(f.areas, params));
  }
  return out;
}

const char* FileLeaf(PairFile file) {
  return file == PairFile::kTavel ? "TAVEL.PRM" : "AREAS.PRM";
}

}  // namespace tavel
