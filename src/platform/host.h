// The one seam between the program and the outside world: display, keyboard,
// time, sound, environment and processes. The real host drives a terminal; the
// scripted host runs the program from a key script for tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/scan_codes.h"

namespace tavel {

// The 80 x 25 text screen: character (code page 437) and attribute per cell,
// row by row from the top-left corner, exactly the 4,000-byte image of a PC
// text-mode video buffer.
constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenBytes = kScreenCols * kScreenRows * 2;
using ScreenImage = std::array<uint8_t, kScreenBytes>;

inline int CellOffset(int col, int row) {
  return ((row - 1) * kScreenCols + (col - 1)) * 2;
}

// Cursor as the video BIOS knows it: start and end scan line within the cell;
// a start value with bit 5 set (20h) hides it.
struct CursorType {
  uint8_t start = 0x20;
  uint8_t end = 0;
  bool Hidden() const { return (start & 0x20) != 0; }
  bool operator==(const CursorType&) const = default;
};

// A mouse event: a press of the left or the right button, or a step of the
// wheel, at (col, row) of the screen (from 1). It comes in the key stream as
// the extended key scan::kMouse (0, scan::kMouse); right after taking that key,
// TakeMouse gives the event. The same two bytes typed without an event are
// an unknown key as any other.
struct MouseEvent {
  enum class Button : uint8_t { kLeft, kRight, kWheelUp, kWheelDown };
  Button button = Button::kLeft;
  int col = 0;
  int row = 0;
  bool operator==(const MouseEvent&) const = default;
};

class Host {
 public:
  virtual ~Host() = default;

  // Shows the screen image with the cursor at (col, row) of the screen. Called
  // before the program waits for anything, so the terminal is always current;
  // a host sends only what changed since the last call.
  virtual void Present(const ScreenImage& screen, int col, int row, CursorType cursor) = 0;

  // Keyboard, as a stream of bytes in the PC convention: an ordinary key is its
  // code page 437 code, an extended key is 0 followed by its scan code.
  virtual bool KeyWaiting() = 0;
  // Blocks until a key byte is waiting or timeout_ms passes (negative: no
  // limit). True when a byte is waiting. Never spins.
  virtual bool WaitKey(int timeout_ms) = 0;
  // Takes the next byte; only called when KeyWaiting() is true.
  virtual uint8_t TakeKey() = 0;
  // The mouse event of the scan::kMouse key just taken; nullopt when there is
  // none (a host without a mouse, or the bytes were typed).
  virtual std::optional<MouseEvent> TakeMouse() { return std::nullopt; }

  // Time: a pause that blocks, and a clock in milliseconds.
  virtual void Delay(int ms) = 0;
  virtual uint64_t NowMs() = 0;

  // Sound: the console bell (character 7), and a tone (a terminal has only
  // its bell for both).
  virtual void Bell() = 0;
  virtual void ToneOn(int hz) = 0;
  virtual void ToneOff() = 0;

  // Whether the display shows colours.
  virtual bool HasColours() = 0;

  // Environment lookup; unset gives nullopt.
  virtual std::optional<std::string> GetEnv(const std::string& name) = 0;

  // Bytes of memory still free for the program's allocations.
  virtual uint32_t FreeMemory() = 0;
  // Runs the program file `path` with an empty command line, the terminal in
  // its normal mode, and waits for it. Returns false when it could not be run.
  virtual bool RunProgram(const std::string& path) = 0;
  // Runs argv[0] (a path) with `argv` in the foreground, the terminal as it
  // is, and waits for it: its wait status, or nullopt when it could not be
  // run (a host without processes runs none).
  virtual std::optional<int> RunCommand(const std::vector<std::string>& argv) {
    (void)argv;
    return std::nullopt;
  }
};

// The host the program runs on; set once by the entry point or a test.
Host& CurrentHost();
void SetHost(Host* host);

}  // namespace tavel
