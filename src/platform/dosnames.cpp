/*
 * Judges a DOS name by its text alone, without touching the disk: both tests work on what LastPart
 * cuts out, and NamesPlainFile also relies on NamesDevice.
 */
#include "platform/dosnames.h"

#include <string>

namespace tavel::dos {
namespace {

std::string_view LastPart(std::string_view path) {
  // Starting past a drive prefix makes "C:NUL" yield "NUL"; a path that ends in a separator yields
  // an empty part.
  size_t cut = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  for (size_t k = cut; k < path.size(); ++k)
    if (path[k] == '\\' || path[k] == '/') cut = k + 1;
  return path.substr(cut);
}

}  // namespace

bool NamesDevice(std::string_view dos_path) {
  std::string_view name = LastPart(dos_path);
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  // Cutting at the first dot and then dropping trailing spaces reduces "nul .tar.gz" to "nul".
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  static constexpr std::string_view kDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                                  "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
  for (std::string_view d : kDevices)
    if (upper == d) return true;
  return false;
}

bool NamesPlainFile(std::string_view dos_path) {
  const std::string_view name = LastPart(dos_path);
  return !name.empty() && name.find_first_of("*?") == std::string_view::npos &&
         !NamesDevice(dos_path);
}

}  // namespace tavel::dos
