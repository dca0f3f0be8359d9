#include "store/json.h"

#include <array>
#include <charconv>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/cp437.h"
#include "platform/dos_names.h"

namespace tavel {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kJsonFormat = 1;

enum class Kind { kText, kByte, kSwitch, kAddress, kDomain };

// One field, or a list of `count` fields `stride` bytes apart.
struct FieldSpec {
  const char* name;
  Kind kind;
  size_t offset;
  uint8_t max = 0;  // of a text
  int count = 0;    // 0: a single field
  size_t stride = 0;
};

constexpr FieldSpec kParamFields[] = {
    {"FormatVersion", Kind::kByte, gp::FormatVersion.offset},
    {"FormatRevision", Kind::kByte, gp::FormatRevision.offset},
    {"SysOp", Kind::kText, gp::SysOp.offset, gp::SysOp.max},
    {"MainAddress", Kind::kAddress, gp::MainAddress},
    {"Origins", Kind::kText, gp::OriginsBase, 80, 10, 81},
    {"QbbsPath", Kind::kText, gp::QbbsPath.offset, 80},
    {"UserList_1", Kind::kText, gp::UserList_1.offset, 80},
    {"UserList_2", Kind::kText, gp::UserList_2.offset, 80},
    {"TossLog", Kind::kText, gp::TossLog.offset, 80},
    {"EchoFile", Kind::kText, gp::EchoFile.offset, 80},
    {"SwapEnabled", Kind::kSwitch, gp::SwapEnabled.offset},
    {"SwapToEms", Kind::kSwitch, gp::SwapToEms.offset},
    {"NoSound", Kind::kSwitch, gp::NoSound.offset},
    {"ScanArea", Kind::kSwitch, gp::ScanArea.offset},
    {"Macros", Kind::kText, gp::MacrosBase, 80, 10, 81},
    {"Shells", Kind::kText, gp::ShellsBase, 80, 10, 81},
    {"Swap", Kind::kText, gp::Swap.offset, 80},
    {"NodelPath", Kind::kText, gp::NodelPath.offset, 80},
    {"Akas", Kind::kAddress, gp::AkasBase, 0, 10, kAddressSize},
    {"Domains", Kind::kDomain, gp::DomainsBase, 0, 20, gp::kDomainSize},
    {"UseDomains", Kind::kSwitch, gp::UseDomains.offset},
    {"QuoteHeader", Kind::kText, gp::QuoteHeader.offset, 80},
    {"TranslateNumbers", Kind::kSwitch, gp::TranslateNumbers.offset},
    {"PutTearLine", Kind::kSwitch, gp::PutTearLine.offset},
    {"PutPidLine", Kind::kSwitch, gp::PutPidLine.offset},
    {"CapitalizeNames", Kind::kSwitch, gp::CapitalizeNames.offset},
};

constexpr FieldSpec kAreaFields[] = {
    {"Title", Kind::kText, ar::Title.offset, ar::Title.max},
    {"Path", Kind::kText, ar::Path.offset, ar::Path.max},
    {"Kind", Kind::kByte, ar::Kind.offset},
    {"OriginNumber", Kind::kByte, ar::OriginNumber.offset},
    {"Tag", Kind::kText, ar::Tag.offset, ar::Tag.max},
    {"DefaultAttributes", Kind::kByte, ar::DefaultAttributes.offset},
    {"AkaNumber", Kind::kByte, ar::AkaNumber.offset},
};

template <size_t N>
using Bytes = std::array<uint8_t, N>;

// What the named fields say about one byte of a record. A byte they fix is
// not free; a free byte has the value the fields imply (0 for bytes no field
// covers), and "raw" may give it another value of at least `min_raw`: a
// length byte beyond a full text's field, a switch that is on but not 1.
struct Slot {
  bool free = true;
  uint8_t implied = 0;
  uint8_t min_raw = 0;
};

template <size_t N>
void ClassifyText(const Bytes<N>& b, size_t off, uint8_t max, std::vector<Slot>& s) {
  const uint8_t len = b[off];
  if (len >= max) {
    s[off] = {true, max, uint8_t(max + 1)};
    for (size_t i = 1; i <= max; ++i) s[off + i].free = false;
  } else {
    s[off].free = false;
    for (size_t i = 1; i <= len; ++i) s[off + i].free = false;
  }
}

template <size_t N, size_t M>
std::vector<Slot> Classify(const Bytes<N>& b, const FieldSpec (&fields)[M]) {
  std::vector<Slot> s(N);
  for (const FieldSpec& f : fields)
    for (int k = 0; k < std::max(f.count, 1); ++k) {
      const size_t off = f.offset + size_t(k) * f.stride;
      switch (f.kind) {
        case Kind::kByte:
          s[off].free = false;
          break;
        case Kind::kSwitch:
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

// ---- Dumping ----------------------------------------------------------------

template <size_t N>
std::string TextAt(const Bytes<N>& b, size_t off, uint8_t max) {
  const size_t len = std::min<size_t>(b[off], max);
  return Cp437ToUtf8(std::string_view(reinterpret_cast<const char*>(&b[off + 1]), len));
}

template <size_t N>
Address4D AddressAt(const Bytes<N>& b, size_t off) {
  auto word = [&](size_t o) { return int16_t(uint16_t(b[off + o] | (b[off + o + 1] << 8))); };
  return {b[off], word(addr::Net), word(addr::Node), word(addr::Point)};
}

template <size_t N>
Json FieldValue(const Bytes<N>& b, const FieldSpec& f, size_t off) {
  switch (f.kind) {
    case Kind::kByte:
      return b[off];
    case Kind::kSwitch:
      return b[off] != 0;
    case Kind::kAddress:
      return AddressText(AddressAt(b, off));
    case Kind::kText:
      return TextAt(b, off, f.max);
    case Kind::kDomain: {
      Json d = Json::object();
      d["zone"] = b[off];
      d["name"] = TextAt(b, off + 1, dom::Name.max);
      return d;
    }
  }
  return nullptr;
}

std::string Hex(const uint8_t* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    s.push_back(digits[p[i] >> 4]);
    s.push_back(digits[p[i] & 15]);
  }
  return s;
}

template <size_t N, size_t M>
Json DumpRecord(const Bytes<N>& b, const FieldSpec (&fields)[M]) {
  Json out = Json::object();
  for (const FieldSpec& f : fields) {
    if (f.count == 0) {
      out[f.name] = FieldValue(b, f, f.offset);
      continue;
    }
    Json list = Json::array();
    for (int k = 0; k < f.count; ++k)
      list.push_back(FieldValue(b, f, f.offset + size_t(k) * f.stride));
    out[f.name] = std::move(list);
  }
  // Runs of free bytes that differ from what the fields imply.
  const std::vector<Slot> slots = Classify(b, fields);
  Json raw = Json::object();
  for (size_t i = 0; i < N;) {
    if (!slots[i].free || b[i] == slots[i].implied) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < N && slots[end].free && b[end] != slots[end].implied) ++end;
    raw[std::to_string(i)] = Hex(&b[i], end - i);
    i = end;
  }
  if (!raw.empty()) out["raw"] = std::move(raw);
  return out;
}

// ---- Loading ----------------------------------------------------------------

struct Problem {
  JsonProblem problem;
};

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw Problem{{path, what}};
}

std::string Key(const std::string& path, const std::string& key) {
  bool plain = !key.empty() && !(key[0] >= '0' && key[0] <= '9');
  for (char c : key)
    plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_');
  return plain ? path + "." + key : path + "[" + Json(key).dump() + "]";
}
std::string Index(const std::string& path, size_t k) {
  return path + "[" + std::to_string(k) + "]";
}

const char* TypeName(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::number_float:
      return "a number with a fraction";
    default:
      return "a number";
  }
}

