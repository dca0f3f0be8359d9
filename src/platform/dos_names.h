// DOS names: host paths given on the command line or in the environment
// turned into the DOS-style names the program keeps, host directories named by
// the drive that covers them, and what a name can stand for besides a file (a
// pattern, or a device).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavel::dos {

// UTF-8 text in code page 437; nullopt when the text is not UTF-8 or holds a
// character that code page 437 lacks.
std::optional<std::string> Utf8ToCp437(std::string_view text);

// The DOS name of the directory `dir` (a name as the program keeps it) through
// the longest DOSDRIVE_X whose directory holds it: "C:\TAVEL\", upper case,
// with a final backslash. nullopt when `dir` is empty (the current directory),
// already starts with a drive, or no drive covers it.
std::optional<std::string> DriveName(std::string_view dir);

// The path a new area gets: the DOS name of `program_dir` where a drive covers
// it, so that the DOS programs reading AREAS.PRM can use it; else the name as
// it stands.
std::string NewAreaPath(std::string_view program_dir);

// Whether the last part of `dos_path` is a DOS device (CON, PRN, AUX, NUL,
// COM1-COM4, LPT1-LPT3) as DOS recognises one: in any directory, in any case,
// with any extension ("NUL.TXT") and with a trailing colon ("PRN:").
bool NamesDevice(std::string_view dos_path);

// Whether `dos_path` can name a file to create: its last part is not empty,
// holds no "*" or "?", and is not a device.
bool NamesPlainFile(std::string_view dos_path);

// The pattern the path check searches for: a file name as it is; a
// directory with a backslash (unless it ends in one) and "*.*" appended, so
// that an empty directory is the root of the current drive.
std::string PathSearchPattern(std::string_view path, bool is_file);

}  // namespace tavel::dos
