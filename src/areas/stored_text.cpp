// Stored texts on the screen: every byte shows as its code page 437 glyph.
#include <string_view>

#include "areas/areas.h"
#include "screen/console.h"

namespace tavel {

namespace {

// The codes the console acts on instead of showing them.
bool IsConsoleControl(char c) {
  return c == 7 || c == 8 || c == 10 || c == 13;
}

}  // namespace

void WriteStored(std::string_view text) {
  while (!text.empty()) {
    size_t run = 0;
    while (run < text.size() && !IsConsoleControl(text[run])) ++run;
    Write(text.substr(0, run));
    text.remove_prefix(run);
    if (text.empty()) break;
    // A blank takes the cell and moves the cursor on; then the glyph goes in.
    const int col = WindowLeft() + WhereX() - 1;
    const int row = WindowTop() + WhereY() - 1;
    WriteChar(' ');
    LiveScreen()[CellOffset(col, row)] = static_cast<uint8_t>(text.front());
    text.remove_prefix(1);
  }
}

}  // namespace tavel
