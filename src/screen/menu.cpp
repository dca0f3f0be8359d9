/*
 * Runs any menu described as data. RunMenu turns clicks and wheel turns into keys or single steps,
 * then hands the row to `choose`, moves the bar or returns how the run ended. BarTarget only
 * computes where a key leads; MoveBar stores the new row and shows it. The bar's row lives in the
 * caller's `current`, so a later run can resume from it. After a pull-down menu, LeavePullDown
 * turns the result into the next menu bar position.
 */
#include "screen/menu.h"

#include <algorithm>

#include "screen/kit.h"

namespace tavel {

namespace {
constexpr uint8_t kFirst = static_cast<uint8_t>(BarPosition::kFile);
constexpr uint8_t kLast = static_cast<uint8_t>(BarPosition::kMiscellaneous);

// The place is relative to the menu's window: with the default column and first row, row 3 stands
// at (2, 4).
RowPlace PlaceIn(const Menu& menu, int n) {
  if (menu.place) return menu.place(n);
  return {menu.column, menu.first_row + n - 1};
}
}  // namespace

BarPosition Next(BarPosition position) {
  const uint8_t p = static_cast<uint8_t>(position);
  // Comparing with >= also brings a number beyond the last name back to the first, which matters
  // because BarAfter casts plain bytes.
  return static_cast<BarPosition>(p >= kLast ? kFirst : p + 1);
}

BarPosition Previous(BarPosition position) {
  const uint8_t p = static_cast<uint8_t>(position);
  return static_cast<BarPosition>(p <= kFirst ? kLast : p - 1);
}

std::optional<BarPosition> BarNameAt(int col, int row) {
  // The columns of " File ", " Global ", " Origin ", " Area " and
  // " Miscellaneous " on row 1.
  static constexpr int kFrom[] = {8, 19, 32, 45, 56};
  // Both ends belong to the name: on row 1, columns 19 to 26 give kGlobal, while column 15 lies in
  // a gap and gives nullopt. The order must match BarPosition, since the index is added to kFirst.
  static constexpr int kTo[] = {13, 26, 39, 50, 70};
  if (row != 1) return std::nullopt;
  for (int i = 0; i < 5; ++i)
    if (col >= kFrom[i] && col <= kTo[i]) return static_cast<BarPosition>(kFirst + i);
  return std::nullopt;
}

uint8_t BarAfter(uint8_t position, const MenuResult& result) {
  if (result.end == MenuEnd::kBar) return static_cast<uint8_t>(result.bar);
  return BarAfter(position, result.end);
}

// The desktop must already be in kDesktopSlot, as that image replaces the whole live screen,
// pull-down included.
void LeavePullDown(const MenuResult& result, uint8_t& position, bool& escaped) {
  escaped = result.end == MenuEnd::kEsc;
  position = BarAfter(position, result);
  CopyScreen(kDesktopSlot, kLiveScreen);
  WholeScreen();
}

uint8_t BarAfter(uint8_t position, MenuEnd end) {
  if (end == MenuEnd::kLeft) return static_cast<uint8_t>(Previous(BarPosition{position}));
  if (end == MenuEnd::kRight) return static_cast<uint8_t>(Next(BarPosition{position}));
  return position;
}

// Both parts count from 1, hence the - 1: a window at left = 10 with a row at column 2 gives
// screen column 11.
RowPlace ScreenPlace(const Menu& menu, int n) {
  const RowPlace p = PlaceIn(menu, n);
  return {menu.left + p.column - 1, menu.top + p.row - 1};
}

void DrawMenu(const Menu& menu, int current) {
  if (menu.draw) {
    menu.draw(current);
    return;
  }
  Window(menu.left, menu.top, menu.right, menu.bottom);
  for (int n = 1; n <= menu.count; ++n) {
    const RowPlace p = PlaceIn(menu, n);
    WriteBarLine(p.column, p.row, menu.text(n), false);
  }
  // An empty menu, or a `current` out of range, gets no highlighted row. `help` is still called
  // with that number and must cope with it.
  if (current >= 1 && current <= menu.count) {
    const RowPlace p = PlaceIn(menu, current);
    WriteBarLine(p.column, p.row, menu.text(current), true);
  }
  if (menu.help)
    HelpLine(menu.help(current));
  else
    WholeScreen();
}

int BarTarget(const Menu& menu, int key, int current) {
  const int n = menu.count;
  const bool pages = menu.page > 0;
  // Other keys are sorted out before the empty-menu test, so they give -1 and can still beep or be
  // passed on. Without a page size, PgUp and PgDn are among them.
  if (key != kKeyUp && key != kKeyDown && key != kKeyHome && key != kKeyEnd &&
      !(pages && (key == kKeyPgUp || key == kKeyPgDn)))
    return -1;
  if (n <= 0) return 0;
  switch (key) {
    case kKeyUp:
      if (current > 1) return current - 1;
      return menu.wrap ? n : 0;
    case kKeyDown:
      if (current < n) return current + 1;
      return menu.wrap ? 1 : 0;
    case kKeyHome:
      return 1;
    case kKeyEnd:
      return n;
    case kKeyPgUp:
      // With a page of 10, row 13 goes to 3 and row 7 stops at 1.
      return current > menu.page ? current - menu.page : 1;
    default:  // PgDn
      return std::min(current + menu.page, n);
  }
}

namespace {

// Moves the bar from `current` to row `to` after `key` and shows the move.
void MoveBar(const Menu& menu, int& current, int key, int to) {
  const int from = current;
  // Stored before the callback runs, so a `moved` that looks at the caller's row sees the new one.
  current = to;
  if (menu.moved)
    menu.moved(key, from, to);
  else
    DrawMenu(menu, current);
}

// Moves the bar one step for `key` (Up or Down), as the key does; false when
// it would not move or would wrap round.
bool Step(const Menu& menu, int& current, int key) {
  const int to = BarTarget(menu, key, current);
  // A wrapped target lies on the wrong side: Up from row 1 of 5 gives 5, which is not above 1, so
  // the step is refused.
  if (to <= 0 || (key == kKeyUp) != (to < current)) return false;
  MoveBar(menu, current, key, to);
  return true;
}

// The row of `menu` at (col, row) of the screen, or 0.
int RowAt(const Menu& menu, int col, int row) {
  // These limits hold for all rows; the left limit is each row's own first cell, so a click in the
  // margin before it misses.
  if (row < menu.top || row > menu.bottom || col > menu.right) return 0;
  for (int n = 1; n <= menu.count; ++n) {
    const RowPlace p = ScreenPlace(menu, n);
    if (p.row == row && col >= p.column) return n;
  }
  return 0;
}

constexpr int kWheelRows = 3;

}  // namespace

MenuResult RunMenu(const Menu& menu, int& current, MenuStart start) {
  if (start == MenuStart::kDraw) DrawMenu(menu, current);
  for (;;) {
    MouseEvent mouse;
    int key = GetKeyOrMouse(mouse);
    if (key == kKeyMouse) {
      using Button = MouseEvent::Button;
      if (mouse.button == Button::kRight) {
        key = kKeyEsc;
      } else if (mouse.button != Button::kLeft) {
        const int step = mouse.button == Button::kWheelUp ? kKeyUp : kKeyDown;
        // Stops early at an end: from row 2, a turn upwards moves to row 1 and the next step
        // fails.
        for (int i = 0; i < kWheelRows && Step(menu, current, step); ++i) {
        }
        continue;
      } else if (const std::optional<BarPosition> name = BarNameAt(mouse.col, mouse.row);
                 name && menu.menu_keys) {
        if (name == menu.bar) continue;
        return {MenuEnd::kBar, kKeyMouse, *name};
      } else {
        const int n = RowAt(menu, mouse.col, mouse.row);
        if (n == 0) continue;
        if (n != current) {
          const int step = n < current ? kKeyUp : kKeyDown;
          // Goes row by row so that `moved` sees only neighbouring rows: a click on row 5 from row
          // 2 makes three moves. A refused step ends the loop.
          while (current != n && Step(menu, current, step)) {
          }
          continue;
        }
        key = kKeyEnter;  // a click on the bar's row
      }
    }
    if (key == kKeyEnter) {
      if (!menu.choose) return {MenuEnd::kChosen, key};
      // Enter is not checked against `count`, so `choose` can be called on an empty menu.
      switch (menu.choose(current)) {
        case AfterChoice::kStay:
          break;
        case AfterChoice::kRedraw:
          DrawMenu(menu, current);
          break;
        case AfterChoice::kClose:
          return {MenuEnd::kChosen, key};
      }
      continue;
    }
    if (key == kKeyEsc) return {MenuEnd::kEsc, key};
    // Without `menu_keys`, Left and Right fall through to BarTarget, which gives -1, and count as
    // keys without meaning.
    if (menu.menu_keys && key == kKeyLeft) return {MenuEnd::kLeft, key};
    if (menu.menu_keys && key == kKeyRight) return {MenuEnd::kRight, key};
    const int to = BarTarget(menu, key, current);
    if (to > 0) {
      MoveBar(menu, current, key, to);
      continue;
    }
    // The key belongs to the bar but moves nothing, so it is swallowed without a beep and not
    // passed on.
    if (to == 0) continue;
    if (menu.pass_keys) return {MenuEnd::kKey, key};
    if (menu.beep) menu.beep();
  }
}

}  // namespace tavel
