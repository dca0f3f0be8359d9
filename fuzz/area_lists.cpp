// The AREAS.BBS and echo-list readers on any bytes. Every entry must be one
// the import can store (a tag of printable ASCII in upper case, a path or a
// title that fits its field, without control bytes), tags must not repeat,
// lines must come in order, the bounds must hold; an ASCII line an area came
// from must hold its path and tag; and the text read with CR LF line ends
// must give what it gives with LF.
#include "store/area_lists.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

using namespace tavel;

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

void CheckTag(const std::string& tag, size_t line) {
  if (tag.empty() || tag.size() > 40) Fail("line " + std::to_string(line) + ": tag size");
  for (char c : tag)
    if (c < '!' || c > '~' || (c >= 'a' && c <= 'z'))
      Fail("line " + std::to_string(line) + ": tag byte");
}

void CheckText(const std::string& text, size_t max, size_t line) {
  if (text.empty() || text.size() > max) Fail("line " + std::to_string(line) + ": text size");
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) Fail("line " + std::to_string(line) + ": control byte kept");
}

void CheckProblems(const ListProblems& p, size_t lines) {
  if (p.problems.size() > kMaxListProblems) Fail("too many problems kept");
  if (p.more > 0 && p.problems.size() != kMaxListProblems) Fail("problems counted too soon");
  size_t last = 0;
  for (const ListProblem& q : p.problems) {
    if (q.line <= last || q.line > lines) Fail("problem line " + std::to_string(q.line));
    last = q.line;
    if (q.what.empty()) Fail("problem without a reason");
  }
}

// The lines of the text, as numbered by the readers.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

void CheckAreasBbs(std::string_view text, const AreasBbs& got) {
  // The lines as the reader sees them: no byte-order mark, no Ctrl-Z at the end.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty() && text.back() == '\x1A') text.remove_suffix(1);
  const std::vector<std::string_view> lines = SplitLines(text);
  if (got.areas.size() > kMaxListedAreas) Fail("too many areas kept");
  if (got.too_many && got.areas.size() != kMaxListedAreas) Fail("stopped too soon");
  CheckProblems(got.problems, lines.size());
  std::set<std::string> tags;
  size_t last = 1;  // the origin line comes first
  for (const ListedArea& a : got.areas) {
    if (a.line <= last || a.line > lines.size()) Fail("area line " + std::to_string(a.line));
    last = a.line;
    CheckTag(a.tag, a.line);
    CheckText(a.path, 80, a.line);
    if (!tags.insert(a.tag).second) Fail("tag " + a.tag + " taken twice");
    // An ASCII line: its first two words are the path and tag.
    std::string_view line = lines[a.line - 1];
    bool ascii = true;
    for (unsigned char c : line) ascii = ascii && c < 0x80;
    if (!ascii) continue;
    const size_t start = line.find_first_not_of(" \t");
    line.remove_prefix(start);
    const size_t path_end = line.find_first_of(" \t");
    std::string_view path = line.substr(0, path_end);
    if (path[0] == '$' || path[0] == '!' || path[0] == '#')
      Fail("a base that is no directory taken");
    std::string_view rest = line.substr(path_end);
    rest.remove_prefix(rest.find_first_not_of(" \t"));
    const std::string_view tag = rest.substr(0, rest.find_first_of(" \t\r"));
    if (path != a.path || AsciiUpper(tag) != a.tag) Fail("area " + a.tag + " is not its line's");
  }
}

void CheckEchoList(std::string_view text, const EchoList& got) {
  const size_t lines = SplitLines(text).size();
  if (got.echoes.size() > kMaxListedEchoes) Fail("too many echoes kept");
  if (got.too_many && got.echoes.size() != kMaxListedEchoes) Fail("stopped too soon");
  CheckProblems(got.problems, lines);
  std::set<std::string> tags;
  size_t last = 0;
  for (const EchoTitle& e : got.echoes) {
    if (e.line <= last || e.line > lines) Fail("echo line " + std::to_string(e.line));
    last = e.line;
    CheckTag(e.tag, e.line);
    CheckText(e.title, 40, e.line);
    if (e.title.back() == ' ' || e.title.front() == ' ') Fail("title with blanks at an end");
    if (e.replaced > e.title.size()) Fail("more replaced than kept");
    if (!tags.insert(e.tag).second) Fail("tag " + e.tag + " taken twice");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const AreasBbs bbs = ReadAreasBbs(text);
  CheckAreasBbs(text, bbs);
  const EchoList echoes = ReadEchoList(text);
  CheckEchoList(text, echoes);

  // Where every CR ends a line, the text with LF alone reads the same.
  bool crlf = true;
  for (size_t i = 0; i < size && crlf; ++i)
    if (text[i] == '\r') crlf = i + 1 < size && text[i + 1] == '\n';
  if (crlf && text.find('\r') != std::string_view::npos) {
    std::string lf;
    for (char c : text)
      if (c != '\r') lf += c;
    const AreasBbs bbs_lf = ReadAreasBbs(lf);
    if (bbs_lf.areas != bbs.areas || bbs_lf.problems.problems != bbs.problems.problems)
      Fail("AREAS.BBS reads otherwise with CR LF");
    const EchoList echoes_lf = ReadEchoList(lf);
    if (echoes_lf.echoes != echoes.echoes ||
        echoes_lf.problems.problems != echoes.problems.problems)
      Fail("the echo list reads otherwise with CR LF");
  }
  return 0;
}
