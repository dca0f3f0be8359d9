#include "screen/shell.h"

#include <string>

#include "screen/console.h"
#include "screen/kit.h"

namespace tavel {

void DosShell(std::string_view message) {
  const std::string text(message.substr(0, 255));
  CopyScreen(0, 3);
  CursorOn();

  Host& host = CurrentHost();
  if (host.FreeMemory() < kShellMemoryNeeded) {
    ErrorBox(3, 23, "ERROR: Insufficient memory to shell!", Alert::kBell, 0);
    WholeScreen();
    CursorOff();
    return;
  }

  SetColours(kWhite, kBlack);
  const std::string comspec = host.GetEnv("COMSPEC").value_or("");
  if (!comspec.empty()) {
    WholeScreen();
    ClrScr();
    WriteLn(text);
    // The terminal shows the message and the cursor below it when the
    // interpreter takes over. The path is run as it stands: nothing in it is
    // parsed, so no text of the environment can become a command.
    Present();
    host.RunProgram(comspec);
  }
  // The result of the run is not examined: the screen comes back either way.
  WholeScreen();
  CopyScreen(3, 0);
  CursorOff();
}

}  // namespace tavel
