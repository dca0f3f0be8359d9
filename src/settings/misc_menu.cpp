/*
 * Runs a pull-down menu of the swap mode, the yes/no switches, the quote line and two list
 * managers. RunMenu calls ItemText for what to show and Choose for what to do; both work straight
 * on the global record, so the next drawing shows the new values. Item numbers count from 1 and
 * tie the table, the enum and these callbacks together, so their order must agree.
 */
#include <string>

#include "screen/editors.h"
#include "screen/kit.h"
#include "screen/menu.h"
#include "session/state.h"
#include "settings/managers.h"
#include "settings/menus.h"
#include "store/values.h"

namespace tavel {
namespace {

constexpr int kItems = 11;
// Items 4 to 10 need no names: IsSwitch takes whatever lies between kSwap and kQuoteLine, so a
// switch added there also moves kQuoteLine and kItems up by one.
enum Item { kMacro = 1, kShell, kSwap, kQuoteLine = 11 };

struct MenuItem {
  const char* label;
  const char* help;
  ByteField switch_field;  // items 4-10: the yes/no byte shown and toggled
};

const MenuItem kMenuItems[kItems] = {
    {" Macro       ..", " Editor macros manager", {}},
    {" Shell       ..", " External programs shells manager", {}},
    {" Swap        ", " Swap code during shells ?", {}},
    {" Scan Areas  ", " Scan areas for unread messages at startup ?", gp::ScanArea},
    {" No Sound    ", " Suppress sound effects ?", gp::NoSound},
    {" Use Domains ", " Insert domain in origin line and MSGID ?", gp::UseDomains},
    {" Translate   ", " Translate msg numbers ?", gp::TranslateNumbers},
    {" Tear line   ", " Put Tavel signature in tear line ?", gp::PutTearLine},
    {" PID line    ", " Put PID line in messages ?", gp::PutPidLine},
    {" Upcase Name ", " Capitalize receiver's name initials ?", gp::CapitalizeNames},
    {" Quote line  ..", " Header line in quoted messages", {}},
};

bool IsSwitch(int k) {
  return k > kSwap && k < kQuoteLine;
}

// SwapToEms has a say only while SwapEnabled is set.
std::string SwapText() {
  if (Params.Get(gp::SwapEnabled) == 0) return "No  ";
  return Params.Get(gp::SwapToEms) == 0 ? "Disk" : "EMS";
}

std::string ItemText(int k) {
  std::string text = kMenuItems[k - 1].label;
  if (k == kSwap) text += SwapText();
  if (IsSwitch(k)) text += Params.Get(kMenuItems[k - 1].switch_field) != 0 ? "Yes" : "No ";
  return text;
}

// No, Disk, EMS and back to No.
void StepSwap() {
  // The pair SwapEnabled, SwapToEms goes from 0,0 to 1,0 to 1,1 and back to 0,0. EMS is tested
  // first because SwapEnabled is set for Disk and EMS alike.
  if (Params.Get(gp::SwapToEms) != 0) {
    Params.Set(gp::SwapEnabled, 0);
    Params.Set(gp::SwapToEms, 0);
  } else if (Params.Get(gp::SwapEnabled) != 0) {
    Params.Set(gp::SwapToEms, 1);
  } else {
    Params.Set(gp::SwapEnabled, 1);
    Params.Set(gp::SwapToEms, 0);
  }
}

// Toggles a switch. The tear line and the PID line are never both off:
// switching one off switches the other on.
void Toggle(ByteField f) {
  // Any nonzero byte counts as on: a stored 5 asks for off, and only 0 asks for on.
  SetSwitch(Params, f, Params.Get(f) == 0);
}

void EditQuoteLine() {
  const std::string before = Params.Get(gp::QuoteHeader);
  std::string text = before;
  bool escaped = false;
  LineEditor("Quote line:", text, escaped);
  if (text != before) {
    Params.Set(gp::QuoteHeader, text);
    ConfigChanged = true;
  }
}

AfterChoice Choose(int item) {
  if (item == kMacro) {
    MacrosManager();
    return AfterChoice::kStay;
  }
  if (item == kShell) {
    ShellsManager();
    return AfterChoice::kStay;
  }
  // A swap step or a toggle alters the record each time, so the flag is set without comparing, and
  // toggling twice leaves it set. The quote line can come back unchanged, so EditQuoteLine decides
  // for itself.
  if (item == kSwap) {
    StepSwap();
    ConfigChanged = true;
  } else if (IsSwitch(item)) {
    Toggle(kMenuItems[item - 1].switch_field);
    ConfigChanged = true;
  } else {
    EditQuoteLine();
  }
  return AfterChoice::kRedraw;
}

}  // namespace

void MiscellaneousMenu(uint8_t& position, bool& escaped) {
  CopyScreen(kDesktopSlot, kLiveScreen);
  WholeScreen();
  escaped = false;
  MenuTitle(56, " Miscellaneous ");
  DrawFrame(54, 2, 73, 14, kBlack, MenuFrameColour());
  int& current = MenuState.misc;
  if (current < 1 || current > kItems) current = 1;
  Menu menu;
  menu.left = 54, menu.top = 2, menu.right = 72, menu.bottom = 13;
  menu.count = kItems;
  menu.text = ItemText;
  menu.help = [](int k) { return std::string(kMenuItems[k - 1].help); };
  menu.menu_keys = true;
  menu.bar = BarPosition::kMiscellaneous;
  menu.choose = Choose;
  // KeyBeep asks the No Sound switch at each beep, so a toggle counts at once.
  menu.beep = KeyBeep;
  LeavePullDown(RunMenu(menu, current), position, escaped);
}

}  // namespace tavel
