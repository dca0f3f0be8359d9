// Program entry: the command line, or tavelsetup on the terminal.
#include "app/cli.h"

int main(int argc, char** argv) {
  return tavel::Main(argc, argv);
}
