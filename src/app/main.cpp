// Program entry: the command line, or tavelsetup on the terminal.
#include "app/app.h"
#include "cli/cli.h"

int main(int argc, char** argv) {
  std::optional<std::string> directory;
  if (const auto status = tavel::cli::Main(argc, argv, directory)) return *status;
  tavel::SetPlaceSources({directory, tavel::MissingDir::kFallBack});
  return tavel::RunOnTerminal();
}
