// A command with arguments run in the foreground, this program waiting: it
// shares the terminal, and the keys that interrupt (SIGINT, SIGQUIT) are
// left to it while it runs, as system(3) leaves them.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tavel {

// Runs argv[0] (a path) with `argv` and waits until it has ended: its wait
// status, or nullopt when it could not be started.
std::optional<int> RunCommand(const std::vector<std::string>& argv);

// The process of the command running now, 0 when none: a signal handler
// passes on to it a signal that ends this program.
pid_t RunningCommand();

}  // namespace tavel
