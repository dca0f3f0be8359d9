#include "settings/numbered_list.h"

#include <string>

#include "screen/editors.h"
#include "screen/kit.h"
#include "screen/menu.h"
#include "session/state.h"
#include "store/fields.h"

namespace tavel {
namespace {

constexpr int kLines = 10;
constexpr int kTextColumn = 5;
// As the catalogue has it for the origins, macros and shells alike.
int EditLength() {
  return fields::FieldAt(fields::kParamFields, gp::Origin(1).offset).typed;
}

void EditLine(const NumberedList& list, int n) {
  const std::string before = Params.Get(list.field(n));
  const std::string text =
      EditField({.column = kTextColumn, .row = list.top + n, .max_length = EditLength()}, before)
          .value;
  if (text != before) {
    Params.Set(list.field(n), text);
    ConfigChanged = true;
  }
}

}  // namespace

MenuResult RunNumberedList(const NumberedList& list, int& current) {
  if (current < 1 || current > kLines) current = 1;
  DrawFrame(1, list.top, 80, list.top + 11, kBlack, list.frame_colour);
  FrameTitle(list.title_column, list.top, list.title, WindowTitleColours());
  Menu menu;
  menu.left = 1, menu.top = list.top, menu.right = 79, menu.bottom = list.top + 11;
  menu.count = kLines;
  // The number and the text; a stored text longer than its line is cut at
  // column 79, so the frame on column 80 and the next line stay intact.
  menu.text = [&](int n) { return RightAlign(n, 2) + " " + Params.Get(list.field(n)); };
  menu.menu_keys = list.menu_keys;
  menu.bar = list.bar;
  menu.choose = [&](int n) {
    EditLine(list, n);
    return AfterChoice::kRedraw;
  };
  menu.beep = KeyBeep;
  return RunMenu(menu, current);
}

}  // namespace tavel
