// TAVEL.PRM of any bytes through the store's reader and save. A file shorter
// than one record is refused with a read error and left alone; any other
// file gives its first 7,901 bytes as the record, and the bytes after it when
// they are at most 64 KB. Saved back as read, nothing is written; saved with
// the format bytes set to 20 and 0, exactly that record is written, the old
// file kept as TAVEL.BAK, and AREAS.PRM is left alone.
#include <cstdint>
#include <string>
#include <vector>

#include "config/records.h"
#include "fuzz_support.h"
#include "platform/dosfs.h"
#include "platform/scripted_host.h"
#include "store/fields.h"
#include "store/places.h"
#include "store/read.h"
#include "store/save.h"

using namespace tavel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ClearScratch();
  const auto dir = fuzz::ScratchDir();
  fuzz::WriteFile(dir / "TAVEL.PRM", data, size);
  AreaRec area;
  DefaultArea(area, "");
  fuzz::WriteFile(dir / "AREAS.PRM", area.bytes.data(), area.bytes.size());
  const std::vector<uint8_t> input(data, data + size), areas(area.bytes.begin(), area.bytes.end());
  ScriptedHost host;
  SetHost(&host);
  host.SetEnv("TAVEL", dir.string());
  const Places where = Locate();
  std::vector<std::string> names = {"AREAS.PRM", "TAVEL.PRM"};

  TavelFile tavel;
  try {
    tavel = ReadTavel(where.tavel, kMaxTavelTail);
    RequireWhole(tavel, where.tavel);
  } catch (const dos::IoError& e) {
    if (size >= gp::kSize) fuzz::Fail("a whole record was refused: " + std::to_string(e.code));
    if (e.code != dos::kDiskReadError) fuzz::Fail("short file: error " + std::to_string(e.code));
    if (fuzz::ReadFile(dir / "TAVEL.PRM") != input) fuzz::Fail("a refused file was changed");
    SetHost(nullptr);
    return 0;
  }
  if (size < gp::kSize) fuzz::Fail("a short TAVEL.PRM was loaded");
  if (!std::equal(tavel.params.bytes.begin(), tavel.params.bytes.end(), data))
    fuzz::Fail("the record is not the file's first 7,901 bytes");
  if (tavel.tail_read != (size <= gp::kSize + kMaxTavelTail)) fuzz::Fail("wrong tail bound");
  if (tavel.tail_read && tavel.tail != std::vector<uint8_t>(data + gp::kSize, data + size))
    fuzz::Fail("the tail is not the bytes after the record");
  const AreasFile read_areas = ReadAreas(where.areas);

  PairImage image;
  image.params = tavel.params;
  image.tavel_tail = tavel.tail;
  image.areas = read_areas.areas;
  if (tavel.tail_read && SavePair(where, image).Any()) fuzz::Fail("an unchanged pair was written");

  image.tavel_tail.clear();
  image.params.Set(gp::FormatVersion, gp::kCurrentFormatVersion);
  image.params.Set(gp::FormatRevision, gp::kCurrentFormatRevision);
  std::vector<uint8_t> expected(data, data + gp::kSize);
  expected[0] = 20;
  expected[1] = 0;
  const Saved saved = SavePair(where, image);
  if (saved.areas) fuzz::Fail("AREAS.PRM was written");
  if (saved.tavel != (input != expected)) fuzz::Fail("TAVEL.PRM written or not when it should");
  if (fuzz::ReadFile(dir / "TAVEL.PRM") != expected) fuzz::Fail("saved record differs");
  if (fuzz::ReadFile(dir / "AREAS.PRM") != areas) fuzz::Fail("AREAS.PRM changed");
  if (saved.tavel) {
    if (fuzz::ReadFile(dir / "TAVEL.BAK") != input) fuzz::Fail("TAVEL.BAK is not the old file");
    names = {"AREAS.PRM", "TAVEL.BAK", "TAVEL.PRM"};
  }
  if (fuzz::ScratchNames() != names) fuzz::Fail("a file was left behind");
  SetHost(nullptr);
  return 0;
}
