// An exported area list merged into any bytes as the tosser's file, of each
// kind: the file's bytes come first and stay as they are (its DOS end-of-file
// marks last), every added line is one the export made, the file's own areas
// named as kept are none of AREAS.PRM's echoes, and a second merge into the
// result adds nothing. The first byte picks the kind and the encoding.
#include "store/area_export.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "store/fields.h"

using namespace tavel;

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

AreaRec Area(uint8_t kind, const char* tag, const char* path, const char* title, uint8_t aka) {
  AreaRec a{};
  DefaultArea(a, "");
  a.Set(ar::Kind, kind);
  a.Set(ar::Tag, tag);
  a.Set(ar::Path, path);
  a.Set(ar::Title, title);
  a.Set(ar::AkaNumber, aka);
  return a;
}

const PairImage& Pair() {
  static const PairImage pair = [] {
    PairImage p;
    DefaultParams(p.params);
    p.params.SetMainAddress({2, 280, 1, 0});
    p.params.SetAka(1, {2, 280, 1, 7});
    p.areas = std::vector<AreaRec>{
        Area(kKindEcho, "FIDO.CHAT", "C:\\CHAT\\", "Fido chat", 0),
        Area(kKindEcho, "linux", "C:\\LINUX\\", "Linux \x84", 1),
        Area(kKindPassthru, "PASS", "", "", 0),
        Area(kKindEcho, "A", "12", "", 0),
    };
    return p;
  }();
  return pair;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const ListKind kind = data[0] % 3 == 0   ? ListKind::kAreasBbs
                        : data[0] % 3 == 1 ? ListKind::kEchoList
                                           : ListKind::kFidoconfig;
  const bool utf8 = data[0] & 4;
  const std::string_view existing(reinterpret_cast<const char*>(data + 1), size - 1);
  const AreaLines lines = ExportLines(Pair(), kind);
  // No include is read: the merge stops at one, and at a file it cannot add to.
  const ListSource source{"fuzz.cfg", {}, [](const std::string&) {
                            return FidoFile{"", "", "not read"};
                          }};
  const MergedList merged = MergeAreaLines(kind, Pair(), lines, existing, utf8, source);
  if (merged.fatal) return 0;

  std::string_view body = existing;
  while (!body.empty() && body.back() == '\x1A') body.remove_suffix(1);
  const std::string_view marks = existing.substr(body.size());
  const std::string_view text = merged.text;
  if (text.substr(0, body.size()) != body) Fail("the file's bytes changed");
  if (text.size() < marks.size() || text.substr(text.size() - marks.size()) != marks)
    Fail("the end-of-file marks are not last");
  if (merged.added.empty() && !body.empty() && body.back() == '\n' && text != existing)
    Fail("nothing added, yet the text changed");

  std::set<std::string> made;
  for (const ExportedLine& l : lines.lines) made.insert(utf8 ? Cp437ToUtf8(l.text) : l.text);
  size_t system_lines = 0;
  for (const std::string& line : merged.added)
    if (!made.count(line) && ++system_lines > 1) Fail("a line the export did not make: " + line);
  if (system_lines > 0 && kind != ListKind::kAreasBbs) Fail("a system line outside AREAS.BBS");
  for (const TosserArea& a : merged.kept)
    if (a.tag == "FIDO.CHAT" || a.tag == "LINUX" || a.tag == "PASS")
      Fail("an area of AREAS.PRM named as kept: " + a.tag);

  const MergedList again = MergeAreaLines(kind, Pair(), lines, merged.text, utf8, source);
  if (!again.added.empty()) Fail("a second merge adds " + again.added[0]);
  return 0;
}
