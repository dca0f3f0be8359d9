/*
 * Shows the origins as a pull-down menu: it restores the desktop, runs the shared numbered list
 * from the remembered line and hands the result to LeavePullDown.
 */
#include "screen/kit.h"
#include "session/state.h"
#include "settings/menus.h"
#include "settings/numbered_list.h"

namespace tavel {

void OriginsManager(uint8_t& position, bool& escaped) {
  CopyScreen(kDesktopSlot, kLiveScreen);
  WholeScreen();
  escaped = false;
  MenuTitle(32, " Origin ");
  HelpLine("Origins manager");
  const MenuResult result = RunNumberedList(
      {4, 70, " Origins ", MenuFrameColour(), gp::Origin, true, BarPosition::kOrigin},
      MenuState.origins);
  LeavePullDown(result, position, escaped);
}

}  // namespace tavel
