// Signals of the terminal host. Every signal whose default would end the
// program gives the terminal back first; a write past a file-size limit or to
// a closed pipe fails with an error instead of killing the program. While an
// interpreter runs, the signals that ask the program to end are passed on to
// it, and the program ends when it has gone.
#pragma once

#include <signal.h>
#include <stddef.h>
#include <sys/types.h>
#include <termios.h>

namespace tavel {

// State the handlers read; the terminal host fills it in (async-signal-safe
// access only).
extern volatile sig_atomic_t g_active;         // the terminal is in program mode
extern volatile sig_atomic_t g_cursor_styled;  // a cursor style was set
extern char g_reset[512];                      // back to the user's screen
extern size_t g_reset_len;
extern char g_cursor_reset[64];  // the terminal's own cursor style
extern size_t g_cursor_reset_len;
extern struct termios g_saved_termios;
extern int g_wake[2];  // written by SIGWINCH ('w') and SIGCONT ('c')

// The process group of the interpreter being run (0: none), and the signal
// passed on to it that the program is to end with once it has gone.
extern volatile sig_atomic_t g_child_group;
extern volatile sig_atomic_t g_passed_on;

// SIGHUP or SIGTERM, or the terminal gone, while the program may still keep
// its unsaved edits: the handler gives the terminal back at once and leaves
// the end to the program's own flow (which keeps the edits and ends with 128
// plus the signal), within a few seconds. 0 while nothing asks it to end.
extern volatile sig_atomic_t g_ending;
// Whether SIGHUP and SIGTERM take that way (the program catches HangUp);
// otherwise they end the program at once, as every other such signal.
extern volatile sig_atomic_t g_end_by_flow;
// The terminal given back as a signal handler does it, never blocking.
void RestoreBounded();
// Writes what the descriptor takes within `wait_ms`, never blocking longer.
void WriteBoundedTo(int fd, const char* p, size_t n, long wait_ms);
// Runs the exit hook (SetSignalExitHook), for an end that skips destructors.
void RunSignalExitHook();

// A function the handlers call before the program ends by a signal: work that
// is async-signal-safe only (the lock files removed, say). nullptr: none.
void SetSignalExitHook(void (*hook)());

// Writes all of `n` bytes, blocking as long as it takes, unless the program
// is asked to end (g_ending): then nothing more goes to the terminal.
void WriteAll(int fd, const char* p, size_t n);

// Gives the terminal back (when in program mode) and ends with 128 + sig.
[[noreturn]] void EndBySignal(int sig);

// Installs the handlers (and the ignored signals), keeping what was there.
void InstallSignalHandlers();
void RemoveSignalHandlers();
// In a child after fork: every signal the program changed as it found it
// (its default, or ignored when it came ignored), none blocked.
void DefaultSignalsInChild();

}  // namespace tavel
