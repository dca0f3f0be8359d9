/*
 * Flags a record of another format and switches the PID line on in place when both lines are off.
 */
#include "store/rules.h"

namespace tavel {

StartRules ApplyStartRules(GlobalParams& p) {
  StartRules r;
  r.old_format = p.Get(gp::FormatVersion) != gp::kCurrentFormatVersion ||
                 p.Get(gp::FormatRevision) != gp::kCurrentFormatRevision;
  if (p.Get(gp::PutTearLine) == 0 && p.Get(gp::PutPidLine) == 0) {
    p.Set(gp::PutPidLine, 1);
    r.pid_line_set = true;
  }
  return r;
}

}  // namespace tavel
