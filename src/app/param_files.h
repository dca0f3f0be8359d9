// The full-screen program's pair: the store's places, lock, loads and save on
// the run's state (Params, Areas, ProgramDir, MailDir), without any screen.
// The dialogs (pair_dialogs.cpp) sit on top of these.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/dosfs.h"
#include "store/errors.h"
#include "store/lock.h"
#include "store/places.h"
#include "store/recovery.h"
#include "store/save.h"

namespace tavel {

using ParamLocation = Places;
using ParamLock = PairLock;

// Where the files are looked for in this run: the command line's DIRECTORY,
// if any, in TAVEL's place.
void SetPlaceSources(PlaceSources sources);
// Finds the pair by the rules of the run's sources; changes nothing.
ParamLocation LocateParamFiles();

// Sets ProgramDir and MailDir and clears the table, for a load at `where`.
void EnterPlaces(const ParamLocation& where);
// Reads TAVEL.PRM (its record) into Params and MainAddressText, and AREAS.PRM
// into Areas, refusing what the program cannot use: IoError (100 for a short
// TAVEL.PRM or an incomplete last area), TooManyAreas.
void ReadTavelFile(const std::string& name);
void ReadAreasFile(const std::string& name);
// Creates a missing file with the values of a new one, and takes them.
void CreateTavelFile(const std::string& name);
void CreateAreasFile(const std::string& name);
// Loads the pair from `where` with no prompt: a missing file is an IoError (2).
void LoadFoundParamFiles(const ParamLocation& where);

// Remembers TAVEL.PRM and AREAS.PRM (of ProgramDir and MailDir) as they are
// now; done by the loaders and after a failed save.
void RememberParamFiles();
// The files of the pair ("TAVEL.PRM", "AREAS.PRM", in that order) changed,
// vanished or appeared since they were remembered.
std::vector<std::string> ChangedParamFiles();
// The full names of the files of the pair that cannot be replaced (read-only
// file, or read-only directory), TAVEL.PRM first.
std::vector<std::string> ReadOnlyParamFiles();

// Writes the pair from memory (the format bytes of TAVEL.PRM set to 20 and 0)
// by the store's save: only the files whose bytes change. IoError on failure,
// with what was replaced put back.
Saved WriteParamFiles();

// The edits of a session that was cut off, kept beside TAVEL.PRM. Written
// from memory, with the pair as loaded, under a new name (its path;
// IoError). Found: the usable ones newest first, and the files under a
// kept-edits name that are not used, which are remembered for
// KeptEditsNotes.
std::string KeepUnsavedEdits();
FoundKept FindKeptEdits();
// Whether the files changed since the kept edits were made on them (false
// for kept edits that do not record it).
bool KeptFilesChanged(const KeptEdits& kept);
// When the files were last changed, seconds since the epoch.
int64_t ParamFilesTime();
// Takes the kept edits into memory: the whole configuration, or over files
// changed since only what the session changed, the fields changed both ways
// named in `conflicts`. False when the text is not kept edits.
bool UseKeptEdits(const KeptEdits& kept, std::vector<std::string>& conflicts);
void DropKeptEdits(const std::string& path);
// "tavelsetup: PATH: WHAT; not used, left as it is", for each file under a
// kept-edits name that FindKeptEdits passed over.
std::vector<std::string> KeptEditsNotes();

// The one line on standard error for a fatal error of the full-screen
// program.
std::string FatalMessage(const dos::IoError& error);
std::string FatalMessage(const TooManyAreas& error);
// "tavelsetup: TAVEL.PRM is in use by another tavelsetup (process N)".
std::string FatalMessage(const ParamFilesInUse& error);

}  // namespace tavel
