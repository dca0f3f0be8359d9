#include "settings/numbered_list.h"

#include <string>

#include "config/state.h"
#include "screen/editors.h"
#include "screen/kit.h"
#include "settings/addresses.h"

namespace tavel {
namespace {

constexpr int kLines = 10;
constexpr int kTextColumn = 5;
constexpr int kEditLength = 74;

// The number and the text; a stored text longer than its line is cut at
// column 79, so the frame on column 80 and the next line stay intact.
void DrawLine(const NumberedList& list, int n, bool highlighted) {
  WriteListLine(2, 1 + n, RightAlign(n, 2) + " " + Params.Get(list.field(n)), highlighted);
}

void DrawLines(const NumberedList& list, int current) {
  Window(1, list.top, 79, list.top + 11);
  for (int n = 1; n <= kLines; ++n) DrawLine(list, n, false);
  DrawLine(list, current, true);
  WholeScreen();
}

void EditLine(const NumberedList& list, int n) {
  const std::string before = Params.Get(list.field(n));
  std::string text = before;
  bool escaped = false;
  bool up_ends = false;
  EditField(kTextColumn, list.top + n, kWhite, kBlack, kEditLength, "", text, escaped, up_ends);
  if (text != before) {
    Params.Set(list.field(n), text);
    ConfigChanged = true;
  }
}

}  // namespace

int RunNumberedList(const NumberedList& list, uint8_t& current) {
  if (current < 1 || current > kLines) current = 1;
  DrawFrame(1, list.top, 80, list.top + 11, kBlack, list.frame_colour);
  FrameTitle(list.title_column, list.top, list.title, WindowTitleColours());
  DrawLines(list, current);
  for (;;) {
    const int key = GetKey();
    switch (key) {
      case kKeyEnter:
        EditLine(list, current);
        break;
      case kKeyEsc:
        return key;
      case kKeyLeft:
      case kKeyRight:
        if (list.menu_keys) return key;
        KeyBeep();
        continue;
      default:
        if (const int to = MovedBar(key, current, kLines)) {
          current = to;
          break;
        }
        KeyBeep();
        continue;
    }
    DrawLines(list, current);
  }
}

}  // namespace tavel
