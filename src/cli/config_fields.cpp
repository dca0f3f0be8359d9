#include "cli/config_fields.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output.h"
#include "cli/pair_edit.h"
#include "config/convert.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/dosfs.h"
#include "platform/text_escape.h"
#include "store/check.h"
#include "store/diff.h"
#include "store/fields.h"
#include "store/values.h"

namespace tavel::cli {
namespace {

using fields::FieldSpec;
using fields::Kind;

// A name or a value refused: the line after "tavelsetup: ", exit 1.
struct Refused {
  std::string line;
};
[[noreturn]] void Refuse(std::string line) {
  throw Refused{std::move(line)};
}

// What a name names: a field of TAVEL.PRM's record (`area` -1) or of an area
// (its index), the entry of a list, the zone or the name of a domain.
struct Target {
  int area = -1;
  const FieldSpec* catalogued = nullptr;
  int entry = 0;
  enum class Part { kValue, kZone, kName } part = Part::kValue;
  std::string field;  // as --diff names it: "Akas[2]", "Domains[4].zone", "Title"
};

// The field `text` names in `table`: the catalogue's name, "[k]" after a
// list's, ".zone" or ".name" after a domain's.
bool ParseField(std::string_view text, std::span<const FieldSpec> table, Target& t) {
  const size_t end = std::min(text.find('['), text.find('.'));
  const std::string_view base = text.substr(0, end);
  std::string_view rest = end == std::string_view::npos ? std::string_view() : text.substr(end);
  for (const FieldSpec& f : table) {
    if (base != f.name) continue;
    t.catalogued = &f;
    t.field = f.name;
    if (f.count > 0) {
      const size_t close = rest.find(']');
      if (rest.empty() || rest[0] != '[' || close == std::string_view::npos) return false;
      const std::string_view digits = rest.substr(1, close - 1);
      if (digits.empty() || digits.size() > 3 ||
          !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
      t.entry = std::stoi(std::string(digits));
      if (t.entry >= f.count) return false;
      t.field += "[" + std::to_string(t.entry) + "]";
      rest.remove_prefix(close + 1);
    }
    if (f.kind == Kind::kDomain) {
      if (rest != ".zone" && rest != ".name") return false;
      t.part = rest == ".zone" ? Target::Part::kZone : Target::Part::kName;
      t.field += rest;
      return true;
    }
    return rest.empty();
  }
  return false;
}

std::string Count(size_t n, const char* one) {
  return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

// The area `selector` names: its number (1 first, -1 the last) or its tag,
// in any case. `name` is the whole name, for the refusal.
int AreaIndex(const PairImage& image, const std::string& selector, const std::string& name) {
  const int count = int(image.areas.size());
  const std::string_view digits = std::string_view(selector).substr(selector.rfind('-', 0) == 0);
  if (!digits.empty() && digits.size() <= 4 &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int n = std::stoi(selector);
    const int k = n < 0 ? count + n : n - 1;
    if (n == 0 || k < 0 || k >= count)
      Refuse(name + ": no area " + selector + "; AREAS.PRM has " + Count(size_t(count), "area"));
    return k;
  }
  std::vector<int> found;
  const auto tag = dos::Utf8ToCp437(selector);
  for (int k = 0; k < count && tag && !tag->empty(); ++k)
    if (AsciiUpper(image.areas[size_t(k)].Get(ar::Tag)) == AsciiUpper(*tag)) found.push_back(k);
  if (found.empty())
    Refuse(EscapeControls(name) + ": no area has the tag " + EscapeControls(selector));
  if (found.size() > 1) {
    std::string numbers;
    for (const int k : found) numbers += (numbers.empty() ? "" : ", ") + std::to_string(k + 1);
    Refuse(EscapeControls(name) + ": " + std::to_string(found.size()) + " areas have the tag " +
           EscapeControls(selector) + " (" + numbers + "); name the area by its number");
  }
  return found.front();
}

// The target of `name` in `image`. "area[+]" appends a new area with
// `new_area` when it is given, and is refused without it.
Target Resolve(PairImage& image, const std::string& name,
               const std::function<AreaRec()>* new_area = nullptr) {
  Target t;
  auto unknown = [&] {
    Refuse(EscapeControls(name) +
           ": no such field; a field is named as --diff names it: SysOp, Akas[2], "
           "area[TAG].Title, area[12].Kind");
  };
  if (name.rfind("area[", 0) == 0) {
    const size_t close = name.find("].");
    if (close == std::string::npos) unknown();
    const std::string selector = name.substr(5, close - 5);
    if (!ParseField(std::string_view(name).substr(close + 2), fields::kAreaFields, t)) unknown();
    if (selector == "+") {
      if (!new_area)
        Refuse(EscapeControls(name) + ": area[+] appends an area; only --set takes it");
      if (image.areas.size() >= size_t(AreaTable::kMaxAreas))
        Refuse(EscapeControls(name) + ": AREAS.PRM has " + std::to_string(AreaTable::kMaxAreas) +
               " areas, the most it holds");
      image.areas.push_back((*new_area)());
      t.area = int(image.areas.size()) - 1;
    } else {
      t.area = AreaIndex(image, selector, name);
    }
    return t;
  }
  if (!ParseField(name, fields::kParamFields, t)) unknown();
  return t;
}

// The field's value as --diff shows it, a text without its quotes.
std::string ValueText(const PairImage& image, const Target& t) {
  const std::vector<FieldValue> values =
      t.area < 0 ? ParamValues(image.params) : AreaValues(image.areas[size_t(t.area)]);
  for (const FieldValue& v : values)
    if (v.name == t.field) {
      const bool text = t.catalogued->kind == Kind::kText || t.part == Target::Part::kName;
      return text ? v.shown.substr(1, v.shown.size() - 2) : v.shown;
    }
  return {};
}

// The field as a refusal names it: "SysOp", "area 3 (FIDO.SYSOP): Tag".
std::string Named(const PairImage& image, const Target& t) {
  if (t.area < 0) return t.field;
  return "area " + std::to_string(t.area + 1) + " " + AreaName(image.areas[size_t(t.area)]) + ": " +
         t.field;
}

// A text as the field's editor takes it: code page 437, no control
// characters (none can be typed), no longer than the editor's field (the
// rest cut, as typing stops there), in upper case where the editor keeps it
// so. `cut` tells how many characters were cut.
std::string TypedText(const std::string& value, uint8_t typed, bool upper, size_t& cut) {
  auto control = [] { Refuse("holds a control character, which the editor does not take"); };
  for (const char c : value)
    if (uint8_t(c) < 32 || c == 127) control();
  const auto text = dos::Utf8ToCp437(value);
  if (!text) Refuse("holds a character outside code page 437");
  // The glyphs of the control codes are no keys either.
  for (const char c : *text)
    if (uint8_t(c) < 32) control();
  std::string s = *text;
  cut = s.size() > typed ? s.size() - typed : 0;
  if (cut > 0) s.resize(typed);
  return upper ? UpperCaseStr(s) : s;
}

std::optional<bool> SwitchValue(const std::string& value) {
  const std::string v = AsciiLower(value);
  if (v == "yes" || v == "true") return true;
  if (v == "no" || v == "false") return false;
  return std::nullopt;
}

// A number of a picker, of the attributes or of a zone: the whole text an
// integer as the editors read one (leading blanks, "$" and hexadecimal).
int32_t Number(const std::string& value, int32_t low, int32_t high, const std::string& what) {
  const auto n = ReadInteger(value);
  if (!n || *n < low || *n > high) Refuse("\"" + EscapeControls(value) + "\" is not " + what);
  return *n;
}

constexpr uint8_t kEditedAttributes = kAttrPrivate | kAttrCrash | kAttrFileAttach | kAttrKillSent;

// An area's byte field as the area editor, its pickers and the attributes
// editor set it.
void SetAreaByte(const PairImage& image, AreaRec& a, const FieldSpec& f, const std::string& value) {
  if (f.offset == ar::Kind.offset) {
    auto kind = KindNamed(value);
    if (!kind) {
      const auto n = ReadInteger(value);
      if (n && *n >= kKindLocal && *n <= kKindPassthru) kind = uint8_t(*n);
    }
    if (!kind)
      Refuse("\"" + EscapeControls(value) + "\" is not a kind (Local, EchoMail, NetMail or 1-3)");
    if (*kind == kKindPassthru)
      Refuse(
          "the area editor makes Local, EchoMail and NetMail areas; a passthru area is the "
          "mail processor's");
    a.Set(ar::Kind, *kind);
  } else if (f.offset == ar::OriginNumber.offset) {
    a.Set(ar::OriginNumber, uint8_t(Number(value, 1, gp::kOrigins, "an origin number (1-10)")));
  } else if (f.offset == ar::AkaNumber.offset) {
    const int32_t n = Number(value, 0, gp::kAkas, "an address number (0 the main address, 1-10)");
    if (n > 0 && AddressText(image.params.Aka(n)) == "0:0/0.0")
      Refuse("AKA " + std::to_string(n) +
             " is not set (0:0/0.0); the address picker offers it not");
    a.Set(ar::AkaNumber, uint8_t(n));
  } else if (f.offset == ar::DefaultAttributes.offset) {
    const uint8_t old = a.Get(ar::DefaultAttributes);
    const int32_t n = Number(value, 0, 255, "a byte of attribute bits (0-255)");
    if ((uint8_t(n) ^ old) & ~kEditedAttributes)
      Refuse(
          "the attributes editor sets the bits 1 (Private), 2 (Crash), 16 (File attach) and "
          "128 (Kill/Sent) only; the others keep their value (" +
          std::to_string(old & ~kEditedAttributes) + ")");
    a.Set(ar::DefaultAttributes, uint8_t(n));
  }
}

// Sets the target to `value` as the field's editor takes it; a refusal is
// thrown as the reason alone.
void SetValue(PairImage& image, const Target& t, const std::string& value,
              std::vector<std::string>& notes) {
  const FieldSpec& f = *t.catalogued;
  if (!f.edited) Refuse("no editor sets it; every save writes the current format");
  const size_t off = fields::EntryOffset(f, t.entry);
  AreaRec* area = t.area < 0 ? nullptr : &image.areas[size_t(t.area)];
  if (area) {
    const uint8_t kind = area->Get(ar::Kind);
    if (kind == kKindPassthru) Refuse("a passthru area, which the area editor does not open");
    if ((f.offset == ar::Tag.offset || f.offset == ar::OriginNumber.offset) && kind != kKindEcho)
      Refuse("edited only in an EchoMail area; this one is " +
             std::string(KindName(kind).empty() ? "of kind " + std::to_string(kind)
                                                : std::string(KindName(kind))));
  }
  auto text = [&](StrField field, uint8_t typed) {
    size_t cut = 0;
    const std::string s = TypedText(value, typed, f.upper, cut);
    if (cut > 0)
      notes.push_back("cut to the " + std::to_string(typed) + " characters its editor takes (" +
                      Count(cut, "character") + " left out)");
    if (area)
      area->Set(field, s);
    else
      image.params.Set(field, s);
  };
  switch (f.kind) {
    case Kind::kText:
      text(StrField{off, f.max}, f.typed);
      break;
    case Kind::kSwitch: {
      const auto on = SwitchValue(value);
      if (!on)
        Refuse("\"" + EscapeControls(value) + "\" is not a switch's value (yes, no, true, false)");
      if (const auto why = SetSwitch(image.params, ByteField{off}, *on)) Refuse(*why);
      break;
    }
    case Kind::kAddress: {
      if (value.size() > f.typed)
        Refuse("is " + std::to_string(value.size()) + " characters long, more than the " +
               std::to_string(f.typed) + " its editor takes");
      Address4D a;
      if (const auto why = ReadAddress(value, a))
        Refuse("\"" + EscapeControls(value) +
               "\" is not an address zone:net/node.point: " + EscapeControls(*why));
      image.params.SetAddress(off, a);
      break;
    }
    case Kind::kDomain:
      if (t.part == Target::Part::kName) {
        text(StrField{off + dom::Name.offset, dom::Name.max}, f.typed);
      } else {
        const int32_t zone = Number(value, 0, 255, "a zone (0-255)");
        image.params.bytes[off + dom::Zone.offset] = uint8_t(zone);
      }
      break;
    case Kind::kByte:
      if (!area) Refuse("no editor sets it");
      SetAreaByte(image, *area, f, value);
      break;
  }
}

// The value set is advice-checked on the disk as the editors check it: a
// directory or file that is not there is said, and stored all the same.
void PathNotice(const PairImage& image, const Target& t) {
  const FieldSpec& f = *t.catalogued;
  if (f.kind != Kind::kText) return;
  const size_t off = fields::EntryOffset(f, t.entry);
  const std::string value = t.area < 0 ? image.params.Get(StrField{off, f.max})
                                       : image.areas[size_t(t.area)].Get(StrField{off, f.max});
  const PathLookup lookup = LookupFor(f.rule, value);
  if (lookup == PathLookup::kNone || PathFound(value, lookup == PathLookup::kFile)) return;
  Err("tavelsetup: " + Named(image, t) + ": " + EscapeControls(Cp437ToUtf8(value)) + ": " +
      (lookup == PathLookup::kFile ? "file" : "directory") + " not found; set all the same");
}

// Deletes the area `selector` names; the only area becomes a new one, as the
// areas manager's delete leaves it.
void DeleteArea(OpenPair& pair, const std::string& selector) {
  PairImage& image = pair.image;
  const int k = AreaIndex(image, selector, "--delete-area=" + selector);
  if (image.areas.size() == 1) {
    image.areas[0] = pair.NewArea();
    return;
  }
  image.areas.erase(image.areas.begin() + k);
}

// Code points of UTF-8 text: its columns on a terminal.
size_t Columns(const std::string& s) {
  return size_t(
      std::count_if(s.begin(), s.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

}  // namespace

int GetField(const Request& r, const std::string& name) {
  auto image = ReadConfiguration(r);
  if (!image) return dos::kFileNotFound;
  try {
    const Target t = Resolve(*image, name);
    Out(ValueText(*image, t) + "\n");
  } catch (const Refused& e) {
    Err("tavelsetup: " + e.line);
    return 1;
  }
  return 0;
}

int SetFields(const Request& r, const std::vector<FieldChange>& changes, bool dry_run) {
  std::vector<std::string> lines;
  bool saving = false;
  const int status = EditPair(r.directory, true, [&](OpenPair& pair) -> std::optional<int> {
    const PairImage before = pair.image;
    PairImage& image = pair.image;
    const std::function<AreaRec()> new_area = [&] { return pair.NewArea(); };
    for (const FieldChange& c : changes) {
      try {
        if (c.delete_area) {
          DeleteArea(pair, c.name);
          continue;
        }
        const Target t = Resolve(image, c.name, &new_area);
        std::vector<std::string> notes;
        try {
          SetValue(image, t, c.value, notes);
        } catch (const Refused& e) {
          Refuse(EscapeControls(Named(image, t)) + ": " + e.line + "; nothing written");
        }
        for (const std::string& note : notes) Err("tavelsetup: " + Named(image, t) + ": " + note);
        PathNotice(image, t);
      } catch (const Refused& e) {
        Err("tavelsetup: " + e.line);
        return 1;
      }
    }
    if (image.TavelBytes() == before.TavelBytes() && image.AreasBytes() == before.AreasBytes()) {
      Err("tavelsetup: nothing to change");
      return 0;
    }
    lines = ParamChanges(before, image);
    for (std::string& line : AreaChanges(before, image)) lines.push_back(std::move(line));
    if (dry_run) {
      for (const std::string& line : lines) Out(line + "\n");
      return 1;
    }
    saving = true;
    return std::nullopt;
  });
  if (saving && status == 0)
    for (const std::string& line : lines) Out(line + "\n");
  return status;
}

int ListAreas(const Request& r) {
  const auto image = ReadConfiguration(r);
  if (!image) return dos::kFileNotFound;
  std::vector<std::vector<std::string>> rows;
  const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  if (terminal) rows.push_back({"No", "Kind", "Tag", "Title", "Path", "Origin", "Aka"});
  for (size_t k = 0; k < image->areas.size(); ++k) {
    const AreaRec& a = image->areas[k];
    const uint8_t kind = a.Get(ar::Kind);
    auto text = [&](StrField f) {
      return EscapeControls(fields::TextAt(a.bytes, f.offset, f.max));
    };
    rows.push_back({std::to_string(k + 1),
                    KindName(kind).empty() ? std::to_string(kind) : std::string(KindName(kind)),
                    text(ar::Tag), text(ar::Title), text(ar::Path),
                    std::to_string(a.Get(ar::OriginNumber)), std::to_string(a.Get(ar::AkaNumber))});
  }
  std::vector<size_t> width(7, 0);
  for (const auto& row : rows)
    for (size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], Columns(row[c]));
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      if (c > 0) line += terminal ? "  " : "\t";
      // Numbers right-aligned, texts left-aligned, the last column unpadded.
      const std::string pad = terminal ? std::string(width[c] - Columns(row[c]), ' ') : "";
      const bool number = c == 0 || c >= 5;
      line += number ? pad + row[c] : row[c] + (c + 1 < row.size() ? pad : "");
    }
    Out(line + "\n");
  }
  return 0;
}

}  // namespace tavel::cli
