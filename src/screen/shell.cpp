#include "screen/shell.h"

#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/kit.h"

namespace tavel {

void DosShell(std::string_view message) {
  const std::string text(message.substr(0, 255));
  CopyScreen(kLiveScreen, kDialogSlot);
  CursorOn();

  Host& host = CurrentHost();
  if (host.FreeMemory() < kShellMemoryNeeded) {
    ErrorBox(kDialogSlot, 23, "ERROR: Insufficient memory to shell!", Alert::kBell, 0);
    WholeScreen();
    CursorOff();
    return;
  }

  SetColours(kWhite, kBlack);
  // COMSPEC names the interpreter; on a host without it, the user's shell,
  // and the system's when that cannot be run.
  std::vector<std::string> interpreters;
  const std::string comspec = host.GetEnv("COMSPEC").value_or("");
  if (!comspec.empty()) {
    interpreters.push_back(comspec);
  } else {
    const std::string shell = host.GetEnv("SHELL").value_or("");
    if (!shell.empty()) interpreters.push_back(shell);
    if (shell != "/bin/sh") interpreters.push_back("/bin/sh");
  }
  WholeScreen();
  ClrScr();
  WriteLn(text);
  // The terminal shows the message and the cursor below it when the
  // interpreter takes over. The path is run as it stands: nothing in it is
  // parsed, so no text of the environment can become a command.
  Present();
  bool ran = false;
  for (const std::string& interpreter : interpreters)
    if ((ran = host.RunProgram(interpreter))) break;
  if (!ran) {
    // The screen as it was, and the box over it.
    WholeScreen();
    CopyScreen(kDialogSlot, kLiveScreen);
    // From column 17 to 63 of the box: a long path keeps its end, the
    // program's name.
    const std::string head = "ERROR: Can't run ";
    ErrorBox(kDialogSlot, 17, head + ShortenLeft(interpreters[0], 47 - head.size()), Alert::kBell,
             0);
  }
  // The result of the run is not examined: the screen comes back either way.
  WholeScreen();
  CopyScreen(kDialogSlot, kLiveScreen);
  CursorOff();
}

}  // namespace tavel
