// Importing areas from a mail program's FOLDER.FD and a BBS program's
// MESSAGES.RA. Each record becomes a new area after the manager's current
// area, in file order, until the table is full.
#include <algorithm>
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

// The import's error box: the screen under it is kept in slot 2.
void ImportError(std::string_view message) {
  const int column = 41 - static_cast<int>(message.size()) / 2;
  ErrorBox(2, column, message, Alert::kBeep, Params.Get(gp::NoSound));
  WholeScreen();
}

// Only a directory lets a search for "*.*" inside it succeed.
bool IsDirectory(std::string_view file) {
  std::string pattern(file);
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  return dos::FindFirst(pattern + "*.*");
}

// Inserts the areas of `records` after `current`; false when the table
// filled up before the last record.
bool InsertRecords(ImportSource source, const std::vector<uint8_t>& data, size_t record_size,
                   int current) {
  int taken = 0;
  const size_t records = data.size() / record_size;
  for (size_t i = 0; i < records; ++i) {
    const uint8_t* rec = data.data() + i * record_size;
    ImportedArea in =
        source == ImportSource::kFolderFd ? MapFolderFd(rec) : MapMessagesRa(rec, i + 1);
    if (in.skip) continue;
    ++taken;
    const int before = Areas.Count();
    InsertArea(current + taken, false);
    if (Areas.Count() == before) return false;
    AreaRec& area = Areas[current + taken];
    area.Set(ar::Title, in.title);
    area.Set(ar::Path, in.path);
    area.Set(ar::Kind, in.kind);
    if (Areas.Full()) return i + 1 == records;
  }
  return true;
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
  std::vector<uint8_t> data;
  bool short_record = false;
  try {
    const uint64_t size = dos::FileSize(file);
    short_record = size % record_size != 0;
    data = dos::ReadPrefix(file, static_cast<size_t>(size - size % record_size));
  } catch (const dos::IoError& e) {
    ImportError(std::string("ERROR: ") + dos::ErrorText(e.code) + "!");
    return false;
  }
  current = std::clamp(current, 0, Areas.Count());
  const bool read_all = InsertRecords(source, data, record_size, current);
  if (read_all && short_record) ImportError("ERROR: Last record incomplete!");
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
