// The Area menu: the areas manager and its dialogs, the area editor, the
// default attributes window and the imports from other programs' area files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/records.h"
#include "store/imports.h"

namespace tavel {

void AreasManager(uint8_t& position, bool& escaped);  // position 4

// ---- Inserting and deleting ------------------------------------------------

// Inserts a new default area as area `position` (1 to Count() + 1). With
// `ask` and `position` the last area, the operator chooses Before or After.
// A full table shows the refusal box and changes nothing: callers see the
// outcome in Areas.Count().
void InsertArea(int position, bool ask);
// Asks, then removes area `position`; the only area becomes a new default
// area instead. True when the operator declined and nothing changed.
bool DeleteArea(int position);

// ---- Area editor -------------------------------------------------------------

// Edits area `area` (not a passthru area) in place until Esc; the current
// field is kept in MenuState.area_editor.
void AreaEditor(int area);

// ---- Default message attributes ----------------------------------------------

// Switches the Private, Crash, File attach and Kill/Sent bits of the area's
// default attributes until Esc; the other bits are never touched.
void AttributesEditor(int area);
// The short forms of the set attributes: "Pvt ", "Crash ", "F/A ", "K/S".
std::string AttributesText(const AreaRec& area);

// ---- Imports -----------------------------------------------------------------
// (the records and their mapping are the store's: store/imports.h)

// Asks for the file, then imports its areas after area `current` (0 on an
// empty table). True when the file was read, also when nothing was taken.
bool ImportFolderFd(int current);
bool ImportMessagesRa(int current);
// The import after the question: looks `file` up and inserts its records.
bool ImportAreasFrom(ImportSource source, std::string_view file, int current);

}  // namespace tavel
