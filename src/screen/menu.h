// The menu engine: every menu, list and picker of the program is a Menu, a
// window described as data, and runs on RunMenu, one key loop that moves the
// bar, draws, and tells the caller how the window was left.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tavel {

// ---- The menu bar ------------------------------------------------------------

// The pull-down menus of the menu bar, left to right.
enum class BarPosition : uint8_t { kFile = 1, kGlobal, kOrigin, kArea, kMiscellaneous };
// The neighbour on the right and on the left; the bar wraps at both ends.
BarPosition Next(BarPosition position);
BarPosition Previous(BarPosition position);
// The name of the menu bar at (col, row) of the screen, as the open menu's
// title covers it; nullopt elsewhere.
std::optional<BarPosition> BarNameAt(int col, int row);

// ---- Menus -----------------------------------------------------------------

// How RunMenu ended.
enum class MenuEnd {
  kChosen,  // Enter on a menu without `choose`, or `choose` gave kClose
  kEsc,
  kLeft,   // only with `menu_keys`
  kRight,  // only with `menu_keys`
  kKey,    // a key the menu has no use for, with `pass_keys`
  kBar,    // a click on another name of the menu bar, with `menu_keys`
};
struct MenuResult {
  MenuEnd end;
  int key;                               // the key that ended the run (kKeyMouse for a click)
  BarPosition bar = BarPosition::kFile;  // with kBar: the name clicked
};

// What a menu does after `choose` has handled Enter on a row.
enum class AfterChoice {
  kStay,    // nothing: the action left the screen as it was
  kRedraw,  // draws the window again
  kClose,   // ends the run with kChosen
};

// Where a row stands: column and row of its first cell within the menu's
// window. A row reaches from there to the window's right edge.
struct RowPlace {
  int column;
  int row;
};

struct Menu {
  // The window the rows are written in, in screen coordinates (the frame is
  // the caller's and usually lies around it).
  int left = 1, top = 1, right = 80, bottom = 25;
  // Rows 1 to `count`; read afresh for every key, so an action may change it.
  int count = 0;
  // Row n stands at (column, first_row + n - 1) unless `place` says otherwise.
  int column = 2;
  int first_row = 2;
  std::function<RowPlace(int)> place;
  std::function<std::string(int)> text;  // row n's text
  std::function<std::string(int)> help;  // row n's help line on row 25; none when empty

  // How the bar moves: Up and Down by one (wrapping at the ends with `wrap`,
  // staying put without), Home and End to the first and last row, and PgUp
  // and PgDn by `page` rows (stopping at the ends) when `page` is non-zero.
  bool wrap = true;
  int page = 0;

  // Which keys leave: Esc always, Left and Right with `menu_keys` (the
  // pull-down menus and the lists on the menu bar). Any other key the menu
  // has no use for beeps, or with `pass_keys` ends the run for the caller.
  bool menu_keys = false;
  bool pass_keys = false;
  // With `menu_keys`: the menu bar's position of this window, whose name a
  // click leaves alone.
  std::optional<BarPosition> bar;

  // Enter on row n; without it Enter ends the run with kChosen.
  std::function<AfterChoice(int)> choose;
  // The answer to a key without meaning.
  std::function<void()> beep;

  // Drawing. `draw` shows the window with the bar on row n; without it every
  // row is written with WriteBarLine, the bar's row last in the highlight
  // colours, then the help line (or, without help, the window is the whole
  // screen again). `moved` follows a bar move from one row to another after
  // `key`; without it the window is drawn again.
  std::function<void(int)> draw;
  std::function<void(int key, int from, int to)> moved;
};

// Where row n of `menu` stands on the screen (columns and rows from 1): what
// a pointer on the screen is matched against.
RowPlace ScreenPlace(const Menu& menu, int n);

// Draws `menu` with the bar on row `current`.
void DrawMenu(const Menu& menu, int current);

// The row the bar moves to for `key` from row `current`; 0 when it is a bar
// key that leaves the bar where it is without a redraw (a bar that does not
// wrap at its end, an empty menu); -1 when `key` does not move this bar.
int BarTarget(const Menu& menu, int key, int current);

enum class MenuStart {
  kDraw,    // draws the window first
  kResume,  // the window is on the screen already
};

// Reads keys until the menu ends and says how. `current` is the bar's row,
// kept up to date at every move.
// The mouse: a left click on a row moves the bar there as Up and Down would
// step it, and on the bar's own row is Enter; with `menu_keys` a click on
// another name of the menu bar ends the run with kBar. The wheel moves the
// bar three rows, not past the ends; the right button is Esc. A click
// anywhere else does nothing.
MenuResult RunMenu(const Menu& menu, int& current, MenuStart start = MenuStart::kDraw);

// The bar position after a pull-down menu ended with `end`: Left and Right
// step to the neighbour, any other end keeps it.
uint8_t BarAfter(uint8_t position, MenuEnd end);
// The same for a run's result: a click on a name of the menu bar goes there.
uint8_t BarAfter(uint8_t position, const MenuResult& result);
// How a pull-down menu leaves after its run: `escaped` after Esc, `position`
// moved as BarAfter says, and the desktop back on the screen.
void LeavePullDown(const MenuResult& result, uint8_t& position, bool& escaped);

}  // namespace tavel
