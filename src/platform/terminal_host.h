// The real host: a terminal driven through ncursesw. It presents the screen
// image (code page 437 glyphs, PC colours), decodes the terminal's keys into
// the PC key convention, follows resizes, and restores the terminal on every
// way out.
#pragma once

#include <memory>
#include <stdexcept>

#include "platform/host.h"

namespace tavel {

// Raised by the constructor when stdin or stdout is not a terminal or the
// terminal cannot be set up; what() is a one-line message for the user.
struct TerminalError : std::runtime_error {
  using std::runtime_error::runtime_error;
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

  void Present(const ScreenImage& screen, int col, int row, CursorType cursor) override;
  bool KeyWaiting() override;
  bool WaitKey(int timeout_ms) override;
  uint8_t TakeKey() override;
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
