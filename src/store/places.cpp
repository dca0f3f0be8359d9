#include "store/places.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_names.h"
#include "platform/dosfs.h"
#include "platform/host.h"
#include "store/errors.h"
#include "store/fields.h"

namespace tavel {
namespace {

struct Value {
  std::string text;   // as given
  std::string label;  // "DIRECTORY", "TAVEL" or "DROMO"
};

// The value as the program's directory name: code page 437, ending in a
// backslash; empty for an empty value.
std::string DirName(const Value& v) {
  if (v.text.empty()) return "";
  // Host names are UTF-8 on the host; the program keeps code page 437 and
  // turns each name back into the host's when it opens a file.
  auto dir = dos::Utf8ToCp437(v.text);
  if (!dir)
    throw DirRefused(v.label + " '" + v.text +
                     "' holds characters that code page 437 cannot write");
  if (dir->back() != '\\') *dir += '\\';
  if (dir->size() > kMaxDirLength)
    throw DirRefused(v.label + " '" + v.text + "' is longer than " + std::to_string(kMaxDirLength) +
                     " characters with its final backslash");
  return *dir;
}

// Why the directory `dir` cannot be searched: the system's error.
int SearchError(const std::string& dir) {
  const auto host = dos::HostPath(dir);
  if (!host) return ENOENT;
  struct stat st;
  if (::stat(host->c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  DIR* d = ::opendir(host->c_str());
  if (d == nullptr) return errno;
  ::closedir(d);
  return ENOENT;
}

// The directory of the value, searched as the directory search does; nullopt
// when it cannot be searched and `refuse` is off.
std::optional<std::string> SearchedDir(const Value& v, bool refuse) {
  std::string dir = DirName(v);
  if (dir.empty() || dos::FindFirst(dir + "*.*")) return dir;
  if (!refuse) return std::nullopt;
  std::string line = v.text + ": " + std::strerror(SearchError(dir));
  if (v.label != "DIRECTORY") line += " (" + v.label + ")";
  throw DirRefused(line);
}

}  // namespace

AreaRec NewArea(const Places& where) {
  AreaRec rec{};
  DefaultArea(rec, dos::NewAreaPath(where.program_dir));
  return rec;
}

Places Locate(const PlaceSources& sources) {
  Host& host = CurrentHost();
  const bool refuse_env = sources.missing == MissingDir::kRefuse;
  const Value tavel = sources.directory ? Value{*sources.directory, "DIRECTORY"}
                                        : Value{host.GetEnv("TAVEL").value_or(""), "TAVEL"};
  const Value dromo{host.GetEnv("DROMO").value_or(""), "DROMO"};
  // Both values are checked before either is searched.
  DirName(tavel);
  DirName(dromo);

  Places where;
  const auto program = SearchedDir(tavel, sources.directory || refuse_env);
  where.program_dir = program.value_or("");
  if (!program) where.tavel_passed_over = tavel.text;
  const auto mail = SearchedDir(dromo, refuse_env);
  where.mail_dir = mail && !mail->empty() ? *mail : where.program_dir;
  where.dromo_dir = where.mail_dir;

  where.tavel = where.program_dir + "TAVEL.PRM";
  where.tavel_found = dos::FindFirst(where.tavel);
  if (dos::FindFirst(where.program_dir + "AREAS.PRM")) {
    where.mail_dir = where.program_dir;
    where.areas_found = true;
  } else if (dos::FindFirst(where.mail_dir + "AREAS.PRM")) {
    where.areas_found = true;
  } else {
    where.mail_dir = where.program_dir;
  }
  where.areas = where.mail_dir + "AREAS.PRM";
  return where;
}

}  // namespace tavel
