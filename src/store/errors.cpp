/*
 * Builds the texts of the failures that end a run. The exception constructors compose what() and
 * keep the parts a front end needs, such as the count or the holder's process number. The
 * ErrorLine overloads later join those parts with the file name the front end passes in, so a
 * handler catches the exception first and picks the wording by its type. Shown turns a DOS name
 * into the path put in such lines.
 */
#include "store/errors.h"

#include "config/records.h"
#include "platform/cp437.h"
#include "platform/text_escape.h"

namespace tavel {

// The base class is initialized before the members, so the message reads f while it is still
// whole; only then is f moved into file.
TooManyAreas::TooManyAreas(std::string f, uint64_t n)
    : std::runtime_error(f + " holds " + std::to_string(n) + " areas"),
      file(std::move(f)),
      count(n) {}

ParamFilesInUse::ParamFilesInUse(LockConflict c)
    : std::runtime_error(c.file + " is in use by another tavelsetup"), conflict(std::move(c)) {}

SideFileRefused::SideFileRefused(const std::string& p, const std::string& what)
    : std::runtime_error(EscapeControls(p) + ": " + what + ", not used; nothing was changed"),
      path(p),
      reason(what) {}

SaveStillRunning::SaveStillRunning(long p, int seconds)
    : std::runtime_error((p != 0 ? "the save of process " + std::to_string(p) + " still runs"
                                 : std::string("TAVEL.PRM and AREAS.PRM still change")) +
                         " after " + std::to_string(seconds) + " seconds; nothing was read"),
      pid(p) {}

std::string Shown(const std::string& dos_name) {
  const auto host = dos::HostPath(dos_name);
  std::string path = host ? *host : Cp437ToUtf8(dos_name);
  // A relative path gets a leading "./", so "TAVEL.PRM" is shown as "./TAVEL.PRM"; "/srv/x" and
  // "../x" stay as they are. Names without a host path skip this.
  if (host && !path.empty() && path[0] != '/' && path.rfind("./", 0) != 0 &&
      path.rfind("../", 0) != 0)
    path = "./" + path;
  return EscapeControls(path);
}

std::string ErrorLine(const dos::IoError& error, const std::string& file) {
  return "tavelsetup: error " + std::to_string(error.code) + " (" + dos::ErrorText(error.code) +
         "): " + file;
}

std::string ErrorLine(const TooManyAreas& error, const std::string& file) {
  return "tavelsetup: " + file + " holds " + std::to_string(error.count) + " areas; at most " +
         std::to_string(AreaTable::kMaxAreas) + " can be edited (error " +
         std::to_string(kRangeError) + ")";
}

std::string ErrorLine(const ParamFilesInUse& error, const std::string& file) {
  std::string line = "tavelsetup: " + file + " is in use by another tavelsetup";
  if (error.conflict.pid > 0) line += " (process " + std::to_string(error.conflict.pid) + ")";
  return line;
}

std::string TavelTooLongLine(const std::string& shown, uint64_t size) {
  return shown + ": " + std::to_string(size) + " bytes, more than the record and 64 KB after it";
}

}  // namespace tavel
