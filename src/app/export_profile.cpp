#include "app/export_profile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"
#include "platform/dosfs.h"
#include "platform/replace.h"
#include "platform/text_file.h"
#include "screen/console.h"
#include "screen/editors.h"
#include "screen/kit.h"
#include "session/state.h"
#include "store/profile.h"

namespace tavel {

namespace {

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
  const AnswerLetter append_letter = LetterAt(25, 3, 'A'), overwrite_letter = LetterAt(35, 3, 'O');
  int key;
  // Whole keys, so that the scan code of an extended key (End is 0, 79) is
  // never taken for a letter.
  do {
    key = GetAnswerKey({append_letter, overwrite_letter});
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  } while (key != 'A' && key != 'O' && key != kKeyEsc);
  WholeScreen();
  CopyScreen(kDialogSlot, kLiveScreen);
  append = key == 'A';
  return key != kKeyEsc;
}

void FailureBox(int column, std::string_view message) {
  ErrorBox(kDialogSlot, column, message, Alert::kBeep, Params.Get(gp::NoSound));
}

}  // namespace

void ExportProfile() {
  std::string name;
  bool escaped = false;
  LineEditor("File to export to:", name, escaped);
  if (escaped || name.empty()) return;

  auto mode = dos::TextFile::Mode::kCreate;
  bool overwrite = false;
  if (dos::FindFirst(name)) {
    bool append = false;
    if (!AskAppend(append)) return;
    if (append)
      mode = dos::TextFile::Mode::kAppend;
    else
      overwrite = true;
  }

  // A pattern or a device names no file the profile could go to: the open
  // fails, and nothing is created.
  std::optional<dos::TextFile> file;
  if (!dos::NamesPlainFile(name)) {
    FailureBox(30, "ERROR: Can't open file");
    return;
  }
  // An existing file is replaced whole, as every file the program rewrites:
  // a failure leaves the old one as it was.
  if (overwrite) {
    std::string text;
    for (const std::string& line : ProfileLines(State.pair, MainAddressText)) text += line + "\r\n";
    try {
      dos::ReplaceFile(name, std::vector<uint8_t>(text.begin(), text.end()));
    } catch (const dos::IoError& e) {
      if (e.code == dos::kDiskWriteError)
        FailureBox(29, "ERROR: Can't write file");
      else
        FailureBox(30, "ERROR: Can't open file");
    }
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
    for (const std::string& line : ProfileLines(State.pair, MainAddressText)) file->WriteLine(line);
    file->Close();
  } catch (const dos::IoError&) {
    file.reset();  // closes what is left open, without a second report
    FailureBox(29, "ERROR: Can't write file");
  }
}

}  // namespace tavel
