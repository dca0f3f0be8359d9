// The actions of the command line on the pair, through the store: each
// returns the exit status and writes only to standard output and error.
#pragma once

#include <optional>
#include <string>

#include "store/image.h"
#include "store/places.h"

namespace tavel::cli {

struct OpenPair;

struct Request {
  std::optional<std::string> directory;  // DIRECTORY, in TAVEL's place
  std::string file;                      // of --load and --export
  bool utf8 = false;                     // --export in UTF-8 with LF
  bool raw = false;                      // --diff and --fields: the texts' slack too
  bool dry_run = false;                  // --load and --restore: what would change, unwritten
};

// The pair whole, as the readers take it (no lock, a save left unfinished
// settled first); nullopt when a file is missing, which it reports.
std::optional<PairImage> ReadConfiguration(const Request& r);

// Says on standard error, one line each, what in `image` the full-screen
// program would not write, which --load and --edit write as given.
void SayProblems(const PairImage& image, const Places& where);

// The status of a dry run: 1 when something would change, else 0.
constexpr int kWouldChange = 1;
// What a dry run shows and ends with: the change lines from `before` to
// `after`; a file that is not there yet would be made. "nothing to change"
// on standard error when nothing would.
int DryRun(const OpenPair& pair, const PairImage& before);

int Check(const Request& r);
int Dump(const Request& r);
int Load(const Request& r);
int Export(const Request& r);

// The pair of `directory` whole, as --export reads it, a save left unfinished
// settled first; nullopt after a missing file is reported.
std::optional<PairImage> ReadForExport(const std::optional<std::string>& directory);

// Writes `text` as the host file `file` through the one replace routine
// (links, owner and mode kept); 0, or the exit status after saying why not.
int WriteExportFile(const std::string& file, const std::string& text);

}  // namespace tavel::cli
