// The one way the command line changes the pair: the lock, a save left
// unfinished settled, the files read (or the values of new ones), the change,
// the check for other writers and the save through the store.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "config/records.h"
#include "store/image.h"
#include "store/places.h"

namespace tavel::cli {

// The pair as read for a change.
struct OpenPair {
  Places where;
  PairImage image;
  // False when there was no AREAS.PRM: the image then holds the one area of a
  // new file.
  bool areas_found = false;
  // The values of a new area, its path the program directory's.
  AreaRec NewArea() const;
};

// Locks the pair, reads it and hands it to `edit`, which changes the image in
// place and returns nullopt to have it saved, or the exit status to end with,
// nothing written. The save writes only the files whose bytes change; it is
// refused (exit 1) when another program changed a file meanwhile. An
// incomplete last area record is kept after the areas with `keep_partial`,
// else refused (error 100).
int EditPair(const std::optional<std::string>& directory, bool keep_partial,
             const std::function<std::optional<int>(OpenPair&)>& edit);

}  // namespace tavel::cli
