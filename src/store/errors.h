// The failures that end a run on the pair, and their exit statuses: a file
// error (the run-time error number), a directory that cannot be used (3), an
// AREAS.PRM of more areas than the table holds (201), a pair another copy of
// the program holds or saves past a reader's wait (32), a file beside the pair that is not ours to
// use (33), a TAVEL.PRM far longer than its record (1).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/dosfs.h"

namespace tavel {

// The exit status of a directory that cannot be used: the run-time error
// number of a path not found.
constexpr int kDirRefused = 3;
// The error number of a load that would not fit the table: the range error of
// a table index beyond its last slot.
constexpr int kRangeError = 201;
// The exit status of a second copy: the DOS sharing violation.
constexpr int kSharingViolation = 32;

// The exit status of a run refused because a file under one of the program's
// names beside the pair (journal, temporary file, lock, kept edits) is not
// one it may use: the DOS lock violation.
constexpr int kSideFileRefused = 33;

// A directory value that cannot be kept as the program's directory name, or a
// directory that is not there; what() is the line to show after
// "tavelsetup: ".
struct DirRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An AREAS.PRM of more records than the table holds; `file` as the program
// names it.
struct TooManyAreas : std::runtime_error {
  TooManyAreas(std::string file, uint64_t count);
  std::string file;
  uint64_t count;
};

// Another process holds the pair: which of the two files it shares
// ("TAVEL.PRM" or "AREAS.PRM"), the file's name, and the holder (0 when
// unknown).
struct LockConflict {
  std::string file;
  long pid = 0;
  std::string name;  // the DOS name of the file held
};
struct ParamFilesInUse : std::runtime_error {
  explicit ParamFilesInUse(LockConflict conflict);
  LockConflict conflict;
};

// A file under one of the program's names beside the pair that is another
// user's, a link, a FIFO or a file of several names: left as it is, and the
// run refused. what() is the line after "tavelsetup: ": "PATH: WHAT, not
// used; nothing was changed".
struct SideFileRefused : std::runtime_error {
  SideFileRefused(const std::string& path, const std::string& what);
  std::string path;
  std::string reason;  // WHAT
};

// A reader waited for a save that another process runs and gave up: the
// saving process (0 when the files kept changing without one). what() is the
// line after "tavelsetup: ".
struct SaveStillRunning : std::runtime_error {
  SaveStillRunning(long pid, int seconds);
  long pid;
};

// A file of the pair the command line refuses to handle whole: what() is the
// line after "tavelsetup: ".
struct FileRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The host path of a DOS name of the program, as opened: "./TAVEL.PRM",
// "/srv/bbs/AREAS.PRM"; control bytes escaped. The command line names files
// so.
std::string Shown(const std::string& dos_name);

// The one line of each failure that ends a run, for both front ends; `file`
// is the file as the front end names it.
// "tavelsetup: error 2 (File not found): FILE"
std::string ErrorLine(const dos::IoError& error, const std::string& file);
// "tavelsetup: FILE holds 201 areas; at most 200 can be edited (error 201)"
std::string ErrorLine(const TooManyAreas& error, const std::string& file);
// "tavelsetup: FILE is in use by another tavelsetup (process N)"
std::string ErrorLine(const ParamFilesInUse& error, const std::string& file);
// The refusal of a TAVEL.PRM far longer than its record, for the file shown
// as `shown`.
std::string TavelTooLongLine(const std::string& shown, uint64_t size);

}  // namespace tavel
