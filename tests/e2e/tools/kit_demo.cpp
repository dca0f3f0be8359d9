// A small program on the real terminal host: frames, shades, arrows and the
// sixteen colours, and the codes of every key it reads. Typing q twice in a
// row ends it. Used by the end-to-end tests in tmux.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/terminal_host.h"
#include "screen/kit.h"

namespace {

using namespace tavel;

void DrawDemo() {
  WholeScreen();
  SetColours(kLightGrey, kBlack);
  ClrScr();

  DrawFrame(2, 2, 39, 10, kBlack, kLightCyan);
  FrameTitle(5, 2, " Glyphs ", {kYellow, kBlue});
  SetColours(kLightGrey, kBlack);
  GotoXY(4, 4);
  Write("Shades \xB0\xB1\xB2\xDB");
  GotoXY(4, 5);
  Write("Arrows \x18\x19\x1A\x1B");
  GotoXY(4, 6);
  Write("Double \xC9\xCD\xBB\xBA\xC8\xCD\xBC");
  GotoXY(4, 7);
  Write("Text \x82\x84\x94\x81\xE1 \x01\x02\x0E\x7F");

  DrawFrame(42, 2, 79, 10, kBlue, kYellow);
  FrameTitle(45, 2, " Colours ", {kBlack, kLightGrey});
  GotoXY(44, 4);
  for (int fg = 0; fg < 16; ++fg) {
    SetColours(fg, kBlack);
    Write(std::string(1, "0123456789ABCDEF"[fg]));
  }
  GotoXY(44, 5);
  for (int bg = 0; bg < 8; ++bg) {
    SetColours(kWhite, bg);
    Write(std::string(1, static_cast<char>('0' + bg)));
  }

  SetColours(kLightGrey, kBlack);
  GotoXY(2, 12);
  Write("PID " + std::to_string(getpid()));
  HelpLine("Type q twice to quit");
  CursorOff();
}

void ShowKey(int count, int key) {
  std::string codes =
      IsExtended(key) ? "0 " + std::to_string(key - kExtended) : std::to_string(key);
  WholeScreen();
  SetColours(kLightGrey, kBlack);
  GotoXY(2, 14);
  Write("Key " + std::to_string(count) + ": " + codes + ".");
  ClrEol();
}

}  // namespace

int main() {
  try {
    TerminalHost host;
    SetHost(&host);
    DrawDemo();
    int count = 0;
    bool last_q = false;
    for (;;) {
      const int key = GetKey();
      ShowKey(++count, key);
      if (key == 'q' && last_q) break;
      last_q = key == 'q';
    }
    SetHost(nullptr);
  } catch (const TerminalError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
