/*
 * Writes the areas of the parameter files as a tosser's list, or reports where such a list differs
 * from them. Both entry points split KIND:FILE first and share the helpers that read the list and
 * word a message's place. An export classifies the target and checks any existing text before
 * merging, so a refusal comes before the file is written. A comparison reads and parses the list
 * before it loads the pair, and takes its final status from the differences found.
 */
#include "cli/area_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "cli/commands.h"
#include "cli/diff.h"
#include "cli/output.h"
#include "platform/batch_host.h"
#include "platform/cp437.h"
#include "platform/host.h"
#include "platform/text_escape.h"
#include "store/area_compare.h"
#include "store/area_export.h"
#include "store/area_lists.h"
#include "store/tosser_list.h"

namespace tavel::cli {
namespace {

// An area list is a few hundred kB at the most.
constexpr size_t kMaxListFile = 4u << 20;
// The status of a comparison that could not be made, kept apart from 1, which means differences
// were found.
constexpr int kTrouble = 2;

struct KindAndFile {
  ListKind kind;
  std::string file;
};

std::optional<KindAndFile> Parse(const std::string& list) {
  // The split is at the first colon, so later ones stay in the file name: "na:C:\X" gives the file
  // "C:\X". An empty file name is refused here, and an unknown kind just below.
  const size_t colon = list.find(':');
  if (colon == std::string::npos || colon + 1 == list.size()) return std::nullopt;
  const auto kind = ListKindNamed(std::string_view(list).substr(0, colon));
  if (!kind) return std::nullopt;
  return KindAndFile{*kind, list.substr(colon + 1)};
}

std::string Name(const std::string& file) {
  return file == "-" ? std::string("standard input") : EscapeControls(file);
}

// The list's whole text; nullopt after saying why not.
std::optional<std::string> ReadList(const std::string& file, const std::string& outcome) {
  try {
    return ReadHostFile(file, kMaxListFile, true);
  } catch (const HostFileError& e) {
    // Two values of the error are not passed to strerror: EFBIG is worded with the size limit, and
    // 0 stands for something other than a regular file.
    Err("tavelsetup: " + Name(file) + ": " +
        (e.error == EFBIG ? std::string("more than 4 MB, far more than an area list")
         : e.error == 0   ? std::string("not a regular file")
                          : std::strerror(e.error)) +
        "; " + outcome);
    return std::nullopt;
  }
}

// Why a text cannot be merged line by line, or nullopt.
std::optional<std::string> NotMergeable(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return "holds NUL bytes, not a list of lines";
  size_t number = 0;
  while (!text.empty()) {
    ++number;
    const size_t end = text.find('\n');
    // The length leaves out the LF but counts a CR before it. A last line without an LF is
    // measured to the end of the text, and the line number in the message starts at 1.
    if ((end == std::string_view::npos ? text.size() : end) > kMaxListLine)
      return "line " + std::to_string(number) + " is longer than " + std::to_string(kMaxListLine) +
             " bytes";
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return std::nullopt;
}

enum class Target { kMissing, kRegular, kInPlace, kRefused };
// Sets `why` only when the answer is kRefused. stat follows symbolic links, so a link to a regular
// file counts as regular, and a dangling one as missing.
Target TargetOf(const std::string& file, std::string& why) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) {
    if (errno == ENOENT) return Target::kMissing;
    why = std::strerror(errno);
    return Target::kRefused;
  }
  if (S_ISREG(st.st_mode)) return Target::kRegular;
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) return Target::kInPlace;
  why = S_ISDIR(st.st_mode) ? "Is a directory" : "not a regular file";
  return Target::kRefused;
}

// Where a fidoconfig is and the environment of its variables, as --import
// reads one.
ListSource SourceOf(const std::string& file) {
  // The host is looked up at each call of the lambda, so a variable is read from whichever host is
  // current then.
  return {file, [](const std::string& name) { return CurrentHost().GetEnv(name); }};
}

// "FILE line N: " of a place in the list or in one of its includes.
std::string Place(const std::string& shown, const std::string& file, size_t line) {
  return (file.empty() ? shown : EscapeControls(file)) +
         (line > 0 ? " line " + std::to_string(line) : std::string()) + ": ";
}

}  // namespace

std::optional<std::string> AreaFileUsageProblem(const std::string& list) {
  if (Parse(list)) return std::nullopt;
  return "'" + EscapeControls(list) + "' is not KIND:FILE, KIND one of " + ListKindNames();
}

