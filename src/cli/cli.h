// The command line: the options that work on the parameter files without the
// full screen, and the DIRECTORY that takes the place of TAVEL.
#pragma once

#include <optional>
#include <string>

namespace tavel::cli {

// Parses the arguments and runs what they ask for: --help, --version, a usage
// error and the actions give their exit status. nullopt: the full-screen
// program is to start, on `directory` (the DIRECTORY given, if any).
std::optional<int> Main(int argc, char** argv, std::optional<std::string>& directory);

}  // namespace tavel::cli
