// Where the parameter files are: the directory given on the command line or
// in TAVEL, and the one in DROMO, as the names the program keeps.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace tavel {

// The longest directory name a record holds.
constexpr size_t kMaxDirLength = 127;
// The exit status of a directory that cannot be used: the run-time error
// number of a path not found.
constexpr int kDirRefused = 3;

// A directory value that cannot be kept as the program's directory name:
// longer than its record, or a host name that code page 437 cannot write.
struct DirRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The DIRECTORY of the command line, which takes the place of TAVEL.
void SetDirectoryArgument(std::optional<std::string> dir);

// Checks the values of DIRECTORY (or TAVEL) and DROMO without searching for
// them; throws DirRefused with the line to show.
void CheckDirValues();

// The directories of DIRECTORY (or TAVEL) and DROMO by the rules below,
// without setting anything.
struct ParamDirs {
  std::string program_dir;
  std::string mail_dir;
};
ParamDirs SearchParamDirs();

// Sets ProgramDir and MailDir from DIRECTORY (or TAVEL) and DROMO: a directory
// that cannot be searched gives the current directory (DROMO: ProgramDir).
// Throws DirRefused.
void FindParamDirs();

// Finds AREAS.PRM in ProgramDir, then in MailDir; sets MailDir to the
// directory that holds it, or to ProgramDir when there is none. True when
// found.
bool FindAreasFile();

}  // namespace tavel
