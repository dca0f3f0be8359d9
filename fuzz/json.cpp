// Any text through the JSON loader. Refused input leaves the configuration as
// it was; accepted input gives a configuration whose dump loads back onto it
// unchanged, and dumps again to the same text.
#include "store/json.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "config/records.h"
#include "fuzz_support.h"
#include "store/fields.h"

using namespace tavel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto new_area = [] {
    AreaRec rec{};
    DefaultArea(rec, "C:\\TAVEL\\");
    return rec;
  };
  PairImage base;
  DefaultParams(base.params);
  base.params.bytes[gp::ReservedBlock] = 0x5A;  // a reserved byte that is not zero
  base.areas = {new_area(), new_area()};
  base.areas[1].Set(ar::Kind, 9);
  base.areas_tail = {1, 2, 3};

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  PairImage image = base;
  if (LoadJson(text, image, new_area)) {
    const std::string before = DumpJson(base);
    if (DumpJson(image) != before) fuzz::Fail("refused input changed the configuration");
    return 0;
  }
  if (image.areas.size() > size_t(AreaTable::kMaxAreas)) fuzz::Fail("more than 200 areas accepted");
  const std::string dump = DumpJson(image);
  PairImage again = image;
  if (const auto problem = LoadJson(dump, again, new_area))
    fuzz::Fail("a dump was refused: " + problem->path + ": " + problem->what);
  if (!(again.params == image.params) || again.areas.size() != image.areas.size() ||
      again.tavel_tail != image.tavel_tail || again.areas_tail != image.areas_tail)
    fuzz::Fail("a dump did not load back");
  for (size_t k = 0; k < image.areas.size(); ++k)
    if (!(again.areas[k] == image.areas[k])) fuzz::Fail("an area did not load back");
  if (DumpJson(again) != dump) fuzz::Fail("the dump changed");
  return 0;
}
