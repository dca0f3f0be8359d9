/*
 * Reads foreign area files record by record and turns each record into the title, path and kind of
 * an area. ReadImportFile picks the mapper by source, drops skipped records and keeps or merely
 * counts the rest; ApplyImported writes one such result into an area record.
 */
#include "store/imports.h"

#include <algorithm>

namespace tavel {
namespace {

// FOLDER.FD fields.
constexpr size_t kFdPath = 0, kFdPathSize = 65, kFdPathMax = 64;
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
  // Built from single bytes, low first, since the flags at offset 107 are not aligned for a direct
  // 32-bit read.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

size_t RecordSize(ImportSource source) {
  return source == ImportSource::kFolderFd ? kFolderFdRecordSize : kMessagesRaRecordSize;
}

ImportedArea MapFolderFd(const uint8_t* rec) {
  ImportedArea a;
  const uint32_t flags = Dword(rec + kFdFlags);
  a.title = CText(rec + kFdTitle, kFdTitleSize, ar::Title.max);
  // With the board flag set the path is a number: bytes 2C 01 become "300".
  if (flags & kFdBoardFlag)
    a.path = std::to_string(unsigned{rec[kFdBoard]} | unsigned{rec[kFdBoard + 1]} << 8);
  else
    a.path = CText(rec + kFdPath, kFdPathSize, kFdPathMax);
  // Echo wins when both flags are set.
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

void ApplyImported(AreaRec& area, const ImportedArea& in) {
  area.Set(ar::Title, in.title);
  area.Set(ar::Path, in.path);
  area.Set(ar::Kind, in.kind);
}

RecordImport ReadImportFile(ImportSource source, std::string_view dos_name, size_t keep,
                            bool to_end) {
  RecordImport result;
  size_t position = 0;  // of the record in the file, from 1
  try {
    const dos::RecordScan scan = dos::ForEachRecord(
        dos_name, RecordSize(source), kMaxImportRecords, [&](const uint8_t* rec) {
          // Counted before the skip test, so an empty MESSAGES.RA record still takes a number: if
          // record 2 is empty, the third still gets path "3".
          ++position;
          ImportedArea a =
              source == ImportSource::kFolderFd ? MapFolderFd(rec) : MapMessagesRa(rec, position);
          if (a.skip) return true;
          ++result.given;
          if (result.areas.size() < keep) result.areas.push_back(std::move(a));
          // Without to_end the scan ends at the record that fills keep; with it, given goes on
          // counting past areas.size().
          return to_end || result.areas.size() < keep;
        });
    result.short_tail = scan.short_tail;
  } catch (const dos::IoError& e) {
    // The result lives outside the try, so areas mapped before the failure stay in it; short_tail
    // stays false.
    result.error = e;
  }
  return result;
}

}  // namespace tavel
