// FOLDER.FD and MESSAGES.RA of any bytes imported into a table of 0 to 200
// areas, through the prompt with its offered file name. The first three bytes
// choose the file (bit 0 of byte 0), the number of areas already in the table
// (byte 1, 0 to 200) and the current area (byte 2); the rest is the file.
// The table must end exactly as the records dictate: each whole record (an
// empty MESSAGES.RA name skipped) becomes a default area with its title, path
// and kind, in file order after the current area, until 200 areas.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "areas/areas.h"
#include "config/records.h"
#include "program_support.h"
#include "session/state.h"
#include "store/fields.h"

using namespace tavel;

namespace {

// A NUL-ended text in a field of `size` bytes, cut to `max` characters.
std::string FieldText(const uint8_t* p, size_t size, size_t max) {
  size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), std::min(n, max));
}

// The area that record `rec` (number `position` from 1) must give.
AreaRec Expected(bool folder, const uint8_t* rec, size_t position) {
  AreaRec a;
  DefaultArea(a, ProgramDir);
  if (folder) {
    const uint32_t flags = uint32_t{rec[107]} | uint32_t{rec[108]} << 8 | uint32_t{rec[109]} << 16 |
                           uint32_t{rec[110]} << 24;
    a.Set(ar::Title, FieldText(rec + 65, 42, 40));
    a.Set(ar::Path,
          (flags >> 28 & 1) ? std::to_string(rec[120] | rec[121] << 8) : FieldText(rec, 65, 64));
    a.Set(ar::Kind, (flags >> 31 & 1) ? kKindEcho : (flags >> 30 & 1) ? kKindLocal : kKindNet);
  } else {
    const size_t len = std::min<size_t>(rec[0], 40);
    a.Set(ar::Title, std::string(reinterpret_cast<const char*>(rec + 1), len));
    a.Set(ar::Path, std::to_string(position));
    a.Set(ar::Kind, rec[41] == 0 ? kKindLocal : rec[41] == 2 ? kKindEcho : kKindNet);
  }
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const bool in_scratch = chdir(fuzz::ScratchDir().c_str()) == 0;
  if (!in_scratch) fuzz::Fail("cannot enter the scratch directory");
  fuzz::ClearScratch();
  const bool folder = (data[0] & 1) == 0;
  const size_t record_size = folder ? kFolderFdRecordSize : kMessagesRaRecordSize;
  const int count = data[1] % (AreaTable::kMaxAreas + 1);
  const int current = count == 0 ? 0 : 1 + data[2] % count;
  const uint8_t* file = data + 3;
  const size_t file_size = size - 3;
  fuzz::WriteFile(fuzz::ScratchDir() / (folder ? "FOLDER.FD" : "MESSAGES.RA"), file, file_size);

  fuzz::Session session;
  std::vector<AreaRec> expected;
  for (int k = 1; k <= count; ++k) {
    AreaRec a;
    DefaultArea(a, ProgramDir);
    a.Set(ar::Title, "Area " + std::to_string(k));
    Areas.Append(a);
    expected.push_back(a);
  }
  const size_t records = file_size / record_size;
  int taken = 0;
  for (size_t i = 0; i < records && expected.size() < size_t(AreaTable::kMaxAreas); ++i) {
    const uint8_t* rec = file + i * record_size;
    if (!folder && rec[0] == 0) continue;
    expected.insert(expected.begin() + current + taken, Expected(folder, rec, i + 1));
    ++taken;
  }

  // Enter takes the offered name; the Esc keys close the boxes an import
  // may show (a full table, an incomplete last record). The prompt drops
  // keys typed ahead, so each key comes when the program waits for it.
  int waits = 0;
  session.host.on_wait = [&] {
    if (waits < 10) session.host.Keys(waits == 0 ? "{Enter}" : "{Esc}");
    ++waits;
  };
  bool read = false;
  if (!fuzz::Session::Run(
          [&] { read = folder ? ImportFolderFd(current) : ImportMessagesRa(current); }))
    fuzz::Fail("the import waited for more keys");
  session.host.on_wait = nullptr;
  if (waits > 3) fuzz::Fail("the import waited " + std::to_string(waits) + " times");
  if (!read) fuzz::Fail("an existing file was reported as not read");
  if (Areas.Count() < 0 || Areas.Count() > AreaTable::kMaxAreas)
    fuzz::Fail("area count " + std::to_string(Areas.Count()));
  if (Areas.Count() != int(expected.size()))
    fuzz::Fail("imported " + std::to_string(Areas.Count() - count) + " areas, expected " +
               std::to_string(expected.size() - size_t(count)));
  for (int k = 1; k <= Areas.Count(); ++k)
    if (!(Areas[k] == expected[size_t(k - 1)]))
      fuzz::Fail("area " + std::to_string(k) + " differs");
  if (fuzz::ReadFile(fuzz::ScratchDir() / (folder ? "FOLDER.FD" : "MESSAGES.RA")) !=
      std::vector<uint8_t>(file, file + file_size))
    fuzz::Fail("the import changed its file");
  return 0;
}
