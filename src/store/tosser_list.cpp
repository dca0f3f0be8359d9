#include "store/tosser_list.h"

#include <algorithm>
#include <unordered_set>

#include "platform/cp437.h"
#include "store/echo_area_lines.h"

namespace tavel {
namespace {

constexpr size_t kMaxTitle = 40;

const struct {
  const char* name;
  ListKind kind;
} kKinds[] = {
    {"areas.bbs", ListKind::kAreasBbs},
    {"na", ListKind::kEchoList},
    {"fidoconfig", ListKind::kFidoconfig},
};

// A text of the list in code page 437: UTF-8 converted where it is UTF-8 and
// every character has a place in code page 437, else the bytes as they stand.
std::string Cp437Of(std::string_view s) {
  std::string out;
  bool ascii = true;
  for (std::string_view rest = s; !rest.empty();) {
    if (static_cast<unsigned char>(rest[0]) < 0x80) {
      out += rest[0];
      rest.remove_prefix(1);
      continue;
    }
    ascii = false;
    const Utf8Char u = DecodeUtf8Char(rest);
    const int byte = u.status == Utf8Char::kOk ? UnicodeToCp437(u.ch) : -1;
    if (byte < 0) return std::string(s);
    out += static_cast<char>(byte);
    rest.remove_prefix(u.length);
  }
  return ascii ? std::string(s) : out;
}

TosserList FromAreasBbs(std::string_view text) {
  AreasBbs bbs = ReadAreasBbs(text);
  TosserList out;
  std::unordered_set<size_t> passthru;
  for (const ListedArea& a : bbs.areas) out.areas.push_back({a.line, a.tag, a.path, {}, {}, ""});
  for (const ListProblem& p : bbs.passthru) {
    out.areas.push_back({p.line, p.tag, {}, {}, {}, p.what});
    passthru.insert(p.line);
  }
  std::stable_sort(out.areas.begin(), out.areas.end(),
                   [](const TosserArea& a, const TosserArea& b) { return a.line < b.line; });
  for (ListProblem& p : bbs.problems.problems)
    if (!passthru.count(p.line)) out.problems.Add(std::move(p));
  out.problems.more = bbs.problems.more;
  out.too_many = bbs.too_many;
  return out;
}

TosserList FromEchoList(std::string_view text) {
  EchoList list = ReadEchoList(text);
  TosserList out;
  for (const EchoTitle& e : list.echoes) out.areas.push_back({e.line, e.tag, {}, e.title, {}, ""});
  out.problems = std::move(list.problems);
  out.too_many = list.too_many;
  return out;
}

std::string NotLocal(const std::string& base) {
  if (base == "msg") return "";
  if (base == "passthrough") return "passthrough area";
  if (base == "squish") return "Squish base";
  if (base == "jam") return "Jam base";
  return base + " base";
}

TosserList FromFidoconfig(std::string_view text) {
  EchoAreaLines lines = ReadEchoAreaLines(text);
  TosserList out;
  for (const EchoAreaLine& a : lines.areas) {
    std::optional<std::string> title;
    if (a.description) {
      title = Cp437Of(*a.description);
      if (title->size() > kMaxTitle) title->resize(kMaxTitle);
    }
    out.areas.push_back({a.line, a.tag, Cp437Of(a.path), title, a.aka, NotLocal(a.base)});
  }
  out.problems = std::move(lines.problems);
  out.too_many = lines.too_many;
  return out;
}

}  // namespace

std::optional<ListKind> ListKindNamed(std::string_view name) {
  for (const auto& k : kKinds) {
    if (k.name == AsciiLower(name)) return k.kind;
  }
  return std::nullopt;
}

std::string ListKindNames() {
  std::string names;
  for (const auto& k : kKinds) names += (names.empty() ? "" : ", ") + std::string(k.name);
  return names;
}

TosserList ReadTosserList(ListKind kind, std::string_view text) {
  switch (kind) {
    case ListKind::kAreasBbs:
      return FromAreasBbs(text);
    case ListKind::kEchoList:
      return FromEchoList(text);
    case ListKind::kFidoconfig:
      return FromFidoconfig(text);
  }
  return {};
}

}  // namespace tavel
