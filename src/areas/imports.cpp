// Importing areas from a mail program's FOLDER.FD and a BBS program's
// MESSAGES.RA. Each record becomes a new area after the manager's current
// area, in file order, until the table is full.
#include "store/imports.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "areas/areas.h"
#include "platform/dosfs.h"
#include "screen/editors.h"
#include "screen/kit.h"
#include "session/state.h"

namespace tavel {

namespace {

struct SourceInfo {
  std::string_view file;
  std::string_view prompt;
};
SourceInfo Info(ImportSource s) {
  if (s == ImportSource::kFolderFd)
    return {"FOLDER.FD", "Please enter correct FOLDER.FD path & filename:"};
  return {"MESSAGES.RA", "Please enter correct MESSAGES.RA path & filename:"};
}

// The import's error box: the screen under it is kept in kWindowSlot.
void ImportError(std::string_view message) {
  const int column = 41 - static_cast<int>(message.size()) / 2;
  ErrorBox(kWindowSlot, column, message, Alert::kBeep, Params.Get(gp::NoSound));
  WholeScreen();
}

// Only a directory lets a search for "*.*" inside it succeed.
bool IsDirectory(std::string_view file) {
  std::string pattern(file);
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  return dos::FindFirst(pattern + "*.*");
}

// Inserts one imported area after the areas already taken. False when the
// reading is to stop: the table is full, or refused the area.
bool TakeArea(const ImportedArea& in, int current, int& taken) {
  const int before = Areas.Count();
  InsertArea(current + taken + 1, false);
  if (Areas.Count() == before) return false;
  ++taken;
  ApplyImported(Areas[current + taken], in);
  return !Areas.Full();
}

}  // namespace

bool ImportAreasFrom(ImportSource source, std::string_view file, int current) {
  if (!dos::FindFirst(file)) {
    ImportError("ERROR: File not Found!");
    return false;
  }
  // The file is read in whole records; whatever cannot be read is reported in
  // a box instead of ending the program, which would lose every unsaved edit.
  if (IsDirectory(file)) {
    ImportError("ERROR: This is a directory!");
    return false;
  }
  // Records are read one at a time, so the file's size never decides the
  // memory; no more areas are read than the table takes (one when it is
  // full, for the refusal box).
  current = std::clamp(current, 0, Areas.Count());
  int taken = 0;
  RecordImport scan;
  try {
    const size_t room = size_t(std::max(1, AreaTable::kMaxAreas - Areas.Count()));
    scan = ReadImportFile(source, file, room, false);
    for (const ImportedArea& in : scan.areas)
      if (!TakeArea(in, current, taken)) break;
  } catch (const std::bad_alloc&) {
    ImportError("ERROR: Insufficient memory!");
    return taken > 0;
  }
  if (scan.error) {
    ImportError(std::string("ERROR: ") + dos::ErrorText(scan.error->code) + "!");
    return taken > 0;  // the areas taken so far stay, and count as a change
  }
  if (scan.short_tail) ImportError("ERROR: Last record incomplete!");
  return true;
}

namespace {
bool AskAndImport(ImportSource source, int current) {
  std::string file(Info(source).file);
  bool escaped = false;
  LineEditor(Info(source).prompt, file, escaped);
  if (escaped) return false;
  return ImportAreasFrom(source, file, current);
}
}  // namespace

bool ImportFolderFd(int current) {
  return AskAndImport(ImportSource::kFolderFd, current);
}
bool ImportMessagesRa(int current) {
  return AskAndImport(ImportSource::kMessagesRa, current);
}

}  // namespace tavel
