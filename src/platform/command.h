// A command with arguments run in the foreground, this program waiting: the
// command is a process group of its own and, where this program has the
// terminal, the terminal's foreground group while it runs, so that the keys
// that interrupt or stop reach it alone. A command stopped from its keyboard
// (Ctrl-Z) stops this program too, as a job the shell resumes, and goes on
// with it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tavel {

// Runs argv[0] (a path) with `argv` and waits until it has ended: its wait
// status, or nullopt when it could not be started.
std::optional<int> RunCommand(const std::vector<std::string>& argv);

// The process group of the command running now, 0 when none: a signal
// handler passes on to it a signal that ends this program.
pid_t RunningCommand();

}  // namespace tavel
