// The shell to the command interpreter named by COMSPEC.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavel {

// Free memory needed to run the interpreter.
constexpr uint32_t kShellMemoryNeeded = 32768;

// Shows `message` on a cleared screen, runs the interpreter and, when it ends,
// puts the screen back exactly as it was, cursor hidden. With too little free
// memory an error box is shown instead.
void DosShell(std::string_view message);

}  // namespace tavel
