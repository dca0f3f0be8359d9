// The actions of the command line on the pair, through the store: each
// returns the exit status and writes only to standard output and error.
#pragma once

#include <optional>
#include <string>

namespace tavel::cli {

struct Request {
  std::optional<std::string> directory;  // DIRECTORY, in TAVEL's place
  std::string file;                      // of --load and --export
  bool utf8 = false;                     // --export in UTF-8 with LF
  bool raw = false;                      // --diff and --fields: the texts' slack too
};

int Check(const Request& r);
int Dump(const Request& r);
int Load(const Request& r);
int Export(const Request& r);

}  // namespace tavel::cli
