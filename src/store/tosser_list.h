// A tosser's list of areas as the area exports and the comparison see it,
// whatever its format: AREAS.BBS, an echo list ("na") or the EchoArea lines
// of a fidoconfig, read with its includes, variables and conditions. Each area
// has its tag and what the format gives of its path, title and AKA.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/area_lists.h"
#include "store/fidoconfig.h"

namespace tavel {

enum class ListKind { kAreasBbs, kEchoList, kFidoconfig };

// The kind a name stands for ("areas.bbs", "na", "fidoconfig", in any case).
std::optional<ListKind> ListKindNamed(std::string_view name);
// The names, for a usage message: "areas.bbs, na, fidoconfig".
std::string ListKindNames();

struct TosserArea {
  size_t line = 0;
  std::string tag;                   // upper case
  std::optional<std::string> path;   // code page 437; an echo list gives none
  std::optional<std::string> title;  // code page 437, at most 40 characters
  std::optional<std::string> aka;    // as the list writes it
  // Why the tosser keeps no directory of messages for it ("passthru area",
  // "Squish base"); empty when it does.
  std::string not_local;
  // The file the area stands in, as the include names it; empty for the
  // list's own file.
  std::string file = {};
  bool operator==(const TosserArea&) const = default;
};

struct TosserList {
  std::vector<TosserArea> areas;  // in the order of the text
  ListProblems problems;          // the lines that gave no area
  bool too_many = false;          // past the reader's bound: the rest was not read
  // What stopped a fidoconfig's reading (an include that cannot be read, a
  // loop, a bound): the list is then not to be used.
  std::optional<FidoProblem> fatal;
};

// Where a fidoconfig is, for its relative includes, the environment of its
// variables and the reader of its includes. The other kinds read no file.
struct ListSource {
  std::string path;
  FidoEnv env;
  FidoFileReader includes = ReadFidoFileFromDisk;
};

// The list of `text`, the whole top file as the caller read it.
TosserList ReadTosserList(ListKind kind, std::string_view text, const ListSource& source = {});

}  // namespace tavel
