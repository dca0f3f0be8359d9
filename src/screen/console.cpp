/*
 * Keeps a text screen in memory and draws into it through a current window. Cursor positions are
 * relative to that window and become screen positions when a cell is touched. Drawing changes only
 * the image; the host sees it at Present, which the waiting calls and Delay make themselves. Bell
 * and tones go straight to the host.
 */
#include "screen/console.h"

#include <algorithm>
#include <cstring>

namespace tavel {
namespace {

struct ConsoleState {
  ScreenImage screen{};
  int x1 = 1, y1 = 1, x2 = kScreenCols, y2 = kScreenRows;
  int cx = 1, cy = 1;  // cursor, relative to the window
  uint8_t attr = kLightGrey;
  CursorType cursor{};
};

ConsoleState& S() {
  static ConsoleState state;
  return state;
}

// Takes screen positions, not window ones, and does no clipping; callers stay inside bounds that
// Window has checked.
void PutCell(int col, int row, uint8_t ch, uint8_t attr) {
  int off = CellOffset(col, row);
  S().screen[off] = ch;
  S().screen[off + 1] = attr;
}

void ScrollWindowUp() {
  ConsoleState& s = S();
  int width = (s.x2 - s.x1 + 1) * 2;
  // Runs from the top down, so each row is copied before it is overwritten. A one-row window skips
  // the loop and is only blanked.
  for (int row = s.y1; row < s.y2; ++row)
    std::memmove(&s.screen[CellOffset(s.x1, row)], &s.screen[CellOffset(s.x1, row + 1)], width);
  for (int col = s.x1; col <= s.x2; ++col) PutCell(col, s.y2, ' ', s.attr);
}

void LineFeed() {
  ConsoleState& s = S();
  // In a window of rows 5 to 10, cy 6 is row 10: the text scrolls and cy stays 6.
  if (s.y1 + s.cy - 1 >= s.y2)
    ScrollWindowUp();
  else
    ++s.cy;
}

}  // namespace

ScreenImage& LiveScreen() {
  return S().screen;
}

void ResetConsole() {
  ConsoleState& s = S();
  s.x1 = 1;
  s.y1 = 1;
  s.x2 = kScreenCols;
  s.y2 = kScreenRows;
  s.cx = s.cy = 1;
  s.attr = kLightGrey;
  s.cursor = CursorType{};
}

void Window(int x1, int y1, int x2, int y2) {
  // A refused call leaves the old window and cursor in place, so the bounds always lie on the
  // screen.
  if (x1 < 1 || y1 < 1 || x2 > kScreenCols || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  ConsoleState& s = S();
  s.x1 = x1;
  s.y1 = y1;
  s.x2 = x2;
  s.y2 = y2;
  s.cx = s.cy = 1;
}

void WholeScreen() {
  Window(1, 1, kScreenCols, kScreenRows);
}
int WindowLeft() {
  return S().x1;
}
int WindowTop() {
  return S().y1;
}
int WindowRight() {
  return S().x2;
}
int WindowBottom() {
  return S().y2;
}

void GotoXY(int x, int y) {
  ConsoleState& s = S();
  if (x < 1 || y < 1 || x > s.x2 - s.x1 + 1 || y > s.y2 - s.y1 + 1) return;
  s.cx = x;
  s.cy = y;
}

int WhereX() {
  return S().cx;
}
int WhereY() {
  return S().cy;
}

void TextColor(int colour) {
  ConsoleState& s = S();
  // Replaces the blink bit with the colour and keeps the background: 17h with colour 14 gives 1Eh.
  s.attr = static_cast<uint8_t>((s.attr & 0x70) | (colour & 0x8F));
}

void TextBackground(int colour) {
  ConsoleState& s = S();
  s.attr = static_cast<uint8_t>((s.attr & 0x8F) | ((colour & 7) << 4));
}

void SetColours(int fg, int bg) {
  TextColor(fg);
  TextBackground(bg);
}

uint8_t TextAttr() {
  return S().attr;
}

void ClrScr() {
  ConsoleState& s = S();
  for (int row = s.y1; row <= s.y2; ++row)
    for (int col = s.x1; col <= s.x2; ++col) PutCell(col, row, ' ', s.attr);
  s.cx = s.cy = 1;
}

void ClrEol() {
  ConsoleState& s = S();
  int row = s.y1 + s.cy - 1;
  for (int col = s.x1 + s.cx - 1; col <= s.x2; ++col) PutCell(col, row, ' ', s.attr);
}

void WriteChar(uint8_t c) {
  ConsoleState& s = S();
  switch (c) {
    case 7:
      CurrentHost().Bell();
      return;
    case 8:
      if (s.cx > 1) --s.cx;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      s.cx = 1;
      return;
    default:
      break;
  }
  PutCell(s.x1 + s.cx - 1, s.y1 + s.cy - 1, c, s.attr);
  // Wraps as soon as the last column is filled, not at the next character, so writing the
  // bottom-right cell scrolls the window.
  if (s.x1 + s.cx - 1 >= s.x2) {
    s.cx = 1;
    LineFeed();
  } else {
    ++s.cx;
  }
}

void Write(std::string_view text) {
  for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

void WriteLn(std::string_view text) {
  Write(text);
  WriteChar(13);
  WriteChar(10);
}

void SetCursorType(uint8_t start, uint8_t end) {
  S().cursor.start = start;
  S().cursor.end = end;
}

CursorType GetCursorType() {
  return S().cursor;
}

void Present() {
  ConsoleState& s = S();
  CurrentHost().Present(s.screen, s.x1 + s.cx - 1, s.y1 + s.cy - 1, s.cursor);
}

bool KeyPressed() {
  return CurrentHost().KeyWaiting();
}

uint8_t ReadKey() {
  Host& host = CurrentHost();
  // With a key already waiting the redraw is skipped; otherwise the screen must be shown before
  // blocking, or the user would face an old image.
  if (!host.KeyWaiting()) {
    Present();
    while (!host.WaitKey(-1)) {
    }
  }
  return host.TakeKey();
}

bool WaitForKey(int timeout_ms) {
  Host& host = CurrentHost();
  if (host.KeyWaiting()) return true;
  Present();
  return host.WaitKey(timeout_ms);
}

void Delay(int ms) {
  Present();
  CurrentHost().Delay(ms);
}

void ToneOn(int hz) {
  CurrentHost().ToneOn(hz);
}
void ToneOff() {
  CurrentHost().ToneOff();
}

namespace {

// The codes the console acts on instead of showing them.
bool IsConsoleControl(char c) {
  return c == 7 || c == 8 || c == 10 || c == 13;
}

}  // namespace

void WriteStored(std::string_view text) {
  while (!text.empty()) {
    size_t run = 0;
    while (run < text.size() && !IsConsoleControl(text[run])) ++run;
    Write(text.substr(0, run));
    text.remove_prefix(run);
    if (text.empty()) break;
    // A blank takes the cell and moves the cursor on; then the glyph goes in.
    const int col = WindowLeft() + WhereX() - 1;
    const int row = WindowTop() + WhereY() - 1;
    // The position is read before this call because WriteChar moves the cursor, wrapping at the
    // window's edge.
    WriteChar(' ');
    LiveScreen()[CellOffset(col, row)] = static_cast<uint8_t>(text.front());
    text.remove_prefix(1);
  }
}

}  // namespace tavel
