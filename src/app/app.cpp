#include "app/app.h"

namespace tavel {

int RunProgram() { return 0; }
int RunOnTerminal() { return RunProgram(); }

}  // namespace tavel
