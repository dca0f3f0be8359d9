// The one way the program writes a file: the parameter files, their backups,
// the save journal, the recovery file and the profile (--export, File / Write
// To with Overwrite). A new version is written beside the old one and renamed
// into place, so that a failure leaves the old file whole; a symbolic link is
// written through, a file with other hard links is rewritten in place, and the
// owner, group, mode and extended attributes (ACLs included) are kept as far
// as the system allows. A FIFO or a character device is written in place, as
// it cannot be renamed over.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavel::dos {

// A file to write: its host path and the name messages give it (the DOS name
// the program keeps, or the path as the user typed it).
struct FileName {
  std::string host;
  std::string shown;
};
// The file a DOS name stands for; IoError 3 when the name cannot be mapped.
FileName DosFile(std::string_view dos_name);

// Whether the file could be replaced: its target is a regular file the user
// may write (or does not exist) in a directory the user may write.
bool CanReplace(const FileName& file);

struct ReplaceOptions {
  // The mode of the new file, always; unset: the old file's, or 0644 less the
  // umask for a file that did not exist.
  std::optional<mode_t> mode;
  // The name (code page 437, matched as DOS matches names) of the backup
  // Backup makes in the target's directory: a second name of the old file
  // that is this backup does not make the file hard-linked.
  std::string backup_leaf;
  // A new file only: the name is taken as it is (no link followed), and
  // whatever stands under it, or appears there before the commit, is left
  // alone and refused (IoError 5, errno EEXIST).
  bool new_only = false;
};

// A new version of a file, in steps so that a group of files can be replaced
// together: the constructor writes the new contents to a temporary file beside
// the target (a dangling link's target is created) with the old file's owner,
// group, attributes and mode, and flushes it; Backup keeps the old file;
// Commit puts the new one in place; Rollback puts the old one back. The
// temporary file never outlives the object. Throws IoError (5 for a target
// that is neither a regular file nor a FIFO or device).
class Replacement {
 public:
  Replacement(FileName file, std::vector<uint8_t> data, ReplaceOptions options = {});
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // The host path of the file replaced (links followed), of the new version
  // until Commit, and whether it is rewritten in place.
  const std::string& target() const { return target_; }
  const std::string& temp() const { return temp_; }
  bool in_place() const { return in_place_; }
  bool existed() const { return existed_; }
  const std::vector<uint8_t>& data() const { return data_; }

  // Makes options.backup_leaf in the target's directory the present file (a
  // hard link to it where possible, else a copy), replacing an older one.
  // Nothing when there is no present file. Throws IoError.
  void Backup();
  // The host path of the backup once made, else empty; where Backup makes
  // it (empty when it makes none).
  const std::string& backup() const { return backup_; }
  std::string BackupPath() const;
  // Puts the new contents in place. Throws IoError; the old file is then as
  // it was (an in-place rewrite that fails is undone from the backup).
  void Commit();
  // After Commit: the old file back from the backup (the backup itself when
  // it is the old file under a second name, so it is gone afterwards), or a
  // file that did not exist removed. False when that failed or there is no
  // backup.
  bool Rollback();

 private:
  [[noreturn]] void Fail(int code, int err);
  FileName file_;
  ReplaceOptions options_;
  std::string target_;  // host path of the file replaced
  std::string temp_;    // the new contents, until Commit
  std::string backup_;  // host path of the backup, once made
  std::string backup_leaf_;
  std::vector<uint8_t> data_;
  bool existed_ = false;
  bool in_place_ = false;
  bool special_ = false;        // a FIFO or a device: written in place, no backup
  bool backup_linked_ = false;  // the backup is the old file, not a copy
  bool committed_ = false;
};

// Replaces the file with `data` (a Replacement without backup). On failure
// (IoError) the old file is as it was and no temporary file is left.
void ReplaceFile(const FileName& file, const std::vector<uint8_t>& data,
                 const ReplaceOptions& options = {});
inline void ReplaceFile(std::string_view dos_name, const std::vector<uint8_t>& data) {
  ReplaceFile(DosFile(dos_name), data);
}

// The renames of the save journal's recovery: `from` over `to` (host paths),
// made durable; 0 or the errno of the failure.
int MoveEntry(const std::string& from, const std::string& to);
// Rewrites the regular file `target` in place with `data`, flushed; 0 or errno.
int RewriteInPlace(const std::string& target, const std::vector<uint8_t>& data);

// The same on entries of the directory open as `dir` (whose path `dir_path`
// names them to the step hook), so that nothing outside it can be reached:
// no link is followed, and only a regular file is rewritten.
int MoveEntryAt(int dir, const std::string& dir_path, const std::string& from,
                const std::string& to);
int RewriteInPlaceAt(int dir, const std::string& dir_path, const std::string& leaf,
                     const std::vector<uint8_t>& data);
// A new version of the entry `leaf` of `dir` with `data` and `mode`, given to
// `owner` where the system allows: written and flushed under a temporary name
// of its own, created anew, and renamed over the entry (which is replaced,
// never written through). 0 or errno.
int WriteEntryAt(int dir, const std::string& dir_path, const std::string& leaf,
                 const std::vector<uint8_t>& data, mode_t mode, uid_t owner);
// Removes the entry `leaf` of `dir`, made durable; 0 or errno.
int RemoveEntryAt(int dir, const std::string& dir_path, const std::string& leaf);

}  // namespace tavel::dos
