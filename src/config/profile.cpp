#include "config/profile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/records.h"
#include "config/state.h"
#include "platform/dosfs.h"
#include "platform/dos_names.h"
#include "screen/console.h"
#include "screen/editors.h"
#include "screen/kit.h"

namespace tavel {

namespace {

// ";" and then the line: a line that stands after a comment line of its own.
void AfterComment(std::vector<std::string>& lines, std::string line) {
  lines.emplace_back(";");
  lines.push_back(std::move(line));
}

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

// The choice window for an existing name. True when the operator chose,
// `append` then telling which; false after Esc.
bool AskAppend(bool& append) {
  WarningWindow();
  GotoXY(4, 3);
  Write("File already exists; Append or Overwrite ? ");
  TextColor(kBlack);
  GotoXY(25, 3);
  Write("A");
  GotoXY(35, 3);
  Write("O");
  GotoXY(47, 3);
  int key;
  // Whole keys, so that the scan code of an extended key (End is 0, 79) is
  // never taken for a letter.
  do {
    key = GetKey();
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  } while (key != 'A' && key != 'O' && key != kKeyEsc);
  WholeScreen();
  CopyScreen(3, 0);
  append = key == 'A';
  return key != kKeyEsc;
}

void FailureBox(int column, std::string_view message) {
  ErrorBox(3, column, message, Alert::kBeep, Params.Get(gp::NoSound));
}

}  // namespace

std::vector<std::string> ProfileLines() {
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
  for (int n = 1; n <= 10; ++n) add("Aka " + std::to_string(n) + "  " + AddressText(Params.Aka(n)));
  add(";");
  for (int n = 1; n <= 20; ++n) {
    const uint8_t zone = Params.Get(gp::DomainZone(n));
    if (zone != 0) add("Zone " + std::to_string(zone) + " " + Params.Get(gp::DomainName(n)));
  }
  add(";");
  for (int n = 1; n <= 10; ++n)
    add("Origin[" + std::to_string(n) + "] " + Params.Get(gp::Origin(n)));

  // Each path line; `own_comment` puts a ";" line of its own before it.
  auto path_line = [&](const char* keyword, StrField field, bool own_comment) {
    const std::string value = Params.Get(field);
    if (value.empty()) return;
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
  for (const auto& s : switches)
    if (Params.Get(s.field) != 0) AfterComment(lines, s.text);
  add(";");
  add("Quote header \"" + Params.Get(gp::QuoteHeader) + "\"");
  add(";");
  for (int n = 1; n <= 10; ++n) {
    const std::string macro = Params.Get(gp::Macro(n));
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

void ExportProfile() {
  std::string name;
  bool escaped = false;
  LineEditor("File to export to:", name, escaped);
  if (escaped || name.empty()) return;

  auto mode = dos::TextFile::Mode::kCreate;
  if (dos::FindFirst(name)) {
    bool append = false;
    if (!AskAppend(append)) return;
    if (append) mode = dos::TextFile::Mode::kAppend;
  }

  // A pattern or a device names no file the profile could go to: the open
  // fails, and nothing is created.
  std::optional<dos::TextFile> file;
  if (!dos::NamesPlainFile(name)) {
    FailureBox(30, "ERROR: Can't open file");
    return;
  }
  try {
    file.emplace(name, mode);
  } catch (const dos::IoError&) {
    FailureBox(30, "ERROR: Can't open file");
    return;
  }

  // A failed write or close must not end the program: the configuration in
  // memory may hold unsaved changes. What was written stays in the file.
  try {
    for (const std::string& line : ProfileLines()) file->WriteLine(line);
    file->Close();
  } catch (const dos::IoError&) {
    file.reset();  // closes what is left open, without a second report
    FailureBox(29, "ERROR: Can't write file");
  }
}

}  // namespace tavel
