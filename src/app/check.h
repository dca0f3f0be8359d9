// The checks of --check: every problem of the two records that the program
// would stumble on or the editor would misread, one line each.
#pragma once

#include <string>
#include <vector>

#include "config/records.h"

namespace tavel {

// Lines "TAVEL.PRM: WHERE: WHAT" for the global record.
std::vector<std::string> ParamProblems(const GlobalParams& params);
// Lines "AREAS.PRM: area K: WHAT" for the areas; `params` (when known) gives
// the AKAs an area may name.
std::vector<std::string> AreaProblems(const std::vector<AreaRec>& areas,
                                      const GlobalParams* params);

}  // namespace tavel
