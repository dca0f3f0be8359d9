// Terminating signals held while a group of files is written, so that the
// group is never left half written by a signal.
#pragma once

#include <signal.h>

namespace tavel::dos {

// Holds the signals whose default ends the program (SIGHUP, SIGINT, SIGTERM,
// SIGQUIT, SIGUSR1, ...) while it lives; a signal that came meanwhile is
// delivered at the end.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace tavel::dos