void Expect(bool ok, const Json& v, const std::string& path, const char* wanted) {
  if (!ok) Fail(path, std::string("is ") + TypeName(v) + ", expected " + wanted);
}

uint8_t ByteValue(const Json& v, const std::string& path) {
  Expect(v.is_number_integer(), v, path, "a whole number");
  if (v.is_number_unsigned() ? v.get<uint64_t>() > 255
                             : v.get<int64_t>() < 0 || v.get<int64_t>() > 255)
    Fail(path, v.dump() + " does not fit in a byte (0-255)");
  return uint8_t(v.get<int64_t>());
}

std::string TextValue(const Json& v, const std::string& path, uint8_t max) {
  Expect(v.is_string(), v, path, "a string");
  const auto text = dos::Utf8ToCp437(v.get<std::string>());
  if (!text) Fail(path, "holds a character outside code page 437");
  if (text->size() > max)
    Fail(path, "is " + std::to_string(text->size()) + " characters long, more than the field's " +
                   std::to_string(max));
  return *text;
}

// A number of the address text, whole; false when it is not one.
bool AddressPart(std::string_view s, long min, long max, long& out) {
  if (s.empty() || (s[0] == '+') || (s.size() > 1 && s[0] == '0') ||
      (s.size() > 2 && s[0] == '-' && s[1] == '0'))
    return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && out >= min && out <= max;
}

