// The edits of a session that was cut off (the terminal hung up, the program
// was told to end) before they were saved: kept in a recovery file beside
// TAVEL.PRM, "TAVEL.PRM.save", mode 0600, as the JSON that --dump writes, so
// that the next start can offer them and `tavelsetup --load=FILE` can save
// them from the shell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/image.h"
#include "store/places.h"

namespace tavel {

// The host path of the pair's recovery file; empty when TAVEL.PRM's name maps
// to nothing.
std::string RecoveryPath(const Places& where);

// Writes the image as the recovery file, replacing an older one. IoError on
// failure.
void WriteRecovery(const Places& where, const PairImage& image);

struct KeptEdits {
  std::string path;
  int64_t mtime = 0;  // seconds since the epoch: when they were kept
  std::string text;   // the JSON
};
// The recovery file of the pair, when there is one that can be read (at most
// 16 MB).
std::optional<KeptEdits> FindRecovery(const Places& where);
void RemoveRecovery(const Places& where);

// "2026-12-31 15:04", local time.
std::string KeptWhen(int64_t mtime);

}  // namespace tavel
