#include "store/area_export.h"

#include <unordered_set>

#include "config/convert.h"
#include "platform/cp437.h"

namespace tavel {
namespace {

bool HasBlank(std::string_view s) {
  return s.find_first_of(" \t") != std::string_view::npos;
}

// Whether an AREAS.BBS text has its first line, the system's: a line that is
// neither blank nor a comment.
bool HasSystemLine(std::string_view text) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const size_t first = line.find_first_not_of(" \t\r\x1A\xEF\xBB\xBF");
    if (first != std::string_view::npos && line[first] != ';') return true;
  }
  return false;
}

std::string Area(size_t number, const std::string& tag) {
  return "area " + std::to_string(number) + ": " + tag + ": ";
}

// The address the area uses: the main address, or AKA n; nullopt for an AKA
// number past the list or an AKA that is not set.
std::optional<Address4D> AreaAddress(const GlobalParams& params, uint8_t aka) {
  if (aka == 0) return params.MainAddress();
  if (aka > gp::kAkas) return std::nullopt;
  const Address4D a = params.Aka(aka);
  if (a == Address4D{}) return std::nullopt;
  return a;
}

std::string FidoconfigLine(const GlobalParams& params, const AreaRec& a, size_t number,
                           std::vector<std::string>& notes) {
  const std::string tag = a.Get(ar::Tag);
  std::string line = "EchoArea " + tag + " " + a.Get(ar::Path) + " -b Msg";
  const uint8_t aka = a.Get(ar::AkaNumber);
  if (const auto address = AreaAddress(params, aka))
    line += " -a " + FidoAddressText(*address);
  else
    notes.push_back(Area(number, tag) + "AKA " + std::to_string(aka) +
                    " is not set; written without -a");
  const std::string title = a.Get(ar::Title);
  if (title.find('"') != std::string::npos)
    notes.push_back(Area(number, tag) + "the title holds a '\"'; written without -d");
  else if (!title.empty())
    line += " -d \"" + title + "\"";
  return line;
}

// The line end of the file's first line, or "" when it has none.
std::string_view LineEndOf(std::string_view text) {
  const size_t nl = text.find('\n');
  if (nl == std::string_view::npos) return "";
  return nl > 0 && text[nl - 1] == '\r' ? "\r\n" : "\n";
}

// Whether the text's last line ends in a blank and a backslash, which a
// fidoconfig continues in the next line.
bool GoesOn(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text.size() >= 2 && text.back() == '\\' &&
         (text[text.size() - 2] == ' ' || text[text.size() - 2] == '\t');
}

}  // namespace

std::string FidoAddressText(const Address4D& a) {
  std::string text =
      std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point != 0) text += "." + std::to_string(a.point);
  return text;
}

std::string AreasBbsSystemLine(const GlobalParams& params) {
  const std::string origin = params.Get(gp::Origin(1)), sysop = params.Get(gp::SysOp);
  if (origin.empty()) return sysop;
  return sysop.empty() ? origin : origin + " ! " + sysop;
}

AreaLines ExportLines(const PairImage& pair, ListKind kind) {
  AreaLines out;
  std::unordered_set<std::string> tags;
  for (size_t k = 0; k < pair.areas.size(); ++k) {
    const AreaRec& a = pair.areas[k];
    if (a.Get(ar::Kind) != kKindEcho) continue;
    const size_t number = k + 1;
    const std::string tag = a.Get(ar::Tag), path = a.Get(ar::Path);
    if (tag.empty() || HasBlank(tag)) {
      out.notes.push_back("area " + std::to_string(number) +
                          ": an EchoMail area without a tag; not exported");
      continue;
    }
    if (!tags.insert(UpperTag(tag)).second) {
      out.notes.push_back(Area(number, tag) + "listed before; not exported");
      continue;
    }
    if (kind != ListKind::kEchoList) {
      const char* why = path.empty()     ? "no path"
                        : HasBlank(path) ? "the path holds a blank"
                        : kind == ListKind::kFidoconfig && IsInteger(path)
                            ? "a QuickBBS board, which fidoconfig cannot name"
                            : nullptr;
      if (why) {
        out.notes.push_back(Area(number, tag) + why + "; not exported");
        continue;
      }
    }
    std::string line;
    switch (kind) {
      case ListKind::kAreasBbs:
        line = path + " " + tag;
        break;
      case ListKind::kEchoList: {
        // An echo without a description is no line of an echo list.
        const std::string title = a.Get(ar::Title);
        line = tag + " " + (title.empty() ? tag : title);
        break;
      }
      case ListKind::kFidoconfig:
        line = FidoconfigLine(pair.params, a, number, out.notes);
        break;
    }
    out.lines.push_back({number, tag, std::move(line)});
  }
  return out;
}

