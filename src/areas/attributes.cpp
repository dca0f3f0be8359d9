// The default message attributes of an area: the four switchable bits, the
// window that switches them and the short text of the area editor.
#include <array>

#include "areas/areas.h"
#include "screen/kit.h"
#include "screen/menu.h"
#include "session/state.h"

namespace tavel {

namespace {

// One row per switchable bit. Both the menu lines and the short text come from these rows, so a
// row's place in the table fixes its place in both.
struct Attribute {
  uint8_t bit;
  std::string_view label;
  std::string_view help;
  std::string_view short_form;
};

constexpr std::array<Attribute, 4> kAttributes{{
    {kAttrPrivate, " Private   : ", " Flag Private", "Pvt "},
    {kAttrCrash, " Crash     : ", " Flag Crash", "Crash "},
    {kAttrFileAttach, " F/Attach  : ", " Flag File Attch", "F/A "},
    {kAttrKillSent, " Kill/Sent : ", " Flag Kill/Sent", "K/S"},
}};
constexpr int kLines = static_cast<int>(kAttributes.size());

std::string LineText(const AreaRec& area, int line) {
  const Attribute& a = kAttributes[size_t(line - 1)];
  const bool set = (area.Get(ar::DefaultAttributes) & a.bit) != 0;
  // "No " is padded to the width of "Yes", so a redrawn line covers its old value completely.
  return std::string(a.label) + (set ? "Yes" : "No ");
}

}  // namespace

std::string AttributesText(const AreaRec& area) {
  std::string text;
  // Table order decides the text: private and kill/sent set give "Pvt K/S". With none of the four
  // bits set, the text is empty.
  for (const Attribute& a : kAttributes)
    if (area.Get(ar::DefaultAttributes) & a.bit) text += a.short_form;
  return text;
}

void AttributesEditor(int area_number) {
  AreaRec& area = Areas[area_number];
  CopyScreen(kLiveScreen, kDialogSlot);
  DrawFrame(50, 13, 68, 18, kBlack, ListFrameColour());
  FrameTitle(55, 13, " Attributes ", WindowTitleColours());
  int current = 1;
  Menu menu;
  // Columns 50-67: clearing a line stops short of the frame at column 68.
  menu.left = 50, menu.top = 13, menu.right = 67, menu.bottom = 18;
  menu.count = kLines;
  menu.text = [&](int line) { return LineText(area, line); };
  menu.help = [](int line) { return std::string(kAttributes[size_t(line - 1)].help); };
  menu.choose = [&](int line) {
    // XOR flips the chosen bit in the area itself and keeps the others; choosing the line again
    // undoes it.
    area.Set(ar::DefaultAttributes, static_cast<uint8_t>(area.Get(ar::DefaultAttributes) ^
                                                         kAttributes[size_t(line - 1)].bit));
    return AfterChoice::kRedraw;
  };
  menu.beep = KeyBeep;
  RunMenu(menu, current);
  CopyScreen(kDialogSlot, kLiveScreen);
  WholeScreen();
}

}  // namespace tavel
