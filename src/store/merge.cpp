#include "store/merge.h"

#include <algorithm>
#include <span>

#include "store/diff.h"
#include "store/fields.h"

namespace tavel {
namespace {

using fields::FieldSpec;
using fields::Kind;

size_t ElementSize(const FieldSpec& f) {
  switch (f.kind) {
    case Kind::kByte:
    case Kind::kSwitch:
      return 1;
    case Kind::kAddress:
      return kAddressSize;
    case Kind::kText:
      return size_t(f.max) + 1;
    case Kind::kDomain:
      return gp::kDomainSize;
  }
  return 1;
}

// The value of a field element: the bytes it is made of, a text's counted
// characters only (what stands after them is no part of its value).
template <size_t N>
std::string ValueAt(const std::array<uint8_t, N>& a, const FieldSpec& f, size_t off) {
  auto text = [&](size_t at, uint8_t max) {
    const size_t len = std::min<size_t>(a[at], max);
    return std::string(reinterpret_cast<const char*>(&a[at]), len + 1);
  };
  if (f.kind == Kind::kText) return text(off, f.max);
  if (f.kind == Kind::kDomain) return char(a[off]) + text(off + 1, dom::Name.max);
  return std::string(reinterpret_cast<const char*>(&a[off]), ElementSize(f));
}

// The three-way merge of one record into `r`, which holds the current
// version: each field element the session changed is taken whole unless the
// current version changed it too; the bytes no field covers likewise, byte
// by byte, named together as "raw bytes".
template <size_t N>
void MergeRecord(const std::array<uint8_t, N>& b, const std::array<uint8_t, N>& s,
                 std::array<uint8_t, N>& r, std::span<const FieldSpec> specs,
                 const std::string& prefix, std::vector<std::string>& conflicts) {
  std::vector<bool> covered(N, false);
  for (const FieldSpec& f : specs)
    for (int k = 0; k < std::max(f.count, 1); ++k) {
      const size_t off = f.offset + size_t(k) * f.stride, size = ElementSize(f);
      std::fill(covered.begin() + long(off), covered.begin() + long(off + size), true);
      const std::string vb = ValueAt(b, f, off), vs = ValueAt(s, f, off), vr = ValueAt(r, f, off);
      if (vb == vs) continue;
      if (vr == vb) {
        std::copy_n(s.begin() + long(off), size, r.begin() + long(off));
      } else if (vr != vs) {
        std::string name = prefix + f.name;
        if (f.count > 0) name += "[" + std::to_string(k) + "]";
        conflicts.push_back(name);
      }
    }
  bool raw_conflict = false;
  for (size_t i = 0; i < N; ++i) {
    if (covered[i] || b[i] == s[i]) continue;
    if (r[i] == b[i])
      r[i] = s[i];
    else if (r[i] != s[i])
      raw_conflict = true;
  }
  if (raw_conflict) conflicts.push_back(prefix + "raw bytes");
}

void MergeTail(const Bytes& b, const Bytes& s, Bytes& r, const std::string& name,
               std::vector<std::string>& conflicts) {
  if (b == s) return;
  if (r == b)
    r = s;
  else if (r != s)
    conflicts.push_back(name + ": bytes after the records");
}

void MergeAreas(const PairImage& base, const PairImage& session, const PairImage& current,
                AreaList& out, std::vector<std::string>& conflicts) {
  const std::vector<AreaRec>&b = base.areas, &s = session.areas, &c = current.areas;
  const AreaMatch ms = MatchAreas(b, s), mc = MatchAreas(b, c);
  // The areas of the result: the current ones first, then those the session
  // added; `order` is their sequence.
  std::vector<AreaRec> pool(c.begin(), c.end());
  std::vector<bool> gone(c.size(), false);
  std::vector<int> pool_of_s(s.size(), -1);
  for (size_t i = 0; i < b.size(); ++i) {
    const int j = ms.after_of[i], k = mc.after_of[i];
    if (j >= 0 && k >= 0) {
      MergeRecord(b[i].bytes, s[size_t(j)].bytes, pool[size_t(k)].bytes, fields::kAreaFields,
                  "AREAS.PRM: area " + std::to_string(k + 1) + " " + AreaName(c[size_t(k)]) + ": ",
                  conflicts);
      pool_of_s[size_t(j)] = k;
    } else if (k >= 0) {
      if (c[size_t(k)] == b[i])
        gone[size_t(k)] = true;
      else
        conflicts.push_back("AREAS.PRM: area " + std::to_string(k + 1) + " " +
                            AreaName(c[size_t(k)]) + ": deleted by the edits, changed in the file");
    } else if (j >= 0 && s[size_t(j)] != b[i]) {
      conflicts.push_back("AREAS.PRM: area " + AreaName(s[size_t(j)]) +
                          ": changed by the edits, deleted in the file");
    }
  }
  std::vector<int> order(c.size());
  for (size_t k = 0; k < c.size(); ++k) order[k] = int(k);
  size_t count = c.size() - size_t(std::count(gone.begin(), gone.end(), true));
  // An area the session added or moved goes after the area that precedes it
  // in the session, as far as that one is in the result.
  for (size_t j = 0; j < s.size(); ++j) {
    const bool added = ms.before_of[j] < 0, moved = ms.moved[j] && pool_of_s[j] >= 0;
    if (!added && !moved) continue;
    if (added) {
      if (count >= size_t(AreaTable::kMaxAreas)) {
        conflicts.push_back("AREAS.PRM: area added by the edits: " + AreaDescription(s[j]) +
                            ": no room in the table");
        continue;
      }
      pool.push_back(s[j]);
      gone.push_back(false);
      pool_of_s[j] = int(pool.size() - 1);
      ++count;
    } else {
      order.erase(std::find(order.begin(), order.end(), pool_of_s[j]));
    }
    auto at = order.begin();
    for (size_t p = j; p-- > 0;)
      if (pool_of_s[p] >= 0) {
        const auto anchor = std::find(order.begin(), order.end(), pool_of_s[p]);
        if (anchor != order.end()) {
          at = anchor + 1;
          break;
        }
      }
    order.insert(at, pool_of_s[j]);
  }
  out.clear();
  for (const int p : order)
    if (!gone[size_t(p)]) out.push_back(pool[size_t(p)]);
}

}  // namespace

Merged MergeEdits(const PairImage& base, const PairImage& session, const PairImage& current) {
  Merged m;
  m.image = current;
  MergeRecord(base.params.bytes, session.params.bytes, m.image.params.bytes, fields::kParamFields,
              "TAVEL.PRM: ", m.conflicts);
  MergeTail(base.tavel_tail, session.tavel_tail, m.image.tavel_tail, "TAVEL.PRM", m.conflicts);
  MergeAreas(base, session, current, m.image.areas, m.conflicts);
  MergeTail(base.areas_tail, session.areas_tail, m.image.areas_tail, "AREAS.PRM", m.conflicts);
  return m;
}

}  // namespace tavel
