// The real host: a terminal driven through ncursesw. It presents the screen
// image (code page 437 glyphs, PC colours), decodes the terminal's keys into
// the PC key convention (through the kitty keyboard protocol where the
// terminal speaks it), follows resizes, and restores the terminal on every
// way out. A terminal of 24 rows shows the screen without its row 24.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/host.h"

namespace tavel {

// Raised by the constructor when stdin or stdout is not a terminal or the
// terminal cannot be set up; what() is a one-line message for the user.
struct TerminalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Thrown by the key operations after the operator pressed Ctrl-Q on the
// notice of a terminal too small: the program ends at once and writes nothing.
struct QuitWithoutSaving {};
// Thrown by the key operations when the program is asked to end (SIGHUP,
// SIGTERM, the terminal gone): the terminal is already given back.
struct HangUp {
  int sig;
};

class TerminalHost : public Host {
 public:
  TerminalHost();
  ~TerminalHost() override;  // calls Restore()
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // Gives the terminal back (modes, cursor style, screen). Safe to call more
  // than once, and from the fatal-error path before a message is printed.
  void Restore();

  // Tells the too-small notice whether there are unsaved changes (then Ctrl-Q
  // must be pressed twice). Without it, there are none.
  void SetUnsavedChanges(std::function<bool()> unsaved);
  // A line for standard error once the terminal is restored, or empty: the
  // terminal type stood in for one the terminfo database lacks.
  const std::string& Note() const;

  void Present(const ScreenImage& screen, int col, int row, CursorType cursor) override;
  bool KeyWaiting() override;
  bool WaitKey(int timeout_ms) override;
  uint8_t TakeKey() override;
  std::optional<MouseEvent> TakeMouse() override;
  void Delay(int ms) override;
  uint64_t NowMs() override;
  void Bell() override;
  void ToneOn(int hz) override;
  void ToneOff() override;
  bool HasColours() override;
  std::optional<std::string> GetEnv(const std::string& name) override;
  uint32_t FreeMemory() override;
  bool RunProgram(const std::string& path) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavel
