// The tosser's own configuration in the fidoconfig format: the text files of
// "EchoArea NAME PATH [-b Msg|Squish|Jam|Passthrough] [-a AKA] [-d "text"]
// ... [LINKS]" lines, with NetmailArea, LocalArea, BadArea, DupeArea,
// EchoAreaDefaults, Address and include, the format's variables (set, [NAME])
// and its if/ifdef/ifndef/elseif/else/endif blocks. The reader gives every
// area definition with where it stands, and the lines it could not use; the
// files come through a reader the caller gives, so that the whole reading is
// a function of those files and the environment.
//
// Keywords and option names are case-insensitive. A line ending in a blank and
// a backslash goes on in the next one. "#" (or the character a commentChar
// line sets) starts a comment at the start of a line, or after a blank when a
// blank or the line end follows it. A word may be quoted ("..."). Lines end in
// LF or CR LF. A line holding a backquoted command is never run: it is named
// and skipped. The text of a file is UTF-8 where it is, else code page 437.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/records.h"

namespace tavel {

// A file larger than this is refused; the reading as a whole reads at most
// kMaxFidoFiles files and kMaxFidoBytes bytes.
constexpr size_t kMaxFidoFile = 4u << 20;
constexpr size_t kMaxFidoFiles = 1000;
constexpr size_t kMaxFidoBytes = 16u << 20;
// A line longer than this (after its continuations) is reported and skipped.
constexpr size_t kMaxFidoLine = 16384;
// How deep includes nest below the first file, and if blocks.
constexpr size_t kMaxIncludeDepth = 16;
constexpr size_t kMaxIfDepth = 64;
// The most area definitions kept, and the most problems (the rest counted).
constexpr size_t kMaxFidoAreas = 20000;
constexpr size_t kMaxFidoProblems = 10000;

enum class FidoKind { kEcho, kNetmail, kLocal, kBad, kDupe };
// The message base of an area: -b's value, or the format's Squish without it.
enum class FidoBase { kMsg, kSquish, kJam, kPassthrough, kOther };

struct FidoArea {
  std::string file;  // as named: the path given, or an include's path
  size_t line = 0;   // from 1; the first line of a continued one
  FidoKind kind = FidoKind::kEcho;
  std::string tag;  // as written
  // As written (UTF-8 or code page 437 as the file has it); for an area that
  // is taken (no FidoSkipReason) in code page 437, at most 80 characters.
  std::string path;
  FidoBase base = FidoBase::kSquish;
  std::string base_text;  // -b's value as written; empty without -b
  // -a's address, else the first Address line's; empty when there is neither.
  std::string aka;
  bool aka_given = false;  // from -a
  // -d's text in code page 437, cut to 40 characters; what it lost.
  std::string description;
  bool description_cut = false;
  size_t description_replaced = 0;
  bool passthrough = false;  // "passthrough" as the path, or -pass
  bool operator==(const FidoArea&) const = default;
};

struct FidoProblem {
  std::string file;
  size_t line = 0;  // 0: the file as a whole
  std::string what;
  bool operator==(const FidoProblem&) const = default;
};

struct Fidoconfig {
  std::vector<FidoArea> areas;        // in the order read, includes in place
  std::vector<FidoProblem> problems;  // at most kMaxFidoProblems
  size_t more_problems = 0;
  // What stopped the reading, when something did: a file that could not be
  // read (missing, not a regular file, too large), an include loop or a chain
  // too deep, too many files, bytes or areas. The areas read are then not to
  // be used.
  std::optional<FidoProblem> fatal;
};

// A file as the reader gets it: its text, or why it cannot be had. `identity`
// tells one file from another whatever its name (device and inode).
struct FidoFile {
  std::string text;
  std::string identity;
  std::optional<std::string> error;
};
using FidoFileReader = std::function<FidoFile(const std::string& path)>;
using FidoEnv = std::function<std::optional<std::string>(const std::string& name)>;

// The file at `path` on this system, at most kMaxFidoFile bytes: opened
// without blocking and refused unless a regular file.
FidoFile ReadFidoFileFromDisk(const std::string& path);

// Reads `path` and the files it includes (a relative include is taken from
// the including file's directory). [NAME] is a variable of a set line, else
// `env`'s; OS is UNIX.
Fidoconfig ReadFidoconfig(const std::string& path, const FidoEnv& env,
                          const FidoFileReader& read = ReadFidoFileFromDisk);

// Why an area is not imported, or nullptr when it is: bad and dupe areas,
// passthrough areas and bases other than a directory of *.MSG files.
const char* FidoSkipReason(const FidoArea& area);

// The number of the pair's address that `aka` (zone:net/node[.point][@domain])
// is: 0 the main address, 1 to 10 that AKA; nullopt when it is none of them or
// not an address.
std::optional<int> AkaNumberOf(const GlobalParams& params, const std::string& aka);

}  // namespace tavel
