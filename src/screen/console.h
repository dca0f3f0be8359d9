// The text console: the live screen image and the operations every window
// uses on it: a current window, a cursor inside it, the current colours, and
// writing, clearing and scrolling within the window. Positions are column,
// then row, counted from 1. Keys, time and sound pass through to the host.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/host.h"

namespace tavel {

// The PC text colours.
enum Colour : uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

// The live screen (slot 0 of the screen slots).
ScreenImage& LiveScreen();

// Resets the console to its start: whole-screen window, cursor at (1,1),
// light grey on black, cursor hidden. The screen image is left as it is.
void ResetConsole();

// Window: columns x1-x2, rows y1-y2 of the screen. Reversed corners or corners
// outside the screen are ignored. Puts the cursor at the window's top-left.
void Window(int x1, int y1, int x2, int y2);
void WholeScreen();  // Window(1, 1, 80, 25)
int WindowLeft();
int WindowTop();
int WindowRight();
int WindowBottom();

// Cursor relative to the window; a position outside it is ignored.
void GotoXY(int x, int y);
int WhereX();
int WhereY();

void TextColor(int colour);       // 0-15 (bit 7: blink)
void TextBackground(int colour);  // 0-7
void SetColours(int fg, int bg);
uint8_t TextAttr();

// Clears the window to blanks in the current colours; cursor to its top-left.
void ClrScr();
// Clears from the cursor to the window's right edge; cursor unmoved.
void ClrEol();

// Writes at the cursor with wrap and scroll inside the window. 7 rings the
// bell, 8 moves left (not past the window's edge), 10 moves down a row, 13 to
// the first column; every other code is its code page 437 glyph.
void Write(std::string_view text);
void WriteChar(uint8_t c);
// Writes a stored text (a value of a parameter record) at the cursor, every
// byte as its glyph: the codes 7, 8, 10 and 13, which Write would ring, move
// or scroll with, are shown too, so a text from another program's file stays
// on its row. Other bytes behave as with Write.
void WriteStored(std::string_view text);
// Writes the text, then moves to the first column of the next row.
void WriteLn(std::string_view text = {});

// Hardware cursor type (start and end scan line; start 20h hides it).
void SetCursorType(uint8_t start, uint8_t end);
CursorType GetCursorType();

// Keyboard: the key-pressed test, and read key, which waits for a key.
bool KeyPressed();
uint8_t ReadKey();
// Blocks until a key is pressed (or timeout_ms passes; negative: no limit).
// This is how the program waits instead of polling the key-pressed test.
bool WaitForKey(int timeout_ms = -1);

// Shows the screen on the host now.
void Present();

void Delay(int ms);
void ToneOn(int hz);
void ToneOff();

}  // namespace tavel
