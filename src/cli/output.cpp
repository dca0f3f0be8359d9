/*
 * Sends text to standard output and standard error and keeps the errno of the first failed
 * standard output write in one shared variable. OutputError flushes, so its answer covers
 * everything only after the last Out. The same file holds the marks for change lines and words the
 * fatal errors.
 */
#include "cli/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tavel::cli {
namespace {

int g_out_error = 0;
ChangeMarks g_marks;

}  // namespace

void Out(std::string_view text) {
  if (g_out_error != 0) return;
  // Cleared so that a stale errno is not taken for this write's; a failure that sets none is
  // recorded as EIO, since 0 means no failure.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
    g_out_error = errno ? errno : EIO;
}

void Err(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

int OutputError() {
  errno = 0;
  if (std::fflush(stdout) != 0 && g_out_error == 0) g_out_error = errno ? errno : EIO;
  return g_out_error;
}

void SetChangeColours(bool on) {
  g_marks = on ? ChangeMarks{"\x1b[31m", "\x1b[32m", "\x1b[m"} : ChangeMarks{};
}

const ChangeMarks& Marks() {
  return g_marks;
}

std::string Fatal(const dos::IoError& error) {
  std::string file = Shown(error.file);
  if (!error.reason.empty()) file += " (" + error.reason + ")";
  return ErrorLine(error, file);
}

std::string Fatal(const TooManyAreas& error) {
  return ErrorLine(error, Shown(error.file));
}

std::string Fatal(const ParamFilesInUse& error) {
  return ErrorLine(error, Shown(error.conflict.name));
}

}  // namespace tavel::cli
