#include "config/state.h"
#include "screen/kit.h"
#include "settings/menus.h"
#include "settings/numbered_list.h"

namespace tavel {

void OriginsManager(uint8_t& position, bool& escaped) {
  CopyScreen(1, 0);
  WholeScreen();
  escaped = false;
  MenuTitle(32, " Origin ");
  HelpLine("Origins manager");
  const int key =
      RunNumberedList({4, 70, " Origins ", MenuFrameColour(), gp::Origin, true}, MenuState.origins);
  if (key == kKeyEsc)
    escaped = true;
  else if (key == kKeyLeft)
    position = position <= 1 ? 5 : position - 1;
  else
    position = position >= 5 ? 1 : position + 1;
  CopyScreen(1, 0);
  WholeScreen();
}

}  // namespace tavel
