#include "store/errors.h"

#include "platform/text_escape.h"

namespace tavel {

TooManyAreas::TooManyAreas(std::string f, uint64_t n)
    : std::runtime_error(f + " holds " + std::to_string(n) + " areas"),
      file(std::move(f)),
      count(n) {}

ParamFilesInUse::ParamFilesInUse(LockConflict c)
    : std::runtime_error(c.file + " is in use by another tavelsetup"), conflict(std::move(c)) {}

SideFileRefused::SideFileRefused(const std::string& p, const std::string& what)
    : std::runtime_error(EscapeControls(p) + ": " + what + ", not used; nothing was changed"),
      path(p),
      reason(what) {}

SaveStillRunning::SaveStillRunning(long p, int seconds)
    : std::runtime_error((p != 0 ? "the save of process " + std::to_string(p) + " still runs"
                                 : std::string("TAVEL.PRM and AREAS.PRM still change")) +
                         " after " + std::to_string(seconds) + " seconds; nothing was read"),
      pid(p) {}

}  // namespace tavel
