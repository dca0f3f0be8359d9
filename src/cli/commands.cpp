/*
 * Carries out the check, dump, export and load actions on the TAVEL and AREAS file pair. The
 * reading actions locate the pair, settle a save left unfinished, and only then read it into a
 * PairImage; that order keeps them from working on a half-saved pair. Load instead reads its input
 * first and hands EditPair a callback that changes the open image and either ends with a status or
 * lets the save go ahead. Results go to standard output and complaints to standard error, so
 * output can be piped while the returned int tells the outcome.
 */
#include "cli/commands.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/diff.h"
#include "cli/output.h"
#include "cli/pair_edit.h"
#include "platform/batch_host.h"
#include "platform/cp437.h"
#include "platform/replace.h"
#include "platform/side_file.h"
#include "platform/text_escape.h"
#include "store/check.h"
#include "store/journal.h"
#include "store/json.h"
#include "store/lock.h"
#include "store/pair.h"
#include "store/profile.h"
#include "store/read.h"
#include "store/recovery.h"
#include "store/rules.h"

namespace tavel::cli {
namespace {

Places Where(const Request& r) {
  return Locate({r.directory, MissingDir::kRefuse});
}

// A save that a process which ended left unfinished is finished (or undone)
// before the pair is read; a reader that may not write the pair cannot, and
// refuses to read the half-saved pair.
void Settle(const Places& where) {
  // The usual case ends here, without the lock being touched.
  if (!NeedsRecovery(where)) return;
  PairLock lock;
  // Recovery runs only when the result of Acquire tests false; either way the journal check below
  // decides whether reading may go on.
  if (!lock.Acquire(where))
    for (const std::string& line : RecoverPair(where)) Err(line);
  lock.Release();
  // The journal is looked at afresh instead of relying on the recovery having worked. If it still
  // shows an ended save, the throw keeps the caller from reaching its read.
  if (CheckJournal(where).state == JournalState::kEnded)
    throw FileRefused(Shown(where.tavel) +
                      ": a save of the pair did not finish, and this user may not finish it");
}

// The text of the problem may quote bytes from the files, so it is escaped before it reaches a
// terminal.
std::string FileLine(const Problem& p, const Places& where) {
  return Shown(p.file == PairFile::kTavel ? where.tavel : where.areas) + ": " + p.where + ": " +
         EscapeControls(p.what);
}

// The pair whole, as --dump and --export need it: a missing file is reported
// (nullopt: exit 2); `keep_tail` keeps what stands after the records.
std::optional<PairImage> ReadImage(const Places& where, bool keep_tail) {
  // Without keep_tail the limit passed is 0, and the rules below then keep neither the tail nor a
  // partial record.
  const PairRead r = ReadPair(where, keep_tail ? kMaxTavelTail : 0);
  const PairRules rules{.keep_tail = keep_tail, .keep_partial = keep_tail};
  PairImage image;
  // A read error is thrown before `found` is tested, so a file that could not be read is not
  // reported as missing. TAVEL is dealt with first: when both files are missing, only its line
  // appears.
  r.tavel_part.Rethrow();
  if (!r.tavel_part.found) {
    Err("tavelsetup: " + Shown(where.tavel) + ": " + std::strerror(ENOENT));
    return std::nullopt;
  }
  TakeTavel(image, r.tavel, where.tavel, rules);
  r.areas_part.Rethrow();
  if (!r.areas_part.found) {
    // Found in neither directory, it is the one that would be made.
    Err("tavelsetup: " + Shown(where.areas) + ": " + std::strerror(ENOENT));
    return std::nullopt;
  }
  TakeAreas(image, r.areas, where.areas, rules);
  return image;
}

// Turns a host errno into the DOS-style exit status: EROFS gives kAccessDenied, while one not
// listed, such as ENOSPC, gives kDiskWriteError.
int HostFileStatus(int err) {
  return err == ENOENT || err == ENOTDIR                                  ? dos::kPathNotFound
         : err == EACCES || err == EPERM || err == EISDIR || err == EROFS ? dos::kAccessDenied
                                                                          : dos::kDiskWriteError;
}

// The lines of --check for the files under the kept-edits names: each kept
// edits, what changed both ways since they were kept, the files passed over.
// True when there is any.
bool KeptLines(const Places& where, const PairRead& read) {
  const FoundKept found = FindRecovery(where);
  // Kept edits are compared only with a pair that was read completely. Otherwise `current` stays
  // empty, and a comparison would report differences that are not in the files.
  const bool whole = read.tavel_part.found && !read.tavel_part.error && read.tavel.Whole() &&
                     read.areas_part.found && !read.areas_part.error && !read.areas.TooMany();
  PairImage current;
  if (whole) {
    current.params = read.tavel.params;
    current.areas = read.areas.areas;
    current.areas_tail = read.areas.tail;
  }
  for (const KeptEdits& kept : found.usable) {
    const std::string path = Shown(kept.path);
    std::string whose;
    if (kept.owner != ::geteuid()) whose = " of user " + dos::UserName(kept.owner);
    Out(path + ": file: unsaved edits" + whose + " of " + KeptWhen(kept.mtime) +
        " that a session kept when it was cut off; 'tavelsetup --load=" + path +
        "' saves them, the next start of the full-screen program offers them\n");
    KeptText text;
    AppliedKept applied;
    // Kept edits that cannot be parsed get a line of their own and the loop goes on, so one bad
    // file does not hide the others.
    if (const auto problem = SplitKept(kept.text, text)) {
      Out(path + ": " + problem->path + ": " + EscapeControls(problem->what) + "\n");
      continue;
    }
    // Without a recorded base there is nothing to tell whether the files changed since the edits
    // were kept.
    if (!whole || !text.base) continue;
    // A trial run: only `files_changed` and `conflicts` are used, and the resulting image is
    // dropped, so the check leaves the pair as it is.
    const auto problem = ApplyKept(
        text, current, SumsOf(current, read.tavel.size), [&] { return NewArea(where); }, applied);
    if (problem) {
      Out(path + ": " + problem->path + ": " + EscapeControls(problem->what) + "\n");
      continue;
    }
    if (!applied.files_changed) continue;
    Out(path +
        ": file: the files were changed after these edits were kept; only what the "
        "session changed would be applied\n");
    for (const std::string& field : applied.conflicts)
      Out(path + ": " + field +
          ": changed by the session and in the file since; the file's value would be kept\n");
  }
  for (const std::string& line : found.refused) Out(line + "; not used, left as it is\n");
  // Refused files count too, so a pair without problems still makes --check end with 1 when one
  // lies beside it.
  return !found.usable.empty() || !found.refused.empty();
}

}  // namespace

int Check(const Request& r) {
  const Places where = Where(r);
  Settle(where);
  const PairRead read = ReadPair(where, 0);
  // Holds the code of the first read error. If TAVEL fails with code 5 and AREAS with code 3, both
  // are reported and the exit status is 5.
  int status = 0;
  for (const PairRead::Part* part : {&read.tavel_part, &read.areas_part}) {
    // Each part has its own try, so an error in TAVEL does not keep one in AREAS from being
    // reported. Exceptions other than IoError pass to the caller.
    try {
      part->Rethrow();
    } catch (const dos::IoError& e) {
      Err(Fatal(e));
      if (status == 0) status = e.code;
    }
  }
  const auto problems = PairProblems(where, read);
  for (const Problem& p : problems) Out(FileLine(p, where) + "\n");
  // Called before the status is decided because it also prints; moved into the condition below, it
  // would be skipped after a read error or when problems were found.
  const bool kept = KeptLines(where, read);
  if (status != 0) return status;
  return problems.empty() && !kept ? 0 : 1;
}

std::optional<PairImage> ReadConfiguration(const Request& r) {
  const Places where = Where(r);
  Settle(where);
  // Tail and partial record are kept here, unlike in ReadForExport, so that the callers see what
  // stands after the records.
  return ReadImage(where, true);
}

int Dump(const Request& r) {
  const auto image = ReadConfiguration(r);
  if (!image) return dos::kFileNotFound;
  Out(DumpJson(*image));
  return 0;
}

std::optional<PairImage> ReadForExport(const std::optional<std::string>& directory) {
  const Places where = Locate({directory, MissingDir::kRefuse});
  Settle(where);
  return ReadImage(where, false);
}

int Export(const Request& r) {
  auto image = ReadForExport(r.directory);
  if (!image) return dos::kFileNotFound;
  // The record as the full-screen program has it when File / Write To runs.
  ApplyStartRules(image->params);
  // Lines are code page 437 with CR LF unless UTF-8 is asked for, which also switches the line end
  // to LF.
  std::string text;
  for (const std::string& line : ProfileLines(*image, AddressText(image->params.MainAddress())))
    text += r.utf8 ? Cp437ToUtf8(line) + "\n" : line + "\r\n";
  if (r.file == "-") {
    Out(text);
    return 0;
  }
  return WriteExportFile(r.file, text);
}

int WriteExportFile(const std::string& file, const std::string& text) {
  try {
    dos::ReplaceFile(dos::FileName{file, file}, Bytes(text.begin(), text.end()));
  } catch (const dos::IoError& e) {
    // An IoError may carry a host errno, which gives the more exact reason; with 0 there, the DOS
    // reason and the error's own code are used.
    Err("tavelsetup: " + EscapeControls(file) + ": " +
        (e.host_errno ? std::strerror(e.host_errno) : dos::ReasonText(e)));
    return e.host_errno ? HostFileStatus(e.host_errno) : e.code;
  }
  return 0;
}

int Load(const Request& r) {
  const std::string input = r.file == "-" ? std::string("standard input") : EscapeControls(r.file);
  std::string text;
  try {
    // The input is read before EditPair is called, so an unreadable or oversized one ends with 1
    // without the pair being opened.
    text = ReadHostFile(r.file, kMaxJsonBytes);
  } catch (const HostFileError& e) {
    if (e.error == EFBIG)
      Err("tavelsetup: " + input + ": more than 16 MB, far more than a configuration; not read");
    else
      Err("tavelsetup: " + input + ": " + std::strerror(e.error));
    return 1;
  }

  // A status returned from the callback ends the edit with that status; nullopt lets EditPair go
  // on to save.
  return EditPair(r.directory, true, [&](OpenPair& pair) -> std::optional<int> {
    const Places& where = pair.where;
    PairImage& image = pair.image;
    // A copy, since `image` is replaced below and DryRun needs the old state to list the changes.
    const PairImage before = image;
    // Kept edits of a session made on files changed since bring only what
    // the session changed.
    KeptText kept;
    AppliedKept applied;
    // One variable carries the failure of either step; ApplyKept runs only after a successful
    // split, as it works on what SplitKept filled in.
    auto problem = SplitKept(text, kept);
    if (!problem)
      problem = ApplyKept(
          kept, image, SumsOf(image, image.TavelBytes().size()), [&] { return pair.NewArea(); },
          applied);
    if (problem) {
      // The path holds the input's own keys where they are not plain names.
      Err("tavelsetup: " + input + ": " + EscapeControls(problem->path + ": " + problem->what));
      // Leaves before the result is moved into the pair, so input that fails partway changes
      // nothing.
      return 1;
    }
    // Only the image is moved out; the flag and the conflicts in `applied` are still read below.
    image = std::move(applied.image);
    if (applied.files_changed)
      Err("tavelsetup: " + input +
          ": the files were changed after these edits were kept; only what the session changed "
          "is applied");
    for (const std::string& field : applied.conflicts)
      Err("tavelsetup: " + input + ": " + field +
          ": changed by the session and in the file since; the file's value kept");
    // Comes after the move so that the merged image is judged, not the input alone. What it finds
    // is only said and does not stop the save.
    SayProblems(image, where);
    // Returning a status here is what keeps a dry run from being saved.
    if (r.dry_run) return DryRun(pair, before);
    return std::nullopt;
  });
}

void SayProblems(const PairImage& image, const Places& where) {
  for (const Problem& p : ParamProblems(image.params)) Err(FileLine(p, where));
  // The areas are checked together with the parameters of the same image, so both must belong to
  // one pair.
  for (const Problem& p : AreaProblems(image.areas, &image.params)) Err(FileLine(p, where));
}

int DryRun(const OpenPair& pair, const PairImage& before) {
  const std::vector<std::string> lines = ChangeLines(before, pair.image);
  for (const std::string& line : lines) Out(line + "\n");
  // A missing file counts as a change by itself: with no change lines but AREAS not found, the
  // result is kWouldChange, not 0.
  bool made = false;
  for (const auto& [found, name] : {std::pair{pair.where.tavel_found, pair.where.tavel},
                                    std::pair{pair.areas_found, pair.where.areas}})
    if (!found) {
      Err("tavelsetup: " + Shown(name) + ": not found; it would be made");
      made = true;
    }
  if (lines.empty() && !made) {
    Err("tavelsetup: nothing to change");
    return 0;
  }
  return kWouldChange;
}

}  // namespace tavel::cli
