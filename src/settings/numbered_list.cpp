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
  WriteBarLine(2, 1 + n, RightAlign(n, 2) + " " + Params.Get(list.field(n)), highlighted);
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

int RunListKeys(int count, int& current, bool menu_keys, const std::function<void(int)>& draw,
                const std::function<void(int)>& choose) {
  draw(current);
  for (;;) {
    const int key = GetKey();
    if (key == kKeyEsc || (menu_keys && (key == kKeyLeft || key == kKeyRight))) return key;
    if (key == kKeyEnter) {
      choose(current);
    } else if (const int to = MovedBar(key, current, count)) {
      current = to;
    } else {
      KeyBeep();
      continue;
    }
    draw(current);
  }
}

int RunNumberedList(const NumberedList& list, int& current) {
  if (current < 1 || current > kLines) current = 1;
  DrawFrame(1, list.top, 80, list.top + 11, kBlack, list.frame_colour);
  FrameTitle(list.title_column, list.top, list.title, WindowTitleColours());
  int line = current;
  const int key = RunListKeys(
      kLines, line, list.menu_keys,
      [&](int n) {
        current = n;
        DrawLines(list, n);
      },
      [&](int n) { EditLine(list, n); });
  current = line;
  return key;
}

}  // namespace tavel