Address4D AddressValue(const Json& v, const std::string& path) {
  Expect(v.is_string(), v, path, "an address \"zone:net/node.point\"");
  const std::string s = v.get<std::string>();
  const size_t colon = s.find(':'), slash = s.find('/'), dot = s.find('.');
  long zone = 0, net = 0, node = 0, point = 0;
  const bool ok =
      colon != std::string::npos && slash != std::string::npos && dot != std::string::npos &&
      colon < slash && slash < dot &&
      AddressPart(std::string_view(s).substr(0, colon), 0, 255, zone) &&
      AddressPart(std::string_view(s).substr(colon + 1, slash - colon - 1), -32768, 32767, net) &&
      AddressPart(std::string_view(s).substr(slash + 1, dot - slash - 1), -32768, 32767, node) &&
      AddressPart(std::string_view(s).substr(dot + 1), -32768, 32767, point);
  if (!ok)
    Fail(path,
         v.dump() + " is not an address zone:net/node.point (zone 0-255, the others -32768-32767)");
  return {uint8_t(zone), int16_t(net), int16_t(node), int16_t(point)};
}

template <size_t N>
void PutText(Bytes<N>& b, size_t off, const std::string& text) {
  b[off] = uint8_t(text.size());
  for (size_t i = 0; i < text.size(); ++i) b[off + 1 + i] = uint8_t(text[i]);
}

template <size_t N>
void PutAddress(Bytes<N>& b, size_t off, const Address4D& a) {
  auto word = [&](size_t o, int16_t w) {
    b[off + o] = uint8_t(uint16_t(w) & 0xFF);
    b[off + o + 1] = uint8_t(uint16_t(w) >> 8);
  };
  b[off] = a.zone;
  word(addr::Net, a.net);
  word(addr::Node, a.node);
  word(addr::Point, a.point);
}

template <size_t N>
void LoadField(const Json& v, const std::string& path, const FieldSpec& f, size_t off,
               Bytes<N>& b) {
  switch (f.kind) {
    case Kind::kByte:
      b[off] = ByteValue(v, path);
      break;
    case Kind::kSwitch:
      Expect(v.is_boolean(), v, path, "true or false");
      b[off] = v.get<bool>() ? 1 : 0;
      break;
    case Kind::kAddress:
      PutAddress(b, off, AddressValue(v, path));
      break;
    case Kind::kText:
      PutText(b, off, TextValue(v, path, f.max));
      break;
    case Kind::kDomain:
      Expect(v.is_object(), v, path, "an object {\"zone\": ..., \"name\": ...}");
      for (const auto& [key, item] : v.items()) {
        if (key == "zone")
          b[off] = ByteValue(item, Key(path, key));
        else if (key == "name")
          PutText(b, off + 1, TextValue(item, Key(path, key), dom::Name.max));
        else
          Fail(Key(path, key), "is not a field of a domain (zone, name)");
      }
      break;
  }
}

std::vector<uint8_t> HexValue(const Json& v, const std::string& path) {
  Expect(v.is_string(), v, path, "a string of hexadecimal digits");
  const std::string s = v.get<std::string>();
  if (s.size() % 2 != 0) Fail(path, "has an odd number of hexadecimal digits");
  std::vector<uint8_t> out;
  auto digit = [&](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    Fail(path, "holds a character that is not a hexadecimal digit");
  };
  for (size_t i = 0; i < s.size(); i += 2)
    out.push_back(uint8_t(digit(s[i]) * 16 + digit(s[i + 1])));
  return out;
}

// The "raw" object of a record: byte offset to the bytes from there.
template <size_t N>
std::map<size_t, std::vector<uint8_t>> RawValue(const Json& v, const std::string& path) {
  Expect(v.is_object(), v, path, "an object of byte offsets");
  std::map<size_t, std::vector<uint8_t>> runs;
  for (const auto& [key, item] : v.items()) {
    const std::string where = Key(path, key);
    size_t offset = 0;
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), offset);
    if (key.empty() || ec != std::errc() || end != key.data() + key.size() || offset >= N)
      Fail(where, "is not a byte offset of the record (0-" + std::to_string(N - 1) + ")");
    auto bytes = HexValue(item, where);
    if (offset + bytes.size() > N)
      Fail(where, "runs past the end of the record (" + std::to_string(N) + " bytes)");
    runs[offset] = std::move(bytes);
  }
  return runs;
}

