// The catalogue of the fields of the two records: one table per record, each
// field once with the name --dump gives it, its kind and place (taken from
// the record layout), its value in a new record, its place in the profile and
// what --check asks of it. The JSON, the comparison of two pairs, the field
// listing, the check, the profile and the values of a new record all read it.
// Also the rule that tells which bytes the fields leave uninterpreted (the
// bytes a dump keeps under "raw").
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/records.h"

namespace tavel::fields {

enum class Kind { kText, kByte, kSwitch, kAddress, kDomain };

// What --check asks of a field beyond its kind (every text's length byte is
// checked against its field, and a text is code page 437 by its kind: the
// JSON refuses any other character).
enum class Rule {
  kNone,
  kCurrent,      // the value a save writes (its value in a new record)
  kRange,        // from `low` to `high`
  kAkaNumber,    // a range, and the AKA it names is not empty
  kDirectory,    // a directory that must be there
  kFileWhenSet,  // a file that must be there, when the text is not empty
  kAreaPath,     // a directory that must be there, unless a board number
  kEchoTag,      // an EchoMail area's tag: there, upper case, its own
};

// Where a field stands in the profile.
enum class InProfile {
  kUndeclared,  // no row says: the completeness test fails
  kLeftOut,     // the profile does not write it
  kOwnLine,     // written at its own place of the profile, after `label`
  kSwitchLine,  // ";" and then `label`, when on, among the switches in table order
};

// One field, or a list of `count` fields `stride` bytes apart: its name, kind
// and place in the record, its value in a new record, its place in the
// profile and what --check asks of it.
struct FieldSpec {
  const char* name;
  Kind kind;
  size_t offset;
  uint8_t max = 0;  // of a text
  int count = 0;    // 0: a single field
  size_t stride = 0;
  // A new record: a byte's or a switch's value, a text's (nullptr: empty);
  // `initial_is_dir` takes the program directory as the text.
  uint8_t initial = 0;
  const char* initial_text = nullptr;
  bool initial_is_dir = false;
  InProfile profile = InProfile::kUndeclared;
  const char* label = nullptr;
  Rule rule = Rule::kNone;
  uint8_t low = 0, high = 0;
  const char* what = nullptr;  // the field as a range problem names it
  // What the screen's editor takes: at most `typed` characters (a text, an
  // address, a domain's name), kept in upper case with `upper`; `edited`
  // false when no editor changes the field.
  uint8_t typed = 0;
  bool upper = false;
  bool edited = true;

