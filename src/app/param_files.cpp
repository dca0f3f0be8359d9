// TAVEL.PRM and AREAS.PRM: where they are, loading and creating them at start,
// and writing both back when the operator confirms on leaving.
#include "app/param_files.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/param_dirs.h"
#include "config/state.h"
#include "platform/dos_names.h"
#include "platform/dosfs.h"
#include "screen/kit.h"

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

std::vector<uint8_t> AreaFileImage() {
  std::vector<uint8_t> data;
  data.reserve(size_t(Areas.Count()) * ar::kSize);
  for (int k = 1; k <= Areas.Count(); ++k)
    data.insert(data.end(), Areas[k].bytes.begin(), Areas[k].bytes.end());
  return data;
}

// Reads AREAS.PRM into the table, record k of the file as area k. A file of
// more records than the table holds is refused before anything is stored:
// loading part of it would lose the rest at the next save.
void ReadAreas(const std::string& name) {
  Areas.Clear();
  const uint64_t records = dos::FileSize(name) / ar::kSize;
  if (records > AreaTable::kMaxAreas) throw TooManyAreas(name, records);
  for (const auto& record : dos::ReadRecords(name, ar::kSize)) {
    AreaRec rec;
    std::copy(record.begin(), record.end(), rec.bytes.begin());
    Areas.Append(rec);
  }
}

// What was loaded, to notice another program's writes before a save.
struct Remembered {
  dos::FileStamp tavel, areas;
};
Remembered g_loaded;
std::function<void()> g_save_pause;

// The bytes a stamp covers: all that a load reads of each file.
constexpr uint64_t kTavelStamped = gp::kSize;
constexpr uint64_t kAreasStamped = uint64_t(AreaTable::kMaxAreas + 1) * ar::kSize;

std::string TavelName() {
  return ProgramDir + "TAVEL.PRM";
}
std::string AreasName() {
  return MailDir + "AREAS.PRM";
}

void ReadTavel(const std::string& name) {
  const auto data = dos::ReadPrefix(name, gp::kSize);
  std::copy(data.begin(), data.end(), Params.bytes.begin());
  MainAddressText = AddressText(Params.MainAddress());
}

// The inside of the message boxes, columns 16 to 64.
constexpr size_t kBoxWidth = 49;

// The screen column that centres `text` in a message box.
int BoxColumn(std::string_view text) {
  return 16 + int(kBoxWidth - std::min(text.size(), kBoxWidth)) / 2;
}

// `name` cut from the left to `room` characters, "..." showing the cut.
std::string ShortName(const std::string& name, size_t room) {
  if (name.size() <= room) return name;
  if (room <= 3) return name.substr(name.size() - room);
  return "..." + name.substr(name.size() - (room - 3));
}

// The warning for a file another program changed since it was loaded. True
// for Y (write it over), false for N or Esc.
bool AskOverwrite(const std::string& file) {
  WarningWindow();
  const std::string line = file + " was changed by another program.";
  const std::string question = "Overwrite ? (Y/N) : ";
  GotoXY(BoxColumn(line) - 15, 2);
  Write(line);
  const int column = BoxColumn(question) - 15;
  GotoXY(column, 3);
  Write(question);
  TextColor(kBlack);
  GotoXY(column + 13, 3);
  Write("Y");
  GotoXY(column + 15, 3);
  Write("N");
  GotoXY(column + int(question.size()), 3);
  const AnswerLetter yes = LetterAt(column + 13, 3, 'Y'), no = LetterAt(column + 15, 3, 'N');
  CursorOn();
  int key;
  for (;;) {
    key = GetAnswerKey({yes, no});
    if (key == 'Y' || key == 'y' || key == 'N' || key == 'n' || key == kKeyEsc) break;
    KeyBeep();
  }
  CursorOff();
  WholeScreen();
  CopyScreen(kDialogSlot, kLiveScreen);
  return key == 'Y' || key == 'y';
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
    const std::string message = head + ShortName(e.file, room) + reason;
    ErrorBox(kWindowSlot, BoxColumn(message), message, Alert::kBeep, Params.Get(gp::NoSound));
    return false;
  }
}

}  // namespace

TooManyAreas::TooManyAreas(std::string f, uint64_t n)
    : std::runtime_error(f + " holds " + std::to_string(n) + " areas"),
      file(std::move(f)),
      count(n) {}

ParamFilesInUse::ParamFilesInUse(LockConflict c)
    : std::runtime_error(c.file + " is in use by another tavelsetup"), conflict(std::move(c)) {}

std::string FatalMessage(const ParamFilesInUse& error) {
  std::string line = "tavelsetup: " + error.conflict.file + " is in use by another tavelsetup";
  if (error.conflict.pid > 0) line += " (process " + std::to_string(error.conflict.pid) + ")";
  return line;
}

ParamLocation LocateParamFiles() {
  ParamLocation where;
  const ParamDirs dirs = SearchParamDirs();
  where.program_dir = dirs.program_dir;
  where.mail_dir = dirs.mail_dir;
  where.tavel = where.program_dir + "TAVEL.PRM";
  where.tavel_found = dos::FindFirst(where.tavel);
  // AREAS.PRM of the program directory wins; else the DROMO one; else a new
  // one is created in the program directory.
  if (dos::FindFirst(where.program_dir + "AREAS.PRM")) {
    where.mail_dir = where.program_dir;
    where.areas_found = true;
  } else if (dos::FindFirst(where.mail_dir + "AREAS.PRM")) {
    where.areas_found = true;
  } else {
    where.mail_dir = where.program_dir;
  }
  where.areas = where.mail_dir + "AREAS.PRM";
  return where;
}

