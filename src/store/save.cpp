/*
 * Replaces the changed files of the pair as one step and tells which files have changed since the
 * load or cannot be replaced. SavePair prepares the temporary files, then writes the journal,
 * makes the backups, and only then commits TAVEL.PRM and AREAS.PRM, in that order. The journal is
 * removed both after success and after a failed step has been rolled back.
 */
#include "store/save.h"

#include <algorithm>
#include <optional>

#include "platform/dosfs.h"
#include "platform/file_io.h"
#include "platform/held_signals.h"
#include "platform/replace.h"
#include "store/journal.h"

namespace tavel {
namespace {

std::function<void()> g_save_pause;

// Whether the file holds exactly `bytes`; only a file of their size is read.
bool Holds(const std::string& dos_name, const Bytes& bytes) {
  // A file that is missing or cannot be read counts as different, so SavePair goes on to write it.
  try {
    dos::InFile in(dos_name);
    if (in.size() != bytes.size()) return false;
    Bytes now(bytes.size());
    return in.Read(now.data(), now.size()) == now.size() && now == bytes;
  } catch (const dos::IoError&) {
    return false;
  }
}

JournalEntry EntryOf(const dos::Replacement& r) {
  JournalEntry e;
  e.target = r.target();
  e.temp = r.temp();
  e.size = r.data().size();
  e.sum = dos::Fnv1a(r.data().data(), r.data().size());
  e.in_place = r.in_place();
  e.backup = r.BackupPath();
  return e;
}

}  // namespace

LoadedPair StampPair(const Places& where, const LoadedPair& before) {
  return {StampNow(where.tavel, before.tavel.covered), StampNow(where.areas, before.areas.covered)};
}

std::vector<std::string> ChangedFiles(const Places& where, const LoadedPair& loaded) {
  std::vector<std::string> changed;
  const LoadedPair now = StampPair(where, loaded);
  if (now.tavel.stamp != loaded.tavel.stamp) changed.emplace_back("TAVEL.PRM");
  if (now.areas.stamp != loaded.areas.stamp) changed.emplace_back("AREAS.PRM");
  return changed;
}

std::vector<std::string> ReadOnlyFiles(const Places& where) {
  std::vector<std::string> names;
  for (const std::string& name : {where.tavel, where.areas}) {
    const auto host = dos::HostPath(name);
    // A name that maps to no host path is listed as well.
    if (!host || !dos::CanReplace({*host, name})) names.push_back(name);
  }
  return names;
}

Saved SavePair(const Places& where, const PairImage& image) {
  Saved saved;
  const Bytes tavel_bytes = image.TavelBytes(), areas_bytes = image.AreasBytes();
  saved.tavel = !Holds(where.tavel, tavel_bytes);
  saved.areas = !Holds(where.areas, areas_bytes);
  // An unchanged pair leaves here, before any journal or backup is made.
  if (!saved.Any()) return saved;

  // Held first, released last: the temporary files are gone and both files
  // are whole, new or old, before a signal can end the program.
  const dos::SignalsHeld held;
  std::optional<dos::Replacement> tavel, areas;
  if (saved.tavel)
    tavel.emplace(dos::DosFile(where.tavel), tavel_bytes, dos::ReplaceOptions{{}, "TAVEL.BAK"});
  if (saved.areas)
    areas.emplace(dos::DosFile(where.areas), areas_bytes, dos::ReplaceOptions{{}, "AREAS.BAK"});

  std::vector<JournalEntry> entries;
  for (const auto* r : {&tavel, &areas})
    if (*r) entries.push_back(EntryOf(**r));
  // Must stand between the temporary files, whose names and sums it lists, and the first Commit,
  // so that a save cut off between the two commits leaves a record.
  WriteJournal(where, entries);  // its failures name TAVEL.PRM
  bool tavel_done = false;
  try {
    // Both backups come before either commit, so a backup that fails leaves neither file replaced.
    if (tavel) tavel->Backup();
    if (areas) areas->Backup();
    if (tavel) {
      tavel->Commit();
      tavel_done = true;
    }
    if (g_save_pause) g_save_pause();
    if (areas) areas->Commit();
  } catch (const dos::IoError&) {
    // Only TAVEL.PRM can need putting back: the commit of AREAS.PRM is the last step in the block.
    if (tavel_done) tavel->Rollback();  // the first failure is the one reported
    RemoveJournal(where);
    throw;
  }
  RemoveJournal(where);
  return saved;
}

void SetSavePauseHook(std::function<void()> hook) {
  g_save_pause = std::move(hook);
}

}  // namespace tavel
