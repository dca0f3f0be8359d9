// --diff and --fields: what differs between the pair and its backups or
// another version of it, one line a change, and every field of one file, one
// line each. Both take no lock and write nothing but their output.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "store/image.h"
#include "store/places.h"

namespace tavel::cli {

// One version of the pair: its image, and of each file its name as the line
// of a missing one gives it and whether it is there.
struct Version {
  PairImage image;
  bool tavel = false, areas = false;
  std::string tavel_leaf = "TAVEL.PRM", areas_leaf = "AREAS.PRM";
  std::string tavel_name, areas_name;  // DOS names
};

// TAVEL.BAK and AREAS.BAK, where a save of the pair of `where` puts them (in
// the directory of the file a link names); a backup that is not there is
// not read.
Version ReadBackups(const Places& where);

// The lines of what changed from `before` to `after`, in the run's colours.
// A change that only the bytes after a text in its field make is shown
// with those bytes, so that a change is never without its line.
std::vector<std::string> ChangeLines(const PairImage& before, const PairImage& after);

// Says on standard error, one line each, which files of `v` are not there;
// true when any.
bool SayMissing(const Version& v);

// What changed from the backups to the pair (r.file empty), or from r.file
// to the pair, the old side first: r.file a directory holding a pair, or
// JSON as --dump writes it ("-": standard input), taken as --load would take
// it. 0 when nothing differs, 1 when something does (a file that one side
// lacks, said on standard error, too), 2 on trouble: a file that cannot be
// read or that the program would refuse to load, a bad OTHER, a failed write
// of the output.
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
