// --export-areas and --compare: the EchoMail areas of AREAS.PRM written as a
// tosser's list (AREAS.BBS, an echo list, fidoconfig), merged into the file
// when it has one, and where AREAS.PRM and such a list disagree. Neither
// changes the pair.
#pragma once

#include <optional>
#include <string>

namespace tavel::cli {

struct AreaFileRequest {
  std::optional<std::string> directory;  // DIRECTORY, in TAVEL's place
  std::string list;                      // "KIND:FILE"
  bool utf8 = false;                     // --export-areas: added lines in UTF-8
  bool dry_run = false;                  // --export-areas: the lines it would add; nothing written
};

// Why `list` is no KIND:FILE of a known kind, for a usage error.
std::optional<std::string> AreaFileUsageProblem(const std::string& list);

// FILE "-": the whole list on standard output. An existing FILE is merged:
// its bytes stay, the areas it lacks are appended, those AREAS.PRM lacks are
// named on standard error. 0, or the status of a failure (1 for a FILE that
// cannot be merged); nothing is written on a failure.
int ExportAreas(const AreaFileRequest& r);

// One line a disagreement; 0 when they agree, 1 when not, 2 on trouble.
int CompareAreas(const AreaFileRequest& r);

}  // namespace tavel::cli
