/*
 * Builds the profile from top to bottom in one pass: addresses, domains, origins, paths, switches,
 * macros, shells, then a line for each area. The wording of the labels comes from the field
 * catalogue, looked up by a field's offset in its record. Some empty values are skipped and others
 * are written with nothing after the label, so the number of lines depends on the configuration.
 */
#include "store/profile.h"

#include <string>
#include <vector>

#include "config/records.h"
#include "store/fields.h"

namespace tavel {

namespace {

using fields::FieldSpec;
using fields::InProfile;
using fields::kParamFields;

// The label the catalogue gives the field at `offset`.
std::string Label(size_t offset) {
  // Repeated fields are looked up by the offset of their base, so all elements of a group share
  // one label and the caller adds the number.
  return fields::FieldAt(kParamFields, offset).label;
}
std::string AreaLabel(size_t offset) {
  return fields::FieldAt(fields::kAreaFields, offset).label;
}

// ";" and then the line: a line that stands after a comment line of its own.
void AfterComment(std::vector<std::string>& lines, std::string line) {
  lines.emplace_back(";");
  lines.push_back(std::move(line));
}

// The end of an area's line. Only an echo area adds its tag; a kind outside the four gives
// nothing, and the line then ends in the space the caller puts before this part.
std::string KindPart(const AreaRec& area) {
  switch (area.Get(ar::Kind)) {
    case kKindLocal:
      return "Local ";
    case kKindEcho:
      return "Echo " + area.Get(ar::Tag);
    case kKindNet:
      return "Net ";
    case kKindPassthru:
      return "Passthru";
    default:
      return {};
  }
}

}  // namespace

std::vector<std::string> ProfileLines(const PairImage& pair, const std::string& main_address_text) {
  const GlobalParams& params = pair.params;
  // Byte 196 is the horizontal line of code page 437, so the rule is 78 bytes long and the text is
  // not UTF-8.
  const std::string rule = "; " + std::string(76, static_cast<char>(196));
  std::vector<std::string> lines;
  auto add = [&lines](std::string line) { lines.push_back(std::move(line)); };

  add(";                       Tavel configuration Profile");
  add(";                       ===========================");
  add(";");
  add(";");
  add(rule);
  add(";");
  if (!params.Get(gp::SysOp).empty())
    AfterComment(lines, Label(gp::SysOp.offset) + " " + params.Get(gp::SysOp));
  add(";");
  add(Label(gp::MainAddress) + " " + main_address_text);
  for (int n = 1; n <= gp::kAkas; ++n)
    add(Label(gp::AkasBase) + " " + std::to_string(n) + "  " + AddressText(params.Aka(n)));
  add(";");
  // Zone 0 marks an unused entry. The number written is the zone, not the position: entry 3 with
  // zone 2 is written as 2.
  for (int n = 1; n <= gp::kDomains; ++n) {
    const uint8_t zone = params.Get(gp::DomainZone(n));
    if (zone != 0)
      add(Label(gp::DomainsBase) + " " + std::to_string(zone) + " " +
          params.Get(gp::DomainName(n)));
  }
  add(";");
  for (int n = 1; n <= gp::kOrigins; ++n)
    add(Label(gp::OriginsBase) + "[" + std::to_string(n) + "] " + params.Get(gp::Origin(n)));

  // Each path line; `own_comment` puts a ";" line of its own before it.
  auto path_line = [&](StrField field, bool own_comment) {
    // An empty path drops its own comment line too, but the separators the calls below add between
    // paths still stand.
    const std::string value = params.Get(field);
    if (value.empty()) return;
    if (own_comment) add(";");
    add(Label(field.offset) + " " + value);
  };
  path_line(gp::QbbsPath, true);
  add(";");
  path_line(gp::NodelPath, true);
  add(";");
  path_line(gp::Swap, true);
  add(";");
  path_line(gp::UserList_1, false);
  path_line(gp::UserList_2, false);
  add(";");
  path_line(gp::TossLog, false);
  add(";");
  path_line(gp::EchoFile, false);
  add(";");

  // One line at most: the EMS label takes the place of the plain one, and SwapToEms without
  // SwapEnabled writes nothing.
  if (params.Get(gp::SwapEnabled) != 0)
    add(params.Get(gp::SwapToEms) != 0 ? Label(gp::SwapToEms.offset)
                                       : Label(gp::SwapEnabled.offset));
  // The switches of their own lines, in the order of the record.
  for (const FieldSpec& f : kParamFields)
    if (f.profile == InProfile::kSwitchLine && params.bytes[f.offset] != 0)
      AfterComment(lines, f.label);
  add(";");
  add(Label(gp::QuoteHeader.offset) + " \"" + params.Get(gp::QuoteHeader) + "\"");
  add(";");
  // Numbers are positions, so gaps show: with only macros 1 and 3 set, the lines carry 1 and 3.
  for (int n = 1; n <= gp::kMacros; ++n) {
    const std::string macro = params.Get(gp::Macro(n));
    if (!macro.empty()) add(Label(gp::MacrosBase) + " " + std::to_string(n) + " " + macro);
  }
  add(";");
  for (int n = 1; n <= gp::kShells; ++n) {
    const std::string shell = params.Get(gp::Shell(n));
    if (!shell.empty()) add(Label(gp::ShellsBase) + " " + std::to_string(n) + " " + shell);
  }
  add(";");
  add(";");
  for (const AreaRec& area : pair.areas)
    add(AreaLabel(ar::Title.offset) + " \"" + area.Get(ar::Title) + "\" " + area.Get(ar::Path) +
        " " + KindPart(area));
  add(";");
  add(";");
  add(";                               End of file");
  add(rule);
  return lines;
}

}  // namespace tavel