template <size_t N, size_t M>
void LoadRecord(const Json& v, const std::string& path, const FieldSpec (&fields)[M], Bytes<N>& b) {
  Expect(v.is_object(), v, path, "an object");
  const Json* raw = nullptr;
  for (const auto& [key, item] : v.items()) {
    if (key == "raw") {
      raw = &item;
      continue;
    }
    const FieldSpec* f = nullptr;
    for (const FieldSpec& g : fields)
      if (key == g.name) f = &g;
    if (f == nullptr) Fail(Key(path, key), "is not a field of this record");
    const std::string where = Key(path, key);
    if (f->count == 0) {
      LoadField(item, where, *f, f->offset, b);
      continue;
    }
    Expect(item.is_array(), item, where, "an array");
    if (item.size() != size_t(f->count))
      Fail(where,
           "has " + std::to_string(item.size()) + " entries, expected " + std::to_string(f->count));
    for (size_t k = 0; k < item.size(); ++k)
      LoadField(item[k], Index(where, k), *f, f->offset + k * f->stride, b);
  }
  if (raw == nullptr) return;
  // The free bytes take what the fields imply, then what "raw" gives them.
  const auto runs = RawValue<N>(*raw, Key(path, "raw"));
  const std::vector<Slot> slots = Classify(b, fields);
  for (size_t i = 0; i < N; ++i)
    if (slots[i].free) b[i] = slots[i].implied;
  for (const auto& [offset, bytes] : runs)
    for (size_t i = 0; i < bytes.size(); ++i) {
      const Slot& s = slots[offset + i];
      if (s.free && bytes[i] >= s.min_raw) b[offset + i] = bytes[i];
    }
}

void LoadImage(const Json& doc, PairImage& image, const std::function<AreaRec()>& new_area) {
  Expect(doc.is_object(), doc, ".", "an object");
  if (!doc.contains("format")) Fail(".format", "is missing (1 for this layout)");
  for (const auto& [key, item] : doc.items()) {
    const std::string where = Key("", key);
    if (key == "format") {
      Expect(item.is_number_integer(), item, where, "a whole number");
      if (item != kJsonFormat) Fail(where, item.dump() + " is not a known layout (1)");
    } else if (key == "params") {
      LoadRecord(item, where, kParamFields, image.params.bytes);
    } else if (key == "areas") {
      Expect(item.is_array(), item, where, "an array");
      if (item.size() > size_t(AreaTable::kMaxAreas))
        Fail(where, "has " + std::to_string(item.size()) + " areas, more than " +
                        std::to_string(AreaTable::kMaxAreas));
      std::vector<AreaRec> areas;
      for (size_t k = 0; k < item.size(); ++k) {
        AreaRec rec = k < image.areas.size() ? image.areas[k] : new_area();
        LoadRecord(item[k], Index(where, k), kAreaFields, rec.bytes);
        areas.push_back(rec);
      }
      image.areas = std::move(areas);
    } else if (key == "raw") {
      Expect(item.is_object(), item, where, "an object");
      image.tavel_tail.clear();
      image.areas_tail.clear();
      for (const auto& [name, tail] : item.items()) {
        if (name == "TAVEL.PRM") {
          image.tavel_tail = HexValue(tail, Key(where, name));
        } else if (name == "AREAS.PRM") {
          image.areas_tail = HexValue(tail, Key(where, name));
          if (image.areas_tail.size() >= ar::kSize)
            Fail(Key(where, name), "is a whole record or more; it must be shorter than " +
                                       std::to_string(ar::kSize) + " bytes");
        } else {
          Fail(Key(where, name), "is not a file (TAVEL.PRM, AREAS.PRM)");
        }
      }
    } else {
      Fail(where, "is not a key of the configuration (format, params, areas, raw)");
    }
  }
}

}  // namespace

std::string DumpJson(const PairImage& image) {
  Json doc = Json::object();
  doc["format"] = kJsonFormat;
  doc["params"] = DumpRecord(image.params.bytes, kParamFields);
  Json areas = Json::array();
  for (const AreaRec& a : image.areas) areas.push_back(DumpRecord(a.bytes, kAreaFields));
  doc["areas"] = std::move(areas);
  Json raw = Json::object();
  if (!image.tavel_tail.empty())
    raw["TAVEL.PRM"] = Hex(image.tavel_tail.data(), image.tavel_tail.size());
  if (!image.areas_tail.empty())
    raw["AREAS.PRM"] = Hex(image.areas_tail.data(), image.areas_tail.size());
  if (!raw.empty()) doc["raw"] = std::move(raw);
  return doc.dump(2) + "\n";
}

std::optional<JsonProblem> LoadJson(std::string_view text, PairImage& image,
                                    const std::function<AreaRec()>& new_area) {
  Json doc;
  try {
    doc = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    // The library's text names the byte where reading stopped, or the number
    // it could not hold (1e400, a number of a million digits).
    std::string what = e.what();
    const size_t pos = what.find("] ");
    return JsonProblem{".", "not JSON: " + (pos == std::string::npos ? what : what.substr(pos + 2))};
  }
  PairImage work = image;
  try {
    LoadImage(doc, work, new_area);
  } catch (const Problem& p) {
    return p.problem;
  } catch (const Json::exception& e) {
    return JsonProblem{".", e.what()};
  }
  image = std::move(work);
  return std::nullopt;
}

}  // namespace tavel
