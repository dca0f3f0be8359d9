// --edit: the configuration's JSON in the user's editor, as visudo edits
// sudoers: under the lock, checked as --load checks it once it is saved,
// asked again on a mistake, saved through the one change sequence when good.
#pragma once

#include <string>
#include <vector>

#include "cli/commands.h"

namespace tavel::cli {

// The editor: $VISUAL, else $EDITOR, else sensible-editor where PATH has it,
// else vi.
std::string EditorCommand();
// The words that run `editor` on `file` through /bin/sh, the file a
// positional parameter ("$@") and never part of the command's text; `line`
// (from 1; 0: none) as +LINE before it for an editor that takes one.
std::vector<std::string> EditorArgs(const std::string& editor, const std::string& file,
                                    size_t line);

int Edit(const Request& r);

}  // namespace tavel::cli
