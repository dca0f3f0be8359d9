/*
 * Turns the contents of a global record and of a list of area records into message lines, one for
 * each rule found broken. ParamProblems and AreaProblems collect lines in a local vector and go on
 * after a problem, so an empty result means that none of these rules was broken. They share one
 * helper that looks at stored length bytes and one that looks a path up on disk, so the result
 * also depends on what exists at the time of the call. The records themselves are read and not
 * changed.
 */
#include "app/check.h"

#include <map>

#include "config/convert.h"
#include "config/state.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "settings/directories.h"

namespace tavel {
namespace {

constexpr const char* kTavel = "TAVEL.PRM: ";
constexpr const char* kAreas = "AREAS.PRM: ";

// The records hold code page 437 text, while the messages are UTF-8, so a value is converted
// before it is quoted.
std::string Quoted(const std::string& cp437) {
  std::string quoted = "'";
  quoted += Cp437ToUtf8(cp437);
  quoted += "'";
  return quoted;
}

// The length byte of a text beyond its field.
template <size_t N>
void CheckLength(const ByteRecord<N>& rec, StrField f, const std::string& where,
                 std::vector<std::string>& out) {
  // The length byte is taken straight from the record instead of through Get, so the stored number
  // is what gets judged. A length equal to the maximum passes: with a maximum of 35, 35 is
  // accepted and 36 is reported.
  const uint8_t len = rec.bytes[f.offset];
  if (len > f.max)
    out.push_back(where + ": length " + std::to_string(len) + " is beyond the field's " +
                  std::to_string(f.max));
}

// The path check of the directories editor and the area editor.
void CheckExists(const std::string& path, bool is_file, const std::string& where,
                 std::vector<std::string>& out) {
  if (dos::FindFirst(PathSearchPattern(path, is_file))) return;
  out.push_back(where + ": " + (is_file ? "file " : "directory ") + Quoted(path) + " not found");
}

}  // namespace

std::vector<std::string> ParamProblems(const GlobalParams& p) {
  std::vector<std::string> out;
  const std::string t = kTavel;
  if (p.Get(gp::FormatVersion) != gp::kCurrentFormatVersion)
    out.push_back(t + "FormatVersion: " + std::to_string(p.Get(gp::FormatVersion)) + " is not " +
                  std::to_string(gp::kCurrentFormatVersion) + " (a save rewrites it)");
  CheckLength(p, gp::SysOp, t + "SysOp", out);
  for (int n = 1; n <= 10; ++n)
    CheckLength(p, gp::Origin(n), t + "Origins " + std::to_string(n), out);
  const struct {
    const char* name;
    StrField field;
  } texts[] = {{"QbbsPath", gp::QbbsPath},     {"UserList_1", gp::UserList_1},
               {"UserList_2", gp::UserList_2}, {"TossLog", gp::TossLog},
               {"EchoFile", gp::EchoFile},     {"Swap", gp::Swap},
               {"NodelPath", gp::NodelPath},   {"QuoteHeader", gp::QuoteHeader}};
  for (const auto& x : texts) CheckLength(p, x.field, t + x.name, out);
  for (int n = 1; n <= 10; ++n) {
    CheckLength(p, gp::Macro(n), t + "Macros " + std::to_string(n), out);
    CheckLength(p, gp::Shell(n), t + "Shells " + std::to_string(n), out);
  }
  for (int n = 1; n <= 20; ++n)
    CheckLength(p, gp::DomainName(n), t + "Domains " + std::to_string(n), out);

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
    // An empty file name counts as not set and is skipped. An empty directory is still handed to
    // CheckExists.
    if (x.is_file && value.empty()) continue;
    CheckExists(value, x.is_file, t + x.name, out);
  }
  return out;
}

std::vector<std::string> AreaProblems(const std::vector<AreaRec>& areas,
                                      const GlobalParams* params) {
  std::vector<std::string> out;
  std::map<std::string, size_t> tags;  // EchoMail tag to its first area
  for (size_t k = 1; k <= areas.size(); ++k) {
    // k counts from 1 because it is the area number shown in the messages; the vector index is one
    // less.
    const AreaRec& a = areas[k - 1];
    const std::string where = kAreas + std::string("area ") + std::to_string(k);
    CheckLength(a, ar::Title, where + ": Title", out);
    CheckLength(a, ar::Path, where + ": Path", out);
    CheckLength(a, ar::Tag, where + ": Tag", out);
    const uint8_t kind = a.Get(ar::Kind);
    if (kind < 1 || kind > 4)
      out.push_back(where + ": kind " + std::to_string(kind) + " is outside 1-4");
    const uint8_t origin = a.Get(ar::OriginNumber);
    if (origin < 1 || origin > 10)
      out.push_back(where + ": origin number " + std::to_string(origin) + " is outside 1-10");
    const uint8_t aka = a.Get(ar::AkaNumber);
    // The order of the tests keeps Aka() to numbers 1 to 10: 11 gives the range line alone, 0
    // passes without a lookup, and 3 is looked up when params is given.
    if (aka > 10)
      out.push_back(where + ": AKA number " + std::to_string(aka) + " is outside 0-10");
    else if (aka > 0 && params != nullptr && params->Aka(aka) == Address4D{})
      out.push_back(where + ": AKA number " + std::to_string(aka) +
                    " names an empty AKA (0:0/0.0)");
    if (kind == kKindEcho) {
      const std::string tag = a.Get(ar::Tag);
      if (tag.empty()) {
        out.push_back(where + ": EchoMail area without a tag");
      } else {
        bool lower = false;
        for (char c : tag) lower = lower || (c >= 'a' && c <= 'z');
        if (lower) out.push_back(where + ": tag " + Quoted(tag) + " holds lower-case letters");
        // Tags are compared without regard to ASCII case, so "Foo" in area 2 and "FOO" in area 5
        // clash. The messages still quote the tag as stored.
        std::string key = tag;
        for (char& c : key)
          if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        // emplace leaves an existing entry alone, so a third area with the same tag is also
        // reported against the first one, not the second.
        const auto [it, fresh] = tags.emplace(key, k);
        if (!fresh)
          out.push_back(where + ": tag " + Quoted(tag) + " is also the tag of area " +
                        std::to_string(it->second));
      }
    }
    // As the area editor checks a path that is not a board number.
    const std::string path = a.Get(ar::Path);
    // A kind outside 1-4 was reported above and gets no disk lookup here. Kind 4 is left out as
    // well, and so is a path such as "12", which IsInteger accepts.
    if (kind >= 1 && kind <= 3 && !IsInteger(path)) CheckExists(path, false, where + ": Path", out);
  }
  return out;
}

}  // namespace tavel
