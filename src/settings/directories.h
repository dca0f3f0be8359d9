// The path check the directories editor and the area editor make, by the
// fields' rules of the catalogue.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_names.h"
#include "store/fields.h"

namespace tavel {

using dos::PathSearchPattern;

// Looks the path up on the disk (a file, or a directory when `is_file` is
// false) and shows a short warning when nothing is found.
void CheckPath(std::string_view path, bool is_file);
// Looks the path up on the disk as the field's rule asks (a directory, a
// file, or nothing) and shows a short warning when nothing is found.
void CheckPath(fields::Rule rule, std::string_view path);

}  // namespace tavel
