// The whole program on a pair of any bytes: the first 7,901 bytes as
// TAVEL.PRM, the whole records that follow (at most 200) as AREAS.PRM. A save
// after the menus writes TAVEL.PRM with the format bytes 20 and 0 and, when
// both were off, the PID line, and leaves AREAS.PRM alone; the areas list and
// the area editor, left without saving, change nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "config/records.h"
#include "program_support.h"

using namespace tavel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < gp::kSize) return 0;
  fuzz::ClearScratch();
  const auto dir = fuzz::ScratchDir();
  const size_t records = std::min<size_t>((size - gp::kSize) / ar::kSize, AreaTable::kMaxAreas);
  fuzz::WriteFile(dir / "TAVEL.PRM", data, gp::kSize);
  fuzz::WriteFile(dir / "AREAS.PRM", data + gp::kSize, records * ar::kSize);
  std::vector<uint8_t> tavel(data, data + gp::kSize);
  std::vector<uint8_t> areas(data + gp::kSize, data + gp::kSize + records * ar::kSize);

  // Every menu opened and left; the save prompt, which the start-up rules
  // may ask for, answered Y.
  fuzz::RunWholeProgram(dir, "x{Wait 1}{Right}{Right}{Right}{Right}{Right}{Left}{Esc}Y");
  const bool written = fuzz::ReadFile(dir / "TAVEL.BAK").size() > 0;
  if (written) {
    tavel[0] = 20;
    tavel[1] = 0;
    if (tavel[gp::PutTearLine.offset] == 0 && tavel[gp::PutPidLine.offset] == 0)
      tavel[gp::PutPidLine.offset] = 1;
  }
  if (fuzz::ReadFile(dir / "TAVEL.PRM") != tavel) fuzz::Fail("TAVEL.PRM changed by the menus");
  if (fuzz::ReadFile(dir / "AREAS.PRM") != areas) fuzz::Fail("AREAS.PRM changed by the menus");

  // The areas list scrolled, the first area opened in the editor (a passthru
  // area stays closed) and every window left; a save prompt, should the
  // editor have repaired a value, answered N.
  fuzz::RunWholeProgram(
      dir, "x{Wait 1}{Right 3}{End}{PgUp}{Home}{PgDn}{Down}{Up}{Home}{Enter}{Esc}{Esc}N");
  if (fuzz::ReadFile(dir / "TAVEL.PRM") != tavel) fuzz::Fail("TAVEL.PRM changed by the areas");
  if (fuzz::ReadFile(dir / "AREAS.PRM") != areas) fuzz::Fail("AREAS.PRM changed by the areas");
  for (const auto& name : fuzz::ScratchNames())
    if (name.find(".tmp") != std::string::npos || name.find(".lock") != std::string::npos)
      fuzz::Fail("a file was left behind: " + name);
  return 0;
}
