// Placeholder pull-down menus until the real ones land: each keeps the menu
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

void GlobalMenu(uint8_t& position, bool& escaped) {
  RunPlaceholderMenu(position, escaped, 19, " Global ");
}
void OriginsManager(uint8_t& position, bool& escaped) {
  RunPlaceholderMenu(position, escaped, 32, " Origin ");
}
void MiscellaneousMenu(uint8_t& position, bool& escaped) {
  RunPlaceholderMenu(position, escaped, 56, " Miscellaneous ");
}

}  // namespace tavel