  constexpr FieldSpec New(uint8_t v) const {
    FieldSpec f = *this;
    f.initial = v;
    return f;
  }
  constexpr FieldSpec New(const char* text) const {
    FieldSpec f = *this;
    f.initial_text = text;
    return f;
  }
  constexpr FieldSpec NewIsDir() const {
    FieldSpec f = *this;
    f.initial_is_dir = true;
    return f;
  }
  constexpr FieldSpec Line(const char* text = nullptr) const {
    FieldSpec f = *this;
    f.profile = InProfile::kOwnLine;
    f.label = text;
    return f;
  }
  // Its own line, labelled with its name.
  constexpr FieldSpec NamedLine() const { return Line(name); }
  constexpr FieldSpec SwitchLine(const char* text) const {
    FieldSpec f = Line(text);
    f.profile = InProfile::kSwitchLine;
    return f;
  }
  constexpr FieldSpec LeftOut() const {
    FieldSpec f = *this;
    f.profile = InProfile::kLeftOut;
    return f;
  }
  constexpr FieldSpec Typed(uint8_t n, bool up = false) const {
    FieldSpec f = *this;
    f.typed = n;
    f.upper = up;
    return f;
  }
  constexpr FieldSpec NotEdited() const {
    FieldSpec f = *this;
    f.edited = false;
    return f;
  }
  constexpr FieldSpec Check(Rule r, uint8_t lo = 0, uint8_t hi = 0, const char* w = nullptr) const {
    FieldSpec f = *this;
    f.rule = r;
    f.low = lo;
    f.high = hi;
    f.what = w;
    return f;
  }
};

constexpr FieldSpec Text(const char* name, StrField f) {
  return {name, Kind::kText, f.offset, f.max};
}
// `count` texts, the first two of them `first` and `second`.
constexpr FieldSpec Texts(const char* name, StrField first, StrField second, int count) {
  return {name, Kind::kText, first.offset, first.max, count, second.offset - first.offset};
}
constexpr FieldSpec Byte(const char* name, ByteField f) {
  return {name, Kind::kByte, f.offset};
}
constexpr FieldSpec Switch(const char* name, ByteField f) {
  return {name, Kind::kSwitch, f.offset};
}
constexpr FieldSpec Address(const char* name, size_t offset) {
  return {name, Kind::kAddress, offset};
}
constexpr FieldSpec Addresses(const char* name, size_t first, size_t second, int count) {
  return {name, Kind::kAddress, first, 0, count, second - first};
}
constexpr FieldSpec Domains(const char* name, size_t first, size_t second, int count) {
  return {name, Kind::kDomain, first, 0, count, second - first};
}

inline constexpr FieldSpec kParamFields[] = {
    Byte("FormatVersion", gp::FormatVersion)
        .New(gp::kCurrentFormatVersion)
        .LeftOut()
        .Check(Rule::kCurrent)
        .NotEdited(),
    Byte("FormatRevision", gp::FormatRevision)
        .New(gp::kCurrentFormatRevision)
        .LeftOut()
        .NotEdited(),
    Text("SysOp", gp::SysOp).NamedLine().Typed(gp::SysOp.max),
    // Written from the main address as typed.
    Address("MainAddress", gp::MainAddress).Line("Node").Typed(23),
    Texts("Origins", gp::Origin(1), gp::Origin(2), gp::kOrigins)
        .New("Tavel default origin")
        .Line("Origin")
        .Typed(74),
    Text("QbbsPath", gp::QbbsPath).NamedLine().Check(Rule::kDirectory).Typed(66, true),
    Text("UserList_1", gp::UserList_1).NamedLine().Check(Rule::kFileWhenSet).Typed(66, true),
    Text("UserList_2", gp::UserList_2).NamedLine().Check(Rule::kFileWhenSet).Typed(66, true),
    Text("TossLog", gp::TossLog).NamedLine().Typed(66, true),
    Text("EchoFile", gp::EchoFile).NamedLine().Check(Rule::kFileWhenSet).Typed(66, true),
    Switch("SwapEnabled", gp::SwapEnabled).Line("DiskSwap"),
    Switch("SwapToEms", gp::SwapToEms).Line("EMSSwap"),
    Switch("NoSound", gp::NoSound).SwitchLine("NoSound"),
    Switch("ScanArea", gp::ScanArea).SwitchLine("ScanArea"),
    Texts("Macros", gp::Macro(1), gp::Macro(2), gp::kMacros).Line("Macro").Typed(74),
    Texts("Shells", gp::Shell(1), gp::Shell(2), gp::kShells).Line("Shell").Typed(74),
    Text("Swap", gp::Swap).NamedLine().Check(Rule::kDirectory).Typed(66, true),
    Text("NodelPath", gp::NodelPath).NamedLine().Check(Rule::kDirectory).Typed(66, true),
    Addresses("Akas", gp::Aka(1), gp::Aka(2), gp::kAkas).Line("Aka").Typed(23),
    // The zone is typed in 3 columns, the name in `typed`.
    Domains("Domains", gp::Domain(1), gp::Domain(2), gp::kDomains).Line("Zone").Typed(30),
    Switch("UseDomains", gp::UseDomains).SwitchLine("Use Domains"),
    // The line editor's 70 characters.
    Text("QuoteHeader", gp::QuoteHeader)
        .New("On <%d  %h> %f writes:")
        .Line("Quote header")
        .Typed(70),
    Switch("TranslateNumbers", gp::TranslateNumbers)
        .New(1)
        .SwitchLine("Translate QuickBBS message numbers"),
    Switch("PutTearLine", gp::PutTearLine).SwitchLine("Put Tear Line"),
    Switch("PutPidLine", gp::PutPidLine).New(1).SwitchLine("Put PID Line"),
    Switch("CapitalizeNames", gp::CapitalizeNames).New(1).SwitchLine("Capitalize Names"),
};

inline constexpr FieldSpec kAreaFields[] = {
    Text("Title", ar::Title).New("Tavel default area title").Line("Area").Typed(ar::Title.max),
    Text("Path", ar::Path).NewIsDir().Line().Check(Rule::kAreaPath).Typed(64, true),
    Byte("Kind", ar::Kind)
        .New(kKindNet)
        .Line()
        .Check(Rule::kRange, kKindLocal, kKindPassthru, "kind"),
    Byte("OriginNumber", ar::OriginNumber)
        .New(1)
        .LeftOut()
        .Check(Rule::kRange, 1, gp::kOrigins, "origin number"),
    Text("Tag", ar::Tag).Line().Check(Rule::kEchoTag).Typed(ar::Tag.max, true),
    Byte("DefaultAttributes", ar::DefaultAttributes).LeftOut(),
    Byte("AkaNumber", ar::AkaNumber).LeftOut().Check(Rule::kAkaNumber, 0, gp::kAkas, "AKA number"),
};

// The bytes of a record that no field covers: kept as read, and in a new
// record a text's length byte 0 (`text`) or every byte 0.
struct Reserved {
  const char* name;
  size_t offset, size;
  bool text;
};
inline constexpr Reserved kParamReserved[] = {
    {"ReservedText", gp::ReservedText.offset, gp::ReservedText.size(), true},
    {"ReservedBlock", gp::ReservedBlock, gp::kReservedBlockSize, false},
};
inline constexpr Reserved kAreaReserved[] = {
    {"ReservedText1", ar::ReservedText1.offset, ar::ReservedText1.size(), true},
    {"ReservedText2", ar::ReservedText2.offset, ar::ReservedText2.size(), true},
    {"ReservedText3", ar::ReservedText3.offset, ar::ReservedText3.size(), true},
    {"ReservedBytes", ar::ReservedBytes, ar::kReservedBytesSize, false},
    {"ReservedTail", ar::ReservedTail, ar::kReservedTailSize, false},
};

// The field of the table that starts at `offset` (its first entry, for a
// list); throws std::logic_error when none does.
const FieldSpec& FieldAt(std::span<const FieldSpec> fields, size_t offset);

// The bytes of field `f`, entry k (0 for a single field).
constexpr size_t EntryOffset(const FieldSpec& f, int k) {
  return f.offset + size_t(k) * f.stride;
}
constexpr size_t EntrySize(const FieldSpec& f) {
  switch (f.kind) {
    case Kind::kText:
      return size_t{f.max} + 1;
    case Kind::kAddress:
      return kAddressSize;
    case Kind::kDomain:
      return dom::kSize;
    default:
      return 1;
  }
}

// What the named fields say about one byte of a record. A byte they fix is
// not free; a free byte has the value the fields imply (0 for bytes no field
// covers), and "raw" may give it another value of at least `min_raw`: a
// length byte beyond a full text's field, a switch that is on but not 1. The
// bytes after a text's length inside its field are that text's slack: left
// from an earlier, longer text, they mean nothing.
struct Slot {
  bool free = true;
  uint8_t implied = 0;
  uint8_t min_raw = 0;
  bool slack = false;
};
// One slot for each byte of `record`.
std::vector<Slot> Classify(std::span<const uint8_t> record, std::span<const FieldSpec> fields);

// The runs [first, last) of free bytes that differ from what the fields
// imply: what a dump keeps of the record under "raw"; without `slack`, the
// texts' slack left out.
struct Run {
  size_t first, last;
};
std::vector<Run> RawRuns(std::span<const uint8_t> record, std::span<const FieldSpec> fields,
                         bool slack = true);

// Bytes as lower-case hexadecimal digits, two a byte.
std::string Hex(std::span<const uint8_t> bytes);

// The counted text at `offset` (its length byte read as at most `max`), as
// UTF-8.
std::string TextAt(std::span<const uint8_t> record, size_t offset, uint8_t max);
// The address of 7 bytes at `offset`.
Address4D AddressAt(std::span<const uint8_t> record, size_t offset);

}  // namespace tavel::fields

namespace tavel {

// Fills the record with the values of a new TAVEL.PRM; bytes it does not list
// (the text after each length byte) keep what they held.
void DefaultParams(GlobalParams& p);
// Fills a record with the values of a new area: only the length bytes of its
// texts and the listed bytes are written. `program_dir` becomes the path (its
// first 80 characters).
void DefaultArea(AreaRec& a, std::string_view program_dir);

}  // namespace tavel
