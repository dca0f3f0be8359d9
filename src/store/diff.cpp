/*
 * Compares two images of the pair, or lists one, by turning each record into a flat list of named
 * values in catalogue order. Two records of a kind give lists of equal length, so FieldChanges can
 * compare them by position, and RawDiffer then reports the bytes that no field covers. For the
 * areas MatchAreas must run first: it decides which old area each new one is, and AreaChanges
 * walks the new order with that answer, slipping the deleted areas in where they stood. All state
 * is local to a call, and the lines come back as strings without the files being touched.
 */
#include "store/diff.h"

#include <algorithm>
#include <deque>
#include <map>
#include <span>
#include <utility>

#include "platform/cp437.h"
#include "platform/file_io.h"
#include "platform/text_escape.h"
#include "store/fields.h"

namespace tavel {
namespace {

using fields::FieldSpec;
using fields::Kind;

const std::string kTavel = "TAVEL.PRM: ";
const std::string kAreas = "AREAS.PRM: ";

// At most this many runs of offsets in one "raw bytes changed" line.
constexpr int kMaxRanges = 10;

// Control bytes are escaped before the quotes go on, so a text from a record can't send control
// codes to the terminal.
std::string Quoted(const std::string& utf8) {
  std::string q = "\"";
  q += EscapeControls(utf8);
  q += '"';
  return q;
}

// The text's own bytes, without the length byte. The length is cut to the field's maximum, so a
// bad one can't read into the next field: with a maximum of 35, a length byte of 200 gives 35
// bytes.
std::string Counted(std::span<const uint8_t> b, size_t off, uint8_t max) {
  const size_t len = std::min<size_t>(b[off], max);
  return std::string(reinterpret_cast<const char*>(&b[off + 1]), len);
}

// Which values come out, and in what order, depends on `specs` alone and never on the bytes;
// FieldChanges relies on that when it pairs two lists by index.
std::vector<FieldValue> Values(std::span<const uint8_t> b, std::span<const FieldSpec> specs) {
  std::vector<FieldValue> out;
  auto text = [&](std::string name, size_t off, uint8_t max) {
    out.push_back({std::move(name), Quoted(fields::TextAt(b, off, max)), Counted(b, off, max)});
  };
  auto byte = [&](std::string name, size_t off) {
    out.push_back({std::move(name), std::to_string(b[off]), std::string(1, char(b[off]))});
  };
  for (const FieldSpec& f : specs)
    for (int k = 0; k < std::max(f.count, 1); ++k) {
      // Entries of a list lie `stride` bytes apart: entry 2 starts at offset + 2 * stride and is
      // named "[2]", counted from 0 here, unlike the problems of --check.
      const size_t off = f.offset + size_t(k) * f.stride;
      std::string name = f.name;
      if (f.count > 0) {
        name += '[';
        name += std::to_string(k);
        name += ']';
      }
      switch (f.kind) {
        case Kind::kByte:
          byte(name, off);
          break;
        // Any byte but 0 is on, and the compared bytes are made equal too, so a switch going from
        // 1 to 255 gives no change line.
        case Kind::kSwitch: {
          const bool on = b[off] != 0;
          out.push_back({name, on ? "true" : "false", on ? "1" : "0"});
          break;
        }
        // The raw bytes are what is compared; the text is only for showing.
        case Kind::kAddress:
          out.push_back({name, AddressText(fields::AddressAt(b, off)),
                         std::string(reinterpret_cast<const char*>(&b[off]), kAddressSize)});
          break;
        case Kind::kText:
          text(name, off, f.max);
          break;
        // One entry gives two values, so a change of the zone alone doesn't repeat the name.
        case Kind::kDomain:
          byte(name + ".zone", off + dom::Zone.offset);
          text(name + ".name", off + dom::Name.offset, dom::Name.max);
          break;
      }
    }
  return out;
}

// One line a field whose value differs.
void FieldChanges(const std::vector<FieldValue>& before, const std::vector<FieldValue>& after,
                  const std::string& prefix, const ChangeMarks& marks,
                  std::vector<std::string>& out) {
  for (size_t k = 0; k < before.size() && k < after.size(); ++k)
    if (before[k].bytes != after[k].bytes)
      out.push_back(prefix + before[k].name + ": " + marks.old_on + before[k].shown + marks.off +
                    " -> " + marks.new_on + after[k].shown + marks.off);
}

// The offsets of the bytes that differ and that neither record interprets;
// a byte that a field of either record covers is shown by that field's line.
void RawDiffer(std::span<const uint8_t> a, std::span<const uint8_t> b,
               std::span<const FieldSpec> specs, RawBytes raw, std::vector<size_t>& out) {
  // Both records are classified, because the length of a text decides which of its bytes are
  // slack. When "Joe Smith" becomes "Joe", the six bytes after "Joe" belong to the text in one
  // record only, so the field's line covers them and they are not listed again.
  const auto sa = fields::Classify(a, specs), sb = fields::Classify(b, specs);
  // Without kAll, a byte that is slack in either record is left out.
  const bool slack = raw == RawBytes::kAll;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && sa[i].free && sb[i].free && (slack || !(sa[i].slack || sb[i].slack)))
      out.push_back(i);
}

// The offsets (from `base`) where two runs of bytes after a record differ,
// a byte that only one of them has included.
void TailDiffer(const Bytes& a, const Bytes& b, size_t base, std::vector<size_t>& out) {
  // Works past the end of the shorter run: tails of 3 and 5 bytes with the same start give base +
  // 3 and base + 4.
  for (size_t k = 0; k < std::max(a.size(), b.size()); ++k)
    if (k >= a.size() || k >= b.size() || a[k] != b[k]) out.push_back(base + k);
}

// "2-5, 4059 (5 bytes)": the offsets in ascending order, as runs.
std::string Ranges(const std::vector<size_t>& offsets) {
  // The offsets must ascend without doubles, since a run grows only while the next offset is
  // exactly one more.
  std::string s;
  int runs = 0;
  for (size_t k = 0; k < offsets.size();) {
    size_t e = k;
    while (e + 1 < offsets.size() && offsets[e + 1] == offsets[e] + 1) ++e;
    // Reached only when a run beyond the limit exists, so exactly kMaxRanges runs end without the
    // dots. The byte count at the end still covers every offset, those not shown too.
    if (runs == kMaxRanges) {
      s += ", ...";
      break;
    }
    if (runs > 0) s += ", ";
    s += std::to_string(offsets[k]);
    if (e > k) {
      s += '-';
      s += std::to_string(offsets[e]);
    }
    ++runs;
    k = e + 1;
  }
  if (offsets.size() > 1) s += " (" + std::to_string(offsets.size()) + " bytes)";
  return s;
}

std::string TagOf(const AreaRec& a) {
  return EscapeControls(fields::TextAt(a.bytes, ar::Tag.offset, ar::Tag.max));
}
std::string TitleOf(const AreaRec& a) {
  return Quoted(fields::TextAt(a.bytes, ar::Title.offset, ar::Title.max));
}
// An area added, deleted or moved: its title and, when it has one, its tag.
std::string Described(const AreaRec& a) {
  const std::string tag = TagOf(a);
  return TitleOf(a) + (tag.empty() ? "" : " (" + tag + ")");
}
// An area whose fields changed: its tag, else its title.
std::string Named(const AreaRec& a) {
  const std::string tag = TagOf(a);
  return "(" + (tag.empty() ? TitleOf(a) : tag) + ")";
}
// An area in the field listing: its tag, else its path, else its title.
std::string Keyed(const AreaRec& a) {
  if (const std::string tag = TagOf(a); !tag.empty()) return "(" + tag + ")";
  const std::string path = fields::TextAt(a.bytes, ar::Path.offset, ar::Path.max);
  return "(" + (path.empty() ? TitleOf(a) : Quoted(path)) + ")";
}

// Field lines and the raw runs of one record; raw offsets from `base`.
void ListRecord(std::span<const uint8_t> b, std::span<const FieldSpec> specs, RawBytes raw,
                const std::string& prefix, std::vector<std::string>& out) {
  for (const FieldValue& v : Values(b, specs)) out.push_back(prefix + v.name + ": " + v.shown);
  // A run ends before r.last, so its length is r.last - r.first.
  for (const fields::Run& r : fields::RawRuns(b, specs, raw == RawBytes::kAll))
    out.push_back(prefix + "raw[" + std::to_string(r.first) +
                  "]: " + fields::Hex(b.subspan(r.first, r.last - r.first)));
}

}  // namespace

