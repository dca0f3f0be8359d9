// --get, --set, --delete-area and --areas: one field of the pair, named as
// --diff names it, read or set as the screen's editor for that field takes a
// value, areas appended and deleted, and the areas one a line.
#pragma once

#include <string>
#include <vector>

#include "cli/commands.h"

namespace tavel::cli {

// One change of --set (NAME=VALUE) or --delete-area (TAG or N), in the order
// given.
struct FieldChange {
  bool delete_area = false;
  std::string name;  // the field, or the area to delete
  std::string value;
};

// Prints the value of the field `name` ("SysOp", "Akas[2]",
// "area[FIDO.SYSOP].OriginNumber", "area[12].Title"). 0, or 1 for a name
// that names no field.
int GetField(const Request& r, const std::string& name);

// Applies the changes in order through the command line's one change
// sequence and prints what changed, one line a change as --diff writes it.
// A value the editor would refuse ends it with the field's name and the
// reason (exit 1), nothing written. With `dry_run` nothing is written: exit
// 1 when something would change, 0 when nothing would.
int SetFields(const Request& r, const std::vector<FieldChange>& changes, bool dry_run);

// The areas one a line: number, kind, tag, title, path, origin number and
// address number; aligned under a heading on a terminal, else separated by
// tabs.
int ListAreas(const Request& r);

}  // namespace tavel::cli
