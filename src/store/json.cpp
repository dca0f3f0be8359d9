/*
 * Turns a PairImage into JSON text, reads such text back over an image, and finds the line and
 * column of a reported problem. Dumping and loading both walk the tables kParamFields and
 * kAreaFields, so a field's name, kind and offset have one source. While loading, Fail throws a
 * Problem carrying a path such as .params or .areas[2], and LoadJson turns it into its result and
 * leaves the caller's image as it was. PlaceOf later walks the same text and compares paths as
 * strings, so loader and walker must both build them with Key and Index.
 */
#include "store/json.h"

#include <array>
#include <charconv>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/dos_names.h"
#include "store/fields.h"
#include "store/values.h"

namespace tavel {
namespace {

using Json = nlohmann::ordered_json;

// DumpJson writes this number and LoadImage accepts no other. The messages in LoadImage spell the
// 1 out, so they have to change together with it.
constexpr int kJsonFormat = 1;

using fields::Classify;
using fields::FieldSpec;
using fields::Hex;
using fields::kAreaFields;
using fields::Kind;
using fields::kParamFields;
using fields::Slot;
using fields::TextAt;

template <size_t N>
using Bytes = std::array<uint8_t, N>;

// ---- Dumping ----------------------------------------------------------------

template <size_t N>
Json FieldValue(const Bytes<N>& b, const FieldSpec& f, size_t off) {
  // Reads the field at `off`, not at f.offset, because for an item of a list the caller has
  // already added the strides.
  switch (f.kind) {
    case Kind::kByte:
      return b[off];
    case Kind::kSwitch:
      return b[off] != 0;
    case Kind::kAddress:
      return AddressText(fields::AddressAt(b, off));
    case Kind::kText:
      return TextAt(b, off, f.max);
    case Kind::kDomain: {
      Json d = Json::object();
      d["zone"] = b[off];
      // A domain is its zone byte followed by a text, so the name's length byte is at off + 1.
      // LoadField writes it at the same place.
      d["name"] = TextAt(b, off + 1, dom::Name.max);
      return d;
    }
  }
  return nullptr;
}

template <size_t N, size_t M>
Json DumpRecord(const Bytes<N>& b, const FieldSpec (&fields)[M]) {
  Json out = Json::object();
  for (const FieldSpec& f : fields) {
    // A count of 0 marks a single value, while a count of 1 would still give a list of one entry.
    // LoadRecord makes the same distinction.
    if (f.count == 0) {
      out[f.name] = FieldValue(b, f, f.offset);
      continue;
    }
    Json list = Json::array();
    // Items lie `stride` bytes apart: offset 20, stride 11 and count 3 give 20, 31 and 42.
    for (int k = 0; k < f.count; ++k)
      list.push_back(FieldValue(b, f, f.offset + size_t(k) * f.stride));
    out[f.name] = std::move(list);
  }
  // Runs of free bytes that differ from what the fields imply.
  Json raw = Json::object();
  // A run covers first up to but not including last, so a run from 5 to 8 becomes key "5" with
  // three bytes. Hex has to give bare pairs of digits, since HexValue refuses blanks and
  // separators.
  for (const fields::Run& r : fields::RawRuns(b, fields))
    raw[std::to_string(r.first)] = Hex(std::span(b).subspan(r.first, r.last - r.first));
  if (!raw.empty()) out["raw"] = std::move(raw);
  return out;
}

// ---- Loading ----------------------------------------------------------------

struct Problem {
  JsonProblem problem;
};

// Never returns, which lets callers such as KindValue and the digit lambda end on it without a
// return value. Problem is not a std::exception; LoadJson is where it is caught.
[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw Problem{{path, what}};
}

// Appends one key to a path: ".params" and "raw" give ".params.raw", but a key that is empty,
// starts with a digit or holds another character is quoted, as in .raw["TAVEL.PRM"]. The path of
// the top object is passed as "", so its keys start with a single dot.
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
    // Whole numbers end up here, signed and unsigned alike.
    default:
      return "a number";
  }
}

// Throws when `ok` is false, so code after the call may use the value as the type it asked for.
void Expect(bool ok, const Json& v, const std::string& path, const char* wanted) {
  if (!ok) Fail(path, std::string("is ") + TypeName(v) + ", expected " + wanted);
}

uint8_t ByteValue(const Json& v, const std::string& path) {
  Expect(v.is_number_integer(), v, path, "a whole number");
  // The library keeps whole numbers as signed or unsigned, and each is compared in its own type so
  // that a huge unsigned one cannot wrap into range first. 255 passes; 256 and -1 fail.
  if (v.is_number_unsigned() ? v.get<uint64_t>() > 255
                             : v.get<int64_t>() < 0 || v.get<int64_t>() > 255)
    Fail(path, v.dump() + " does not fit in a byte (0-255)");
  return uint8_t(v.get<int64_t>());
}