MergedList MergeAreaLines(ListKind kind, const PairImage& pair, const AreaLines& lines,
                          std::optional<std::string_view> existing, bool utf8,
                          const ListSource& source) {
  MergedList out;
  // The tags of AREAS.PRM's EchoMail areas, those not exported too, and of its
  // passthru areas, which are not exported but are AREAS.PRM's.
  std::unordered_set<std::string> listed, ours;
  for (const AreaRec& a : pair.areas)
    if (a.Get(ar::Kind) == kKindEcho || a.Get(ar::Kind) == kKindPassthru)
      ours.insert(UpperTag(a.Get(ar::Tag)));
  if (existing) {
    TosserList list = ReadTosserList(kind, *existing, source);
    if (list.fatal) {
      out.fatal = std::move(list.fatal);
      return out;
    }
    for (TosserArea& a : list.areas) {
      listed.insert(a.tag);
      if (!ours.count(a.tag)) out.kept.push_back(std::move(a));
    }
  }

  std::string_view text = existing.value_or("");
  size_t marks = 0;  // DOS end-of-file marks, which stay last
  while (marks < text.size() && text[text.size() - 1 - marks] == '\x1A') ++marks;
  const std::string_view eof_marks = text.substr(text.size() - marks);
  text.remove_suffix(marks);
  std::string end(LineEndOf(text));
  if (end.empty()) end = utf8 ? "\n" : "\r\n";
  out.text.assign(text);
  // A last line without its end gets one; a CR there is the start of it.
  if (!out.text.empty() && out.text.back() != '\n')
    out.text += out.text.back() == '\r' && end == "\r\n" ? std::string("\n") : end;
  const bool goes_on = kind == ListKind::kFidoconfig && GoesOn(out.text);
  auto add = [&](const std::string& cp437) {
    // An empty line ends the last line's continuation before the first one.
    if (goes_on && out.added.empty()) out.text += end;
    std::string line = utf8 ? Cp437ToUtf8(cp437) : cp437;
    out.text += line + end;
    out.added.push_back(std::move(line));
  };
  if (kind == ListKind::kAreasBbs && !HasSystemLine(text)) add(AreasBbsSystemLine(pair.params));
  for (const ExportedLine& line : lines.lines)
    if (!listed.count(UpperTag(line.tag))) add(line.text);
  out.text += eof_marks;
  if (kind == ListKind::kFidoconfig && !out.added.empty()) {
    // The file may leave the end inside a condition that is false (an if
    // without its endif): then the lines added would not count.
    const TosserList after = ReadTosserList(kind, out.text, source);
    std::unordered_set<std::string> seen;
    for (const TosserArea& a : after.areas) seen.insert(a.tag);
    for (const ExportedLine& line : lines.lines)
      if (!listed.count(UpperTag(line.tag)) && (after.fatal || !seen.count(UpperTag(line.tag)))) {
        out.fatal = FidoProblem{source.path, 0,
                                "the lines added at its end would not be read as areas (an if "
                                "without its endif?)"};
        break;
      }
  }
  return out;
}

}  // namespace tavel