std::vector<FieldValue> ParamValues(const GlobalParams& params) {
  return Values(params.bytes, fields::kParamFields);
}

std::vector<FieldValue> AreaValues(const AreaRec& area) {
  return Values(area.bytes, fields::kAreaFields);
}

std::string AreaName(const AreaRec& area) {
  return Named(area);
}

std::string AreaDescription(const AreaRec& area) {
  return Described(area);
}

// Works in three steps: unmoved identical records by common subsequence, the rest by ever weaker
// keys, and last the choice of which matched areas count as moved. The steps only add links, so an
// earlier and stronger match is never undone by a later one.
AreaMatch MatchAreas(const std::vector<AreaRec>& before, const std::vector<AreaRec>& after) {
  const size_t n = before.size(), m = after.size();
  AreaMatch r;
  r.after_of.assign(n, -1);
  r.before_of.assign(m, -1);
  r.moved.assign(m, false);
  // The two directions are always set together; every area is linked at most once, so the indices
  // in after_of are distinct, which the chain below needs.
  auto link = [&](size_t i, size_t j) {
    r.after_of[i] = int(j);
    r.before_of[j] = int(i);
  };
  auto hash = [](const AreaRec& a) { return dos::Fnv1a(a.bytes.data(), a.bytes.size()); };
  std::vector<uint64_t> hb(n), ha(m);
  std::transform(before.begin(), before.end(), hb.begin(), hash);
  std::transform(after.begin(), after.end(), ha.begin(), hash);
  // The hashes spare most full comparisons in the quadratic loop; the records are still compared
  // when they agree, so a collision can't pair different areas.
  auto same = [&](size_t i, size_t j) { return hb[i] == ha[j] && before[i] == after[j]; };

  // The longest common subsequence of whole records: lcs[i][j] is that of
  // the areas from i and from j on.
  const size_t w = m + 1;
  // One flat table with a row and a column of zeros past the end, so the loops need no bounds
  // test. At 200 areas a side it has 201 * 201 cells.
  std::vector<uint32_t> lcs((n + 1) * w, 0);
  // Runs backwards because each cell needs the ones below it and to its right.
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      lcs[i * w + j] = same(i, j) ? lcs[(i + 1) * w + j + 1] + 1
                                  : std::max(lcs[(i + 1) * w + j], lcs[i * w + j + 1]);
  // Follows the table from the front, linking equal records and otherwise stepping to the side
  // that keeps the longer rest. On a tie the old area is skipped: with A, B before and B, A after,
  // A is passed over, B is linked, and A is left to the passes.
  for (size_t i = 0, j = 0; i < n && j < m;) {
    if (same(i, j)) {
      link(i++, j++);
    } else if (lcs[(i + 1) * w + j] >= lcs[i * w + j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }

  // The areas left, paired in order by a key; an empty key pairs nothing.
  auto pass = [&](auto key) {
    // Per key, the new areas still free in their order. Old areas take from the front, so of
    // several areas with one title the first old one gets the first new one.
    std::map<std::string, std::deque<size_t>> waiting;
    for (size_t j = 0; j < m; ++j)
      if (r.before_of[j] < 0)
        if (std::string k = key(after[j]); !k.empty()) waiting[k].push_back(j);
    for (size_t i = 0; i < n; ++i) {
      if (r.after_of[i] >= 0) continue;
      // Empty keys were never put in `waiting`, so an old area with an empty key finds nothing
      // here.
      const auto it = waiting.find(key(before[i]));
      if (it == waiting.end() || it->second.empty()) continue;
      link(i, it->second.front());
      it->second.pop_front();
    }
  };
  // Picks up identical records that the subsequence had to leave out because they changed their
  // order. It comes before the weaker keys so that an exact copy isn't lost to an area that merely
  // shares a title.
  pass([](const AreaRec& a) { return std::string(a.bytes.begin(), a.bytes.end()); });
  pass([](const AreaRec& a) { return AsciiUpper(a.Get(ar::Tag)); });
  // The zero byte keeps title and path apart, so "AB" with "C" is not taken for "A" with "BC".
  pass([](const AreaRec& a) { return a.Get(ar::Title) + '\0' + a.Get(ar::Path); });
  pass([](const AreaRec& a) { return a.Get(ar::Title); });
  pass([](const AreaRec& a) { return a.Get(ar::Path); });

  // The longest chain of matched areas in the order of both (most unchanged
  // areas on a tie) stays in place; the others moved.
  std::vector<size_t> olds;
  for (size_t i = 0; i < n; ++i)
    if (r.after_of[i] >= 0) olds.push_back(i);
  const size_t k = olds.size();
  // Pairs compare by their first member and then the second, which is just the rule wanted: length
  // decides, and unchanged areas count only between chains of equal length.
  std::vector<std::pair<size_t, size_t>> best(k);  // chain length, unchanged areas in it
  std::vector<int> prev(k, -1);
  for (size_t p = 0; p < k; ++p) {
    const size_t unchanged = same(olds[p], size_t(r.after_of[olds[p]])) ? 1 : 0;
    best[p] = {1, unchanged};
    // A chain may be extended only by an area that comes later in the new order too. For A, B, C
    // turned into B, C, A the new indices are 2, 0, 1: B and C form a chain of two, and A alone
    // counts as moved.
    for (size_t q = 0; q < p; ++q)
      if (r.after_of[olds[q]] < r.after_of[olds[p]]) {
        const std::pair<size_t, size_t> longer{best[q].first + 1, best[q].second + unchanged};
        if (longer > best[p]) {
          best[p] = longer;
          prev[p] = int(q);
        }
      }
  }
  // Only a strictly better chain replaces the one held, so the earliest wins a full tie: if A and
  // B swap unchanged, A stays and B moved.
  int end = -1;
  for (size_t p = 0; p < k; ++p)
    if (end < 0 || best[p] > best[size_t(end)]) end = int(p);
  std::vector<bool> kept(k, false);
  // prev leads from the chain's last area back to its first, where it is -1.
  for (int p = end; p >= 0; p = prev[size_t(p)]) kept[size_t(p)] = true;
  for (size_t p = 0; p < k; ++p)
    if (!kept[p]) r.moved[size_t(r.after_of[olds[p]])] = true;
  return r;
}

std::vector<std::string> ParamChanges(const PairImage& before, const PairImage& after,
                                      RawBytes raw_bytes, const ChangeMarks& marks) {
  std::vector<std::string> out;
  FieldChanges(ParamValues(before.params), ParamValues(after.params), kTavel, marks, out);
  std::vector<size_t> raw;
  RawDiffer(before.params.bytes, after.params.bytes, fields::kParamFields, raw_bytes, raw);
  // The bytes after the record are numbered on from its size, so the list stays ascending for
  // Ranges and shows offsets in the file.
  TailDiffer(before.tavel_tail, after.tavel_tail, gp::kSize, raw);
  if (!raw.empty()) out.push_back(kTavel + "raw bytes changed: " + Ranges(raw));
  return out;
}

std::vector<std::string> AreaChanges(const PairImage& before, const PairImage& after,
                                     RawBytes raw_bytes, const ChangeMarks& marks) {
  std::vector<std::string> out;
  const AreaMatch match = MatchAreas(before.areas, after.areas);
  // Each area of `after` after the areas deleted in the gap before the next
  // area that kept its place: the old index of that area, per area.
  const size_t m = after.areas.size();
  // An area that was added or moved has no old place of its own, so it takes that of the next area
  // that kept its place, or the end. With A, B, C before and A, X, C after, X gets C's old index
  // 2, and so the deletion of B is printed before the addition of X.
  std::vector<size_t> anchor(m + 1, before.areas.size());
  for (size_t j = m; j-- > 0;)
    anchor[j] =
        match.before_of[j] >= 0 && !match.moved[j] ? size_t(match.before_of[j]) : anchor[j + 1];
  // The first old area not yet passed. It only grows, because the areas that kept their place have
  // ascending old indices.
  size_t next = 0;
  auto deleted_before = [&](size_t end) {
    // Old areas that are matched are passed in silence; a moved one has its line at its new place.
    for (; next < end; ++next)
      if (match.after_of[next] < 0)
        out.push_back(kAreas + "area " + std::to_string(next + 1) + " deleted: " + marks.old_on +
                      Described(before.areas[next]) + marks.off);
  };
  for (size_t j = 0; j < m; ++j) {
    deleted_before(anchor[j]);
    const AreaRec& a = after.areas[j];
    const std::string number = std::to_string(j + 1);
    if (match.before_of[j] < 0) {
      out.push_back(kAreas + "area " + number + " added: " + marks.new_on + Described(a) +
                    marks.off);
      continue;
    }
    const size_t i = size_t(match.before_of[j]);
    // A moved area must leave `next` alone: setting it from an area out of order would skip
    // deletions or print them twice.
    if (match.moved[j])
      out.push_back(kAreas + "area " + std::to_string(i + 1) + " moved to " + number + ": " +
                    Described(a));
    else
      next = i + 1;
    const AreaRec& b = before.areas[i];
    // A moved area that is otherwise the same ends here with its one line; one that changed as
    // well goes on to its field lines.
    if (a == b) continue;
    const std::string prefix = kAreas + "area " + number + " " + Named(a) + ": ";
    FieldChanges(AreaValues(b), AreaValues(a), prefix, marks, out);
    std::vector<size_t> raw;
    RawDiffer(b.bytes, a.bytes, fields::kAreaFields, raw_bytes, raw);
    if (!raw.empty()) out.push_back(prefix + "raw bytes changed: " + Ranges(raw));
  }
  // What was deleted after the last area that kept its place, or every old area when none are
  // left.
  deleted_before(before.areas.size());
  std::vector<size_t> tail;
  // Counted from the start of the incomplete record and not of the file, since the two versions
  // may hold different numbers of areas.
  TailDiffer(before.areas_tail, after.areas_tail, 0, tail);
  if (!tail.empty())
    out.push_back(kAreas + "incomplete last record: raw bytes changed: " + Ranges(tail));
  return out;
}

std::vector<std::string> ParamFields(const PairImage& image, RawBytes raw) {
  std::vector<std::string> out;
  ListRecord(image.params.bytes, fields::kParamFields, raw, kTavel, out);
  if (!image.tavel_tail.empty())
    out.push_back(kTavel + "raw[" + std::to_string(gp::kSize) +
                  "]: " + fields::Hex(image.tavel_tail));
  return out;
}

std::vector<std::string> AreaFields(const PairImage& image, RawBytes raw) {
  std::vector<std::string> out;
  for (const AreaRec& a : image.areas)
    ListRecord(a.bytes, fields::kAreaFields, raw, kAreas + "area " + Keyed(a) + ": ", out);
  // This offset is one in the file, the size of the whole areas before it, whereas the raw offsets
  // of an area above start from that area's record.
  if (!image.areas_tail.empty())
    out.push_back(kAreas + "raw[" + std::to_string(image.areas.size() * ar::kSize) +
                  "]: " + fields::Hex(image.areas_tail));
  return out;
}

}  // namespace tavel
