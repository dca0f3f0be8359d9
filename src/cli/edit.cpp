/*
 * Lets the user change the pair's configuration as JSON text in an editor of their choice, and
 * takes the result only once it loads. Edit works inside EditPair's callback: it writes the pair's
 * dump to a scratch file, runs the editor on it through /bin/sh, reads the file back and loads it.
 * A load that fails reopens the same file at the mistake or ends the run, as the user answers. The
 * helpers above it choose the editor, build its command line and turn its exit status into a
 * message.
 */
#include "cli/edit.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "cli/diff.h"
#include "cli/output.h"
#include "cli/pair_edit.h"
#include "platform/batch_host.h"
#include "platform/host.h"
#include "platform/scratch_file.h"
#include "platform/text_escape.h"
#include "store/json.h"

namespace tavel::cli {
namespace {

// Editors that open a file at +LINE.
constexpr const char* kLineEditors[] = {"vi",   "vim",   "nvim",        "view",
                                        "nano", "emacs", "emacsclient", "sensible-editor"};

// An empty entry in PATH stands for the current directory. The loop runs while start <= size so
// that a last empty entry counts too: "/bin:" gives "/bin", then ".".
bool InPath(const std::string& name) {
  const auto path = CurrentHost().GetEnv("PATH");
  const std::string dirs = path ? *path : "/usr/local/bin:/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    if (::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The program an editor command runs first: its first word, without its
// directory.
std::string FirstWord(const std::string& editor) {
  // "  /usr/bin/vim -f" gives "vim": the blanks in front are skipped, the word ends at the next
  // blank, and what follows its last slash is kept. Blank text gives "", which EditorCommand
  // treats as unset.
  const size_t begin = editor.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  const std::string word = editor.substr(begin, editor.find_first_of(" \t", begin) - begin);
  return word.substr(word.rfind('/') == std::string::npos ? 0 : word.rfind('/') + 1);
}

// What the user answers to the question after a mistake: true to edit again.
bool EditAgain() {
  for (;;) {
    std::fputs("What now? (e)dit again, e(x)it without saving ", stderr);
    char line[256];
    // End of input counts as a no; without this the loop would ask for ever. Other answers than e
    // or x ask again.
    if (!std::fgets(line, sizeof line, stdin)) {
      std::fputc('\n', stderr);
      return false;
    }
    if (line[0] == 'e' || line[0] == 'E') return true;
    if (line[0] == 'x' || line[0] == 'X') return false;
  }
}

// How the editor ended, when not as it should: the line to say, else empty.
std::string EditorTrouble(const std::string& editor, const std::optional<int>& status) {
  // Status 130 is reported as signal 2, while 127 stays an exit status.
  const std::string name = "the editor '" + EscapeControls(editor) + "'";
  if (!status) return "tavelsetup: " + name + " could not be run";
  // The shell that runs it says a signal as 128 plus its number.
  const int signal = WIFSIGNALED(*status)                               ? WTERMSIG(*status)
                     : WIFEXITED(*status) && WEXITSTATUS(*status) > 128 ? WEXITSTATUS(*status) - 128
                                                                        : 0;
  if (signal != 0) return "tavelsetup: " + name + " was ended by signal " + std::to_string(signal);
  if (WIFEXITED(*status) && WEXITSTATUS(*status) != 0)
    return "tavelsetup: " + name + " exited with status " + std::to_string(WEXITSTATUS(*status));
  return "";
}

}  // namespace

std::string EditorCommand() {
  for (const char* name : {"VISUAL", "EDITOR"})
    if (const auto v = CurrentHost().GetEnv(name); v && !FirstWord(*v).empty()) return *v;
  return InPath("sensible-editor") ? "sensible-editor" : "vi";
}

std::vector<std::string> EditorArgs(const std::string& editor, const std::string& file,
                                    size_t line) {
  // The shell splits `editor`, so "vim -f" keeps its option. The last "sh" fills $0; without it
  // the first word after it would be missing from "$@".
  std::vector<std::string> args = {"/bin/sh", "-c", editor + " \"$@\"", "sh"};
  const std::string first = FirstWord(editor);
  if (line > 0)
    for (const char* known : kLineEditors)
      if (first == known) {
        args.push_back("+" + std::to_string(line));
        break;
      }
  args.push_back(file);
  return args;
}

int Edit(const Request& r) {
  return EditPair(r.directory, true, [&](OpenPair& pair) -> std::optional<int> {
    // Kept unchanged for the whole session: each round loads onto a copy of it, and the change
    // lines are measured against it.
    const PairImage before = pair.image;
    const std::unique_ptr<ScratchFile> scratch = [] {
      try {
        return std::make_unique<ScratchFile>("tavelsetup-", ".json");
      } catch (const std::system_error& e) {
        Err(std::string("tavelsetup: no scratch file for the editor: ") + e.what());
        return std::unique_ptr<ScratchFile>();
      }
    }();
    if (!scratch) return 1;
    const std::string shown = EscapeControls(scratch->path());
    try {
      scratch->Write(DumpJson(before));
    } catch (const std::system_error& e) {
      Err(std::string("tavelsetup: ") + e.what());
      return 1;
    }
    const std::string editor = EditorCommand();
    size_t line = 0;
    for (;;) {
      const auto status = CurrentHost().RunCommand(EditorArgs(editor, scratch->path(), line));
      // A failing exit status drops the edits even if the file was saved, so leaving vim with :cq
      // cancels.
      if (const std::string trouble = EditorTrouble(editor, status); !trouble.empty()) {
        Err(trouble + "; nothing written");
        return 1;
      }
      std::string text;
      try {
        text = ReadHostFile(scratch->path(), kMaxJsonBytes, true);
      } catch (const HostFileError& e) {
        Err("tavelsetup: " + shown + ": " +
            (e.error == EFBIG ? std::string("more than 16 MB; not read")
             : e.error == 0   ? std::string("not a regular file")
                              : std::strerror(e.error)) +
            "; nothing written");
        return 1;
      }
      // A fresh copy each round, so nothing a failed load left behind reaches the next try.
      PairImage image = before;
      const auto problem = LoadJson(text, image, [&] { return pair.NewArea(); });
      if (!problem) {
        SayProblems(image, pair.where);
        // Must come before the move below, which empties `image`. Returning nullopt rather than a
        // status lets EditPair go on with the new image.
        for (const std::string& change : ChangeLines(before, image)) Out(change + "\n");
        pair.image = std::move(image);
        return std::nullopt;
      }
      const auto place = PlaceOf(text, *problem);
      // The scratch file is not written again, so the next round shows the user's own text, at
      // this line if the place is known.
      line = place ? place->line : 0;
      Err("tavelsetup: " + shown +
          (place ? ":" + std::to_string(place->line) + ":" + std::to_string(place->column) : "") +
          ": " + EscapeControls(problem->path + ": " + problem->what));
      if (!EditAgain()) {
        Err("tavelsetup: nothing written");
        return 1;
      }
    }
  });
}

}  // namespace tavel::cli
