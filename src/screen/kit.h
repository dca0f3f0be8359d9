// The screen kit: display kind, screen slots, framed windows, cursor shapes,
// the beep, small string operations, the key-reading convention, the shared
// colour table and the few window pieces every menu and list is made of.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "config/convert.h"
#include "platform/scan_codes.h"
#include "screen/console.h"

namespace tavel {

// ---- Display kind -------------------------------------------------------

// 7 (monochrome) when NO_COLOR is set to a non-empty value or the display has
// no colours; 3 (colour text) otherwise. Asked afresh by every caller.
uint8_t VideoMode();
inline bool MonoDisplay() {
  return VideoMode() == 7;
}

// ---- Screen slots ---------------------------------------------------------

// The screen images: the live screen and three saved ones, each for what lies
// under one kind of window.
enum ScreenSlot : int {
  kLiveScreen = 0,
  kDesktopSlot = 1,  // the desktop: the menu bar and the shaded work area, no menu open
  kWindowSlot = 2,   // under a window opened from a menu: a list, an editor, a prompt
  kDialogSlot = 3,   // under a box over that window: a question, a warning, an error
};

// Copies the image of slot `from` over slot `to`. Window, cursor and colours
// are untouched.
void CopyScreen(int from, int to);
ScreenImage& Slot(int n);  // kLiveScreen: the live screen

// Clears X1..X2 x Y1..Y2 in `background` and draws a single-line box on its
// edge in `foreground`. Leaves the window the whole screen and the colours
// foreground on background.
void DrawFrame(int x1, int y1, int x2, int y2, int background, int foreground);

// ---- Cursor ------------------------------------------------------------------

void CursorOff();
void CursorOn();                // the normal underline cursor
void CursorShape(bool insert);  // insert (lower half) or normal; always visible

// ---- Strings -----------------------------------------------------------------

// TrimLeft and UpperCaseStr: config/convert.h.

// ---- Sound -------------------------------------------------------------------

// 4,000 Hz for 100 ms unless `silent` is non-zero.
void Beep(uint8_t silent);
// The console bell: character 7 written to the console.
void ConsoleBell();
// Beep, silenced by the NoSound switch: the answer to a key without meaning.
void KeyBeep();
// Where KeyBeep asks the switch (the run state binds it); unbound, it beeps.
void SetKeyBeepSwitch(bool (*no_sound)());

// ---- Keys --------------------------------------------------------------------

// A key as the loops see it: an ordinary key is its byte (0-255), an extended
// key is kExtended plus its scan code.
constexpr int kExtended = 256;
enum Key : int {
  kKeyCtrlBreak = 3,
  kKeyBackspace = 8,
  kKeyEnter = 13,
  kKeyCtrlX = 24,
  kKeyEsc = 27,
  kKeyAltR = kExtended + scan::AltLetter('R'),
  kKeyAltF = kExtended + scan::AltLetter('F'),
  kKeyAltM = kExtended + scan::AltLetter('M'),
  kKeyHome = kExtended + scan::kHome,
  kKeyUp = kExtended + scan::kUp,
  kKeyPgUp = kExtended + scan::kPgUp,
  kKeyLeft = kExtended + scan::kLeft,
  kKeyRight = kExtended + scan::kRight,
  kKeyEnd = kExtended + scan::kEnd,
  kKeyDown = kExtended + scan::kDown,
  kKeyPgDn = kExtended + scan::kPgDn,
  kKeyIns = kExtended + scan::kIns,
  kKeyDel = kExtended + scan::kDel,
};
inline bool IsExtended(int key) {
  return key >= kExtended;
}

// Waits for the next key and returns it. A 0 with no scan code waiting is
// ignored and the wait goes on, and so is a mouse event.
int GetKey();
// GetKey for the windows that take the mouse: a mouse event gives kKeyMouse
// and the event in `mouse`.
constexpr int kKeyMouse = 2 * kExtended;
int GetKeyOrMouse(MouseEvent& mouse);
// GetKey for the windows that Esc leaves and that take no other click (the
// field and line editors, the error boxes): a press of the right button is
// kKeyEsc, every other mouse event is passed over.
int GetKeyRightIsEsc();
// A letter of a question on the screen, at (col, row) of the screen, and the
// key a click on it stands for.
struct AnswerLetter {
  int col;
  int row;
  int key;
};
// The letter at (x, y) of the current window.
AnswerLetter LetterAt(int x, int y, int key);
// GetKey for a question: a left click on one of `letters` is its key, the
// right button is Esc, any other click does nothing.
int GetAnswerKey(std::initializer_list<AnswerLetter> letters);
// Reads and drops every key already waiting.
void DiscardKeys();
// Waits until a key is pressed or `ms` pass (the notices that close by
// themselves), then drops the key that ended the wait and every key waiting.
// The right button ends the wait as a key does; other mouse events do not.
void WaitKeyOrTimeout(int ms);

// ---- Colours -------------------------------------------------------------

struct Colours {
  uint8_t fg;
  uint8_t bg;
};
inline void Use(Colours c) {
  SetColours(c.fg, c.bg);
}

// The shared colour table; each asks VideoMode.
Colours MenuTitleColours();    // title of the open menu on the menu bar
uint8_t MenuFrameColour();     // frame of a pull-down menu (on black)
uint8_t ListFrameColour();     // frame of a list, editor or pick window (on black)
Colours WindowTitleColours();  // title over a list or editor frame
Colours PickTitleColours();    // title over a pick window's frame
Colours ItemColours();         // items and list lines
Colours HighlightColours();    // the current item
Colours HelpLineColours();
Colours FieldColours();  // the field being edited

// ---- Window pieces ---------------------------------------------------------

// Writes `text` at (x, y) of the current window in the item or highlight
// colours and clears the rest of the row to the window's right edge. A text
// too long for the row keeps its first characters, so the line never wraps
// onto the next row or over a frame.
void WriteBarLine(int x, int y, std::string_view text, bool highlighted);
// Row 25 from column 1 in the help-line colours, the rest of the row cleared.
// Leaves the window the whole screen.
void HelpLine(std::string_view text);
// Writes `text` on row 1 from `column` in the menu-title colours.
void MenuTitle(int column, std::string_view text);
// Writes a title over the top edge of a frame at (column, row).
void FrameTitle(int column, int row, std::string_view text, Colours colours);

// How an error box calls attention to itself.
enum class Alert { kBeep, kBell };
// The error box: saves the screen into `slot`, frames columns 15-65, rows
// 10-14 in the error colours, writes `message` on row 11 from screen column
// `message_column` after the alert, "Press any key to continue: " on row 13,
// waits for one key (an extended key is taken whole; the right button counts
// as one, as Esc) with the cursor after the prompt, and restores the screen
// with the window the whole screen. A `second` line goes on row 12 from
// screen column `second_column`.
void ErrorBox(int slot, int message_column, std::string_view message, Alert alert, uint8_t silent,
              std::string_view second = {}, int second_column = 0);
// The window of a warning that asks (Append or Overwrite, Overwrite ?): saves
// the screen into kDialogSlot, frames columns 15-65, rows 10-14 in cyan with a
// black frame, writes "WARNING!" in yellow in the middle of row 11, and leaves
// the window the frame's inside with the text white; `more_rows` makes it
// that many rows taller. The caller restores kDialogSlot.
void WarningWindow(int more_rows = 0);

// Pads or cuts `text` to exactly `width` characters.
std::string Fit(std::string_view text, size_t width);
// `text` in at most `room` characters: as it is when it fits, else "..." and
// its end, so that a path keeps its last components (only its end when
// `room` is 3 or less).
std::string ShortenLeft(std::string_view text, size_t room);
// `n` right-aligned in `width` columns.
std::string RightAlign(long n, int width);

}  // namespace tavel
