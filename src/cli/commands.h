// The actions of the command line on the pair, through the store: each
// returns the exit status and writes only to standard output and error.
#pragma once

#include <optional>
#include <string>

#include "store/image.h"

namespace tavel::cli {

struct Request {
  std::optional<std::string> directory;  // DIRECTORY, in TAVEL's place
  std::string file;                      // of --load and --export
  bool utf8 = false;                     // --export in UTF-8 with LF
  bool raw = false;                      // --diff and --fields: the texts' slack too
};

// The pair whole, as the readers take it (no lock, a save left unfinished
// settled first); nullopt when a file is missing, which it reports.
std::optional<PairImage> ReadConfiguration(const Request& r);

int Check(const Request& r);
int Dump(const Request& r);
int Load(const Request& r);
int Export(const Request& r);

}  // namespace tavel::cli
