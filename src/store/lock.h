// One copy of the program at a time on a pair: a lock on each of the two
// files (through its lock file beside the file a link names), taken before
// either file is read or created and held until the run ends. Only a user who
// may write a file can take its lock, so a reader never keeps the sysop out.
#pragma once

#include <optional>

#include "platform/file_lock.h"
#include "store/errors.h"
#include "store/places.h"

namespace tavel {

class PairLock {
 public:
  // nullopt when the pair is ours (or not ours to lock: a user who may not
  // write it), else which file another process holds, and who.
  // SideFileRefused when a lock's name is taken by what may not be used: the
  // run never goes on without the lock.
  std::optional<LockConflict> Acquire(const Places& where);
  void Release();

 private:
  dos::FileLock tavel_, areas_;
};

}  // namespace tavel
