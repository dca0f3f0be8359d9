// --diff and --fields: what differs between the pair and its backups or
// another version of it, one line a change, and every field of one file, one
// line each. Both take no lock and write nothing but their output.
#pragma once

#include <functional>

#include "cli/commands.h"

namespace tavel::cli {

// The pair against its backups (r.file empty), or against r.file: a
// directory holding a pair, or JSON as --dump writes it ("-": standard
// input). 0 when nothing differs, 1 when something does, 2 on trouble: a file
// that cannot be read or that the program would refuse to load, a bad OTHER,
// a failed write of the output.
int Diff(const Request& r);

// Every field of the file r.file ("-": standard input): TAVEL.PRM,
// AREAS.PRM, one of their backups or JSON, told apart by content and size.
// 0, or 2 as Diff.
int Fields(const Request& r);

// Runs a comparison: the failures that end a run (a file that cannot be read
// or that the program would refuse to load, a bad directory) become one line
// and status 2, as does a failed write of the output; else `body`'s status.
int GuardedComparison(const std::function<int()>& body);

}  // namespace tavel::cli
