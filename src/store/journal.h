// The journal that makes a save of the pair one step: before the first file
// is put in place, a small file beside TAVEL.PRM names each target, the
// flushed temporary file that holds its new contents, their size and
// checksum, and the backup; it is removed when every file is in place. A start
// that finds the journal of a process that ended finishes the save when every
// new file is whole, and undoes it when not, so that a crash at any instant
// leaves the old pair or the new one, never a mix.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/places.h"

namespace tavel {

struct JournalEntry {
  std::string target;  // host paths
  std::string temp;
  std::string backup;  // empty: none
  uint64_t size = 0;   // of the new contents
  uint64_t sum = 0;    // their FNV-1a checksum
  bool in_place = false;
};

// The host path of the journal of the pair whose TAVEL.PRM is `tavel_dos`
// (beside its target, links followed); empty when the name maps to nothing.
std::string JournalPath(const std::string& tavel_dos);

// Writes the journal (atomically, flushed); IoError on failure. Remove takes
// it away once the save is done or undone.
void WriteJournal(const std::string& path, const std::vector<JournalEntry>& entries);
void RemoveJournal(const std::string& path);

// Whether a journal is there, and whether the process that wrote it still runs.
enum class JournalState { kNone, kLive, kEnded };
JournalState CheckJournal(const std::string& path);

// With the pair locked: finishes or undoes the save that the journal of an
// ended process describes, and removes the temporary files that ended
// processes left in the directories of the pair. The lines say what was done
// (none when there was nothing to do).
std::vector<std::string> RecoverPair(const Places& where);
// Whether RecoverPair has something to do.
bool NeedsRecovery(const Places& where);

// The process's identity as a journal or a temporary file records it: its id,
// and the start time that tells it from a later process of the same id.
bool ProcessRuns(long pid, uint64_t start_time);
uint64_t ProcessStartTime(long pid);

}  // namespace tavel
