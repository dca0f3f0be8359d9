// Where the EchoMail areas of AREAS.PRM and a tosser's list disagree, one
// line each: an area only in one of them (or only a passthru area or a base
// the editor cannot read in one), the same tag with another path, another
// title (where the list has titles) or another AKA (where it has AKAs).
// Paths compare as DOS names do, without regard to case or a last "\" or
// "/"; titles compare as the list's, cut to 40 characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/records.h"
#include "store/image.h"
#include "store/tosser_list.h"

namespace tavel {

// `file` names the list in the lines (as shown, UTF-8). Lines name the areas
// of AREAS.PRM first, in the table's order, then those only in the list, in
// its order; texts are shown in UTF-8, quoted, control bytes escaped.
std::vector<std::string> CompareAreaLists(const PairImage& pair, const TosserList& list,
                                          const std::string& file);

// An FTN address "zone:net/node[.point][@domain]" (a point 0 when none).
std::optional<Address4D> ParseFtnAddress(std::string_view text);

}  // namespace tavel
