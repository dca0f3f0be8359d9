// The checks of --check: every problem of the two files that the program
// would stumble on or the editor would misread, as data: which file, where in
// it, and what.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/records.h"
#include "store/fields.h"
#include "store/places.h"
#include "store/read.h"

namespace tavel {

enum class PairFile { kTavel, kAreas };

struct Problem {
  PairFile file;
  std::string where;  // "file", "SysOp", "Origins 3", "area 12: Tag", ...
  std::string what;   // UTF-8; texts of the records quoted
  bool operator==(const Problem&) const = default;
};

// The problems of the global record.
std::vector<Problem> ParamProblems(const GlobalParams& params);
// The problems of the areas; `params` (when known) gives the AKAs an area may
// name.
std::vector<Problem> AreaProblems(const std::vector<AreaRec>& areas, const GlobalParams* params);
// Every problem of the pair as read: each file's size and completeness (a
// missing file, a TAVEL.PRM that is not one record, an incomplete last area,
// more than 200 areas), then the records'. A part that could not be read
// (its error) gives none.
std::vector<Problem> PairProblems(const Places& where, const PairRead& read);

// The one path rule, of --check and the editors alike: what a path field's
// rule asks of `value`, a lookup of a directory, of a file or none; and the
// lookup on the disk.
enum class PathLookup { kNone, kDirectory, kFile };
PathLookup LookupFor(fields::Rule rule, std::string_view value);
bool PathFound(std::string_view path, bool is_file);

// "TAVEL.PRM" or "AREAS.PRM".
const char* FileLeaf(PairFile file);

}  // namespace tavel
