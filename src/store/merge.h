// Edits made on one version of the pair, put on top of a newer one: what the
// session changed from `base` to `session`, field by field, applied to
// `current`, the areas matched as the comparison of two pairs matches them. A
// field that both the session and the other writer changed keeps the
// current value and is named.
#pragma once

#include <string>
#include <vector>

#include "store/image.h"

namespace tavel {

struct Merged {
  PairImage image;
  // The fields changed both ways, as the comparison names them:
  // "TAVEL.PRM: SysOp", "AREAS.PRM: area 3 (FIDO.SYSOP): Title".
  std::vector<std::string> conflicts;
};
Merged MergeEdits(const PairImage& base, const PairImage& session, const PairImage& current);

}  // namespace tavel
