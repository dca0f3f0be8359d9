// Importing areas from a mail program's FOLDER.FD and a BBS program's
// MESSAGES.RA. Each record becomes a new area after the manager's current
// area, in file order, until the table is full.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "areas/areas.h"
#include "config/state.h"
#include "platform/dosfs.h"
#include "screen/editors.h"
#include "screen/kit.h"

namespace tavel {

namespace {

// FOLDER.FD fields.
constexpr size_t kFdPath = 0, kFdPathSize = 65;
constexpr size_t kFdTitle = 65, kFdTitleSize = 42;
constexpr size_t kFdFlags = 107;
constexpr size_t kFdBoard = 120;
constexpr uint32_t kFdBoardFlag = 1u << 28;
constexpr uint32_t kFdLocalFlag = 1u << 30;
constexpr uint32_t kFdEchoFlag = 1u << 31;
// MESSAGES.RA fields.
constexpr size_t kRaName = 0, kRaNameMax = 40;
constexpr size_t kRaType = 41;
// Records read at most: as many as a 16-bit board number counts.
constexpr size_t kMaxImportRecords = 65535;

// A NUL-ended text within a field of `size` bytes: without a NUL the whole
// field, then at most `max` characters.
std::string CText(const uint8_t* field, size_t size, size_t max) {
  const uint8_t* end = std::find(field, field + size, uint8_t{0});
  size_t len = std::min(static_cast<size_t>(end - field), max);
  return std::string(reinterpret_cast<const char*>(field), len);
}

uint32_t Dword(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

struct SourceInfo {
  std::string_view file;
  std::string_view prompt;
  size_t record_size;
};
SourceInfo Info(ImportSource s) {
  if (s == ImportSource::kFolderFd)
    return {"FOLDER.FD", "Please enter correct FOLDER.FD path & filename:", kFolderFdRecordSize};
  return {"MESSAGES.RA",
          "Please enter correct MESSAGES.RA path & filename:", kMessagesRaRecordSize};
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

// Takes one record: a new area after the areas already taken. False when
// the reading is to stop: the table is full, or refused the area.
bool TakeRecord(ImportSource source, const uint8_t* rec, size_t position, int current, int& taken) {
  ImportedArea in =
      source == ImportSource::kFolderFd ? MapFolderFd(rec) : MapMessagesRa(rec, position);
  if (in.skip) return true;
  const int before = Areas.Count();
  InsertArea(current + taken + 1, false);
  if (Areas.Count() == before) return false;
  ++taken;
  AreaRec& area = Areas[current + taken];
  area.Set(ar::Title, in.title);
  area.Set(ar::Path, in.path);
  area.Set(ar::Kind, in.kind);
  return !Areas.Full();
}

}  // namespace

ImportedArea MapFolderFd(const uint8_t* rec) {
  ImportedArea a;
  const uint32_t flags = Dword(rec + kFdFlags);
  a.title = CText(rec + kFdTitle, kFdTitleSize, ar::Title.max);
  if (flags & kFdBoardFlag)
    a.path = std::to_string(unsigned{rec[kFdBoard]} | unsigned{rec[kFdBoard + 1]} << 8);
  else
    a.path = CText(rec + kFdPath, kFdPathSize, 64);
  if (flags & kFdEchoFlag)
    a.kind = kKindEcho;
  else if (flags & kFdLocalFlag)
    a.kind = kKindLocal;
  else
    a.kind = kKindNet;
  return a;
}

ImportedArea MapMessagesRa(const uint8_t* rec, size_t position) {
  ImportedArea a;
  const size_t len = std::min<size_t>(rec[kRaName], kRaNameMax);
  if (len == 0) {
    a.skip = true;
    return a;
  }
  a.title.assign(reinterpret_cast<const char*>(rec + kRaName + 1), len);
  a.path = std::to_string(position);
  switch (rec[kRaType]) {
    case 0:
      a.kind = kKindLocal;
      break;
    case 2:
      a.kind = kKindEcho;
      break;
    default:
      a.kind = kKindNet;
      break;
  }
  return a;
}

bool ImportAreasFrom(ImportSource source, std::string_view file, int current) {
  if (!dos::FindFirst(file)) {
    ImportError("ERROR: File not Found!");
    return false;
  }
  // The file is read in whole records; whatever cannot be read is reported in
  // a box instead of ending the program, which would lose every unsaved edit.
  const size_t record_size = Info(source).record_size;
  if (IsDirectory(file)) {
    ImportError("ERROR: This is a directory!");
    return false;
  }
  // Records are read one at a time, so the file's size never decides the
  // memory; a board number counts no further than kMaxImportRecords.
  current = std::clamp(current, 0, Areas.Count());
  int taken = 0;
  size_t position = 0;  // of the record in the file, from 1
  dos::RecordScan scan;
  try {
    scan = dos::ForEachRecord(file, record_size, kMaxImportRecords, [&](const uint8_t* rec) {
      return TakeRecord(source, rec, ++position, current, taken);
    });
  } catch (const dos::IoError& e) {
    ImportError(std::string("ERROR: ") + dos::ErrorText(e.code) + "!");
    return taken > 0;  // the areas taken so far stay, and count as a change
  } catch (const std::bad_alloc&) {
    ImportError("ERROR: Insufficient memory!");
    return taken > 0;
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
