#include "screen/menu.h"

#include <algorithm>

#include "screen/kit.h"

namespace tavel {

namespace {
constexpr uint8_t kFirst = static_cast<uint8_t>(BarPosition::kFile);
constexpr uint8_t kLast = static_cast<uint8_t>(BarPosition::kMiscellaneous);

RowPlace PlaceIn(const Menu& menu, int n) {
  if (menu.place) return menu.place(n);
  return {menu.column, menu.first_row + n - 1};
}
}  // namespace

BarPosition Next(BarPosition position) {
  const uint8_t p = static_cast<uint8_t>(position);
  return static_cast<BarPosition>(p >= kLast ? kFirst : p + 1);
}

BarPosition Previous(BarPosition position) {
  const uint8_t p = static_cast<uint8_t>(position);
  return static_cast<BarPosition>(p <= kFirst ? kLast : p - 1);
}

uint8_t BarAfter(uint8_t position, MenuEnd end) {
  if (end == MenuEnd::kLeft) return static_cast<uint8_t>(Previous(BarPosition{position}));
  if (end == MenuEnd::kRight) return static_cast<uint8_t>(Next(BarPosition{position}));
  return position;
}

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
      return current > menu.page ? current - menu.page : 1;
    default:  // PgDn
      return std::min(current + menu.page, n);
  }
}

MenuResult RunMenu(const Menu& menu, int& current, MenuStart start) {
  if (start == MenuStart::kDraw) DrawMenu(menu, current);
  for (;;) {
    const int key = GetKey();
    if (key == kKeyEnter) {
      if (!menu.choose) return {MenuEnd::kChosen, key};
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
    if (menu.menu_keys && key == kKeyLeft) return {MenuEnd::kLeft, key};
    if (menu.menu_keys && key == kKeyRight) return {MenuEnd::kRight, key};
    const int to = BarTarget(menu, key, current);
    if (to > 0) {
      const int from = current;
      current = to;
      if (menu.moved)
        menu.moved(key, from, to);
      else
        DrawMenu(menu, current);
      continue;
    }
    if (to == 0) continue;
    if (menu.pass_keys) return {MenuEnd::kKey, key};
    if (menu.beep) menu.beep();
  }
}

}  // namespace tavel
