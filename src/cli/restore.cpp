/*
 * Replaces the image of the pair with what the backups hold, inside EditPair, which locks before
 * and saves after. Each file is restored or left on its own.
 */
#include "cli/restore.h"

#include "cli/diff.h"
#include "cli/output.h"
#include "cli/pair_edit.h"
#include "platform/dosfs.h"

namespace tavel::cli {

int Restore(const Request& r) {
  // A pair whose AREAS.PRM a failed copy left with an incomplete last record
  // can still be put back.
  return EditPair(r.directory, true, [&](OpenPair& pair) -> std::optional<int> {
    const Version backups = ReadBackups(pair.where);
    SayMissing(backups);
    if (!backups.tavel && !backups.areas) {
      Err("tavelsetup: no backup to restore; nothing written");
      return dos::kFileNotFound;
    }
    // Copied before the first assignment, because the dry run and the change lines both compare it
    // with the changed image.
    const PairImage before = pair.image;
    if (backups.tavel) {
      pair.image.params = backups.image.params;
      // The tail belongs to the same file as the parameters, so both are replaced together.
      pair.image.tavel_tail = backups.image.tavel_tail;
    } else {
      Err("tavelsetup: " + Shown(pair.where.tavel) + " stays as it is");
    }
    if (backups.areas) {
      pair.image.areas = backups.image.areas;
      pair.image.areas_tail = backups.image.areas_tail;
    } else {
      Err("tavelsetup: " + Shown(pair.where.areas) + " stays as it is");
    }
    if (r.dry_run) return DryRun(pair, before);
    for (const std::string& line : ChangeLines(before, pair.image)) Out(line + "\n");
    return std::nullopt;
  });
}

}  // namespace tavel::cli
