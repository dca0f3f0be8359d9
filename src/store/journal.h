// The journal that makes a save of the pair one step: before the first file
// is put in place, a small file beside TAVEL.PRM names each target, the
// flushed temporary file that holds its new contents, their size and
// checksum, and the backup; it is removed when every file is in place. A start
// that finds the journal of a process that ended finishes the save when every
// new file is whole, and undoes it when not, so that a crash at any instant
// leaves the old pair or the new one, never a mix.
//
// The journal lies in a directory that other users may write, so it names
// files only as entries of the pair's two directories (which one, and a DOS
// name), never as paths, and the recovery works on the directories it was
// started on. The journal and every file it names are used only when they are
// regular files of one link of the running user or of the pair's owner
// (platform/side_file.h); anything else refuses the run (SideFileRefused).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "store/places.h"

namespace tavel {

// A file of a save as the save knows it: host paths, links followed.
struct JournalEntry {
  std::string target;
  std::string temp;
  std::string backup;  // empty: none
  uint64_t size = 0;   // of the new contents
  uint64_t sum = 0;    // their FNV-1a checksum
  bool in_place = false;
};

// The journal's text, read or to be written: the saving process and, for each
// file, the directory it lies in (0: TAVEL.PRM's, 1: AREAS.PRM's) and its
// entries there.
struct JournalText {
  struct File {
    int dir = 0;
    std::string leaf;    // the file of the pair, a DOS name
    std::string temp;    // ".LEAF.PID.N.tmp", PID the saving process
    std::string backup;  // a DOS name, or empty: none
    uint64_t size = 0;
    uint64_t sum = 0;
    bool in_place = false;
    bool operator==(const File&) const = default;
  };
  long pid = 0;
  uint64_t start_time = 0;  // the process's, from /proc/PID/stat
  std::vector<File> files;
  bool operator==(const JournalText&) const = default;
};
std::string FormatJournal(const JournalText& journal);
// nullopt for a text that is not a journal of this program: anything but a DOS
// name where a name stands, a temporary name not of its file and process,
// numbers out of range, more than two files or two in one directory.
std::optional<JournalText> ParseJournal(std::string_view text);

// Writes the journal of a save of `entries` (flushed, under a name of its
// own, then renamed into place): IoError on failure, 5 for a file whose name
// a journal cannot hold; SideFileRefused when another user's file or anything
// but a plain file holds the journal's name. Remove takes it away once the
// save is done or undone.
void WriteJournal(const Places& where, const std::vector<JournalEntry>& entries);
void RemoveJournal(const Places& where);

// Whether a journal is there, and whether the process that wrote it still
// runs (`pid` then). SideFileRefused for a journal that may not be used.
enum class JournalState { kNone, kLive, kEnded };
struct JournalStatus {
  JournalState state = JournalState::kNone;
  long pid = 0;
};
JournalStatus CheckJournal(const Places& where);

// With the pair locked: finishes or undoes the save that the journal of an
// ended process describes, and removes the temporary files that ended
// processes left in the directories of the pair (another user's are left
// alone). The lines say what was done (none when there was nothing to do).
// SideFileRefused, before anything is changed, for a journal or a file it
// names that may not be used.
std::vector<std::string> RecoverPair(const Places& where);
// Whether RecoverPair has something to do.
bool NeedsRecovery(const Places& where);

// The process checks, as the journal's users know them.
using dos::ProcessRuns;
using dos::ProcessStartTime;

}  // namespace tavel
