// What the full-screen program does to the global record at every pass of
// its main loop, so that every front end that writes what the menus would
// write (the profile of --export) sees the record as File / Write To does.
#pragma once

#include "config/records.h"

namespace tavel {

struct StartRules {
  bool old_format = false;    // FormatVersion or FormatRevision not the current one
  bool pid_line_set = false;  // PutPidLine switched on, as PutTearLine was off too
  bool Changed() const { return old_format || pid_line_set; }
};
// Switches the PID line on when it and the tear line are both off; tells
// whether the record is of another format version (a save rewrites it).
StartRules ApplyStartRules(GlobalParams& params);

}  // namespace tavel
