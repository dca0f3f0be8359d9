// The save of the pair, for the full-screen program and the command line
// alike: the check for other writers, then the files whose bytes change
// written as one step (journal, backups, renames), with terminating signals
// held. A file whose new bytes are the bytes it holds is not written, and its
// backup stays as it was.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "store/image.h"
#include "store/places.h"
#include "store/read.h"

namespace tavel {

// What a load read of each file of the pair.
struct LoadedPair {
  Loaded tavel, areas;
};
// The files again, with the coverage of `before`: after a failed save what
// was put back is what is there.
LoadedPair StampPair(const Places& where, const LoadedPair& before);
// The files of the pair ("TAVEL.PRM", "AREAS.PRM", in that order) that
// changed, vanished or appeared since they were read.
std::vector<std::string> ChangedFiles(const Places& where, const LoadedPair& loaded);
// The names of the files of the pair that cannot be replaced (a read-only
// file or directory), TAVEL.PRM first.
std::vector<std::string> ReadOnlyFiles(const Places& where);

// Which files a save wrote.
struct Saved {
  bool tavel = false;
  bool areas = false;
  bool Any() const { return tavel || areas; }
};
// Writes the image to the pair: both new files are written and flushed beside
// the old ones, the journal names them, the old ones become TAVEL.BAK and
// AREAS.BAK (in the directory of the file replaced), the new ones take their
// place, the journal goes. On failure (IoError naming the file that failed)
// what was already replaced is put back and no temporary file is left. The
// check for other writers is the caller's (ChangedFiles).
Saved SavePair(const Places& where, const PairImage& image);

// Test hook: called between the replacement of TAVEL.PRM and that of
// AREAS.PRM, while the signals are held. nullptr clears it.
void SetSavePauseHook(std::function<void()> hook);

}  // namespace tavel
