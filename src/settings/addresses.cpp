// The addresses editor: the main address and the ten AKAs as text lines, each
// edited in place and read back into its four numbers.
#include "settings/addresses.h"

#include <cstdint>

#include "screen/editors.h"
#include "screen/kit.h"
#include "screen/menu.h"
#include "session/state.h"
#include "settings/menus.h"

namespace tavel {

namespace {
constexpr int kLines = 11;  // the main address and ten AKAs

void DrawList(int current) {
  Window(1, 6, 79, 18);
  Use(ItemColours());
  DrawAddressLines(2, 2, current);
}

void EditLine(int line) {
  const std::string before = line == 1 ? MainAddressText : AddressText(Params.Aka(line - 1));
  const std::string work =
      EditField({.column = 12, .row = 6 + line, .max_length = 23}, before).value;
  // The typed text is compared before parsing, so a different spelling counts as a change even
  // when it reads back as the same numbers.
  if (work != before) ConfigChanged = true;

  Address4D address;
  std::string rebuilt;
  ParseAddressText(work, address, rebuilt);
  // The main address is kept twice, as numbers and as the parser's rebuilt text, which the list
  // shows; an AKA's text is made from its numbers each time.
  if (line == 1) {
    Params.SetMainAddress(address);
    MainAddressText = rebuilt;
  } else {
    Params.SetAka(line - 1, address);
  }
}

}  // namespace

std::string AddressLineText(int line) {
  if (line == 1) return " Main   : " + MainAddressText;
  const int n = line - 1;
  return " Aka " + RightAlign(n, 2) + " : " + AddressText(Params.Aka(n));
}

void DrawAddressLines(int column, int first_row, int highlighted) {
  for (int line = 1; line <= kLines; ++line)
    WriteBarLine(column, first_row + line - 1, AddressLineText(line), line == highlighted);
}

void AddressesEditor() {
  CopyScreen(kLiveScreen, kWindowSlot);
  int current = 1;
  DrawFrame(1, 6, 80, 18, kBlack, ListFrameColour());
  FrameTitle(67, 6, " Addresses ", WindowTitleColours());
  Menu menu;
  menu.left = 1, menu.top = 6, menu.right = 79, menu.bottom = 18;
  menu.count = kLines;
  menu.draw = DrawList;
  menu.choose = [](int line) {
    EditLine(line);
    return AfterChoice::kRedraw;
  };
  menu.beep = KeyBeep;
  RunMenu(menu, current);
  CopyScreen(kWindowSlot, kLiveScreen);
  WholeScreen();
}

}  // namespace tavel
