// AREAS.PRM of any bytes through the store's reader and save. More than 200
// records is refused with the table's range error, unread; a length that is
// not a whole number of records is refused by the full-screen program's
// loader with a read error and kept whole by the command line's; both leave
// the file alone. Record k of the file is area k; the areas saved as read
// write nothing, and saved with one changed, the file gets exactly the new
// records and the old one is kept as AREAS.BAK.
#include <cstdint>
#include <string>
#include <vector>

#include "config/records.h"
#include "fuzz_support.h"
#include "platform/dosfs.h"
#include "platform/scripted_host.h"
#include "store/errors.h"
#include "store/fields.h"
#include "store/places.h"
#include "store/read.h"
#include "store/save.h"

using namespace tavel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ClearScratch();
  const auto dir = fuzz::ScratchDir();
  GlobalParams params;
  DefaultParams(params);
  fuzz::WriteFile(dir / "TAVEL.PRM", params.bytes.data(), params.bytes.size());
  fuzz::WriteFile(dir / "AREAS.PRM", data, size);
  const std::vector<uint8_t> input(data, data + size);
  const size_t records = size / ar::kSize;
  ScriptedHost host;
  SetHost(&host);
  host.SetEnv("TAVEL", dir.string());
  const Places where = Locate();
  auto unchanged = [&](const char* when) {
    if (fuzz::ReadFile(dir / "AREAS.PRM") != input) fuzz::Fail(std::string("AREAS.PRM ") + when);
    if (fuzz::ScratchNames() != std::vector<std::string>{"AREAS.PRM", "TAVEL.PRM"})
      fuzz::Fail(std::string("file left behind ") + when);
  };

  const AreasFile file = ReadAreas(where.areas);
  try {
    RequireUsable(file, where.areas, false);
  } catch (const dos::IoError& e) {
    if (size % ar::kSize == 0) fuzz::Fail("whole records refused: " + std::to_string(e.code));
    if (e.code != dos::kDiskReadError) fuzz::Fail("short record: error " + std::to_string(e.code));
  } catch (const TooManyAreas& e) {
    if (records <= size_t(AreaTable::kMaxAreas) || e.count != records)
      fuzz::Fail("wrong refusal of " + std::to_string(records) + " records");
    if (!file.areas.empty()) fuzz::Fail("a refused file was read");
    unchanged("refused");
    SetHost(nullptr);
    return 0;
  }
  if (records > size_t(AreaTable::kMaxAreas)) fuzz::Fail("more than 200 areas were loaded");
  if (file.areas.size() != records || file.tail.size() != size % ar::kSize)
    fuzz::Fail("wrong records");
  for (size_t k = 0; k < records; ++k)
    if (!std::equal(file.areas[k].bytes.begin(), file.areas[k].bytes.end(), data + k * ar::kSize))
      fuzz::Fail("area " + std::to_string(k + 1) + " is not record " + std::to_string(k + 1));

  PairImage image;
  image.params = params;
  image.areas = file.areas;
  image.areas_tail = file.tail;
  if (SavePair(where, image).Any()) fuzz::Fail("an unchanged pair was written");
  unchanged("after an unchanged save");

  // One more area: exactly the new records, the old file as AREAS.BAK.
  if (records >= size_t(AreaTable::kMaxAreas)) {
    SetHost(nullptr);
    return 0;
  }
  AreaRec extra;
  DefaultArea(extra, "");
  image.areas.push_back(extra);
  image.areas_tail.clear();
  const Saved saved = SavePair(where, image);
  if (!saved.areas || saved.tavel) fuzz::Fail("wrong files written");
  if (fuzz::ReadFile(dir / "AREAS.PRM") != image.AreasBytes()) fuzz::Fail("saved areas differ");
  if (fuzz::ReadFile(dir / "AREAS.BAK") != input) fuzz::Fail("AREAS.BAK is not the old file");
  if (fuzz::ScratchNames() != std::vector<std::string>{"AREAS.BAK", "AREAS.PRM", "TAVEL.PRM"})
    fuzz::Fail("a file was left behind after the save");
  SetHost(nullptr);
  return 0;
}
