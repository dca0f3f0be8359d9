// TAVEL.PRM of any bytes through the loader and the writer, then through the
// whole program. A file shorter than one record stops the loader with a read
// error and is left alone; any other file loads its first 7,901 bytes, and
// saving writes exactly them back, with only the format bytes set to 20 and 0
// and, once the menus ran, the PID line switched on when both the tear line
// and the PID line were off.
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
  fuzz::WriteFile(dir / "TAVEL.PRM", data, size);
  AreaRec area;
  DefaultArea(area, "");
  fuzz::WriteFile(dir / "AREAS.PRM", area.bytes.data(), area.bytes.size());
  const std::vector<uint8_t> input(data, data + size);
  std::vector<std::string> names = {"AREAS.PRM", "TAVEL.PRM"};

  {
    fuzz::Session session;
    session.host.SetEnv("TAVEL", dir.string());
    bool cancelled = true;
    try {
      LoadParamFiles(cancelled);
    } catch (const dos::IoError& e) {
      if (size >= gp::kSize) fuzz::Fail("a whole record was refused: " + std::to_string(e.code));
      if (e.code != dos::kDiskReadError) fuzz::Fail("short file: error " + std::to_string(e.code));
      if (fuzz::ReadFile(dir / "TAVEL.PRM") != input) fuzz::Fail("a refused file was changed");
      return 0;
    }
    if (size < gp::kSize) fuzz::Fail("a short TAVEL.PRM was loaded");
    if (cancelled || Areas.Count() != 1) fuzz::Fail("loading went wrong");
    if (!std::equal(Params.bytes.begin(), Params.bytes.end(), data))
      fuzz::Fail("the record is not the file's first 7,901 bytes");
    if (MainAddressText != AddressText(Params.MainAddress()))
      fuzz::Fail("main address text not built from the record");
    WriteParamFiles();
  }
  std::vector<uint8_t> expected(data, data + gp::kSize);
  expected[0] = 20;
  expected[1] = 0;
  if (fuzz::ReadFile(dir / "TAVEL.PRM") != expected) fuzz::Fail("saved record differs");
  if (fuzz::ReadFile(dir / "AREAS.PRM") !=
      std::vector<uint8_t>(area.bytes.begin(), area.bytes.end()))
    fuzz::Fail("AREAS.PRM changed");
  // The save keeps the previous versions beside them.
  if (fuzz::ReadFile(dir / "TAVEL.BAK") != input) fuzz::Fail("TAVEL.BAK is not the old file");
  names = {"AREAS.BAK", "AREAS.PRM", "TAVEL.BAK", "TAVEL.PRM"};
  if (fuzz::ScratchNames() != names) fuzz::Fail("a file was left behind");

  // The whole program on the saved file: every menu is opened and left; the
  // save prompt, if the PID line rule asks for it, is answered Y.
  fuzz::RunWholeProgram(dir, "x{Wait 1}{Right}{Right}{Right}{Right}{Right}{Left}{Esc}Y");
  if (expected[gp::PutTearLine.offset] == 0 && expected[gp::PutPidLine.offset] == 0)
    expected[gp::PutPidLine.offset] = 1;
  if (fuzz::ReadFile(dir / "TAVEL.PRM") != expected) fuzz::Fail("record changed by the menus");
  if (fuzz::ScratchNames() != names) fuzz::Fail("a file was left behind");
  return 0;
}
