// The fidoconfig reader on any bytes, cut into four files at the byte 0x1E
// ("config", which may include "a", "b" and "c"). Every area must be one the
// import can store when it takes it (a tag of 1 to 40 printable ASCII
// characters for EchoMail, a path of code page 437 that fits its field,
// without control bytes), tags must not repeat in any case, the bounds must
// hold, no file is asked for more often than the bound allows; and the files
// read with CR LF line ends must give what they give with LF.
#include "store/fidoconfig.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>

using namespace tavel;

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

using Files = std::map<std::string, std::string>;

Fidoconfig Read(const Files& files, size_t& asked) {
  asked = 0;
  return ReadFidoconfig(
      "config",
      [](const std::string& name) -> std::optional<std::string> {
        if (name == "FIDO") return "/fido";
        if (name == "LONG") return std::string(5000, 'v');
        return std::nullopt;
      },
      [&](const std::string& path) {
        ++asked;
        FidoFile f;
        const auto it = files.find(path);
        if (it == files.end())
          f.error = "No such file or directory";
        else
          f.text = it->second, f.identity = path;
        return f;
      });
}

void Check(const Fidoconfig& r, size_t asked) {
  if (asked > kMaxFidoFiles) Fail("more files asked for than the bound");
  if (r.areas.size() > kMaxFidoAreas) Fail("too many areas kept");
  if (r.problems.size() > kMaxFidoProblems) Fail("too many problems kept");
  if (r.more_problems > 0 && r.problems.size() != kMaxFidoProblems) Fail("counted too soon");
  for (const FidoProblem& p : r.problems)
    if (p.what.empty() || p.file.empty()) Fail("a problem without its reason or file");
  std::set<std::string> tags;
  for (const FidoArea& a : r.areas) {
    const std::string at = a.file + " line " + std::to_string(a.line);
    if (a.line == 0 || a.file.empty()) Fail(at + ": no place");
    std::string upper = a.tag;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (a.tag.empty() || !tags.insert(upper).second) Fail(at + ": tag empty or repeated");
    if (a.description.size() > 40) Fail(at + ": description past 40");
    for (unsigned char c : a.description)
      if (c < 0x20 || c == 0x7F) Fail(at + ": control byte in the description");
    if (FidoSkipReason(a)) continue;
    if (a.path.empty() || a.path.size() > 80) Fail(at + ": path size");
    for (unsigned char c : a.path)
      if (c < 0x20 || c == 0x7F) Fail(at + ": control byte in the path");
    if (a.kind == FidoKind::kEcho) {
      if (a.tag.size() > 40) Fail(at + ": tag past 40");
      for (char c : a.tag)
        if (c < '!' || c > '~') Fail(at + ": tag byte");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Files files;
  const char* const kNames[] = {"config", "a", "b", "c"};
  for (const char* name : kNames) {
    const size_t cut = text.find('\x1E');
    files[name] = std::string(text.substr(0, cut));
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  size_t asked = 0;
  const Fidoconfig r = Read(files, asked);
  Check(r, asked);

  // Where every CR ends a line, the files with LF alone read the same.
  bool crlf = false;
  Files lf = files;
  for (auto& [name, t] : lf) {
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i] == '\r') {
        if (i + 1 == t.size() || t[i + 1] != '\n') return 0;
        crlf = true;
      }
    std::string plain;
    for (char c : t)
      if (c != '\r') plain += c;
    t = plain;
  }
  if (crlf) {
    const Fidoconfig r_lf = Read(lf, asked);
    if (!(r_lf.areas == r.areas) || r_lf.problems != r.problems)
      Fail("the files read otherwise with CR LF");
  }
  return 0;
}
