// The EchoArea lines of a fidoconfig text, as the area exports and the
// comparison need them: tag, directory, message base, AKA and description of
// each line of the text itself. Includes, variables and conditions are not
// looked at; "EchoAreaDefaults" gives its -b, -a and -pass to the lines after it
// until the next one ("EchoAreaDefaults OFF" ends it). A line without -b and
// without a default is a Squish base, as the format has it.
//
// Keywords are case-insensitive; "#" starts a comment at the start of a line
// or after a blank; a description is one word or a quoted text. Lines end in
// LF or CR LF.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/area_lists.h"

namespace tavel {

struct EchoAreaLine {
  size_t line = 0;
  std::string tag;                 // upper case
  std::string path;                // as the line gives it
  std::string base;                // "msg", "squish", "jam", "passthrough" (lower case)
  std::optional<std::string> aka;  // -a, else the default's, else the first Address line before it
  std::optional<std::string> description;  // -d, its quotes taken off
  bool operator==(const EchoAreaLine&) const = default;
};

struct EchoAreaLines {
  std::vector<EchoAreaLine> areas;  // of any base, at most kMaxListedEchoes
  ListProblems problems;
  bool too_many = false;
};

// The text's own EchoArea lines, in the order of the text.
EchoAreaLines ReadEchoAreaLines(std::string_view text);

}  // namespace tavel
