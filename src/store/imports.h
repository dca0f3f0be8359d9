// The area files of other programs as areas: a mail program's FOLDER.FD
// (122-byte records) and a BBS program's MESSAGES.RA (128-byte records), read
// record by record and mapped to the title, path and kind of a new area. The
// Area menu's imports and the command line's --import both read them here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/records.h"
#include "platform/dosfs.h"

namespace tavel {

enum class ImportSource { kFolderFd, kMessagesRa };

constexpr size_t kFolderFdRecordSize = 122;
constexpr size_t kMessagesRaRecordSize = 128;
size_t RecordSize(ImportSource source);
// Records read at most: as many as a 16-bit board number counts.
constexpr size_t kMaxImportRecords = 65535;

// What one record of either file gives a new area.
struct ImportedArea {
  bool skip = false;  // an empty MESSAGES.RA record
  std::string title;
  std::string path;
  uint8_t kind = kKindNet;
};
// `record` holds one whole record; `position` is its number in the file from 1.
ImportedArea MapFolderFd(const uint8_t* record);
ImportedArea MapMessagesRa(const uint8_t* record, size_t position);
// Puts the imported title, path and kind into a new area.
void ApplyImported(AreaRec& area, const ImportedArea& imported);

// What a reading of a file gave: the areas kept, in file order (skipped
// records left out), how many areas the records read give in all, whether
// the file ended with part of a record, and the failure that stopped the
// reading, if any (the areas read before it are kept).
struct RecordImport {
  std::vector<ImportedArea> areas;
  size_t given = 0;
  bool short_tail = false;
  std::optional<dos::IoError> error;
};
// Reads the records of `dos_name` one at a time, no more than
// kMaxImportRecords, and keeps the first `keep` areas they give. The reading
// stops once `keep` areas are kept unless `to_end`, which reads on only to
// count them. Only one record and the kept areas are held in memory.
RecordImport ReadImportFile(ImportSource source, std::string_view dos_name, size_t keep,
                            bool to_end);

}  // namespace tavel
