// Edits of a session put on top of a pair another writer changed, both made
// by random operations on one base pair (field changes, areas inserted,
// deleted and moved). Checked: the table never holds more than 200 areas;
// when only the other writer changed anything, the result is the current
// pair byte for byte; when only the session did, it is the session's pair
// field for field; every field named as changed both ways names its file.
#include "store/merge.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/records.h"
#include "store/diff.h"
#include "store/fields.h"

using namespace tavel;

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

AreaRec AreaOf(uint8_t a, uint8_t b) {
  static const char* const kTags[] = {"", "", "FIDO", "fido", "LOCAL", "NET", "A", "B"};
  AreaRec r{};
  DefaultArea(r, "");
  r.Set(ar::Title, std::string("Area ") + char('A' + a % 6));
  r.Set(ar::Tag, kTags[b % 8]);
  r.Set(ar::Path, std::string("C:\\") + char('0' + (a >> 4) % 5));
  r.Set(ar::OriginNumber, uint8_t(b % 3 + 1));
  return r;
}

// One operation of four bytes on `image`.
void Apply(PairImage& image, const uint8_t* op) {
  auto& areas = image.areas;
  const size_t n = areas.size();
  const uint8_t at = op[2], value = op[3];
  switch (op[1] % 7) {
    case 0:
      if (n > 0) areas[at % n].Set(ar::Title, std::string("T") + char('a' + value % 4));
      break;
    case 1:
      if (n > 0) areas[at % n].Set(ar::Tag, value % 2 ? "FIDO" : "X" + std::to_string(value % 3));
      break;
    case 2:
      if (n < size_t(AreaTable::kMaxAreas))
        areas.insert(areas.begin() + long(at % (n + 1)), AreaOf(value, at));
      break;
    case 3:
      if (n > 0) areas.erase(areas.begin() + long(at % n));
      break;
    case 4:
      if (n > 1) {
        const AreaRec a = areas[at % n];
        areas.erase(areas.begin() + long(at % n));
        areas.insert(areas.begin() + long(value % n), a);
      }
      break;
    case 5:
      image.params.Set(gp::SysOp, "U" + std::to_string(value % 4));
      break;
    case 6:
      image.params.Set(gp::Origin(value % 10 + 1), std::string(at % 3, 'o'));
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // A small base, or one near the table's 200 areas.
  const size_t areas =
      data[0] >= 250 ? size_t(AreaTable::kMaxAreas) - (data[0] - 250) : data[0] % 40;
  const int sides = data[1] % 3;  // 0: the session only, 1: the other writer only, 2: both
  PairImage base;
  DefaultParams(base.params);
  for (size_t k = 0; k < areas; ++k)
    base.areas.push_back(AreaOf(uint8_t(k * 7 + data[0]), uint8_t(k * 13 + data[1])));
  PairImage session = base, current = base;
  for (size_t at = 2; at + 4 <= size; at += 4) {
    const bool mine = sides == 0 || (sides == 2 && data[at] % 2 == 0);
    Apply(mine ? session : current, data + at);
  }

  const Merged m = MergeEdits(base, session, current);
  if (m.image.areas.size() > size_t(AreaTable::kMaxAreas)) Fail("more than 200 areas");
  for (const std::string& c : m.conflicts)
    if (c.rfind("TAVEL.PRM: ", 0) != 0 && c.rfind("AREAS.PRM: ", 0) != 0)
      Fail("a conflict that names no file: " + c);
  if (sides == 1) {
    if (m.image.TavelBytes() != current.TavelBytes() ||
        m.image.AreasBytes() != current.AreasBytes())
      Fail("the other writer's pair changed by a session that changed nothing");
    if (!m.conflicts.empty()) Fail("conflicts without a change of the session");
  }
  if (sides == 0) {
    if (!m.conflicts.empty()) Fail("conflicts over files nobody else changed");
    auto values = [](const PairImage& image) {
      std::vector<std::string> v;
      for (const FieldValue& f : ParamValues(image.params)) v.push_back(f.name + "=" + f.bytes);
      for (const AreaRec& a : image.areas)
        for (const FieldValue& f : AreaValues(a)) v.push_back(f.name + "=" + f.bytes);
      return v;
    };
    if (values(m.image) != values(session))
      Fail("the session's pair not taken over the same files");
  }
  return 0;
}
