/*
 * Blocks the signals on construction and puts the earlier mask back on destruction, so with nested
 * objects they stay held until the outermost ends.
 */
#include "platform/held_signals.h"

#include <initializer_list>

namespace tavel::dos {

SignalsHeld::SignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                  SIGXCPU, SIGXFSZ, SIGPIPE, SIGPOLL, SIGPWR, SIGSTKFLT})
    sigaddset(&held, sig);
  sigprocmask(SIG_BLOCK, &held, &saved_);
}

SignalsHeld::~SignalsHeld() {
  sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace tavel::dos
