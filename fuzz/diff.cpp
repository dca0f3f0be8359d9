// Two random pairs through the area matcher and the change lines. Each area
// is made from four bytes of the input (a title, a tag, a path out of a few,
// and an origin number), so that equal records, tags, titles and paths come
// often. The matching is checked whole: both sides agree, no two areas left
// unmatched share what a pass matches by, the areas kept in place keep their
// order, the lines count what was added, deleted and moved, and 200 areas
// against 200 take well under a second.
#include "store/diff.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/records.h"
#include "platform/cp437.h"
#include "store/fields.h"

using namespace tavel;

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

AreaRec AreaOf(const uint8_t* p) {
  static const char* const kTags[] = {"", "", "FIDO", "fido", "LOCAL", "NET", "A", "B"};
  AreaRec a{};
  DefaultArea(a, "");
  a.Set(ar::Title, std::string("Area ") + char('A' + p[0] % 6));
  a.Set(ar::Tag, kTags[p[1] % 8]);
  a.Set(ar::Path, std::string("C:\\") + char('0' + p[2] % 5));
  a.Set(ar::Kind, p[1] % 8 < 2 ? kKindLocal : kKindEcho);
  a.Set(ar::OriginNumber, uint8_t(p[3] % 3 + 1));
  a.bytes[ar::ReservedTail] = uint8_t(p[3] >> 6);
  return a;
}

size_t Count(const std::vector<std::string>& lines, const std::string& part) {
  size_t n = 0;
  for (const std::string& l : lines) n += l.find(part) != std::string::npos;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t records = (size - 1) / 4;
  const size_t split = records == 0 ? 0 : data[0] * (records + 1) / 256;
  PairImage before, after;
  DefaultParams(before.params);
  after.params = before.params;
  for (size_t k = 0; k < records; ++k) {
    auto& side = k < split ? before.areas : after.areas;
    if (side.size() < size_t(AreaTable::kMaxAreas)) side.push_back(AreaOf(data + 1 + 4 * k));
  }
  const auto& b = before.areas;
  const auto& a = after.areas;

  const auto start = std::chrono::steady_clock::now();
  const AreaMatch m = MatchAreas(b, a);
  const std::vector<std::string> lines = AreaChanges(before, after);
  if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(500))
    Fail("the matcher took more than half a second");

  if (m.after_of.size() != b.size() || m.before_of.size() != a.size() || m.moved.size() != a.size())
    Fail("the match has the wrong size");
  size_t added = 0, deleted = 0, moved = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const int j = m.after_of[i];
    if (j < 0) {
      ++deleted;
    } else if (size_t(j) >= a.size() || m.before_of[size_t(j)] != int(i)) {
      Fail("the two sides of the match disagree");
    }
  }
  int last = -1;
  for (size_t j = 0; j < a.size(); ++j) {
    const int i = m.before_of[j];
    if (i < 0) {
      ++added;
      if (m.moved[j]) Fail("an added area moved");
      continue;
    }
    if (size_t(i) >= b.size() || m.after_of[size_t(i)] != int(j))
      Fail("the two sides of the match disagree");
    if (m.moved[j]) {
      ++moved;
    } else {
      if (i <= last) Fail("the areas kept in place are out of order");
      last = i;
    }
  }
  // What the passes match by: no pair of areas left unmatched shares it.
  for (size_t i = 0; i < b.size(); ++i) {
    if (m.after_of[i] >= 0) continue;
    for (size_t j = 0; j < a.size(); ++j) {
      if (m.before_of[j] >= 0) continue;
      auto shared = [&](const std::string& x, const std::string& y) {
        return !x.empty() && x == y;
      };
      if (b[i] == a[j] || shared(AsciiUpper(b[i].Get(ar::Tag)), AsciiUpper(a[j].Get(ar::Tag))) ||
          shared(b[i].Get(ar::Title), a[j].Get(ar::Title)) ||
          shared(b[i].Get(ar::Path), a[j].Get(ar::Path)))
        Fail("two areas left unmatched could have been matched");
    }
  }
  if (Count(lines, " added: ") != added || Count(lines, " deleted: ") != deleted ||
      Count(lines, " moved to ") != moved)
    Fail("the lines do not count what was added, deleted and moved");
  if (b.size() == a.size()) {
    bool same = true;
    for (size_t k = 0; k < b.size(); ++k) same = same && b[k] == a[k];
    if (same && !lines.empty()) Fail("lines for identical areas");
  }
  return 0;
}