std::string TextValue(const Json& v, const std::string& path, uint8_t max) {
  Expect(v.is_string(), v, path, "a string");
  const auto text = dos::Utf8ToCp437(v.get<std::string>());
  if (!text) Fail(path, "holds a character outside code page 437");
  // The length is measured after conversion, one byte for a character, so an é counts once
  // although it takes two bytes in UTF-8.
  if (text->size() > max)
    Fail(path, "is " + std::to_string(text->size()) + " characters long, more than the field's " +
                   std::to_string(max));
  return *text;
}

// An address in any form the addresses editor reads in full ("2:280/1",
// "2:280/1.0").
Address4D AddressValue(const Json& v, const std::string& path) {
  Expect(v.is_string(), v, path, "an address \"zone:net/node.point\"");
  Address4D a;
  // ReadAddress gives a result that tests true when the text cannot be read; `a` is used only when
  // it tests false.
  if (ReadAddress(v.get<std::string>(), a))
    Fail(path,
         v.dump() + " is not an address zone:net/node.point (zone 0-255, the others -32768-32767)");
  return a;
}

// A kind of area: its code, or its word in any case ("EchoMail").
uint8_t KindValue(const Json& v, const std::string& path) {
  // A value that is not a string goes to ByteValue, which takes 0-255 and reports other types
  // itself.
  if (!v.is_string()) return ByteValue(v, path);
  if (const auto kind = KindNamed(v.get<std::string>())) return *kind;
  Fail(path, v.dump() + " is not a kind (Local, EchoMail, NetMail, Passthru or 1-4)");
}

// Writes the length byte and the characters, and leaves the rest of the field alone: "AB" at
// offset 10 sets bytes 10 to 12. The text must already fit the field, which TextValue checks.
template <size_t N>
void PutText(Bytes<N>& b, size_t off, const std::string& text) {
  b[off] = uint8_t(text.size());
  for (size_t i = 0; i < text.size(); ++i) b[off + 1 + i] = uint8_t(text[i]);
}

template <size_t N>
void PutAddress(Bytes<N>& b, size_t off, const Address4D& a) {
  // Words are stored low byte first, and the cast to uint16_t keeps the bits of a negative number:
  // 280 becomes 18 01 and -2 becomes FE FF in hexadecimal.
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
      // The area kind is recognised by the address of its table entry, not by its contents. `f`
      // must therefore refer into kAreaFields itself; a copy of the entry would be read as a plain
      // byte and lose the words.
      b[off] = &f == &fields::FieldAt(kAreaFields, ar::Kind.offset) ? KindValue(v, path)
                                                                    : ByteValue(v, path);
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
      // A member that is left out keeps what `b` already holds, so an object with only "zone" does
      // not touch the name.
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

// Two digits make a byte, high digit first, in either case: "0aFF" gives 10 and 255. An empty
// string gives no bytes.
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
    // The whole key must be decimal digits; from_chars takes no plus sign or leading blank, and
    // stopping before the end of the key is refused.
    if (key.empty() || ec != std::errc() || end != key.data() + key.size() || offset >= N)
      Fail(where, "is not a byte offset of the record (0-" + std::to_string(N - 1) + ")");
    auto bytes = HexValue(item, where);
    // `offset` is already below N here, and LoadRecord relies on this check to index the record
    // without testing again.
    if (offset + bytes.size() > N)
      Fail(where, "runs past the end of the record (" + std::to_string(N) + " bytes)");
    runs[offset] = std::move(bytes);
  }
  return runs;
}

// How a record takes an object: over the record's own bytes, a field left
// out keeping its value and the free bytes kept unless "raw" is given; or as
// a whole, the free bytes being what the fields imply and what "raw" gives.
enum class Over { kRecord, kWhole };

