// The fields of the two records under the names --dump gives them: one table
// per record, shared by the JSON, the comparison of two pairs and the field
// listing, and the rule that tells which bytes the fields leave uninterpreted
// (the bytes a dump keeps under "raw").
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "config/records.h"

namespace tavel::fields {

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

inline constexpr FieldSpec kParamFields[] = {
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

inline constexpr FieldSpec kAreaFields[] = {
    {"Title", Kind::kText, ar::Title.offset, ar::Title.max},
    {"Path", Kind::kText, ar::Path.offset, ar::Path.max},
    {"Kind", Kind::kByte, ar::Kind.offset},
    {"OriginNumber", Kind::kByte, ar::OriginNumber.offset},
    {"Tag", Kind::kText, ar::Tag.offset, ar::Tag.max},
    {"DefaultAttributes", Kind::kByte, ar::DefaultAttributes.offset},
    {"AkaNumber", Kind::kByte, ar::AkaNumber.offset},
};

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
