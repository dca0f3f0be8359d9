// The global record and a table of areas made of any bytes are exported as a
// profile and shown in the areas manager and the area editor, which together
// read every field. Browsing the list changes no byte of any record.
#include "config/records.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "areas/areas.h"
#include "program_support.h"
#include "session/state.h"
#include "store/profile.h"

using namespace tavel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::Session session;

  // The input repeated over the global record and cut into area records.
  for (size_t i = 0; i < gp::kSize; ++i) Params.bytes[i] = data[i % size];
  MainAddressText = AddressText(Params.MainAddress());
  const int count = static_cast<int>(std::min<size_t>(AreaTable::kMaxAreas, (size + 360) / 361));
  for (int k = 0; k < count; ++k) {
    AreaRec rec;
    for (size_t i = 0; i < ar::kSize; ++i) rec.bytes[i] = data[(size_t(k) * ar::kSize + i) % size];
    Areas.Append(rec);
  }
  const GlobalParams params = Params;
  std::vector<AreaRec> areas;
  for (int k = 1; k <= count; ++k) areas.push_back(Areas[k]);

  const std::vector<std::string> lines = ProfileLines(State.pair, MainAddressText);
  if (lines.size() < size_t(count)) fuzz::Fail("profile lists fewer lines than areas");

  uint8_t position = 4;
  bool escaped = false;
  session.host.Keys("{End}{PgUp}{Home}{PgDn}{Down}{Up}{End}{Down}{Home}{Up}{Esc}");
  if (!fuzz::Session::Run([&] { AreasManager(position, escaped); }))
    fuzz::Fail("areas manager did not end on Esc");
  if (!escaped || position != 4) fuzz::Fail("areas manager left the wrong way");
  if (ConfigChanged) fuzz::Fail("browsing set ConfigChanged");
  if (!(Params == params)) fuzz::Fail("browsing changed the global record");
  if (Areas.Count() != count) fuzz::Fail("browsing changed the area count");
  for (int k = 1; k <= count; ++k)
    if (!(Areas[k] == areas[size_t(k - 1)])) fuzz::Fail("browsing changed an area");

  // The area editor and its attribute window on one of the areas; Esc leaves
  // each. The editor may repair what it shows, but only on that area.
  const int chosen = 1 + data[0] % count;
  session.host.Keys("{Down " + std::to_string(chosen - 1) + "}{Enter}{End}{Up}{Esc}{Esc}");
  if (!fuzz::Session::Run([&] { AreasManager(position, escaped); }))
    fuzz::Fail("areas manager did not end after the area editor");
  if (Areas.Count() != count) fuzz::Fail("the area editor changed the area count");
  for (int k = 1; k <= count; ++k)
    if (k != chosen && !(Areas[k] == areas[size_t(k - 1)]))
      fuzz::Fail("the area editor changed another area");
  return 0;
}
