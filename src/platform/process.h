// Whether a process that left something beside the pair (a save's journal, a
// temporary file, a lock) still runs. A process id alone says too little: a
// process that ended but was not reaped (a zombie) still holds its id, and
// the id may since have gone to another program. The start time of
// /proc/PID/stat tells them apart.
#pragma once

#include <cstdint>

namespace tavel::dos {

// Field 22 of /proc/PID/stat (clock ticks after boot); 0 when there is no
// such process.
uint64_t ProcessStartTime(long pid);
// When the process started, in seconds since the epoch; 0 when unknown.
int64_t ProcessStartedAt(long pid);
// Whether the process `pid` runs: not a zombie, and (when `start_time` is not
// 0) the process of that start time, not a later one of the same id.
bool ProcessRuns(long pid, uint64_t start_time);

}  // namespace tavel::dos
