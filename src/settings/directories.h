// The path check the directories editor and the area editor make.
#pragma once

#include <string>
#include <string_view>

namespace tavel {

// The pattern the path check searches for: a file name as it is; a
// directory with a backslash (unless it ends in one) and "*.*" appended, so
// that an empty directory is the root of the current drive.
std::string PathSearchPattern(std::string_view path, bool is_file);

// Looks the path up on the disk (a file, or a directory when `is_file` is
// false) and shows a short warning when nothing is found.
void CheckPath(std::string_view path, bool is_file);

}  // namespace tavel
