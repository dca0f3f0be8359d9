#include "app/param_files.h"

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
LoadedPair g_loaded;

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
}

void ReadTavelFile(const std::string& name) {
  const TavelFile file = ReadTavel(name, 0);
  TakeTavel(State.pair, file, name, {});
  MainAddressText = AddressText(Params.MainAddress());
  g_loaded.tavel = file.loaded;
}

void ReadAreasFile(const std::string& name) {
  // A file of more records than the table holds is refused unread: loading
  // part of it would lose the rest at the next save.
  const AreasFile file = ReadAreas(name);
  TakeAreas(State.pair, file, name, {});
  g_loaded.areas = file.loaded;
}

void CreateTavelFile(const std::string& name) {
  Params = GlobalParams{};
  DefaultParams(Params);
  dos::ReplaceFile(name, {Params.bytes.begin(), Params.bytes.end()});
  MainAddressText = AddressText(Params.MainAddress());
  g_loaded.tavel = StampNow(name, gp::kSize);
}

void CreateAreasFile(const std::string& name) {
  const AreaRec rec = NewArea(CurrentPlaces());
  dos::ReplaceFile(name, {rec.bytes.begin(), rec.bytes.end()});
  Areas.Append(rec);
  g_loaded.areas = StampNow(name, ar::kSize);
}

void LoadFoundParamFiles(const ParamLocation& where) {
  EnterPlaces(where);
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
  return saved;
}

void KeepUnsavedEdits() {
  WriteRecovery(CurrentPlaces(), State.pair);
}

std::optional<KeptEdits> FindKeptEdits() {
  return FindRecovery(CurrentPlaces());
}

bool UseKeptEdits(const std::string& text) {
  PairImage image = State.pair;
  const Places where = CurrentPlaces();
  const auto problem = LoadJson(text, image, [&] { return NewArea(where); });
  if (problem) return false;
  Params = image.params;
  MainAddressText = AddressText(Params.MainAddress());
  State.pair.areas = std::move(image.areas);
  return true;
}

void DropKeptEdits() {
  RemoveRecovery(CurrentPlaces());
}

std::string FatalMessage(const dos::IoError& error) {
  std::string file = error.file;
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
