// The Global pull-down menu: the user name, edited in place, and the
// addresses, domains and directories windows.
#include <string>

#include "screen/editors.h"
#include "screen/kit.h"
#include "screen/menu.h"
#include "session/state.h"
#include "settings/addresses.h"
#include "settings/menus.h"

namespace tavel {

namespace {

constexpr int kItems = 4;

const char* const kItemTexts[kItems] = {" User     ", " Address     ..", " Domain      ..",
                                        " Directories .."};
const char* const kHelpLines[kItems] = {" Your name, used as default in new messages",
                                        " Your 4D main address and Aka's", " Domains matching",
                                        " Message base, nodelist etc. directories"};

// Stores the edited name at once, then reads it back: the flag follows what the record holds, not
// what was typed, so a name stored unchanged leaves it alone.
void EditUserName() {
  const std::string before = Params.Get(gp::SysOp);
  Params.Set(gp::SysOp,
             EditField({.column = 21, .row = 3, .max_length = gp::SysOp.max}, before).value);
  if (Params.Get(gp::SysOp) != before) ConfigChanged = true;
}

// A new name changes the item's own text, so that item asks for a redraw. The default case is item
// 4, as the menu counts kItems lines.
AfterChoice Choose(int item) {
  switch (item) {
    case 1:
      EditUserName();
      return AfterChoice::kRedraw;
    case 2:
      AddressesEditor();
      return AfterChoice::kRedraw;
    case 3:
      // The editors below give the screen back as they found it.
      DomainsEditor();
      return AfterChoice::kStay;
    default:
      DirectoriesEditor();
      return AfterChoice::kStay;
  }
}

}  // namespace

void GlobalMenu(uint8_t& position, bool& escaped) {
  CopyScreen(kDesktopSlot, kLiveScreen);
  WholeScreen();
  escaped = false;
  MenuTitle(19, " Global ");
  DrawFrame(10, 2, 57, 7, kBlack, MenuFrameColour());

  // A reference, so the item the menu ends on is remembered for the next opening.
  int& current = MenuState.global;
  // The texts and help lines are indexed by the item number less one, so a position of 0 would
  // read before the arrays; anything outside 1 to 4 opens on item 1.
  if (current < 1 || current > kItems) current = 1;
  Menu menu;
  menu.left = 10, menu.top = 2, menu.right = 56, menu.bottom = 7;
  menu.count = kItems;
  menu.text = [](int k) {
    std::string text = kItemTexts[k - 1];
    // Read from the record at each call, so the redraw after an edit shows the new name.
    if (k == 1) text += Params.Get(gp::SysOp);
    return text;
  };
  menu.help = [](int k) { return std::string(kHelpLines[k - 1]); };
  menu.menu_keys = true;
  menu.bar = BarPosition::kGlobal;
  menu.choose = Choose;
  menu.beep = KeyBeep;
  LeavePullDown(RunMenu(menu, current), position, escaped);
}

}  // namespace tavel
