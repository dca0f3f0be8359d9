// The dialogs around the pair: the creation prompt for a missing file, the
// save prompt, the warning for a file another program changed, the error box
// of a failed save and the warning for a pair that cannot be saved.
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/param_files.h"
#include "platform/dosfs.h"
#include "platform/side_file.h"
#include "platform/text_escape.h"
#include "screen/kit.h"
#include "session/state.h"
#include "store/errors.h"
#include "store/recovery.h"

namespace tavel {
namespace {

// The prompt box for a missing file, colours by the display kind.
void PromptBox(int x1, int y1, int x2, int y2) {
  const bool mono = MonoDisplay();
  DrawFrame(x1, y1, x2, y2, mono ? kLightGrey : kCyan, mono ? kBlack : kBlue);
  Window(x1, y1, x2, y2);
  if (mono)
    SetColours(kBlack, kLightGrey);
  else
    SetColours(kWhite, kCyan);
}

void ClosePrompt() {
  CursorOff();
  CopyScreen(kWindowSlot, kLiveScreen);
  WholeScreen();
}

// Offers to create the missing file `name` ("TAVEL.PRM" or "AREAS.PRM"); on
// Y runs `create`. False when the operator declined.
bool CreationPrompt(const std::string& name, const std::function<void()>& create) {
  CopyScreen(kLiveScreen, kWindowSlot);
  WholeScreen();
  HelpLine(" Press 'Y' to create a new " + name);
  PromptBox(28, 11, 52, 16);
  GotoXY(3, 2);
  Write(name + " not found !");
  constexpr std::string_view kQuestion = "Create it ? (Y/N) : ";
  GotoXY(3, 4);
  Write(kQuestion);
  const int y = 3 + int(kQuestion.find("(Y/N)")) + 1;
  const AnswerLetter yes = LetterAt(y, 4, 'Y'), no = LetterAt(y + 2, 4, 'N');
  CursorOn();
  for (;;) {
    const int key = GetAnswerKey({yes, no});
    if (key == 'Y' || key == 'y') {
      create();
      ClosePrompt();
      return true;
    }
    if (key == 'N' || key == 'n' || key == kKeyEsc) {
      ClosePrompt();
      return false;
    }
    KeyBeep();
  }
}

// The inside of the message boxes, columns 16 to 64.
constexpr size_t kBoxWidth = 49;

// The screen column that centres `text` in a message box.
int BoxColumn(std::string_view text) {
  return 16 + int(kBoxWidth - std::min(text.size(), kBoxWidth)) / 2;
}

// A warning with a question in the style of the change warning: `line` on the
// second row, then the `more` lines, then `question` ("... ? (Y/N) : "), its
// letters taking a click. 'Y', 'N' or kKeyEsc.
int AskWarning(const std::string& line, const std::string& question,
               const std::vector<std::string>& more = {}) {
  const int extra = int(more.size());
  WarningWindow(extra);
  GotoXY(BoxColumn(line) - 15, 2);
  Write(line);
  for (int k = 0; k < extra; ++k) {
    GotoXY(BoxColumn(more[size_t(k)]) - 15, 3 + k);
    Write(more[size_t(k)]);
  }
  const int row = 3 + extra;
  const int column = BoxColumn(question) - 15;
  GotoXY(column, row);
  Write(question);
  const int y = column + int(question.find("(Y/N)")) + 1;
  TextColor(kBlack);
  GotoXY(y, row);
  Write("Y");
  GotoXY(y + 2, row);
  Write("N");
  GotoXY(column + int(question.size()), row);
  const AnswerLetter yes = LetterAt(y, row, 'Y'), no = LetterAt(y + 2, row, 'N');
  CursorOn();
  int key;
  for (;;) {
    key = GetAnswerKey({yes, no});
    if (key == 'y' || key == 'n') key -= 'a' - 'A';
    if (key == 'Y' || key == 'N' || key == kKeyEsc) break;
    KeyBeep();
  }
  CursorOff();
  WholeScreen();
  CopyScreen(kDialogSlot, kLiveScreen);
  return key;
}

// The warning for a file another program changed since it was loaded. True
// for Y (write it over), false for N or Esc.
bool AskOverwrite(const std::string& file) {
  return AskWarning(file + " was changed by another program.", "Overwrite ? (Y/N) : ") == 'Y';
}

// Saves after the operator's Y: the warning for each file changed by another
// program, then the writing. False when nothing or not all was saved (N to a
// warning, or a failure, shown in the error box); the edits stay in memory.
bool SaveChecked() {
  for (const std::string& file : ChangedParamFiles())
    if (!AskOverwrite(file)) return false;
  try {
    WriteParamFiles();
    return true;
  } catch (const dos::IoError& e) {
    // What was put back is what is on disk now.
    RememberParamFiles();
    const std::string head = "ERROR: Can't save ";
    const std::string reason = ": " + dos::ReasonText(e);
    const size_t room = kBoxWidth - 2 > head.size() + reason.size()
                            ? kBoxWidth - 2 - head.size() - reason.size()
                            : 3;
    const std::string message = head + ShortenLeft(e.file, room) + reason;
    ErrorBox(kWindowSlot, BoxColumn(message), message, Alert::kBeep, Params.Get(gp::NoSound));
    return false;
  } catch (const SideFileRefused& e) {
    // A file beside the pair that is not the program's to use: nothing was
    // written, and the box says which file and why.
    const std::string head = "ERROR: ";
    const std::string message =
        head + ShortenLeft(EscapeControls(e.path), kBoxWidth - 2 - head.size());
    const std::string second = (e.reason + ", not used").substr(0, kBoxWidth - 2);
    ErrorBox(kWindowSlot, BoxColumn(message), message, Alert::kBeep, Params.Get(gp::NoSound),
             second, BoxColumn(second));
    return false;
  }
}

}  // namespace

void LoadParamFiles(bool& cancelled) {
  LoadParamFiles(LocateParamFiles(), cancelled);
}

void LoadParamFiles(const ParamLocation& where, bool& cancelled) {
  cancelled = false;
  EnterPlaces(where);

  if (where.tavel_found) {
    ReadTavelFile(where.tavel);
  } else if (!CreationPrompt("TAVEL.PRM", [&] { CreateTavelFile(where.tavel); })) {
    cancelled = true;
    return;
  }
  cancelled = false;

  if (where.areas_found) {
    ReadAreasFile(where.areas);
  } else if (!CreationPrompt("AREAS.PRM", [&] { CreateAreasFile(where.areas); })) {
    cancelled = true;
    return;
  }
}

void WarnIfReadOnly() {
  // The pair is saved together: one box, naming the first file, says it all.
  const auto names = ReadOnlyParamFiles();
  if (!names.empty()) {
    const std::string& name = names.front();
    const std::string head = "WARNING! ", tail = " is read-only!";
    const std::string line =
        head + ShortenLeft(name, kBoxWidth - 2 - head.size() - tail.size()) + tail;
    const std::string second = "Changes cannot be saved.";
    ErrorBox(kWindowSlot, BoxColumn(line), line, Alert::kBeep, Params.Get(gp::NoSound), second,
             BoxColumn(second));
  }
}

std::string OfferKeptEdits() {
  const FoundKept found = FindKeptEdits();
  if (found.usable.empty()) return "";
  const KeptEdits& kept = found.usable.front();
  std::vector<std::string> more;
  if (kept.owner != ::geteuid())
    more.push_back("They were kept by user " + dos::UserName(kept.owner) + ".");
  if (KeptFilesChanged(kept)) {
    more.push_back("The files were changed on " + KeptWhen(ParamFilesTime()) + ",");
    more.push_back("after these edits were kept.");
  }
  if (const size_t older = found.usable.size() - 1; older > 0)
    more.push_back(std::to_string(older) +
                   (older == 1 ? " more kept edit is" : " more kept edits are") + " older.");
  const int key = AskWarning("Unsaved edits of " + KeptWhen(kept.mtime) + " were kept.",
                             "Use them ? (Y/N) : ", more);
  if (key == 'N') {
    DropKeptEdits(kept.path);
    return "";
  }
  if (key != 'Y') return "";
  std::vector<std::string> conflicts;
  if (!UseKeptEdits(kept, conflicts)) {
    const std::string message = "ERROR: The kept edits cannot be read";
    ErrorBox(kWindowSlot, BoxColumn(message), message, Alert::kBeep, Params.Get(gp::NoSound));
    return "";
  }
  ConfigChanged = true;
  if (conflicts.empty()) return kept.path;
  // The fields changed both ways keep the files' values; the kept edits stay
  // for a look with --check.
  const bool one = conflicts.size() == 1;
  const std::string line = std::to_string(conflicts.size()) +
                           (one ? " field was" : " fields were") + " changed in the files too;";
  const std::string second =
      std::string(one ? "the files' value stays" : "the files' values stay") +
      ", the edits are kept.";
  ErrorBox(kWindowSlot, BoxColumn(line), line, Alert::kBeep, Params.Get(gp::NoSound), second,
           BoxColumn(second));
  return "";
}

void SavePrompt() {
  Cancelled = false;
  CopyScreen(kLiveScreen, kWindowSlot);
  WholeScreen();
  HelpLine(" Press 'Y' to save changes in TAVEL.PRM and AREAS.PRM");
  PromptBox(26, 11, 54, 15);
  constexpr std::string_view kQuestion = "Save changes ? (Y/N) : ";
  GotoXY(3, 3);
  Write(kQuestion);
  const int y = 3 + int(kQuestion.find("(Y/N)")) + 1;
  const AnswerLetter yes = LetterAt(y, 3, 'Y'), no = LetterAt(y + 2, 3, 'N');
  CursorOn();
  for (;;) {
    const int key = GetAnswerKey({yes, no});
    if (key == kKeyEsc) {
      ClosePrompt();
      Cancelled = true;
      return;
    }
    if (key == 'Y' || key == 'y') {
      ClosePrompt();
      // Not saved: back to the menus with every edit, asked again on leaving.
      if (!SaveChecked()) Cancelled = true;
      return;
    }
    if (key == 'N' || key == 'n') {
      ClosePrompt();
      return;
    }
    KeyBeep();
  }
}

}  // namespace tavel
