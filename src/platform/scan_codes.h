// The scan codes of the extended keys: in the PC key convention an extended
// key is 0 followed by one of these. The one table the decoder, the screen
// kit's key names and the scripted host's key names are written from.
#pragma once

#include <cstdint>

namespace tavel::scan {

constexpr uint8_t kCtrlAt = 3;  // Ctrl-@ (Ctrl-2, Ctrl-Space)
constexpr uint8_t kShiftTab = 15;
constexpr uint8_t kF1 = 59;  // F1-F10 are 59-68
constexpr uint8_t kF10 = 68;
constexpr uint8_t kHome = 71;
constexpr uint8_t kUp = 72;
constexpr uint8_t kPgUp = 73;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kEnd = 79;
constexpr uint8_t kDown = 80;
constexpr uint8_t kPgDn = 81;
constexpr uint8_t kIns = 82;
constexpr uint8_t kDel = 83;
constexpr uint8_t kShiftF1 = 84;  // Shift-F1 to Shift-F10 are 84-93
constexpr uint8_t kAlt1 = 120;    // Alt-1 to Alt-9 are 120-128
constexpr uint8_t kAlt0 = 129;
constexpr uint8_t kF11 = 133;
constexpr uint8_t kF12 = 134;
constexpr uint8_t kShiftF11 = 135;
constexpr uint8_t kShiftF12 = 136;
// No key of a PC keyboard: the place of a mouse event in the key stream.
constexpr uint8_t kMouse = 0xFE;

// Scan code of Alt and the letter `letter` (either case); 0 for a non-letter.
constexpr uint8_t AltLetter(char letter) {
  constexpr uint8_t kAlt[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (letter >= 'a' && letter <= 'z') return kAlt[letter - 'a'];
  if (letter >= 'A' && letter <= 'Z') return kAlt[letter - 'A'];
  return 0;
}

}  // namespace tavel::scan
