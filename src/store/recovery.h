// The edits of a session that was cut off (the terminal hung up, the program
// was told to end) before they were saved: kept beside TAVEL.PRM as
// "TAVEL.PRM.save", mode 0600, as the JSON that --dump writes plus a "kept"
// object that records the pair they were made on: the size and checksum of
// each file as loaded, and under "loaded" the values the session changed, as
// they were (in the layout of the dump: the "params" fields that differ, the
// whole "areas" when any area differs, the bytes after the records). The next
// start can offer them and `tavelsetup --load=FILE` can save them from the
// shell; when the files changed since, only the session's own changes are
// put on top of them.
//
// Kept edits are only ever written as a new file: a cut-off while older kept
// edits are still there, or while another user's file, link or FIFO stands
// under the name, takes the name past the highest in use, "TAVEL.PRM.save.1",
// ".2", ... (the first free one when the numbers run out).
// Only a kept file that is a regular file of one link, of the running user or
// of TAVEL.PRM's owner, is read; any other is left as it is and named.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/image.h"
#include "store/json.h"
#include "store/places.h"

namespace tavel {

// The host path of the pair's first kept-edits name; empty when TAVEL.PRM's
// name maps to nothing.
std::string RecoveryPath(const Places& where);

// What identifies the files a session loaded: the size of each file, the
// FNV-1a checksum of TAVEL.PRM's record and of the whole AREAS.PRM.
struct PairSums {
  uint64_t tavel_size = 0, tavel_sum = 0;
  uint64_t areas_size = 0, areas_sum = 0;
  bool operator==(const PairSums&) const = default;
};
// The sums of the pair `image` holds, TAVEL.PRM being `tavel_size` bytes long
// (its record and what stands after it, read or not).
PairSums SumsOf(const PairImage& image, uint64_t tavel_size);

// Writes `session` as new kept edits, made on `base` (the pair as loaded,
// with `base_sums`), under the first free name. Returns the host path;
// IoError on failure.
std::string WriteRecovery(const Places& where, const PairImage& session, const PairImage& base,
                          const PairSums& base_sums);

// The text of kept edits taken apart: the configuration (--dump's JSON) and,
// when the text records it, the pair they were made on.
struct KeptText {
  std::string dump;
  struct Base {
    PairSums sums;
    std::string loaded;  // JSON in the dump's layout
  };
  std::optional<Base> base;
};
// A text that is not JSON is taken as it is (the loader names its fault); a
// "kept" object that is not as written is a problem.
std::optional<JsonProblem> SplitKept(std::string_view text, KeptText& out);

// Kept edits applied to `current`, the pair as it is now (with `now`, its
// sums): the whole configuration when there is no base or the files are the
// same ones; else only what the session changed, the fields changed both ways
// keeping the current value and named in `conflicts`.
struct AppliedKept {
  PairImage image;
  bool files_changed = false;
  std::vector<std::string> conflicts;
};
std::optional<JsonProblem> ApplyKept(const KeptText& kept, const PairImage& current,
                                     const PairSums& now, const std::function<AreaRec()>& new_area,
                                     AppliedKept& out);

struct KeptEdits {
  std::string path;
  int64_t mtime = 0;  // seconds since the epoch: when they were kept
  int64_t mtime_ns = 0;
  long number = 0;  // of the name: 0 for TAVEL.PRM.save, N for TAVEL.PRM.save.N
  uid_t owner = 0;
  std::string text;  // as written
};
struct FoundKept {
  std::vector<KeptEdits> usable;  // newest first
  // The files under a kept-edits name that are not used: "PATH: WHAT".
  std::vector<std::string> refused;
};
// The kept edits of the pair (each at most 16 MB).
FoundKept FindRecovery(const Places& where);
void RemoveRecovery(const std::string& path);

// "2026-12-31 15:04", local time.
std::string KeptWhen(int64_t mtime);

}  // namespace tavel
