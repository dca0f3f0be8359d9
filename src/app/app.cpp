// Start-up, desktop, title window, the menu bar with the File menu, the main
// loop and the end; and the entry on a real terminal.
#include "app/app.h"

#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "areas/areas.h"
#include "config/profile.h"
#include "config/state.h"
#include "platform/dosfs.h"
#include "platform/terminal_host.h"
#include "screen/kit.h"
#include "screen/shell.h"
#include "settings/menus.h"

namespace tavel {
namespace {

constexpr const char* kMenuBar =
    "        File       Global       Origin       Area       Miscellaneous";

// The run-time error number of a failed allocation.
constexpr int kHeapOverflow = 203;

constexpr int kFileItems = 4;
enum FileItem { kProgInfo = 1, kWriteTo, kDosShell, kExit };

struct MenuItem {
  const char* label;
  const char* help;
};
const MenuItem kFileMenuItems[kFileItems] = {
    {" Prog. Info", " Display program information"},
    {" Write To", " Export configuration to a text file"},
    {" Dos shell", " Shell to operative system"},
    {" Exit", " Save configuration & Exit SetUp"},
};

void DrawFileItems(int current) {
  Window(4, 2, 16, 7);
  for (int k = 1; k <= kFileItems; ++k) WriteBarLine(2, 1 + k, kFileMenuItems[k - 1].label, false);
  WriteBarLine(2, 1 + current, kFileMenuItems[current - 1].label, true);
  HelpLine(kFileMenuItems[current - 1].help);
}

void DrawFileMenu() {
  CopyScreen(1, 0);
  WholeScreen();
  MenuTitle(8, " File ");
  DrawFrame(4, 2, 17, 7, kBlack, MenuFrameColour());
  DrawFileItems(MenuState.file);
}

// Opens the menu of the bar position; false when the operator left the menus
// with Esc in one of them. Position 1 only draws the File menu, whose key loop
// is the caller's.
bool OpenMenu(uint8_t& position) {
  for (;;) {
    bool escaped = false;
    switch (position) {
      case 2:
        GlobalMenu(position, escaped);
        break;
      case 3:
        OriginsManager(position, escaped);
        break;
      case 4:
        AreasManager(position, escaped);
        break;
      case 5:
        MiscellaneousMenu(position, escaped);
        break;
      default:
        position = 1;
        DrawFileMenu();
        return true;
    }
    if (escaped) return false;
  }
}

void EndProgram() {
  Areas.Clear();
  CursorOn();
  WholeScreen();
  SetColours(kLightGrey, kBlack);
  ClrScr();
  Present();
}

}  // namespace

void DrawDesktop() {
  const bool mono = MonoDisplay();
  WholeScreen();
  TextBackground(kBlack);
  ClrScr();
  if (!mono) TextBackground(kBlue);
  TextColor(kLightGrey);
  for (int row = 3; row <= 23; ++row)
    for (int col = 1; col <= 80; ++col) {
      GotoXY(col, row);
      WriteChar(176);
    }
  TextBackground(kBlack);
  GotoXY(1, 1);
  ClrEol();
  TextColor(mono ? kWhite : kLightGreen);
  GotoXY(1, 2);
  Write(std::string(80, static_cast<char>(205)));
  GotoXY(1, 24);
  Write(std::string(80, static_cast<char>(196)));
  SetColours(kLightGrey, kBlack);
  GotoXY(1, 1);
  Write(kMenuBar);
  CopyScreen(0, 1);
}

void ShowTitleWindow() {
  const bool mono = MonoDisplay();
  CopyScreen(0, 2);
  DrawFrame(13, 7, 67, 17, mono ? kBlack : kLightGrey, mono ? kLightGrey : kBlack);
  Window(13, 7, 67, 17);
  if (mono)
    SetColours(kWhite, kBlack);
  else
    SetColours(kYellow, kLightGrey);
  GotoXY(18, 3);
  Write("Velmor SetUp");
  GotoXY(17, 4);
  Write(std::string(21, static_cast<char>(196)));
  if (!mono) TextColor(kBlack);
  GotoXY(22, 6);
  Write("Version: 2.0");
  WaitKeyOrTimeout(2001);
  WholeScreen();
  CopyScreen(2, 0);
}

void NormaliseParams() {
  if (Params.Get(gp::FormatVersion) != 20 || Params.Get(gp::FormatRevision) != 0)
    ConfigChanged = true;
  if (Params.Get(gp::PutTearLine) == 0 && Params.Get(gp::PutPidLine) == 0) {
    Params.Set(gp::PutPidLine, 1);
    ConfigChanged = true;
  }
}

void FileMenu() {
  MenuState.Reset();
  uint8_t& position = MenuState.bar;
  uint8_t& current = MenuState.file;
  if (!OpenMenu(position)) return;
  for (;;) {
    const int key = GetKey();
    switch (key) {
      case kKeyEnter:
        switch (current) {
          case kProgInfo:
            ShowTitleWindow();
            break;
          case kWriteTo:
            ExportProfile();
            break;
          case kDosShell:
            DosShell("Type 'EXIT' to return to TavelSetUp.");
            break;
          default:
            CopyScreen(1, 0);
            return;
        }
        continue;
      case kKeyEsc:
        CopyScreen(1, 0);
        return;
      case kKeyRight:
        position = position >= 5 ? 1 : position + 1;
        if (!OpenMenu(position)) return;
        continue;
      case kKeyLeft:
        position = position <= 1 ? 5 : position - 1;
        if (!OpenMenu(position)) return;
        continue;
      default:
        if (const int to = MovedBar(key, current, kFileItems)) {
          current = to;
          break;
        }
        KeyBeep();
        continue;
    }
    DrawFileItems(current);
  }
}

int RunProgram() {
  // The pair is found and locked before anything is shown: a second copy
  // ends at once.
  ParamLock lock;
  const ParamLocation where = LocateParamFiles();
  if (const auto conflict = lock.Acquire(where)) throw ParamFilesInUse(*conflict);
  ResetConsole();
  CursorOff();
  DrawDesktop();
  ShowTitleWindow();
  LoadParamFiles(where, Cancelled);
  if (!Cancelled) {
    WarnIfReadOnly();
    ConfigChanged = false;
    do {
      Cancelled = false;
      NormaliseParams();
      FileMenu();
      if (ConfigChanged) SavePrompt();
    } while (Cancelled);
  }
  EndProgram();
  return 0;
}

int RunOnTerminal() {
  std::unique_ptr<TerminalHost> terminal;
  try {
    terminal = std::make_unique<TerminalHost>();
  } catch (const TerminalError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  SetHost(terminal.get());
  int status = 0;
  std::string fatal;
  try {
    status = RunProgram();
  } catch (const dos::IoError& e) {
    fatal = FatalMessage(e);
    status = e.code;
  } catch (const TooManyAreas& e) {
    fatal = FatalMessage(e);
    status = kRangeError;
  } catch (const ParamFilesInUse& e) {
    fatal = FatalMessage(e);
    status = kSharingViolation;
  } catch (const std::bad_alloc&) {
    fatal = "tavelsetup: error " + std::to_string(kHeapOverflow) + " (Heap overflow error)";
    status = kHeapOverflow;
  } catch (const std::exception& e) {
    fatal = std::string("tavelsetup: ") + e.what();
    status = 1;
  }
  // The terminal is given back before the message, which would be lost on
  // the program's screen.
  terminal->Restore();
  if (!fatal.empty()) std::fprintf(stderr, "%s\n", fatal.c_str());
  SetHost(nullptr);
  terminal.reset();
  return status;
}

}  // namespace tavel
