// Placeholder pull-down menu used until a real menu lands: it keeps the menu
// contract (title on the bar, Left, Right, Esc).
#include "config/state.h"
#include "screen/kit.h"
#include "settings/menus.h"

namespace tavel {

void RunPlaceholderMenu(uint8_t& position, bool& escaped, int column, std::string_view title) {
  escaped = false;
  CopyScreen(1, 0);
  WholeScreen();
  MenuTitle(column, title);
  for (;;) {
    int key = GetKey();
    if (key == kKeyEsc) {
      escaped = true;
      break;
    }
    if (key == kKeyLeft) {
      position = position == 1 ? 5 : position - 1;
      break;
    }
    if (key == kKeyRight) {
      position = position == 5 ? 1 : position + 1;
      break;
    }
    KeyBeep();
  }
  CopyScreen(1, 0);
  WholeScreen();
}

}  // namespace tavel
