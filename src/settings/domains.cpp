// The domains editor: the twenty zone/domain pairs, each edited zone first and
// name second, beside a panel of the system's addresses for reference.
#include <cstdint>
#include <string>

#include "config/convert.h"
#include "screen/editors.h"
#include "screen/kit.h"
#include "screen/menu.h"
#include "session/state.h"
#include "settings/addresses.h"
#include "settings/menus.h"
#include "store/fields.h"

namespace tavel {

namespace {

constexpr int kEntries = 20;
constexpr size_t kShownName = 30;

// The name's field, as long as the catalogue's editor takes it.
int NameTyped() {
  return fields::FieldAt(fields::kParamFields, gp::Domain(1)).typed;
}

void DrawPanel() {
  DrawFrame(1, 7, 40, 19, kBlack, ListFrameColour());
  FrameTitle(27, 7, " Addresses ", WindowTitleColours());
  Window(1, 7, 39, 19);
  DrawAddressLines(2, 2, 0);
  WholeScreen();
}

void DrawList(int current) {
  Window(42, 2, 79, 24);
  SetColours(kLightCyan, kBlack);
  GotoXY(2, 2);
  Write("Zone  Domain");
  for (int i = 1; i <= kEntries; ++i) {
    // Built by appending: a literal prefixed to a temporary string makes
    // GCC 12 warn (-Wrestrict) about the insert at its front.
    std::string line = " ";
    line += RightAlign(Params.Get(gp::DomainZone(i)), 3);
    line += "  ";
    line += Params.Get(gp::DomainName(i)).substr(0, kShownName);
    WriteBarLine(2, i + 2, line, i == current);
  }
  WholeScreen();
}

// The zone field, then the name field; Up in the name field goes back to the
// zone. The entry counts as changed whatever was typed.
void EditEntry(int i) {
  for (;;) {
    const std::string zone = EditField({.column = 44, .row = 3 + i, .max_length = 3},
                                       std::to_string(Params.Get(gp::DomainZone(i))))
                                 .value;
    // -99 to 999 fit the field; the zone byte keeps the low 8 bits.
    Params.Set(gp::DomainZone(i), static_cast<uint8_t>(StrToInt(zone)));
    DrawList(i);

    const FieldEdit name = EditField({.column = 49, .row = 3 + i, .max_length = NameTyped()},
                                     Params.Get(gp::DomainName(i)), true);
    Params.Set(gp::DomainName(i), name.value);
    ConfigChanged = true;
    DrawList(i);
    if (!name.up) return;
  }
}

}  // namespace

void DomainsEditor() {
  CopyScreen(kLiveScreen, kWindowSlot);
  int current = 1;
  DrawPanel();
  DrawFrame(42, 2, 80, 24, kBlack, ListFrameColour());
  FrameTitle(69, 2, " Domains ", WindowTitleColours());
  // An edit leaves the list drawn; drawing it again changes nothing.
  Menu menu;
  menu.left = 42, menu.top = 2, menu.right = 79, menu.bottom = 24;
  menu.count = kEntries;
  menu.column = 2;
  menu.first_row = 3;
  menu.draw = DrawList;
  menu.choose = [](int i) {
    EditEntry(i);
    return AfterChoice::kRedraw;
  };
  menu.beep = KeyBeep;
  RunMenu(menu, current);
  CopyScreen(kWindowSlot, kLiveScreen);
  WholeScreen();
}

}  // namespace tavel
