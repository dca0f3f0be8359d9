/*
 * Takes one change of the pair from lock to save. EditPair locates and locks the files, settles an
 * unfinished save, fills the image and hands it to the caller's function. Only when that returns
 * nullopt are the files compared with the stamps in `loaded` and then saved.
 */
#include "cli/pair_edit.h"

#include "cli/output.h"
#include "platform/dos_names.h"
#include "store/errors.h"
#include "store/fields.h"
#include "store/journal.h"
#include "store/lock.h"
#include "store/pair.h"
#include "store/read.h"
#include "store/save.h"

namespace tavel::cli {

AreaRec OpenPair::NewArea() const {
  return tavel::NewArea(where);
}

int EditPair(const std::optional<std::string>& directory, bool keep_partial,
             const std::function<std::optional<int>(OpenPair&)>& edit) {
  // One copy at a time on the pair, as in the full-screen program.
  OpenPair pair;
  const PlaceSources sources{directory, MissingDir::kRefuse};
  pair.where = Locate(sources);
  const Places& where = pair.where;
  PairLock lock;
  if (const auto conflict = lock.Acquire(where)) throw ParamFilesInUse(*conflict);
  if (const auto lines = RecoverPair(where); !lines.empty()) {
    for (const std::string& line : lines) Err(line);
    // Recovery may have changed which files there are, so they are located and locked anew.
    // `where` refers to pair.where and so sees the new places.
    pair.where = Locate(sources);
    if (const auto conflict = lock.Acquire(where)) throw ParamFilesInUse(*conflict);
  }

  // The files as they are, or the values of new ones where there are none.
  PairImage& image = pair.image;
  const PairRules rules{.keep_tail = true, .keep_partial = keep_partial};
  LoadedPair loaded;
  if (where.tavel_found) {
    const TavelFile tavel = ReadTavel(where.tavel, kMaxTavelTail);
    TakeTavel(image, tavel, where.tavel, rules);
    loaded.tavel = tavel.loaded;
  } else {
    DefaultParams(image.params);
    // A file that is not there gets a stamp too, so that the check before the save has an entry
    // for both files.
    loaded.tavel = StampNow(where.tavel, 0);
  }
  pair.areas_found = where.areas_found;
  if (where.areas_found) {
    const AreasFile areas = ReadAreas(where.areas);
    TakeAreas(image, areas, where.areas, rules);
    loaded.areas = areas.loaded;
  } else {
    // NewArea takes its values from pair.where, so this must follow the last Locate.
    image.areas = {pair.NewArea()};
    loaded.areas = StampNow(where.areas, 0);
  }

  if (const auto status = edit(pair)) return *status;

  if (const auto changed = ChangedFiles(where, loaded); !changed.empty()) {
    Err("tavelsetup: " + Shown(changed.front() == "TAVEL.PRM" ? where.tavel : where.areas) +
        " was changed by another program; nothing written");
    return 1;
  }
  if (!SavePair(where, image).Any()) Err("tavelsetup: nothing to change");
  return 0;
}

}  // namespace tavel::cli
