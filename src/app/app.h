// The top of the program: start-up, the main loop with the menu bar, the end.
#pragma once

namespace tavel {

// Runs the whole program on the current host; returns the exit status.
int RunProgram();

// Installs the terminal host, runs the program, restores the terminal and
// reports a fatal file error; returns the process exit status.
int RunOnTerminal();

}  // namespace tavel
