// The text lists of areas that a mail installation keeps: the tosser's
// AREAS.BBS (a "PATH TAG [NODE]..." line per area) and the network's echo
// lists (a "TAG description" line per echo, files such as FIDONET.NA). Both
// readers take the whole text and give the entries and the lines they could
// not use; they keep bounded memory whatever the text holds.
//
// Lines end in LF or CR LF; a byte-order mark at the start and DOS end-of-file
// marks (Ctrl-Z) at the end are dropped; blank lines and lines whose first
// non-blank character is ";" are skipped. A line in UTF-8 is taken as such,
// any other line as code page 437. Tags are 1 to 40 printable ASCII
// characters, kept in upper case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavel {

// A line longer than this is reported and skipped.
constexpr size_t kMaxListLine = 4096;
// The most lines not used that a reading keeps; the rest are only counted.
constexpr size_t kMaxListProblems = 10000;
// The most areas an AREAS.BBS reading keeps: five times what the table holds,
// so that a list stopped there could never have fitted it.
constexpr size_t kMaxListedAreas = 1000;
// The most echoes an echo list reading keeps.
constexpr size_t kMaxListedEchoes = 20000;

// The text rules the readers of area lists share (the fidoconfig reader too).
// Whether `s` is all UTF-8.
bool IsUtf8(std::string_view s);
// Text in code page 437: from UTF-8 when `utf8`, else as it stands; tabs
// become blanks, characters code page 437 lacks and control characters "?",
// counted.
struct Cp437Text {
  std::string text;
  size_t replaced = 0;
};
Cp437Text ToCp437(std::string_view s, bool utf8);
// A word as a message shows it: UTF-8, at most 40 characters and "..." after.
std::string ShownWord(std::string_view word, bool utf8);
// Why `word` cannot be a tag, or nullptr when it can.
const char* TagProblem(std::string_view word);
std::string UpperTag(std::string_view tag);

// A line that gave nothing: its number from 1, its first word (the tag, or
// what stands there) shown in UTF-8 and cut to 40 characters, and why.
struct ListProblem {
  size_t line = 0;
  std::string tag;
  std::string what;
  std::string file = {};  // a fidoconfig's include it is in; empty for the list's own file
  bool operator==(const ListProblem&) const = default;
};

struct ListProblems {
  std::vector<ListProblem> problems;  // at most kMaxListProblems
  size_t more = 0;                    // the problems past them
  void Add(ListProblem p);
};

// One area of AREAS.BBS: the tag in upper case, the path in code page 437
// (at most 80 characters): a directory of messages, or a QuickBBS board
// number, kept as it stands.
struct ListedArea {
  size_t line = 0;
  std::string tag;
  std::string path;
  bool operator==(const ListedArea&) const = default;
};
struct AreasBbs {
  std::vector<ListedArea> areas;
  // The passthru lines whose tag could be one (upper case), among the
  // problems too: the tosser has these areas without a directory.
  std::vector<ListProblem> passthru;
  ListProblems problems;
  bool too_many = false;  // past kMaxListedAreas: the rest was not read
};
// The first line that is neither blank nor a comment is the system's origin
// line and is skipped. A path starting with "#" is a passthru area, one
// starting with "$" a Squish base and one with "!" a JAM base: none is taken;
// a tag listed before is not taken again; each such line is a problem.
AreasBbs ReadAreasBbs(std::string_view text);

// One echo of an echo list: the tag in upper case and its description as a
// title, in code page 437 and at most 40 characters, with what the title lost.
struct EchoTitle {
  size_t line = 0;
  std::string tag;
  std::string title;
  bool cut = false;     // the description was longer than 40 characters
  size_t replaced = 0;  // characters code page 437 lacks, and control
                        // characters, written as "?"
  bool operator==(const EchoTitle&) const = default;
};
struct EchoList {
  std::vector<EchoTitle> echoes;
  ListProblems problems;
  bool too_many = false;  // past kMaxListedEchoes: the rest was not read
};
// A tag listed before keeps its first description.
EchoList ReadEchoList(std::string_view text);

}  // namespace tavel