std::optional<LockConflict> ParamLock::Acquire(const ParamLocation& where) {
  const auto conflict = lock_.Acquire({where.tavel, where.areas});
  if (!conflict) return std::nullopt;
  return LockConflict{conflict->index == 0 ? "TAVEL.PRM" : "AREAS.PRM", conflict->pid};
}

void LoadParamFiles(bool& cancelled) {
  LoadParamFiles(LocateParamFiles(), cancelled);
}

void LoadParamFiles(const ParamLocation& where, bool& cancelled) {
  cancelled = false;
  Areas.Clear();
  ProgramDir = where.program_dir;
  MailDir = where.mail_dir;

  if (where.tavel_found) {
    ReadTavel(where.tavel);
  } else {
    const bool created = CreationPrompt("TAVEL.PRM", [&] {
      Params = GlobalParams{};
      DefaultParams(Params);
      dos::ReplaceFile(where.tavel, {Params.bytes.begin(), Params.bytes.end()});
    });
    if (!created) {
      cancelled = true;
      return;
    }
    MainAddressText = AddressText(Params.MainAddress());
  }
  cancelled = false;

  if (where.areas_found) {
    ReadAreas(where.areas);
  } else {
    const bool created = CreationPrompt("AREAS.PRM", [&] {
      AreaRec rec;
      DefaultArea(rec, dos::NewAreaPath(ProgramDir));
      dos::ReplaceFile(where.areas, {rec.bytes.begin(), rec.bytes.end()});
      Areas.Append(rec);
    });
    if (!created) {
      cancelled = true;
      return;
    }
  }
  RememberParamFiles();
}

void LoadFoundParamFiles(const ParamLocation& where) {
  Areas.Clear();
  ProgramDir = where.program_dir;
  MailDir = where.mail_dir;
  if (!where.tavel_found) throw dos::IoError(dos::kFileNotFound, where.tavel);
  if (!where.areas_found) throw dos::IoError(dos::kFileNotFound, where.areas);
  ReadTavel(where.tavel);
  ReadAreas(where.areas);
  RememberParamFiles();
}

void RememberParamFiles() {
  g_loaded.tavel = dos::StampFile(TavelName(), kTavelStamped);
  g_loaded.areas = dos::StampFile(AreasName(), kAreasStamped);
}

std::vector<std::string> ChangedParamFiles() {
  std::vector<std::string> changed;
  if (dos::StampFile(TavelName(), kTavelStamped) != g_loaded.tavel)
    changed.emplace_back("TAVEL.PRM");
  if (dos::StampFile(AreasName(), kAreasStamped) != g_loaded.areas)
    changed.emplace_back("AREAS.PRM");
  return changed;
}

std::vector<std::string> ReadOnlyParamFiles() {
  std::vector<std::string> names;
  for (const std::string& name : {TavelName(), AreasName()})
    if (!dos::CanReplace(name)) names.push_back(name);
  return names;
}

void WarnIfReadOnly() {
  // The pair is saved together: one box, naming the first file, says it all.
  const auto names = ReadOnlyParamFiles();
  if (!names.empty()) {
    const std::string& name = names.front();
    const std::string head = "WARNING! ", tail = " is read-only!";
    const std::string line =
        head + ShortName(name, kBoxWidth - 2 - head.size() - tail.size()) + tail;
    const std::string second = "Changes cannot be saved.";
    ErrorBox(kWindowSlot, BoxColumn(line), line, Alert::kBeep, Params.Get(gp::NoSound), second,
             BoxColumn(second));
  }
}

void SetSavePauseHook(std::function<void()> hook) {
  g_save_pause = std::move(hook);
}

void WriteParamFiles(const SaveOptions& options) {
  if (options.current_format) {
    Params.Set(gp::FormatVersion, gp::kCurrentFormatVersion);
    Params.Set(gp::FormatRevision, gp::kCurrentFormatRevision);
  }
  std::vector<uint8_t> tavel_image(Params.bytes.size() + options.tavel_tail.size());
  std::copy(Params.bytes.begin(), Params.bytes.end(), tavel_image.begin());
  std::copy(options.tavel_tail.begin(), options.tavel_tail.end(),
            tavel_image.begin() + Params.bytes.size());
  std::vector<uint8_t> areas_image = AreaFileImage();
  areas_image.insert(areas_image.end(), options.areas_tail.begin(), options.areas_tail.end());
  // Held first, released last: the temporary files are gone and both files
  // are whole, new or old, before a signal can end the program.
  const dos::SignalsHeld held;
  dos::Replacement tavel(TavelName(), tavel_image);
  dos::Replacement areas(AreasName(), areas_image);
  tavel.Backup("TAVEL.BAK");
  areas.Backup("AREAS.BAK");
  tavel.Commit();
  if (g_save_pause) g_save_pause();
  try {
    areas.Commit();
  } catch (const dos::IoError&) {
    tavel.Rollback();  // the first failure is the one reported
    throw;
  }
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

std::string FatalMessage(const dos::IoError& error) {
  std::string line = "tavelsetup: error " + std::to_string(error.code) + " (" +
                     dos::ErrorText(error.code) + "): " + error.file;
  if (const auto host = dos::HostPath(error.file); host && *host != error.file)
    line += " (" + *host + ")";
  return line;
}

std::string FatalMessage(const TooManyAreas& error) {
  return "tavelsetup: " + error.file + " holds " + std::to_string(error.count) +
         " areas; at most " + std::to_string(AreaTable::kMaxAreas) + " can be edited (error " +
         std::to_string(kRangeError) + ")";
}

}  // namespace tavel
