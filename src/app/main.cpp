// Program entry: runs tavelsetup on the terminal.
#include "app/app.h"

int main() {
  return tavel::RunOnTerminal();
}
