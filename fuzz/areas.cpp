// AREAS.PRM of any bytes through the loader and the writer, then through the
// whole program's areas manager and area editor. A length that is not a whole
// number of records stops the loader with a read error, more than 200 records
// with the table's range error; both leave the file alone. Any other file
// loads record k as area k and is saved byte for byte the same.
#include <cstdint>
#include <string>
#include <vector>

#include "app/app.h"
#include "config/records.h"
#include "config/state.h"
#include "fuzz_support.h"
#include "platform/dosfs.h"

using namespace tavel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ClearScratch();
  const auto dir = fuzz::ScratchDir();
  GlobalParams params;
  DefaultParams(params);
  fuzz::WriteFile(dir / "TAVEL.PRM", params.bytes.data(), params.bytes.size());
  fuzz::WriteFile(dir / "AREAS.PRM", data, size);
  const std::vector<uint8_t> input(data, data + size);
  const std::vector<uint8_t> tavel(params.bytes.begin(), params.bytes.end());
  std::vector<std::string> names = {"AREAS.PRM", "TAVEL.PRM"};
  const size_t records = size / ar::kSize;
  auto unchanged = [&](const char* when) {
    if (fuzz::ReadFile(dir / "AREAS.PRM") != input) fuzz::Fail(std::string("AREAS.PRM ") + when);
    if (fuzz::ReadFile(dir / "TAVEL.PRM") != tavel) fuzz::Fail(std::string("TAVEL.PRM ") + when);
    if (fuzz::ScratchNames() != names) fuzz::Fail(std::string("file left behind ") + when);
  };

  {
    fuzz::Session session;
    session.host.SetEnv("TAVEL", dir.string());
    bool cancelled = true;
    try {
      LoadParamFiles(cancelled);
    } catch (const dos::IoError& e) {
      if (size % ar::kSize == 0) fuzz::Fail("whole records refused: " + std::to_string(e.code));
      if (e.code != dos::kDiskReadError)
        fuzz::Fail("short record: error " + std::to_string(e.code));
      unchanged("refused");
      return 0;
    } catch (const TooManyAreas& e) {
      if (records <= size_t(AreaTable::kMaxAreas) || e.count != records)
        fuzz::Fail("wrong refusal of " + std::to_string(records) + " records");
      unchanged("refused");
      return 0;
    }
    if (size % ar::kSize != 0) fuzz::Fail("a short last record was loaded");
    if (records > size_t(AreaTable::kMaxAreas)) fuzz::Fail("more than 200 areas were loaded");
    if (cancelled || Areas.Count() != int(records)) fuzz::Fail("wrong area count");
    for (int k = 1; k <= Areas.Count(); ++k)
      if (!std::equal(Areas[k].bytes.begin(), Areas[k].bytes.end(),
                      data + size_t(k - 1) * ar::kSize))
        fuzz::Fail("area " + std::to_string(k) + " is not record " + std::to_string(k));
    WriteParamFiles();
  }
  // The save keeps the previous versions, the same bytes, beside them.
  names = {"AREAS.BAK", "AREAS.PRM", "TAVEL.BAK", "TAVEL.PRM"};
  if (fuzz::ReadFile(dir / "AREAS.BAK") != input) fuzz::Fail("AREAS.BAK is not the old file");
  unchanged("after saving");

  // The whole program: the list is scrolled, the first area opened in the
  // editor (a passthru area stays closed) and every window left; a save
  // prompt, should the editor have repaired a value, is answered N.
  fuzz::RunWholeProgram(
      dir, "x{Wait 1}{Right 3}{End}{PgUp}{Home}{PgDn}{Down}{Up}{Home}{Enter}{Esc}{Esc}N");
  unchanged("after the menus");
  return 0;
}
