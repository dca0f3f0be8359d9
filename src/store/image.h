// The pair as bytes: the two records and what stands after them (the bytes of
// a TAVEL.PRM beyond its record, an incomplete last record of AREAS.PRM).
#pragma once

#include <cstdint>
#include <vector>

#include "config/records.h"

namespace tavel {

using Bytes = std::vector<uint8_t>;

struct PairImage {
  GlobalParams params;
  AreaList areas;  // each record its own allocation, as the editors keep them
  Bytes tavel_tail;
  Bytes areas_tail;

  // The bytes of each file.
  Bytes TavelBytes() const;
  Bytes AreasBytes() const;
};

}  // namespace tavel
