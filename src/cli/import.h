// --import: areas taken from other programs' area files (FOLDER.FD,
// MESSAGES.RA), from the tosser's AREAS.BBS, with titles from echo lists,
// appended to AREAS.PRM and saved through the store as --load saves.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavel::cli {

struct ImportRequest {
  std::optional<std::string> directory;  // DIRECTORY, in TAVEL's place
  // "KIND:FILE" in the order given; --titles=FILE stands as "na:FILE".
  std::vector<std::string> sources;
  bool update = false;   // areas whose tag AREAS.PRM has take the path and title
  bool dry_run = false;  // what would change, on standard output; nothing written
};

// Why the request cannot run, for a usage error: a source that is not
// KIND:FILE of a known kind, or echo lists without a list of areas.
std::optional<std::string> ImportUsageProblem(const ImportRequest& r);

int Import(const ImportRequest& r);

}  // namespace tavel::cli
