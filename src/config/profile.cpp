/*
 * Turns the configuration in memory into lines of text, reading the shared Params, MainAddressText
 * and Areas, which must be filled beforehand. The sections come in a fixed order, from addresses
 * to areas, and lines are only collected, not written anywhere. Most separating ";" lines stand
 * even when the section between them is empty.
 */
#include "config/profile.h"

#include <string>
#include <vector>

#include "config/records.h"
#include "config/state.h"

namespace tavel {

namespace {

// ";" and then the line: a line that stands after a comment line of its own.
void AfterComment(std::vector<std::string>& lines, std::string line) {
  lines.emplace_back(";");
  lines.push_back(std::move(line));
}

// The last part of an area line. Only an echo area shows its tag; a kind outside the four gives an
// empty text, so the line then ends with the blank after the path.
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

std::vector<std::string> ProfileLines() {
  // 78 bytes: "; " and 76 times byte 196. That byte is not ASCII and a run of it is not valid
  // UTF-8, so the lines must be passed on as raw bytes.
  const std::string rule = "; " + std::string(76, static_cast<char>(196));
  std::vector<std::string> lines;
  auto add = [&lines](std::string line) { lines.push_back(std::move(line)); };

  add(";                       Tavel configuration Profile");
  add(";                       ===========================");
  add(";");
  add(";");
  add(rule);
  add(";");
  if (!Params.Get(gp::SysOp).empty()) AfterComment(lines, "SysOp " + Params.Get(gp::SysOp));
  add(";");
  add("Node " + MainAddressText);
  // All ten are written, unset ones too: an all-zero address reads "0:0/0.0".
  for (int n = 1; n <= 10; ++n) add("Aka " + std::to_string(n) + "  " + AddressText(Params.Aka(n)));
  add(";");
  for (int n = 1; n <= 20; ++n) {
    const uint8_t zone = Params.Get(gp::DomainZone(n));
    // The number shown is the zone, not the place n in the list.
    if (zone != 0) add("Zone " + std::to_string(zone) + " " + Params.Get(gp::DomainName(n)));
  }
  add(";");
  for (int n = 1; n <= 10; ++n)
    add("Origin[" + std::to_string(n) + "] " + Params.Get(gp::Origin(n)));

  // Each path line; `own_comment` puts a ";" line of its own before it.
  auto path_line = [&](const char* keyword, StrField field, bool own_comment) {
    const std::string value = Params.Get(field);
    if (value.empty()) return;
    // Comes after the test for an empty value, so an unset path leaves neither its line nor this
    // one.
    if (own_comment) add(";");
    add(std::string(keyword) + " " + value);
  };
  path_line("QbbsPath", gp::QbbsPath, true);
  add(";");
  path_line("NodelPath", gp::NodelPath, true);
  add(";");
  path_line("Swap", gp::Swap, true);
  add(";");
  path_line("UserList_1", gp::UserList_1, false);
  path_line("UserList_2", gp::UserList_2, false);
  add(";");
  path_line("TossLog", gp::TossLog, false);
  add(";");
  path_line("EchoFile", gp::EchoFile, false);
  add(";");

  // SwapToEms counts only while swapping is on; with SwapEnabled 0 there is no line at all.
  if (Params.Get(gp::SwapEnabled) != 0)
    add(Params.Get(gp::SwapToEms) != 0 ? "EMSSwap" : "DiskSwap");
  const struct {
    ByteField field;
    const char* text;
  } switches[] = {
      {gp::NoSound, "NoSound"},
      {gp::ScanArea, "ScanArea"},
      {gp::UseDomains, "Use Domains"},
      {gp::TranslateNumbers, "Translate QuickBBS message numbers"},
      {gp::PutTearLine, "Put Tear Line"},
      {gp::PutPidLine, "Put PID Line"},
      {gp::CapitalizeNames, "Capitalize Names"},
  };
  // The lines follow the order of the table, and a switch that is off leaves no trace.
  for (const auto& s : switches)
    if (Params.Get(s.field) != 0) AfterComment(lines, s.text);
  add(";");
  add("Quote header \"" + Params.Get(gp::QuoteHeader) + "\"");
  add(";");
  for (int n = 1; n <= 10; ++n) {
    const std::string macro = Params.Get(gp::Macro(n));
    // Empty macros are skipped but the others keep their numbers: with only 1 and 3 filled, the
    // lines are "Macro 1" and "Macro 3". Shells below work the same way.
    if (!macro.empty()) add("Macro " + std::to_string(n) + " " + macro);
  }
  add(";");
  for (int n = 1; n <= 10; ++n) {
    const std::string shell = Params.Get(gp::Shell(n));
    if (!shell.empty()) add("Shell " + std::to_string(n) + " " + shell);
  }
  add(";");
  add(";");
  for (int k = 1; k <= Areas.Count(); ++k) {
    const AreaRec& area = Areas[k];
    add("Area \"" + area.Get(ar::Title) + "\" " + area.Get(ar::Path) + " " + KindPart(area));
  }
  add(";");
  add(";");
  add(";                               End of file");
  add(rule);
  return lines;
}

}  // namespace tavel
