/*
 * Names host directories by drive letter and judges what the last part of a DOS path stands for.
 * DriveName brings the directory and each drive's root to canonical form, compares them component
 * by component and spells the remainder in upper-case code page 437; NewAreaPath falls back to its
 * input when that fails. The drive variables are read anew on each call. NamesDevice and
 * NamesPlainFile both work on what LastPart cuts off.
 */
#include "platform/dos_names.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "platform/host.h"

namespace tavel::dos {
namespace {

namespace fs = std::filesystem;

// The absolute form of a host path with ".", ".." and links resolved as far
// as the path exists.
std::optional<fs::path> Canonical(const std::string& host) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(fs::path(host), ec), ec);
  if (ec) return std::nullopt;
  return p;
}

// The components of `path` below `root`, or nullopt when `root` does not hold
// it (component by component, so /srv/bbs does not hold /srv/bbs2).
std::optional<std::vector<std::string>> Below(const fs::path& root, const fs::path& path) {
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // the empty name after a final separator
    if (p == path.end() || *r != *p) return std::nullopt;
  }
  // Empty when `path` is `root` itself; DriveName then returns the bare "C:\".
  std::vector<std::string> rest;
  for (; p != path.end(); ++p)
    if (!p->empty()) rest.push_back(p->string());
  return rest;
}

}  // namespace

std::optional<std::string> Utf8ToCp437(std::string_view s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    const Utf8Char c = DecodeUtf8Char(s.substr(i));
    // One bad or cut-off sequence refuses the whole text, so a name is never converted in part.
    if (c.status != Utf8Char::kOk) return std::nullopt;
    // Byte 0 shows as U+0000, which the screen's table leaves out.
    const int byte = c.ch == 0 ? 0 : UnicodeToCp437(c.ch);
    if (byte < 0) return std::nullopt;
    out.push_back(static_cast<char>(byte));
    i += c.length;
  }
  return out;
}

std::optional<std::string> DriveName(std::string_view dir) {
  if (dir.empty()) return std::nullopt;
  // Whatever character stands before the colon counts as a drive here, not just a letter.
  if (dir.size() >= 2 && dir[1] == ':') return std::nullopt;
  const auto host = HostPath(dir);
  if (!host) return std::nullopt;
  const auto path = Canonical(*host);
  if (!path) return std::nullopt;

  std::optional<std::string> best;
  size_t best_depth = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const auto value = CurrentHost().GetEnv(std::string("DOSDRIVE_") + letter);
    if (!value || value->empty()) continue;
    const auto root = Canonical(*value);
    if (!root) continue;
    const auto rest = Below(*root, *path);
    if (!rest) continue;
    // Counts the leading "/" too: /srv/bbs has depth 3.
    const size_t depth = size_t(std::distance(root->begin(), root->end()));
    // On equal depth the earlier letter stays. With C on /srv and D on /srv/bbs, the directory
    // /srv/bbs/tavel becomes "D:\TAVEL\".
    if (best && depth <= best_depth) continue;
    std::string name = std::string(1, letter) + ":\\";
    bool ok = true;
    for (const std::string& comp : *rest) {
      const auto cp = Utf8ToCp437(comp);
      if (!cp) {
        // Rules out this letter only: a drive whose root lies below the untranslatable component
        // can still name the directory.
        ok = false;
        break;
      }
      // Upper case still leads back to the directory, since HostPath matches names without regard
      // to case.
      name += AsciiUpper(*cp);
      name.push_back('\\');
    }
    if (!ok) continue;
    best = std::move(name);
    best_depth = depth;
  }
  return best;
}

std::string NewAreaPath(std::string_view program_dir) {
  if (auto name = DriveName(program_dir)) return *name;
  return std::string(program_dir);
}

namespace {

// "C:NUL" gives "NUL" and "C:\MAIL\" gives an empty part. The result points into `path`, which
// must outlive it.
std::string_view LastPart(std::string_view path) {
  size_t cut = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  for (size_t k = cut; k < path.size(); ++k)
    if (path[k] == '\\' || path[k] == '/') cut = k + 1;
  return path.substr(cut);
}

}  // namespace

bool NamesDevice(std::string_view dos_path) {
  std::string_view name = LastPart(dos_path);
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  // Cuts at the first dot, then drops blanks: "nul .tar.gz" becomes "nul " and then "nul".
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  const std::string upper = AsciiUpper(name);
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

std::string PathSearchPattern(std::string_view path, bool is_file) {
  std::string pattern(path);
  if (!is_file) {
    // Only a backslash counts as an ending: "C:\MAIL" becomes "C:\MAIL\*.*".
    if (pattern.empty() || pattern.back() != '\\') pattern += '\\';
    pattern += "*.*";
  }
  return pattern;
}

}  // namespace tavel::dos
