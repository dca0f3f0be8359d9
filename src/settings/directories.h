// The path check the directories editor and the area editor make.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_names.h"

namespace tavel {

using dos::PathSearchPattern;

// Looks the path up on the disk (a file, or a directory when `is_file` is
// false) and shows a short warning when nothing is found.
void CheckPath(std::string_view path, bool is_file);

}  // namespace tavel
