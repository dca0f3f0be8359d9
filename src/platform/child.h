// Running the command interpreter as a job of its own: its own process group,
// the terminal's foreground group while it runs.
#pragma once

#include <string>

namespace tavel {

// Runs the program file `path` with no arguments and waits until it has
// ended. When it stops (Ctrl-Z in a program without job control) it is ended
// and the call returns. A signal that asks this program to end is passed on
// to it, and this program ends once the interpreter has gone. The terminal
// belongs to this program's group again on return. False when it could not
// be started.
bool RunChild(const std::string& path);

}  // namespace tavel
