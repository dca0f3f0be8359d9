// An area record as the tests of the tosser's lists build it: the kind, tag,
// path, title and address number given, the rest as a new area has it.
#pragma once

#include <cstdint>
#include <string>

#include "config/records.h"
#include "store/fields.h"

namespace tavel::test {

inline AreaRec Area(uint8_t kind, const std::string& tag, const std::string& path,
                    const std::string& title = "", uint8_t aka = 0) {
  AreaRec a{};
  DefaultArea(a, "");
  a.Set(ar::Kind, kind);
  a.Set(ar::Tag, tag);
  a.Set(ar::Path, path);
  a.Set(ar::Title, title);
  a.Set(ar::AkaNumber, aka);
  return a;
}

}  // namespace tavel::test
