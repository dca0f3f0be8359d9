// The macros and shells managers of the Miscellaneous menu: the ten editor
// macros and the ten external-program command lines, each edited in place.
// Both leave the screen as they found it.
#pragma once

namespace tavel {

void MacrosManager();
void ShellsManager();

}  // namespace tavel
