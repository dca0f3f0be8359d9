// Where the pair is: the one rule that turns DIRECTORY (the command line's),
// TAVEL and DROMO into the places of TAVEL.PRM and AREAS.PRM. TAVEL.PRM is in
// the program directory; AREAS.PRM is the program directory's when it has
// one, else the mail directory's (DROMO), else a new one is made beside
// TAVEL.PRM.
#pragma once

#include <optional>
#include <string>

#include "config/records.h"

namespace tavel {

// The longest directory name a record holds.
constexpr size_t kMaxDirLength = 127;

// What a TAVEL or DROMO naming no directory does: the full-screen program
// falls back to the current directory (for DROMO, the program directory);
// the command line, which shows no creation prompt, refuses.
enum class MissingDir { kFallBack, kRefuse };

struct PlaceSources {
  std::optional<std::string> directory;  // the command line's DIRECTORY, in TAVEL's place
  MissingDir missing = MissingDir::kFallBack;
};

// Names are DOS-style, as the program keeps them.
struct Places {
  std::string program_dir;  // empty or ending in a backslash
  std::string mail_dir;     // where AREAS.PRM is, or is to be created
  std::string tavel;        // program_dir + "TAVEL.PRM"
  std::string areas;        // mail_dir + "AREAS.PRM"
  std::string dromo_dir;    // the mail directory searched (DROMO's, else program_dir)
  bool tavel_found = false;
  bool areas_found = false;
  // TAVEL's value when it named no directory and the current directory took
  // its place (the full-screen program's fallback); empty otherwise.
  std::string tavel_passed_over;
};

// The values of a new area of the pair at `where`: its path the DOS name of
// the program directory where a drive covers it.
AreaRec NewArea(const Places& where);

// Finds the places; changes nothing. Throws DirRefused: a value longer than a
// record's directory (127 characters with its final backslash) or holding
// characters code page 437 lacks; a DIRECTORY that names no directory
// ("/x: No such file or directory"); with kRefuse, a TAVEL or DROMO that names
// none.
Places Locate(const PlaceSources& sources = {});

}  // namespace tavel
