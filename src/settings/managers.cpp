#include "settings/managers.h"

#include "screen/kit.h"
#include "settings/numbered_list.h"

namespace tavel {
namespace {

// The two managers differ only in their strings, their title and their
// place: the shells window lies one row lower.
void RunManager(int top, std::string_view title, StrField (*field)(int)) {
  CopyScreen(kLiveScreen, kWindowSlot);
  int current = 1;
  RunNumberedList({top, 71, title, ListFrameColour(), field, false}, current);
  CopyScreen(kWindowSlot, kLiveScreen);
  WholeScreen();
}

}  // namespace

void MacrosManager() {
  RunManager(4, " Macros ", gp::Macro);
}
void ShellsManager() {
  RunManager(5, " Shells ", gp::Shell);
}

}  // namespace tavel
