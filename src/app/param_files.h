// The safeguards around TAVEL.PRM and AREAS.PRM, without any screen: where
// the pair is, one copy of the program at a time on it, what was loaded, the
// check for other writers, and the save of both files together with backups,
// held signals and rollback. The dialogs of the interactive program sit on
// top of these; so can a run without a terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dosfs.h"

namespace tavel {

// Where the pair is, found by the rules of the environment variables TAVEL
// and DROMO and by which files exist. Names are DOS-style.
struct ParamLocation {
  std::string program_dir;  // becomes ProgramDir
  std::string mail_dir;     // becomes MailDir: where AREAS.PRM is, or is to be created
  std::string tavel;        // program_dir + "TAVEL.PRM"
  std::string areas;        // mail_dir + "AREAS.PRM"
  bool tavel_found = false;
  bool areas_found = false;
};
// Looks, changes nothing (neither the files nor the globals).
ParamLocation LocateParamFiles();

// Another process holds the pair: which of the two files it shares ("TAVEL.PRM"
// or "AREAS.PRM") and its process id (0 when unknown).
struct LockConflict {
  std::string file;
  long pid = 0;
};
// The exit status of a second copy: the DOS sharing violation.
constexpr int kSharingViolation = 32;
struct ParamFilesInUse : std::runtime_error {
  explicit ParamFilesInUse(LockConflict conflict);
  LockConflict conflict;
};
// "tavelsetup: TAVEL.PRM is in use by another tavelsetup (process N)".
std::string FatalMessage(const ParamFilesInUse& error);

// The lock of one process on its pair, held from Acquire until Release or
// the object's end: an exclusive lock on each directory that holds one of
// the files (a link's target), taken before either file is read or created.
// It survives the renames of a save and needs no file of its own.
class ParamLock {
 public:
  // nullopt when the lock is ours, else who holds (part of) the pair.
  std::optional<LockConflict> Acquire(const ParamLocation& where);
  void Release() { lock_.Release(); }

 private:
  dos::DirLock lock_;
};

// Loads the pair from `where` into the globals (ProgramDir, MailDir, Params,
// MainAddressText, Areas) and remembers the files, with no prompt: a missing
// file is an IoError (2). IoError and TooManyAreas as LoadParamFiles.
void LoadFoundParamFiles(const ParamLocation& where);

// Remembers TAVEL.PRM and AREAS.PRM (of ProgramDir and MailDir) as they are
// now: device, inode, size, modification time and a checksum of what is
// read of them. Done by the loaders and after a failed save.
void RememberParamFiles();
// The files of the pair ("TAVEL.PRM", "AREAS.PRM", in that order) changed,
// vanished or appeared since they were remembered.
std::vector<std::string> ChangedParamFiles();
// The full names of the files of the pair that cannot be replaced (read-only
// file, or read-only directory), TAVEL.PRM first.
std::vector<std::string> ReadOnlyParamFiles();

// Writes TAVEL.PRM (format bytes set to 20 and 0) and AREAS.PRM from memory,
// as one step: both new files are written beside the old ones first; then
// the old ones become TAVEL.BAK and AREAS.BAK (in the directory of the file
// replaced) and the new ones take their place. Terminating signals are held
// from the first write until both files are written or put back. On failure
// (IoError naming the file that failed) what was already replaced is put
// back and no temporary file is left. The check for other writers is the
// caller's (ChangedParamFiles). `options` are for a save from the command
// line, which writes the bytes it was given.
struct SaveOptions {
  bool current_format = true;       // FormatVersion 20 and FormatRevision 0
  std::vector<uint8_t> tavel_tail;  // bytes after the record in TAVEL.PRM
  std::vector<uint8_t> areas_tail;  // bytes after the last record in AREAS.PRM
};
void WriteParamFiles(const SaveOptions& options = {});

// Test hook: called between the replacement of TAVEL.PRM and that of
// AREAS.PRM, while the signals are held. nullptr clears it.
void SetSavePauseHook(std::function<void()> hook);

}  // namespace tavel