int ExportAreas(const AreaFileRequest& r) {
  const auto given = Parse(r.list);
  if (!given) return kTrouble;
  const std::string& file = given->file;
  const std::string shown = EscapeControls(file);
  const auto pair = ReadForExport(r.directory);
  if (!pair) return dos::kFileNotFound;
  const AreaLines lines = ExportLines(*pair, given->kind);
  for (const std::string& note : lines.notes) Err("tavelsetup: " + EscapeControls(note));

  // Stays nullopt when there is no old text to merge with: standard output, a missing file, a FIFO
  // or a device. An empty regular file gives an empty string instead, which still counts as
  // existing.
  std::optional<std::string> existing;
  if (file != "-") {
    std::string why;
    switch (TargetOf(file, why)) {
      case Target::kRefused:
        Err("tavelsetup: " + shown + ": " + why + "; nothing written");
        return 1;
      case Target::kRegular:
        existing = ReadList(file, "nothing written");
        if (!existing) return 1;
        // Checked before the merge, so a file that holds NUL bytes or an overlong line keeps its
        // contents.
        if (const auto problem = NotMergeable(*existing)) {
          Err("tavelsetup: " + shown + ": " + *problem + "; nothing written");
          return 1;
        }
        break;
      case Target::kMissing:
      case Target::kInPlace:  // a FIFO or a device takes the whole list
        break;
    }
  }
  const MergedList merged =
      MergeAreaLines(given->kind, *pair, lines, existing, r.utf8, SourceOf(file));
  if (merged.fatal) {
    Err("tavelsetup: " + Place(shown, merged.fatal->file, merged.fatal->line) +
        EscapeControls(merged.fatal->what) + "; nothing written");
    return 1;
  }
  for (const TosserArea& kept : merged.kept)
    Err("tavelsetup: " + Place(shown, kept.file, kept.line) + EscapeControls(kept.tag) +
        ": not an EchoMail area of AREAS.PRM; kept");
  if (file == "-") {
    Out(merged.text);
    return 0;
  }
  // Needs an existing text: a missing file is still written when no area was added. Standing
  // before the dry run, this also makes a dry run return 0 when nothing would be appended.
  if (existing && merged.added.empty()) {
    Err("tavelsetup: " + shown + ": nothing to change");
    return 0;
  }
  if (r.dry_run) {
    // Without --utf8 the added lines are in code page 437, so they are converted for display; with
    // it they are UTF-8 already and must not be converted twice.
    for (const std::string& line : merged.added)
      Out(EscapeControls(r.utf8 ? line : Cp437ToUtf8(line)) + "\n");
    return kWouldChange;
  }
  return WriteExportFile(file, merged.text);
}

int CompareAreas(const AreaFileRequest& r) {
  return GuardedComparison([&] {
    const auto given = Parse(r.list);
    if (!given) return kTrouble;
    const auto text = ReadList(given->file, "not compared");
    if (!text) return kTrouble;
    const TosserList list = ReadTosserList(given->kind, *text, SourceOf(given->file));
    const std::string shown = Name(given->file);
    if (list.fatal) {
      Err("tavelsetup: " + Place(shown, list.fatal->file, list.fatal->line) +
          EscapeControls(list.fatal->what) + "; not compared");
      return kTrouble;
    }
    if (list.too_many) {
      Err("tavelsetup: " + shown +
          ": more areas than a list of the pair's could hold; not compared");
      return kTrouble;
    }
    // Unlike the two refusals above, these lines do not stop the comparison; they are reported and
    // the rest is still compared.
    for (const ListProblem& p : list.problems.problems)
      // A fidoconfig's problems come with no tag and say what became of the line.
      Err("tavelsetup: " + Place(shown, p.file, p.line) +
          (p.tag.empty()
               ? EscapeControls(p.what)
               : EscapeControls(p.tag) + ": " + EscapeControls(p.what) + "; not compared"));
    if (list.problems.more > 0)
      Err("tavelsetup: " + shown + ": " + std::to_string(list.problems.more) +
          " more lines not compared");
    const auto pair = ReadForExport(r.directory);
    if (!pair) return kTrouble;
    const std::vector<std::string> lines = CompareAreaLists(*pair, list, shown);
    for (const std::string& line : lines) Out(line + "\n");
    // Only disagreements decide between 0 and 1; the problems reported above do not change the
    // status.
    return lines.empty() ? 0 : 1;
  });
}

}  // namespace tavel::cli
