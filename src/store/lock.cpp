/*
 * Takes the locks of a pair in a fixed order, TAVEL.PRM first, and gives the first one up when the
 * second is held elsewhere, so a conflict never leaves half a pair locked.
 */
#include "store/lock.h"

#include "platform/dosfs.h"

namespace tavel {
namespace {

std::optional<dos::FileLock::Conflict> LockFile(dos::FileLock& lock, const std::string& dos_name) {
  // A name with no host path counts as no conflict.
  const auto host = dos::HostPath(dos_name);
  if (!host) return std::nullopt;
  try {
    return lock.Acquire(dos::FollowLinks(*host, dos_name));
  } catch (const dos::IoError&) {
    return std::nullopt;  // the load refuses the file with the same error
  }
}

}  // namespace

std::optional<LockConflict> PairLock::Acquire(const Places& where) {
  // Drops what an earlier call took before the new places are tried.
  Release();
  if (const auto c = LockFile(tavel_, where.tavel)) {
    if (c->refused) throw SideFileRefused(c->path, c->refused->What());
    return LockConflict{"TAVEL.PRM", c->pid, where.tavel};
  }
  if (const auto c = LockFile(areas_, where.areas)) {
    tavel_.Release();
    if (c->refused) throw SideFileRefused(c->path, c->refused->What());
    return LockConflict{"AREAS.PRM", c->pid, where.areas};
  }
  return std::nullopt;
}

void PairLock::Release() {
  tavel_.Release();
  areas_.Release();
}

}  // namespace tavel
