/*
 * Checks the EchoMail and passthru records of AREAS.PRM against a tosser's list and words each
 * disagreement as a line of text. The list is first indexed by tag; one pass over the records then
 * looks each tag up and notes it in `ours`, and a last pass over the list reports the tags not
 * noted there. Tags from the records are folded to upper case before the lookup, while the list's
 * tags are used as they stand, so they must already be in upper case.
 */
#include "store/area_compare.h"

#include <charconv>
#include <optional>
#include <unordered_map>

#include "platform/cp437.h"
#include "platform/text_escape.h"
#include "store/area_export.h"

namespace tavel {
namespace {

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

std::string Quoted(const std::string& cp437) {
  return "\"" + EscapeControls(Cp437ToUtf8(cp437)) + "\"";
}

// A path as DOS compares it: case folded, one last separator off.
std::string PathKey(std::string_view path) {
  // The size test keeps a lone "\" whole. "c:\mail\" and "C:\MAIL" both become "C:\MAIL".
  if (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
  return Upper(path);
}

std::string TrimmedRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// Reads a number off the front of `s` and moves `s` past it. On failure, which includes a value
// too large for `Int`, `s` stays where it was.
template <typename Int>
bool Number(std::string_view& s, Int& out) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  if (ec != std::errc() || end == s.data()) return false;
  s.remove_prefix(size_t(end - s.data()));
  return true;
}

// The address an area of AREAS.PRM uses, nullopt for an AKA number past the
// list.
std::optional<Address4D> AddressOf(const GlobalParams& params, uint8_t aka) {
  if (aka == 0) return params.MainAddress();
  if (aka > gp::kAkas) return std::nullopt;
  return params.Aka(aka);
}

}  // namespace

std::optional<Address4D> ParseFtnAddress(std::string_view s) {
  if (const size_t at = s.find('@'); at != std::string_view::npos) s = s.substr(0, at);
  Address4D a;
  // Read into an int and range checked, because a direct cast to the one-byte field would turn
  // zone 256 into 0.
  int zone = 0;
  if (!Number(s, zone) || zone < 0 || zone > 255 || s.empty() || s[0] != ':') return std::nullopt;
  s.remove_prefix(1);
  a.zone = uint8_t(zone);
  if (!Number(s, a.net) || s.empty() || s[0] != '/') return std::nullopt;
  s.remove_prefix(1);
  if (!Number(s, a.node)) return std::nullopt;
  if (!s.empty() && s[0] == '.') {
    s.remove_prefix(1);
    if (!Number(s, a.point)) return std::nullopt;
  }
  // Anything left over refuses the whole address: "2:5020/10.1x" fails here, while
  // "2:5020/10.1@net" passes because its domain was cut first.
  if (!s.empty()) return std::nullopt;
  return a;
}

std::vector<std::string> CompareAreaLists(const PairImage& pair, const TosserList& list,
                                          const std::string& file) {
  std::vector<std::string> lines;
  std::unordered_map<std::string, const TosserArea*> listed;
  for (const TosserArea& a : list.areas) listed.emplace(a.tag, &a);
  std::unordered_map<std::string, size_t> ours;  // tag -> area number, EchoMail and passthru
  auto at = [&](const TosserArea& t) {
    return (t.file.empty() ? file : EscapeControls(t.file)) + " line " + std::to_string(t.line);
  };

  for (size_t k = 0; k < pair.areas.size(); ++k) {
    const AreaRec& a = pair.areas[k];
    const uint8_t kind = a.Get(ar::Kind);
    if (kind != kKindEcho && kind != kKindPassthru) continue;
    const std::string key = Upper(a.Get(ar::Tag)), tag = EscapeControls(Cp437ToUtf8(key));
    // The tag is noted before the list is searched, so the last loop also knows passthru areas. Of
    // several records with one tag, only the first is compared.
    if (key.empty() || !ours.emplace(key, k + 1).second) continue;
    const std::string here = "area " + std::to_string(k + 1) + " of AREAS.PRM";
    const auto it = listed.find(key);
    if (it == listed.end()) {
      if (kind == kKindEcho) lines.push_back(tag + ": only in AREAS.PRM (" + here + ")");
      continue;
    }
    const TosserArea& t = *it->second;
    if (kind == kKindPassthru) {
      if (t.not_local.empty())
        lines.push_back(tag + ": a passthru area in AREAS.PRM (" + here + "), an area in " + at(t));
      continue;
    }
    // A non-empty `not_local` says what the tosser has instead of a directory of messages, so
    // there is no path, title or AKA worth comparing.
    if (!t.not_local.empty()) {
      lines.push_back(tag + ": " + here + ", a " + t.not_local + " in " + at(t));
      continue;
    }
    const std::string both = " in AREAS.PRM (" + here + "), ";
    if (t.path && PathKey(*t.path) != PathKey(a.Get(ar::Path)))
      lines.push_back(tag + ": path " + Quoted(a.Get(ar::Path)) + both + Quoted(*t.path) + " in " +
                      at(t));
    if (t.title && TrimmedRight(*t.title) != TrimmedRight(a.Get(ar::Title)))
      lines.push_back(tag + ": title " + Quoted(a.Get(ar::Title)) + both + Quoted(*t.title) +
                      " in " + at(t));
    // AKAs compare as parsed addresses, so "2:5020/10" equals "2:5020/10.0". One that cannot be
    // parsed is reported as a difference.
    if (t.aka) {
      const uint8_t number = a.Get(ar::AkaNumber);
      const auto address = AddressOf(pair.params, number);
      const auto theirs = ParseFtnAddress(*t.aka);
      if (!address || !theirs || *address != *theirs)
        lines.push_back(tag + ": AKA " +
                        (address ? FidoAddressText(*address) : "number " + std::to_string(number)) +
                        both + "\"" + EscapeControls(*t.aka) + "\"" + " in " + at(t));
    }
  }
  for (const TosserArea& t : list.areas)
    if (!ours.count(t.tag) && t.not_local.empty())
      lines.push_back(EscapeControls(t.tag) + ": only in " + at(t));
  return lines;
}

}  // namespace tavel
