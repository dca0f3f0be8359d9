/*
 * Draws boxes and lines over the text screen, puts back what lay beneath them, and turns raw key
 * bytes and mouse events into single key codes. A box copies the live screen to a slot, draws its
 * frame, then narrows the window to the inside. ErrorBox also waits and restores, while
 * WarningWindow leaves the restoring to its caller. Each slot holds one image, so a second save
 * into the same slot overwrites the first. Key waits build on GetKeyOrMouse, except
 * WaitKeyOrTimeout, which must watch the clock and decodes the bytes itself.
 */
#include "screen/kit.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/cp437.h"

namespace tavel {

uint8_t VideoMode() {
  Host& host = CurrentHost();
  auto no_color = host.GetEnv("NO_COLOR");
  if ((no_color && !no_color->empty()) || !host.HasColours()) return 7;
  return 3;
}

namespace {
// Slots 1 to 3 sit at indexes 0 to 2; the live screen is not kept here. An image is all zero bytes
// until something is copied into it.
std::array<ScreenImage, 3> g_slots{};
}

// A number outside 1 to 3 gives the live screen, so a bad slot never indexes past the array. The
// result is a reference: writing through it to slot 0 changes the live image itself.
ScreenImage& Slot(int n) {
  if (n <= 0 || n > 3) return LiveScreen();
  return g_slots[n - 1];
}

void CopyScreen(int from, int to) {
  if (from == to) return;
  Slot(to) = Slot(from);
}

void DrawFrame(int x1, int y1, int x2, int y2, int background, int foreground) {
  // A box that leaves the screen or is less than two cells wide or high is dropped before anything
  // changes, so in that case the window and colours stay as the caller had them.
  if (x1 < 1 || y1 < 1 || x2 > kScreenCols || y2 > kScreenRows || x1 >= x2 || y1 >= y2) return;
  // The window and background come before ClrScr, which clears only the current window and in the
  // current background.
  Window(x1, y1, x2, y2);
  TextBackground(background);
  ClrScr();
  TextColor(foreground);
  // Both edges count: columns 15 to 65 and rows 10 to 14 give w = 51 and h = 5.
  const int w = x2 - x1 + 1;
  const int h = y2 - y1 + 1;
  if (y2 < kScreenRows) {
    // One row taller than the box, so the bottom-right corner does not scroll.
    Window(x1, y1, x2, y2 + 1);
    for (int i = 1; i <= w; ++i) {
      GotoXY(i, 1);
      WriteChar(196);
      GotoXY(i, h);
      WriteChar(196);
    }
    for (int i = 1; i <= h; ++i) {
      GotoXY(1, i);
      WriteChar(179);
      GotoXY(w, i);
      WriteChar(179);
    }
    // The corners go last because both line loops have already written line characters into those
    // four cells.
    GotoXY(1, 1);
    WriteChar(218);
    GotoXY(w, 1);
    WriteChar(191);
    GotoXY(1, h);
    WriteChar(192);
    GotoXY(w, h);
    WriteChar(217);
  } else {
    // A box on the bottom row cannot get the taller window: draw the cells
    // directly, so nothing scrolls either way.
    ScreenImage& s = LiveScreen();
    // Taken after both colours are set, so cells stored directly look the same as those WriteChar
    // produces.
    const uint8_t attr = TextAttr();
    auto put = [&](int col, int row, uint8_t ch) {
      // A cell is two bytes, the character and then its attribute.
      s[CellOffset(col, row)] = ch;
      s[CellOffset(col, row) + 1] = attr;
    };
    for (int col = x1; col <= x2; ++col) {
      put(col, y1, 196);
      put(col, y2, 196);
    }
    for (int row = y1; row <= y2; ++row) {
      put(x1, row, 179);
      put(x2, row, 179);
    }
    put(x1, y1, 218);
    put(x2, y1, 191);
    put(x1, y2, 192);
    put(x2, y2, 217);
  }
  WholeScreen();
}

void CursorOff() {
  SetCursorType(0x20, 0);
}

void CursorOn() {
  if (MonoDisplay())
    SetCursorType(12, 13);
  else
    SetCursorType(6, 7);
}

void CursorShape(bool insert) {
  const bool mono = MonoDisplay();
  if (insert)
    SetCursorType(mono ? 10 : 4, mono ? 13 : 7);
  else
    SetCursorType(mono ? 12 : 6, mono ? 13 : 7);
}

void Beep(uint8_t silent) {
  if (silent == 0) {
    ToneOn(4000);
    Delay(100);
    ToneOff();
  }
}

void ConsoleBell() {
  WriteChar(7);
}

namespace {
bool (*g_no_sound)() = nullptr;
}  // namespace

void SetKeyBeepSwitch(bool (*no_sound)()) {
  g_no_sound = no_sound;
}

// The switch is asked at every beep, so a changed setting counts from the next key on.
void KeyBeep() {
  Beep(g_no_sound != nullptr && g_no_sound() ? 1 : 0);
}

// A non-zero byte is an ordinary key; a zero announces a scan code in the next byte. Scan codes
// fit in a byte, so extended keys lie in 256 to 511 and cannot collide with kKeyMouse at 512.
// `mouse` is written only when kKeyMouse is returned.
int GetKeyOrMouse(MouseEvent& mouse) {
  for (;;) {
    uint8_t b = ReadKey();
    if (b != 0) return b;
    // Checked before the second read, which would otherwise wait for a new key and take it for a
    // scan code.
    if (KeyPressed()) {
      const uint8_t scan = ReadKey();
      if (scan == scan::kMouse)
        if (std::optional<MouseEvent> ev = CurrentHost().TakeMouse()) {
          mouse = *ev;
          return kKeyMouse;
        }
      return kExtended + scan;
    }
    // A lone 0: ignored.
  }
}

int GetKey() {
  for (;;) {
    MouseEvent mouse;
    const int key = GetKeyOrMouse(mouse);
    if (key != kKeyMouse) return key;
  }
}

int GetKeyRightIsEsc() {
  for (;;) {
    MouseEvent mouse;
    const int key = GetKeyOrMouse(mouse);
    if (key != kKeyMouse) return key;
    if (mouse.button == MouseEvent::Button::kRight) return kKeyEsc;
  }
}

// Uses the window current at the time of the call, so call it while the question's window is set.
// With a window starting at column 16, x = 3 gives screen column 18.
AnswerLetter LetterAt(int x, int y, int key) {
  return {WindowLeft() + x - 1, WindowTop() + y - 1, key};
}

// Every real key is returned, whether or not it answers the question, so the caller must sort out
// the unwanted ones.
int GetAnswerKey(std::initializer_list<AnswerLetter> letters) {
  for (;;) {
    MouseEvent mouse;
    const int key = GetKeyOrMouse(mouse);
    if (key != kKeyMouse) return key;
    if (mouse.button == MouseEvent::Button::kRight) return kKeyEsc;
    if (mouse.button != MouseEvent::Button::kLeft) continue;
    for (const AnswerLetter& letter : letters)
      if (letter.col == mouse.col && letter.row == mouse.row) return letter.key;
  }
}

void DiscardKeys() {
  while (KeyPressed()) ReadKey();
}

void WaitKeyOrTimeout(int ms) {
  // The end is fixed once, so ignored mouse events do not prolong the wait: with 3000 ms, an event
  // after 1000 leaves 2000. A negative `ms` counts as 0.
  const uint64_t end = CurrentHost().NowMs() + static_cast<uint64_t>(std::max(0, ms));
  for (;;) {
    const uint64_t now = CurrentHost().NowMs();
    if (!WaitForKey(now >= end ? 0 : static_cast<int>(end - now))) break;
    // An ordinary key ends the wait, and so does a lone 0, which GetKeyOrMouse would skip.
    if (ReadKey() != 0 || !KeyPressed()) break;
    if (ReadKey() != scan::kMouse) break;
    const std::optional<MouseEvent> mouse = CurrentHost().TakeMouse();
    if (!mouse || mouse->button == MouseEvent::Button::kRight) break;
  }
  DiscardKeys();
}

Colours MenuTitleColours() {
  return MonoDisplay() ? Colours{kBlack, kLightGrey} : Colours{kBlue, kLightGrey};
}
uint8_t MenuFrameColour() {
  return MonoDisplay() ? kWhite : kLightCyan;
}
uint8_t ListFrameColour() {
  return MonoDisplay() ? kWhite : kLightBlue;
}
Colours WindowTitleColours() {
  return MonoDisplay() ? Colours{kBlack, kLightGrey} : Colours{kYellow, kBlue};
}
Colours PickTitleColours() {
  return MonoDisplay() ? Colours{kBlack, kLightGrey} : Colours{kYellow, kRed};
}
Colours ItemColours() {
  return {kLightGrey, kBlack};
}
// Shares the title's pair, so on a monochrome display the current item stands out as black on
// light grey.
Colours HighlightColours() {
  return MenuTitleColours();
}
Colours HelpLineColours() {
  return {kLightGrey, kBlack};
}
Colours FieldColours() {
  return MonoDisplay() ? Colours{kYellow, kBlack} : Colours{kYellow, kRed};
}

void WriteBarLine(int x, int y, std::string_view text, bool highlighted) {
  const int width = WindowRight() - WindowLeft() + 1;
  const int height = WindowBottom() - WindowTop() + 1;
  // A position outside the window is dropped before the colours or cursor change.
  if (x < 1 || x > width || y < 1 || y > height) return;
  // Columns from x to the right edge, both included: x = 2 in a window 49 wide leaves 48.
  const size_t room = static_cast<size_t>(width - x + 1);
  Use(highlighted ? HighlightColours() : ItemColours());
  GotoXY(x, y);
  if (text.size() >= room && y < height) {
    // Fills the row: the cursor moves on to the next row, nothing is left to
    // clear.
    WriteStored(text.substr(0, room));
    return;
  }
  // On the window's last row the last column stays free, as writing there
  // would scroll the window.
  WriteStored(text.substr(0, room - 1));
  // Also clears the column kept free on the last row, so the line still reaches the window's edge.
  ClrEol();
}

void HelpLine(std::string_view text) {
  WholeScreen();
  Use(HelpLineColours());
  GotoXY(1, 25);
  Write(text);
  ClrEol();
}

void MenuTitle(int column, std::string_view text) {
  WholeScreen();
  Use(MenuTitleColours());
  GotoXY(column, 1);
  Write(text);
}

void FrameTitle(int column, int row, std::string_view text, Colours colours) {
  WholeScreen();
  Use(colours);
  GotoXY(column, row);
  Write(text);
}

void ErrorBox(int slot, int message_column, std::string_view message, Alert alert, uint8_t silent,
              std::string_view second, int second_column) {
  CopyScreen(kLiveScreen, slot);
  DrawFrame(15, 10, 65, 14, kRed, kLightCyan);
  Window(16, 11, 64, 13);
  TextColor(kWhite);
  // The window starts at screen column 16, so screen column 20 becomes 20 - 15 = 5 inside it.
  GotoXY(message_column - 15, 1);
  // `silent` affects only the beep; the bell sounds regardless of it.
  if (alert == Alert::kBell)
    ConsoleBell();
  else
    Beep(silent);
  Write(message);
  if (!second.empty()) {
    GotoXY(second_column - 15, 2);
    Write(second);
  }
  TextColor(kYellow);
  GotoXY(13, 3);
  Write("Press any key to continue: ");
  // The wait keeps the box's window, so a visible cursor (the shell's) stands
  // after the prompt.
  GetKeyRightIsEsc();
  // CopyScreen restores only the image, so the window has to be reset separately.
  WholeScreen();
  CopyScreen(slot, kLiveScreen);
}

void WarningWindow(int more_rows) {
  CopyScreen(kLiveScreen, kDialogSlot);
  // The frame and the window inside it grow together: `more_rows` = 2 gives a frame on rows 10 to
  // 16 and a window on rows 11 to 15.
  DrawFrame(15, 10, 65, 14 + more_rows, kCyan, kBlack);
  Window(16, 11, 64, 13 + more_rows);
  TextColor(kYellow);
  GotoXY(21, 1);
  Write("WARNING!");
  TextColor(kWhite);
}

std::string Fit(std::string_view text, size_t width) {
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

// With room 8, "ABCDEFGHIJKL" becomes "...HIJKL": three dots and the last five characters. With
// room 3 the dots would leave no text, so the result is "JKL"; room 0 gives an empty string.
std::string ShortenLeft(std::string_view text, size_t room) {
  if (text.size() <= room) return std::string(text);
  if (room <= 3) return std::string(text.substr(text.size() - room));
  return "..." + std::string(text.substr(text.size() - (room - 3)));
}

// A number wider than `width` is kept whole and overruns its column rather than losing digits. A
// minus sign counts towards the width.
std::string RightAlign(long n, int width) {
  std::string s = std::to_string(n);
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
  return s;
}

}  // namespace tavel
