// Start-up, desktop, title window, the menu bar with the File menu, the main
// loop and the end; and the entry on a real terminal.
#include "app/app.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "app/export_profile.h"
#include "areas/areas.h"
#include "platform/batch_host.h"
#include "platform/dosfs.h"
#include "platform/signals.h"
#include "platform/terminal_host.h"
#include "platform/text_escape.h"
#include "screen/kit.h"
#include "screen/menu.h"
#include "screen/shell.h"
#include "session/state.h"
#include "settings/menus.h"
#include "store/journal.h"
#include "store/rules.h"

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

AfterChoice ChooseFileItem(int item) {
  switch (item) {
    case kProgInfo:
      ShowTitleWindow();
      return AfterChoice::kStay;
    case kWriteTo:
      ExportProfile();
      return AfterChoice::kStay;
    case kDosShell:
      DosShell("Type 'EXIT' to return to TavelSetUp.");
      return AfterChoice::kStay;
    default:
      return AfterChoice::kClose;
  }
}

const Menu& FileMenuWindow() {
  static const Menu menu = [] {
    Menu m;
    m.left = 4, m.top = 2, m.right = 16, m.bottom = 7;
    m.count = kFileItems;
    m.text = [](int n) { return std::string(kFileMenuItems[n - 1].label); };
    m.help = [](int n) { return std::string(kFileMenuItems[n - 1].help); };
    m.menu_keys = true;
    m.bar = BarPosition::kFile;
    m.choose = ChooseFileItem;
    m.beep = KeyBeep;
    return m;
  }();
  return menu;
}

void DrawFileMenu() {
  CopyScreen(kDesktopSlot, kLiveScreen);
  WholeScreen();
  MenuTitle(8, " File ");
  DrawFrame(4, 2, 17, 7, kBlack, MenuFrameColour());
  DrawMenu(FileMenuWindow(), MenuState.file);
}

