// The Global pull-down menu: the user name, edited in place, and the
// addresses, domains and directories windows.
#include <string>

#include "config/state.h"
#include "screen/editors.h"
#include "screen/kit.h"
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

void DrawItems(int current) {
  Window(10, 2, 56, 7);
  for (int k = 1; k <= kItems; ++k) {
    std::string text = kItemTexts[k - 1];
    if (k == 1) text += Params.Get(gp::SysOp);
    WriteBarLine(2, k + 1, text, k == current);
  }
  HelpLine(kHelpLines[current - 1]);
}

void EditUserName() {
  const std::string before = Params.Get(gp::SysOp);
  std::string name = before;
  bool escaped = false;
  bool up_ends = false;
  EditField(21, 3, kWhite, kBlack, 35, "", name, escaped, up_ends);
  Params.Set(gp::SysOp, name);
  if (Params.Get(gp::SysOp) != before) ConfigChanged = true;
}

}  // namespace

void GlobalMenu(uint8_t& position, bool& escaped) {
  CopyScreen(1, 0);
  WholeScreen();
  escaped = false;
  MenuTitle(19, " Global ");
  DrawFrame(10, 2, 57, 7, kBlack, MenuFrameColour());

  int& current = MenuState.global;
  if (current < 1 || current > kItems) current = 1;
  DrawItems(current);

  for (;;) {
    const int key = GetKey();
    switch (key) {
      case kKeyEnter:
        if (current == 1) {
          EditUserName();
          DrawItems(current);
        } else if (current == 2) {
          AddressesEditor();
          DrawItems(current);
        } else if (current == 3) {
          DomainsEditor();
        } else {
          DirectoriesEditor();
        }
        break;
      case kKeyEsc:
        escaped = true;
        CopyScreen(1, 0);
        WholeScreen();
        return;
      case kKeyLeft:
      case kKeyRight:
        if (key == kKeyLeft)
          position = position <= 1 ? 5 : position - 1;
        else
          position = position >= 5 ? 1 : position + 1;
        CopyScreen(1, 0);
        WholeScreen();
        return;
      default:
        if (const int to = MovedBar(key, current, kItems)) {
          current = to;
          DrawItems(current);
          break;
        }
        KeyBeep();
        break;
    }
  }
}

}  // namespace tavel
