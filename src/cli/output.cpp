#include "cli/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "config/records.h"
#include "platform/cp437.h"
#include "platform/text_escape.h"

namespace tavel::cli {
namespace {

int g_out_error = 0;

}  // namespace

void Out(std::string_view text) {
  if (g_out_error != 0) return;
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

std::string Shown(const std::string& dos_name) {
  const auto host = dos::HostPath(dos_name);
  std::string path = host ? *host : Cp437ToUtf8(dos_name);
  if (host && !path.empty() && path[0] != '/' && path.rfind("./", 0) != 0 &&
      path.rfind("../", 0) != 0)
    path = "./" + path;
  return EscapeControls(path);
}

std::string TavelTooLongLine(const std::string& shown, uint64_t size) {
  return shown + ": " + std::to_string(size) + " bytes, more than the record and 64 KB after it";
}

std::string Fatal(const dos::IoError& error) {
  std::string line = "tavelsetup: error " + std::to_string(error.code) + " (" +
                     dos::ErrorText(error.code) + "): " + Shown(error.file);
  if (!error.reason.empty()) line += " (" + error.reason + ")";
  return line;
}

std::string Fatal(const TooManyAreas& error) {
  return "tavelsetup: " + Shown(error.file) + " holds " + std::to_string(error.count) +
         " areas; at most " + std::to_string(AreaTable::kMaxAreas) + " can be edited (error " +
         std::to_string(kRangeError) + ")";
}

std::string Fatal(const ParamFilesInUse& error) {
  std::string line =
      "tavelsetup: " + Shown(error.conflict.name) + " is in use by another tavelsetup";
  if (error.conflict.pid > 0) line += " (process " + std::to_string(error.conflict.pid) + ")";
  return line;
}

}  // namespace tavel::cli
