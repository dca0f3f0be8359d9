// The top of the program: start-up, the main loop with the menu bar, the end;
// and the two parameter files, loaded once at start and saved on leaving.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "app/param_files.h"
#include "store/errors.h"

namespace tavel {

// Runs the whole program on the current host; returns the exit status. A
// failed file operation propagates as dos::IoError, an AREAS.PRM that holds
// more areas than the table takes as TooManyAreas, a pair another copy of the
// program holds as ParamFilesInUse (before anything is shown).
int RunProgram();
// The same on a pair already located and locked by the caller.
int RunProgram(const ParamLocation& where);

// Installs the terminal host, runs the program, restores the terminal and
// reports a fatal file error; returns the process exit status.
int RunOnTerminal();

// ---- Desktop and menu bar ----------------------------------------------------

// Draws the menu bar, the lines, the shaded work area and the empty help line,
// and saves the result in kDesktopSlot.
void DrawDesktop();
// The program information window, until a key or about two seconds; the key
// and every key typed ahead are dropped. Leaves the screen as it found it.
void ShowTitleWindow();
// Sets ConfigChanged for a record of another format version, and switches
// the PID line on (setting ConfigChanged) when it and the tear line are off.
void NormaliseParams();
// One run of the menu bar from the File menu until the operator leaves.
void FileMenu();

// ---- Parameter files --------------------------------------------------------

// Finds ProgramDir and MailDir, loads TAVEL.PRM and AREAS.PRM (offering to
// create a missing one). `cancelled` is set when the operator declined.
void LoadParamFiles(bool& cancelled);
// The same on a pair already located (and locked).
void LoadParamFiles(const ParamLocation& where, bool& cancelled);
// The warning box for a pair that cannot be saved, naming its first file
// that cannot be replaced.
void WarnIfReadOnly();
// Offers the newest edits a cut-off session kept, before the menus: Y takes
// them as unsaved edits, N deletes them, Esc keeps them for later. The path
// of the kept edits taken, to remove once they have had their use; empty
// when none were taken, or when some fields changed both ways, which keeps
// them.
std::string OfferKeptEdits();
// Asks whether to save; Y writes both files, Esc sets Cancelled. Before the
// writing, each file another program changed since the load is shown and
// may be left alone (N, Esc); a save that fails is shown in the error box.
// Either way nothing is written, Cancelled is set and the edits are kept.
void SavePrompt();

}  // namespace tavel
