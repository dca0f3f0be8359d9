// The pick lists of the area editor: the address and the origin of an area.
// Both only read the global record; the caller stores what they return.
#include <string>

#include "screen/kit.h"
#include "screen/menu.h"
#include "session/state.h"
#include "settings/menus.h"

namespace tavel {

namespace {

constexpr int kAddressLines = 11;  // the main address and ten AKAs
constexpr int kOrigins = 10;
constexpr size_t kOriginWidth = 78;

// Lines and numbers outside the list, which only a damaged area file holds,
// open the list on its first line; Esc still gives them back unchanged.
int StartLine(int line, int last) {
  return line >= 1 && line <= last ? line : 1;
}

void DrawAddresses(int highlighted) {
  Window(1, 6, 79, 18);
  Use(ItemColours());
  DrawAddressLines(2, 2, highlighted);
}

// One origin line from column 2, exactly 78 columns wide.
void WriteOriginLine(int n, bool highlighted) {
  Use(highlighted ? HighlightColours() : ItemColours());
  GotoXY(1, n + 1);
  WriteStored(Fit(Params.Get(gp::Origin(n)), kOriginWidth));
}

void Close() {
  WholeScreen();
  CopyScreen(kDialogSlot, kLiveScreen);
}

}  // namespace

int PickAddress(int current) {
  CopyScreen(kLiveScreen, kDialogSlot);
  DrawFrame(1, 6, 80, 18, kBlack, ListFrameColour());
  FrameTitle(3, 6, " Please, select address for current area: ", PickTitleColours());
  int line = StartLine(current + 1, kAddressLines);
  Menu menu;
  menu.left = 1, menu.top = 6, menu.right = 79, menu.bottom = 18;
  menu.count = kAddressLines;
  menu.draw = DrawAddresses;
  menu.beep = KeyBeep;
  int result = current;
  if (RunMenu(menu, line).end == MenuEnd::kChosen) {
    // An AKA still 0:0/0.0 is not an address to choose.
    if (line == 1)
      result = 0;
    else if (AddressText(Params.Aka(line - 1)) != "0:0/0.0")
      result = line - 1;
  }
  Close();
  return result;
}

int PickOrigin(int current) {
  CopyScreen(kLiveScreen, kDialogSlot);
  DrawFrame(1, 6, 80, 17, kBlack, ListFrameColour());
  FrameTitle(3, 6, " Please, select origin for current area: ", PickTitleColours());
  int line = StartLine(current, kOrigins);
  Menu menu;
  menu.left = 2, menu.top = 6, menu.right = 80, menu.bottom = 17;
  menu.count = kOrigins;
  menu.column = 1;
  // The lines are written once, cut to the window; the bar then repaints only
  // the line it leaves and the line it reaches, each exactly 78 columns wide.
  menu.draw = [](int n) {
    Window(2, 6, 80, 17);
    Use(ItemColours());
    for (int k = 1; k <= kOrigins; ++k) {
      GotoXY(1, k + 1);
      WriteStored(Params.Get(gp::Origin(k)).substr(0, kOriginWidth));
    }
    WriteOriginLine(1, false);
    WriteOriginLine(n, true);
  };
  menu.moved = [](int, int from, int to) {
    WriteOriginLine(from, false);
    WriteOriginLine(to, true);
  };
  menu.beep = KeyBeep;
  const bool chosen = RunMenu(menu, line).end == MenuEnd::kChosen;
  Close();
  return chosen ? line : current;
}

}  // namespace tavel
