// --restore: TAVEL.BAK and AREAS.BAK put back in place of the pair, saved as
// any change is, so that the files they replace become the backups and a
// second --restore undoes the first.
#pragma once

#include "cli/commands.h"

namespace tavel::cli {

// A file without a backup (a save that wrote only the other one) stays as it
// is, and says so; without either backup nothing is written (error 2). With
// r.dry_run the change lines of what it would do.
int Restore(const Request& r);

}  // namespace tavel::cli
