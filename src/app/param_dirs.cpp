#include "app/param_dirs.h"

#include "config/state.h"
#include "platform/dos_names.h"
#include "platform/dosfs.h"
#include "platform/host.h"

namespace tavel {
namespace {

std::optional<std::string> g_directory;

// The raw value of the variable; DIRECTORY stands for TAVEL.
std::string SourceValue(const char* variable) {
  if (std::string(variable) == "TAVEL" && g_directory) return *g_directory;
  return CurrentHost().GetEnv(variable).value_or("");
}

const char* SourceName(const char* variable) {
  return std::string(variable) == "TAVEL" && g_directory ? "DIRECTORY" : variable;
}

// The value as the program's directory name: code page 437, ending in a
// backslash; empty for an empty value.
std::string DirName(const char* variable) {
  const std::string value = SourceValue(variable);
  if (value.empty()) return value;
  // Host names are UTF-8 on the host; the program keeps code page 437 and
  // turns each name back into the host's when it opens a file.
  auto dir = dos::Utf8ToCp437(value);
  if (!dir)
    throw DirRefused(std::string(SourceName(variable)) + " '" + value +
                     "' holds characters that code page 437 cannot write");
  if (dir->back() != '\\') *dir += '\\';
  if (dir->size() > kMaxDirLength)
    throw DirRefused(std::string(SourceName(variable)) + " '" + value + "' is longer than " +
                     std::to_string(kMaxDirLength) + " characters with its final backslash");
  return *dir;
}

std::optional<std::string> SearchedDir(const char* variable) {
  std::string dir = DirName(variable);
  if (dir.empty()) return dir;
  if (!dos::FindFirst(dir + "*.*")) return std::nullopt;
  return dir;
}

}  // namespace

void SetDirectoryArgument(std::optional<std::string> dir) {
  g_directory = std::move(dir);
}

void CheckDirValues() {
  DirName("TAVEL");
  DirName("DROMO");
}

ParamDirs SearchParamDirs() {
  ParamDirs dirs;
  dirs.program_dir = SearchedDir("TAVEL").value_or("");
  const auto mail = SearchedDir("DROMO");
  dirs.mail_dir = mail ? *mail : dirs.program_dir;
  if (dirs.mail_dir.empty()) dirs.mail_dir = dirs.program_dir;
  return dirs;
}

void FindParamDirs() {
  const ParamDirs dirs = SearchParamDirs();
  ProgramDir = dirs.program_dir;
  MailDir = dirs.mail_dir;
}

bool FindAreasFile() {
  if (dos::FindFirst(ProgramDir + "AREAS.PRM")) {
    MailDir = ProgramDir;
    return true;
  }
  if (dos::FindFirst(MailDir + "AREAS.PRM")) return true;
  MailDir = ProgramDir;
  return false;
}

}  // namespace tavel
