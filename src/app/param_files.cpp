/*
 * Keeps the parameter pair in memory in step with its two files, on top of the store's functions.
 * EnterPlaces comes first, since it sets the directories from which later calls build their file
 * names. Loading, creating and saving then each update the session state together with two records
 * kept here: g_loaded, the stamps of the files, and g_base, the contents they had. Change
 * detection compares the disk with g_loaded, while kept edits are written against g_base, so both
 * must follow each load and save.
 */
#include "app/param_files.h"

#include <algorithm>

#include "platform/dos_names.h"
#include "platform/replace.h"
#include "session/state.h"
#include "store/fields.h"
#include "store/image.h"
#include "store/json.h"
#include "store/pair.h"
#include "store/read.h"

namespace tavel {
namespace {

PlaceSources g_sources;
// Stamps taken when each file was read, created or saved; ChangedParamFiles compares the disk with
// them.
LoadedPair g_loaded;
// The pair as loaded or last saved: what kept edits are made on.
PairImage g_base;
std::vector<std::string> g_kept_notes;

// Names are joined without a separator, so a directory must be empty or end in a backslash:
// "C:\T\" gives "C:\T\TAVEL.PRM". The found flags are not filled in here.
Places CurrentPlaces() {
  Places where;
  where.program_dir = ProgramDir;
  where.mail_dir = MailDir;
  where.tavel = ProgramDir + "TAVEL.PRM";
  where.areas = MailDir + "AREAS.PRM";
  return where;
}

}  // namespace

void SetPlaceSources(PlaceSources sources) {
  g_sources = std::move(sources);
}

ParamLocation LocateParamFiles() {
  return Locate(g_sources);
}

void EnterPlaces(const ParamLocation& where) {
  Areas.Clear();
  ProgramDir = where.program_dir;
  MailDir = where.mail_dir;
  g_loaded = {};
  g_base = {};
  g_kept_notes.clear();
}

void ReadTavelFile(const std::string& name) {
  const TavelFile file = ReadTavel(name, 0);
  TakeTavel(State.pair, file, name, {});
  // This text is derived from Params, so it is rebuilt wherever Params is replaced.
  MainAddressText = AddressText(Params.MainAddress());
  g_loaded.tavel = file.loaded;
  g_base.params = Params;
}

void ReadAreasFile(const std::string& name) {
  // A file of more records than the table holds is refused unread: loading
  // part of it would lose the rest at the next save.
  const AreasFile file = ReadAreas(name);
  TakeAreas(State.pair, file, name, {});
  g_loaded.areas = file.loaded;
  g_base.areas = file.areas;
}

void CreateTavelFile(const std::string& name) {
  Params = GlobalParams{};
  DefaultParams(Params);
  dos::ReplaceFile(name, {Params.bytes.begin(), Params.bytes.end()});
  MainAddressText = AddressText(Params.MainAddress());
  g_loaded.tavel = StampNow(name, gp::kSize);
  g_base.params = Params;
}

// Expects the empty table EnterPlaces leaves, because g_base is set to this one record. The file
// is written before the append, so a failed write adds no area.
void CreateAreasFile(const std::string& name) {
  const AreaRec rec = NewArea(CurrentPlaces());
  dos::ReplaceFile(name, {rec.bytes.begin(), rec.bytes.end()});
  Areas.Append(rec);
  g_loaded.areas = StampNow(name, ar::kSize);
  g_base.areas = {rec};
}

void LoadFoundParamFiles(const ParamLocation& where) {
  EnterPlaces(where);
  // Both files are checked before either is read, so a missing AREAS.PRM does not leave TAVEL.PRM
  // loaded alone.
  if (!where.tavel_found) throw dos::IoError(dos::kFileNotFound, where.tavel);
  if (!where.areas_found) throw dos::IoError(dos::kFileNotFound, where.areas);
  ReadTavelFile(where.tavel);
  ReadAreasFile(where.areas);
}

void RememberParamFiles() {
  g_loaded = StampPair(CurrentPlaces(), g_loaded);
}

std::vector<std::string> ChangedParamFiles() {
  return ChangedFiles(CurrentPlaces(), g_loaded);
}

std::vector<std::string> ReadOnlyParamFiles() {
  return ReadOnlyFiles(CurrentPlaces());
}

Saved WriteParamFiles() {
  Params.Set(gp::FormatVersion, gp::kCurrentFormatVersion);
  Params.Set(gp::FormatRevision, gp::kCurrentFormatRevision);
  const Places where = CurrentPlaces();
  const PairImage& image = State.pair;
  const Saved saved = SavePair(where, image);
  // What is on disk now is what the run holds.
  if (saved.tavel) g_loaded.tavel = StampNow(where.tavel, image.TavelBytes().size());
  if (saved.areas) g_loaded.areas = StampNow(where.areas, image.AreasBytes().size());
  // Reached only when the save did not throw; after a failure g_base still holds the earlier pair,
  // and unsaved edits can still be told from it.
  g_base = image;
  return saved;
}

std::string KeepUnsavedEdits() {
  return WriteRecovery(CurrentPlaces(), State.pair, g_base,
                       SumsOf(g_base, g_loaded.tavel.stamp.size));
}

FoundKept FindKeptEdits() {
  FoundKept found = FindRecovery(CurrentPlaces());
  for (const std::string& line : found.refused)
    g_kept_notes.push_back("tavelsetup: " + line + "; not used, left as it is");
  return found;
}

// Compares with the pair in memory, so the answer is about the files only while that pair is still
// as loaded.
bool KeptFilesChanged(const KeptEdits& kept) {
  KeptText text;
  if (SplitKept(kept.text, text) || !text.base) return false;
  return text.base->sums != SumsOf(State.pair, g_loaded.tavel.stamp.size);
}

int64_t ParamFilesTime() {
  // The later of the two times counts, and the division drops the fraction: 1999999999 ns gives 1.
  return std::max(g_loaded.tavel.stamp.mtime_ns, g_loaded.areas.stamp.mtime_ns) / 1000000000;
}

bool UseKeptEdits(const KeptEdits& kept, std::vector<std::string>& conflicts) {
  const Places where = CurrentPlaces();
  KeptText text;
  AppliedKept applied;
  // Both calls return a true value on failure. The result is built in `applied`, and the session
  // takes it over only after both succeed.
  if (SplitKept(kept.text, text) ||
      ApplyKept(
          text, State.pair, SumsOf(State.pair, g_loaded.tavel.stamp.size),
          [&] { return NewArea(where); }, applied))
    return false;
  Params = applied.image.params;
  MainAddressText = AddressText(Params.MainAddress());
  State.pair.areas = std::move(applied.image.areas);
  conflicts = std::move(applied.conflicts);
  return true;
}

void DropKeptEdits(const std::string& path) {
  RemoveRecovery(path);
}

std::vector<std::string> KeptEditsNotes() {
  return g_kept_notes;
}

std::string FatalMessage(const dos::IoError& error) {
  std::string file = error.file;
  // The host's name is added in brackets only when it exists and differs from the program's own.
  if (const auto host = dos::HostPath(error.file); host && *host != error.file)
    file += " (" + *host + ")";
  return ErrorLine(error, file);
}

std::string FatalMessage(const TooManyAreas& error) {
  return ErrorLine(error, error.file);
}

std::string FatalMessage(const ParamFilesInUse& error) {
  return ErrorLine(error, error.conflict.file);
}

}  // namespace tavel