// Opens the menu of the bar position; false when the operator left the menus
// with Esc in one of them. Position 1 only draws the File menu, whose key loop
// is the caller's.
bool OpenMenu(uint8_t& position) {
  for (;;) {
    bool escaped = false;
    switch (BarPosition{position}) {
      case BarPosition::kGlobal:
        GlobalMenu(position, escaped);
        break;
      case BarPosition::kOrigin:
        OriginsManager(position, escaped);
        break;
      case BarPosition::kArea:
        AreasManager(position, escaped);
        break;
      case BarPosition::kMiscellaneous:
        MiscellaneousMenu(position, escaped);
        break;
      default:
        position = static_cast<uint8_t>(BarPosition::kFile);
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
  CopyScreen(kLiveScreen, kDesktopSlot);
}

void ShowTitleWindow() {
  const bool mono = MonoDisplay();
  CopyScreen(kLiveScreen, kWindowSlot);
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
  CopyScreen(kWindowSlot, kLiveScreen);
}

void NormaliseParams() {
  if (ApplyStartRules(Params).Changed()) ConfigChanged = true;
}

void FileMenu() {
  MenuState.Reset();
  uint8_t& position = MenuState.bar;
  if (!OpenMenu(position)) return;
  for (;;) {
    // OpenMenu has drawn the File menu.
    const MenuResult result = RunMenu(FileMenuWindow(), MenuState.file, MenuStart::kResume);
    if (result.end == MenuEnd::kChosen || result.end == MenuEnd::kEsc) {
      CopyScreen(kDesktopSlot, kLiveScreen);
      return;
    }
    position = BarAfter(position, result);
    if (!OpenMenu(position)) return;
  }
}

namespace {

// Finds and locks the pair, and finishes or undoes a save that a process
// which ended left behind; the lines say what that did.
ParamLocation TakePair(ParamLock& lock, std::vector<std::string>& notes) {
  for (int pass = 0;; ++pass) {
    const ParamLocation where = LocateParamFiles();
    if (const auto conflict = lock.Acquire(where)) throw ParamFilesInUse(*conflict);
    if (pass > 0) return where;
    const auto lines = RecoverPair(where);
    if (lines.empty()) return where;
    // The files are looked for again, as they are now.
    notes.insert(notes.end(), lines.begin(), lines.end());
  }
}

// The end of a run cut off by SIGHUP, SIGTERM or a lost terminal: the
// terminal is already given back; unsaved edits are kept beside TAVEL.PRM;
// nothing may wait on the terminal, which may not read any more.
[[noreturn]] void EndAfterHangUp(int sig, bool unsaved) {
  RestoreBounded();
  std::string note;
  if (unsaved) {
    try {
      note = "tavelsetup: the unsaved edits are kept in " + EscapeControls(KeepUnsavedEdits());
    } catch (const dos::IoError& e) {
      note = "tavelsetup: the unsaved edits could not be kept: " + dos::ReasonText(e);
    }
    note += "\n";
  }
  for (const std::string& line : KeptEditsNotes()) note += line + "\n";
  if (!note.empty()) WriteBoundedTo(STDERR_FILENO, note.data(), note.size(), 100);
  RunSignalExitHook();
  _exit(128 + sig);
}

}  // namespace

int RunProgram() {
  // The pair is found and locked before anything is shown: a second copy
  // ends at once.
  ParamLock lock;
  std::vector<std::string> notes;
  return RunProgram(TakePair(lock, notes));
}

int RunProgram(const ParamLocation& where) {
  ResetConsole();
  CursorOff();
  DrawDesktop();
  ShowTitleWindow();
  LoadParamFiles(where, Cancelled);
  if (!Cancelled) {
    WarnIfReadOnly();
    ConfigChanged = false;
    const std::string kept_used = OfferKeptEdits();
    do {
      Cancelled = false;
      NormaliseParams();
      FileMenu();
      if (ConfigChanged) SavePrompt();
    } while (Cancelled);
    // Saved, or given up at the save prompt: the kept edits have had their use.
    if (!kept_used.empty()) DropKeptEdits(kept_used);
  }
  EndProgram();
  return 0;
}

int RunOnTerminal() {
  // The pair is found and locked before the terminal is taken, so that a
  // second copy leaves the screen untouched and says why on a plain line.
  ParamLock lock;
  ParamLocation where;
  {
    BatchHost plain;
    SetHost(&plain);
    std::vector<std::string> notes;
    int status = 0;
    std::string line;
    try {
      where = TakePair(lock, notes);
    } catch (const DirRefused& e) {
      line = "tavelsetup: " + EscapeControls(e.what());
      status = kDirRefused;
    } catch (const dos::IoError& e) {
      line = FatalMessage(e);
      status = e.code;
    } catch (const ParamFilesInUse& e) {
      line = FatalMessage(e);
      status = kSharingViolation;
    } catch (const SideFileRefused& e) {
      line = std::string("tavelsetup: ") + e.what();
      status = kSideFileRefused;
    }
    SetHost(nullptr);
    for (const std::string& note : notes) std::fprintf(stderr, "%s\n", note.c_str());
    if (status != 0) {
      std::fprintf(stderr, "%s\n", line.c_str());
      return status;
    }
  }
  std::unique_ptr<TerminalHost> terminal;
  try {
    terminal = std::make_unique<TerminalHost>();
  } catch (const TerminalError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  SetHost(terminal.get());
  terminal->SetUnsavedChanges([] { return ConfigChanged; });
  // SIGHUP and SIGTERM end the run by its own flow, which keeps unsaved edits.
  g_end_by_flow = 1;
  int status = 0;
  std::string fatal;
  try {
    status = RunProgram(where);
    if (g_ending) EndAfterHangUp(g_ending, false);  // asked to end as the run ended
  } catch (const HangUp& h) {
    EndAfterHangUp(h.sig, ConfigChanged);
  } catch (const QuitWithoutSaving&) {
    status = 0;  // Ctrl-Q on the too-small notice: nothing is written
  } catch (const dos::IoError& e) {
    fatal = FatalMessage(e);
    status = e.code;
  } catch (const TooManyAreas& e) {
    fatal = FatalMessage(e);
    status = kRangeError;
  } catch (const ParamFilesInUse& e) {
    fatal = FatalMessage(e);
    status = kSharingViolation;
  } catch (const SideFileRefused& e) {
    fatal = std::string("tavelsetup: ") + e.what();
    status = kSideFileRefused;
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
  if (!terminal->Note().empty()) std::fprintf(stderr, "%s\n", terminal->Note().c_str());
  for (const std::string& line : KeptEditsNotes()) std::fprintf(stderr, "%s\n", line.c_str());
  if (!where.tavel_passed_over.empty()) {
    // The fallback is silent on the screen, as the program always had it.
    char cwd[4096];
    const std::string here = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
    std::fprintf(stderr, "tavelsetup: TAVEL=%s names no directory; the files of %s were used\n",
                 EscapeControls(where.tavel_passed_over).c_str(), EscapeControls(here).c_str());
  }
  if (!fatal.empty()) std::fprintf(stderr, "%s\n", fatal.c_str());
  SetHost(nullptr);
  terminal.reset();
  return status;
}

}  // namespace tavel
