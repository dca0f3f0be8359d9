// The command line: options that work on the parameter files without the
// full screen, and the DIRECTORY that takes the place of TAVEL.
#pragma once

namespace tavel {

// Runs tavelsetup with its arguments; without an option, the full-screen
// program. Returns the exit status.
int Main(int argc, char** argv);

}  // namespace tavel
