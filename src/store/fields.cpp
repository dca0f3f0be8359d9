/*
 * Applies the field tables to record bytes in both directions. Classify gives each byte a slot
 * saying whether a field fixes it, whether it is slack and what value is implied; RawRuns compares
 * those slots with the actual bytes and collects the stretches the fields do not account for.
 * NewRecord walks the same tables to write starting values for DefaultParams and DefaultArea.
 * Table offsets index the bytes directly, so a record must be long enough for its table.
 */
#include "store/fields.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "platform/cp437.h"

namespace tavel::fields {
namespace {

void ClassifyText(std::span<const uint8_t> b, size_t off, uint8_t max, std::vector<Slot>& s) {
  const uint8_t len = b[off];
  if (len >= max) {
    // A full text leaves its length byte free, since the field shows at most max characters. With
    // max 8, a length of 8 equals the implied value, while 12 differs and is kept as raw, where
    // the least value is 9.
    s[off] = {true, max, uint8_t(max + 1)};
    for (size_t i = 1; i <= max; ++i) s[off + i].free = false;
  } else {
    s[off].free = false;
    for (size_t i = 1; i <= len; ++i) s[off + i].free = false;
    // Slack stays free with an implied 0, so nonzero leftovers count as raw unless the caller
    // leaves slack out.
    for (size_t i = size_t(len) + 1; i <= max; ++i) s[off + i].slack = true;
  }
}

}  // namespace

std::vector<Slot> Classify(std::span<const uint8_t> b, std::span<const FieldSpec> fields) {
  std::vector<Slot> s(b.size());
  for (const FieldSpec& f : fields)
    for (int k = 0; k < std::max(f.count, 1); ++k) {
      const size_t off = f.offset + size_t(k) * f.stride;
      switch (f.kind) {
        case Kind::kByte:
          s[off].free = false;
          break;
        case Kind::kSwitch:
          // An off switch is fixed at 0. An on switch implies 1, so a stored 255 becomes raw.
          if (b[off] == 0)
            s[off].free = false;
          else
            s[off] = {true, 1, 2};
          break;
        case Kind::kAddress:
          for (size_t i = 0; i < kAddressSize; ++i) s[off + i].free = false;
          break;
        case Kind::kText:
          ClassifyText(b, off, f.max, s);
          break;
        case Kind::kDomain:
          s[off].free = false;
          ClassifyText(b, off + 1, dom::Name.max, s);
          break;
      }
    }
  return s;
}

std::vector<Run> RawRuns(std::span<const uint8_t> b, std::span<const FieldSpec> fields,
                         bool slack) {
  const std::vector<Slot> slots = Classify(b, fields);
  auto shown = [&](size_t i) {
    return slots[i].free && b[i] != slots[i].implied && (slack || !slots[i].slack);
  };
  std::vector<Run> runs;
  for (size_t i = 0; i < b.size();) {
    if (!shown(i)) {
      ++i;
      continue;
    }
    // The end is exclusive, and a byte equal to its implied value breaks the run: slack bytes 41
    // 00 42 give two runs.
    size_t end = i;
    while (end < b.size() && shown(end)) ++end;
    runs.push_back({i, end});
    i = end;
  }
  return runs;
}

std::string Hex(std::span<const uint8_t> bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(bytes.size() * 2);
  for (const uint8_t b : bytes) {
    s.push_back(digits[b >> 4]);
    s.push_back(digits[b & 15]);
  }
  return s;
}

std::string TextAt(std::span<const uint8_t> b, size_t off, uint8_t max) {
  const size_t len = std::min<size_t>(b[off], max);
  return Cp437ToUtf8(std::string_view(reinterpret_cast<const char*>(&b[off + 1]), len));
}

Address4D AddressAt(std::span<const uint8_t> b, size_t off) {
  // Low byte first; the signed cast turns FF FF into -1.
  auto word = [&](size_t o) { return int16_t(uint16_t(b[off + o] | (b[off + o + 1] << 8))); };
  return {b[off], word(addr::Net), word(addr::Node), word(addr::Point)};
}

const FieldSpec& FieldAt(std::span<const FieldSpec> fields, size_t offset) {
  for (const FieldSpec& f : fields)
    if (f.offset == offset) return f;
  throw std::logic_error("no field at offset " + std::to_string(offset));
}

}  // namespace tavel::fields

namespace tavel {
namespace {

using fields::FieldSpec;
using fields::Kind;

// The values of a new record, field by field, then the reserved bytes.
template <size_t N>
void NewRecord(ByteRecord<N>& r, std::span<const FieldSpec> specs,
               std::span<const fields::Reserved> reserved, std::string_view dir) {
  for (const FieldSpec& f : specs)
    for (int k = 0; k < std::max(f.count, 1); ++k) {
      const size_t off = fields::EntryOffset(f, k);
      switch (f.kind) {
        case Kind::kByte:
        case Kind::kSwitch:
          r.bytes[off] = f.initial;
          break;
        case Kind::kText:
          // A null initial_text becomes an empty text, as a string_view must not be built from a
          // null pointer.
          r.Set(StrField{off, f.max}, f.initial_is_dir
                                          ? dir.substr(0, f.max)
                                          : std::string_view(f.initial_text ? f.initial_text : ""));
          break;
        case Kind::kAddress:
          r.SetAddress(off, {});
          break;
        case Kind::kDomain:
          r.bytes[off + dom::Zone.offset] = 0;
          r.bytes[off + dom::Name.offset] = 0;
          break;
      }
    }
  for (const fields::Reserved& x : reserved)
    for (size_t i = 0; i < (x.text ? 1 : x.size); ++i) r.bytes[x.offset + i] = 0;
}

}  // namespace

void DefaultParams(GlobalParams& p) {
  // No parameter field takes the directory as its text, so an empty one will do.
  NewRecord(p, fields::kParamFields, fields::kParamReserved, {});
}

void DefaultArea(AreaRec& a, std::string_view program_dir) {
  NewRecord(a, fields::kAreaFields, fields::kAreaReserved, program_dir);
}

}  // namespace tavel
