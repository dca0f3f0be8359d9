#include "store/tosser_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <unordered_set>

#include "platform/cp437.h"

namespace tavel {
namespace {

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

std::string NotLocal(const FidoArea& a) {
  if (a.passthrough) return "passthrough area";
  switch (a.base) {
    case FidoBase::kMsg:
      return "";
    case FidoBase::kSquish:
      return "Squish base";
    case FidoBase::kJam:
      return "Jam base";
    case FidoBase::kPassthrough:
      return "passthrough area";
    case FidoBase::kOther:
      break;
  }
  return AsciiLower(a.base_text) + " base";
}

// The EchoArea lines of the fidoconfig and its includes: the top file's text
// as given, the includes from disk.
TosserList FromFidoconfig(std::string_view text, const ListSource& source) {
  const std::string top(text);
  const FidoFileReader read = [&](const std::string& path) {
    if (path != source.path)
      return source.includes ? source.includes(path) : FidoFile{"", "", "not read"};
    FidoFile f;
    f.text = top;
    // Known by its place on disk too, so that an include of it is a loop.
    struct stat st;
    f.identity = ::stat(path.c_str(), &st) == 0
                     ? std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino)
                     : "the list itself";
    return f;
  };
  const FidoEnv none = [](const std::string&) { return std::optional<std::string>(); };
  const Fidoconfig config = ReadFidoconfig(source.path, source.env ? source.env : none, read);
  TosserList out;
  out.fatal = config.fatal;
  // The top file as the reader names it is the list's own; an include is named.
  auto file_of = [&](const std::string& file) { return file == source.path ? "" : file; };
  for (const FidoProblem& p : config.problems)
    out.problems.Add({p.line, "", p.what, file_of(p.file)});
  out.problems.more += config.more_problems;
  // The reader names a tag defined twice and gives its first definition only.
  for (const FidoArea& a : config.areas) {
    if (a.kind != FidoKind::kEcho) continue;
    if (out.areas.size() == kMaxListedEchoes) {
      out.too_many = true;
      break;
    }
    // A path the import would take is code page 437 already.
    const std::string path = FidoSkipReason(a) ? Cp437Of(a.path) : a.path;
    std::optional<std::string> title, aka;
    if (!a.description.empty()) title = a.description;
    if (!a.aka.empty()) aka = a.aka;
    out.areas.push_back({a.line, UpperTag(a.tag), path, title, aka, NotLocal(a), file_of(a.file)});
  }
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

TosserList ReadTosserList(ListKind kind, std::string_view text, const ListSource& source) {
  switch (kind) {
    case ListKind::kAreasBbs:
      return FromAreasBbs(text);
    case ListKind::kEchoList:
      return FromEchoList(text);
    case ListKind::kFidoconfig:
      return FromFidoconfig(text, source);
  }
  return {};
}

}  // namespace tavel
