// The pick lists of the area editor: the address and the origin of an area.
// Both only read the global record; the caller stores what they return.
#include <string>

#include "config/state.h"
#include "screen/kit.h"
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
  CopyScreen(3, 0);
}

}  // namespace

int PickAddress(int current) {
  CopyScreen(0, 3);
  DrawFrame(1, 6, 80, 18, kBlack, ListFrameColour());
  FrameTitle(3, 6, " Please, select address for current area: ", PickTitleColours());
  int line = StartLine(current + 1, kAddressLines);
  DrawAddresses(line);
  for (;;) {
    const int key = GetKey();
    switch (key) {
      case kKeyEnter: {
        int result = current;
        if (line == 1)
          result = 0;
        else if (AddressText(Params.Aka(line - 1)) != "0:0/0.0")
          result = line - 1;
        Close();
        return result;
      }
      case kKeyEsc:
        Close();
        return current;
      default:
        if (const int to = MovedBar(key, line, kAddressLines)) {
          line = to;
          break;
        }
        KeyBeep();
        continue;
    }
    DrawAddresses(line);
  }
}

int PickOrigin(int current) {
  CopyScreen(0, 3);
  DrawFrame(1, 6, 80, 17, kBlack, ListFrameColour());
  FrameTitle(3, 6, " Please, select origin for current area: ", PickTitleColours());
  Window(2, 6, 80, 17);
  Use(ItemColours());
  for (int n = 1; n <= kOrigins; ++n) {
    GotoXY(1, n + 1);
    WriteStored(Params.Get(gp::Origin(n)).substr(0, kOriginWidth));
  }
  int line = StartLine(current, kOrigins);
  int previous = 1;
  auto mark = [&] {
    WriteOriginLine(previous, false);
    WriteOriginLine(line, true);
    previous = line;
  };
  mark();
  for (;;) {
    const int key = GetKey();
    switch (key) {
      case kKeyEnter:
        Close();
        return line;
      case kKeyEsc:
        Close();
        return current;
      default:
        if (const int to = MovedBar(key, line, kOrigins)) {
          line = to;
          break;
        }
        KeyBeep();
        continue;
    }
    mark();
  }
}

}  // namespace tavel
