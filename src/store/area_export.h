// The EchoMail areas of AREAS.PRM written as a tosser's list: AREAS.BBS
// ("PATH TAG"), an echo list ("TAG title") or fidoconfig ("EchoArea TAG PATH
// -b Msg [-a AKA] [-d "title"]"), and such a list merged into a file that
// has one: the file stays byte for byte, the areas it lacks are appended.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/records.h"
#include "store/image.h"
#include "store/tosser_list.h"

namespace tavel {

// One area's line, in code page 437 without its line end; `area` numbered
// from 1.
struct ExportedLine {
  size_t area = 0;
  std::string tag;
  std::string text;
};

struct AreaLines {
  std::vector<ExportedLine> lines;  // in the order of the table
  // What could not be written as the area has it, one line each
  // ("area 3: TAG: ...").
  std::vector<std::string> notes;
};

// The lines of the EchoMail areas; an area listed before under its tag, one
// without a tag and one whose path the format cannot hold are left out and
// noted.
AreaLines ExportLines(const PairImage& pair, ListKind kind);

// The first line of a new AREAS.BBS, the system's: "ORIGIN ! SYSOP" from the
// first origin line and the SysOp, whichever are there.
std::string AreasBbsSystemLine(const GlobalParams& params);

// An address as fidoconfig writes it: "zone:net/node", ".point" when not 0.
std::string FidoAddressText(const Address4D& a);

struct MergedList {
  std::string text;                // the whole file as it is to be written
  std::vector<std::string> added;  // the lines added, as written, without line ends
  std::vector<TosserArea> kept;    // the areas of the file that AREAS.PRM lacks
  // What stopped the reading of the file's areas; nothing is to be written.
  std::optional<FidoProblem> fatal;
};

// The file's text (nullopt: no file yet) with the lines of the areas it
// lacks appended, matched by tag; the bytes of the text stay as they are,
// but a last line without its line end gets one and added lines go before
// DOS end-of-file marks. Added lines are in UTF-8 with `utf8`, else in code
// page 437; they end as the file's first line does, or for a new file in LF
// with `utf8`, else in CR LF. An AREAS.BBS without its system line (a new
// one) gets it first. The areas of a fidoconfig's includes count as the
// file's (`source` says where it is); lines are added to the file itself, on
// a line of their own after an empty one when its last line goes on in the
// next.
MergedList MergeAreaLines(ListKind kind, const PairImage& pair, const AreaLines& lines,
                          std::optional<std::string_view> existing, bool utf8,
                          const ListSource& source = {});

}  // namespace tavel