template <size_t N, size_t M>
void LoadRecord(const Json& v, const std::string& path, const FieldSpec (&fields)[M], Over over,
                Bytes<N>& b) {
  Expect(v.is_object(), v, path, "an object");
  const Json* raw = nullptr;
  for (const auto& [key, item] : v.items()) {
    if (key == "raw") {
      // Only remembered here, wherever it stands in the object, because which bytes are free is
      // worked out after the fields are loaded.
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
    // A list must be given in full; there is no way to set some entries and keep the others.
    if (item.size() != size_t(f->count))
      Fail(where,
           "has " + std::to_string(item.size()) + " entries, expected " + std::to_string(f->count));
    for (size_t k = 0; k < item.size(); ++k)
      LoadField(item[k], Index(where, k), *f, f->offset + k * f->stride, b);
  }
  if (raw == nullptr && over == Over::kRecord) return;
  // The free bytes take what the fields imply, then what "raw" gives them.
  const auto runs =
      raw ? RawValue<N>(*raw, Key(path, "raw")) : std::map<size_t, std::vector<uint8_t>>{};
  // Classify has to see the record with its new field values, so this cannot move above the loop
  // over the fields.
  const std::vector<Slot> slots = Classify(b, fields);
  for (size_t i = 0; i < N; ++i)
    if (slots[i].free) b[i] = slots[i].implied;
  for (const auto& [offset, bytes] : runs)
    for (size_t i = 0; i < bytes.size(); ++i) {
      // Bytes that fall on a slot that is not free, or that lie below its min_raw, are passed over
      // without an error. So when an edited field now covers bytes that "raw" also names, the
      // field wins.
      const Slot& s = slots[offset + i];
      if (s.free && bytes[i] >= s.min_raw) b[offset + i] = bytes[i];
    }
}

// Applies the keys in the order they stand in the document, and a key left out keeps that part of
// the image. It may throw halfway, so it must be given a copy, as LoadJson does.
void LoadImage(const Json& doc, PairImage& image, const std::function<AreaRec()>& new_area) {
  Expect(doc.is_object(), doc, ".", "an object");
  if (!doc.contains("format")) Fail(".format", "is missing (1 for this layout)");
  for (const auto& [key, item] : doc.items()) {
    const std::string where = Key("", key);
    if (key == "format") {
      Expect(item.is_number_integer(), item, where, "a whole number");
      if (item != kJsonFormat) Fail(where, item.dump() + " is not a known layout (1)");
    } else if (key == "params") {
      LoadRecord(item, where, kParamFields, Over::kRecord, image.params.bytes);
    } else if (key == "areas") {
      Expect(item.is_array(), item, where, "an array");
      if (item.size() > size_t(AreaTable::kMaxAreas))
        Fail(where, "has " + std::to_string(item.size()) + " areas, more than " +
                        std::to_string(AreaTable::kMaxAreas));
      // Each object is an area of its own, whatever stood at its place.
      std::vector<AreaRec> areas;
      for (size_t k = 0; k < item.size(); ++k) {
        // A fresh record for each object supplies the fields the object leaves out. `new_area`
        // must hold a function once the list is not empty.
        AreaRec rec = new_area();
        LoadRecord(item[k], Index(where, k), kAreaFields, Over::kWhole, rec.bytes);
        areas.push_back(rec);
      }
      image.areas = std::move(areas);
    } else if (key == "raw") {
      Expect(item.is_object(), item, where, "an object");
      // Giving "raw" replaces both tails, so a file it does not name loses its tail; without "raw"
      // both stay.
      image.tavel_tail.clear();
      image.areas_tail.clear();
      for (const auto& [name, tail] : item.items()) {
        if (name == "TAVEL.PRM") {
          image.tavel_tail = HexValue(tail, Key(where, name));
        } else if (name == "AREAS.PRM") {
          image.areas_tail = HexValue(tail, Key(where, name));
          // A tail is what remains after the last whole area record, so it has to be shorter than
          // one.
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
  if (!image.tavel_tail.empty()) raw["TAVEL.PRM"] = Hex(image.tavel_tail);
  if (!image.areas_tail.empty()) raw["AREAS.PRM"] = Hex(image.areas_tail);
  if (!raw.empty()) doc["raw"] = std::move(raw);
  // The library's dump throws on a string that is not valid UTF-8, so the texts put into the
  // document must be UTF-8 by now.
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
    // Cuts the library's tag off the front: "[json.exception.parse_error.101] parse error at ..."
    // keeps what follows the bracket and blank.
    const size_t pos = what.find("] ");
    return JsonProblem{".",
                       "not JSON: " + (pos == std::string::npos ? what : what.substr(pos + 2))};
  }
  // The loading works on a copy that is moved back only after the last check, so a failure changes
  // nothing in `image`.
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

namespace {

// Columns count bytes, so a tab is one and an é is two. In "ab\ncd" offset 4 is the d: one line
// further on, column 2. An offset past the end gives the end.
TextPlace PlaceAt(std::string_view text, size_t offset) {
  TextPlace place;
  for (size_t k = 0; k < offset && k < text.size(); ++k) {
    if (text[k] == '\n') {
      ++place.line;
      place.column = 1;
    } else {
      ++place.column;
    }
  }
  return place;
}

bool Blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The offset past the string that starts at `pos` (its opening quote).
size_t PastString(std::string_view text, size_t pos) {
  for (++pos; pos < text.size(); ++pos) {
    if (text[pos] == '\\')
      ++pos;
    else if (text[pos] == '"')
      return pos + 1;
  }
  return text.size();
}

// The offset of the value at `target` in a text that is JSON, walking it
// with a stack of its own (the text may nest deeply).
std::optional<size_t> ValueAt(std::string_view text, const std::string& target) {
  // An open container: whether it is an object, the index of the next array item, and its own
  // path, to which the paths of its values are added.
  struct Frame {
    bool object;
    size_t index;
    std::string path;
  };
  std::vector<Frame> stack;
  size_t pos = 0;
  auto skip = [&] {
    while (pos < text.size() && Blank(text[pos])) ++pos;
  };
  // The path of the next value in the innermost container, its key read.
  auto next_path = [&]() -> std::optional<std::string> {
    Frame& f = stack.back();
    if (!f.object) return Index(f.path, f.index++);
    skip();
    if (pos >= text.size() || text[pos] != '"') return std::nullopt;
    const size_t end = PastString(text, pos);
    std::string key;
    try {
      // Decoded by the library, so that a key written with escapes gives the same path as the
      // loader built from the parsed document.
      key = Json::parse(text.substr(pos, end - pos)).get<std::string>();
    } catch (const Json::exception&) {
      return std::nullopt;
    }
    pos = end;
    skip();
    if (pos >= text.size() || text[pos] != ':') return std::nullopt;
    ++pos;
    return Key(f.path, key);
  };
  std::string path = ".";
  // Each round starts at a value whose path is known. For .a[1] in {"a": [5, 7]} the paths are
  // ".", ".a", ".a[0]" and ".a[1]", and the result is offset 10, where the 7 stands.
  for (;;) {
    skip();
    if (pos >= text.size()) return std::nullopt;
    if (path == target) return pos;
    const char c = text[pos];
    if (c == '{' || c == '[') {
      ++pos;
      // The top container's path is stored as "" because Key adds the dot itself; keeping "."
      // would give "..params", which matches no reported path.
      stack.push_back({c == '{', 0, path == "." ? "" : path});
      skip();
      // An empty container is closed at once: next_path would find no key in an object, and would
      // name an item 0 that an array does not have.
      if (pos < text.size() && (text[pos] == '}' || text[pos] == ']')) {
        ++pos;
        stack.pop_back();
      } else {
        const auto p = next_path();
        if (!p) return std::nullopt;
        path = *p;
        continue;
      }
    } else if (c == '"') {
      pos = PastString(text, pos);
    } else {
      while (pos < text.size() && !Blank(text[pos]) && text[pos] != ',' && text[pos] != '}' &&
             text[pos] != ']')
        ++pos;
    }
    // After a value: the next one of its container, or the container's end.
    for (;;) {
      // The top value has ended without a match, as happens for the missing .format, which has a
      // path but no place in the text.
      if (stack.empty()) return std::nullopt;
      skip();
      if (pos >= text.size()) return std::nullopt;
      if (text[pos] == ',') {
        ++pos;
        const auto p = next_path();
        if (!p) return std::nullopt;
        path = *p;
        break;
      }
      // Taken as a closing bracket without a test, which holds because PlaceOf calls ValueAt only
      // for a text that has parsed.
      ++pos;  // '}' or ']'
      stack.pop_back();
    }
  }
}

}  // namespace

// Needs the same text that LoadJson was given. It parses again to tell a syntax error, whose place
// the library knows, from a problem with a value, which ValueAt looks up by its path.
std::optional<TextPlace> PlaceOf(std::string_view text, const JsonProblem& problem) {
  try {
    const Json doc = Json::parse(text.begin(), text.end());
    (void)doc;
  } catch (const Json::parse_error& e) {
    // The library counts bytes from 1 and uses 0 for an unknown place, so byte 1 becomes offset 0
    // and so does 0.
    return PlaceAt(text, e.byte > 0 ? e.byte - 1 : 0);
  } catch (const Json::exception&) {
    // Errors such as a number out of range (1e400) carry no byte position. This handler must stay
    // below the one for parse_error, which derives from the type caught here.
    return std::nullopt;
  }
  const auto offset = ValueAt(text, problem.path);
  if (!offset) return std::nullopt;
  return PlaceAt(text, *offset);
}

}  // namespace tavel
