/*
 * Reads a fidoconfig with its includes, variables and if blocks into a list of areas and problems,
 * and matches address texts to the program's own AKAs. A single Reader carries the state through
 * all files of a run: variables, comment character, area defaults, open if blocks and tags seen so
 * far. Control goes from ReadOne to Lines, which joins continued lines, and on to Line, which
 * handles one keyword and comes back to ReadOne for an include. These return true to go on, even
 * after a line that was reported and skipped, and false only after Fatal. Areas of bases that
 * cannot be imported stay in the list, and FidoSkipReason tells why they are passed over.
 */
#include "store/fidoconfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>

#include "platform/cp437.h"
#include "store/area_lists.h"

namespace tavel {
namespace {

constexpr size_t kMaxPath = 80;  // the area record's path
// Counted in characters of the description, not in bytes of its UTF-8 form.
constexpr size_t kMaxTitle = 40;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
std::string Lower(std::string_view s) {
  return AsciiLower(s);
}
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}
bool HoldsControls(std::string_view s) {
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and count
  // as controls, and each line with accented letters would be skipped.
  for (unsigned char c : s)
    if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
  return false;
}
std::string Shown(std::string_view word) {
  return ShownWord(word, IsUtf8(word));
}

// The options of an area line that the import reads; the others are known
// and passed over, or reported.
struct Options {
  // Unset means that no -b was given, which Area takes as Squish; a given but unknown type becomes
  // kOther instead.
  std::optional<std::string> base;
  std::optional<std::string> aka;
  std::optional<std::string> description;
  bool pass = false;
};

// The options that take a value, and those that stand alone (the area's and
// its links'), by their names in lower case.
bool TakesValue(const std::string& name) {
  // An option listed here swallows the next word. Were "p" missing, the 14 of "-p 14" would be
  // taken for a link and -p reported as unknown.
  static const char* const kNames[] = {"b",     "a",         "d",           "g",  "p",  "$m",
                                       "$s",    "dupecheck", "dupehistory", "lr", "lw", "sbadd",
                                       "sbign", "fperm",     "uid",         "gid"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}
bool IsFlag(const std::string& name) {
  // Being listed here only keeps an option from being reported as unknown; of these, "pass" alone
  // has an effect, and ParseOptions tests it first.
  static const char* const kNames[] = {
      "pass",   "h",          "hide",      "manual", "mandatory", "nopause", "noautoareapause",
      "ccoff",  "keepunread", "killread",  "nolink", "debug",     "tinysb",  "nopack",
      "keepsb", "killsb",     "sbkeepall", "def",    "r",         "w",       "mn",
      "$"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

FidoBase BaseOf(const std::string& text) {
  const std::string t = Lower(text);
  if (t == "msg") return FidoBase::kMsg;
  if (t == "squish") return FidoBase::kSquish;
  if (t == "jam") return FidoBase::kJam;
  if (t == "passthrough") return FidoBase::kPassthrough;
  return FidoBase::kOther;
}

// The slash is kept so that a name can be appended directly: "ftn/config" gives "ftn/". Without a
// slash the result is empty, and the appended name stays relative to the current directory.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Good for one Run: the state is not reset and the result is moved out. It keeps references to env
// and read, which have to outlive it.
class Reader {
 public:
  Reader(const FidoEnv& env, const FidoFileReader& read) : env_(env), read_(read) {
    // Value looks here before it asks the environment, so these two hide environment variables of
    // the same names; a set line can still replace them.
    vars_["OS"] = "UNIX";
    vars_["UNIX"] = "UNIX";
  }

  Fidoconfig Run(const std::string& path) {
    // The result is not looked at because a stop is recorded in out_.fatal; the areas read up to
    // then are still returned.
    ReadOne(path, "", 0, 0);
    // Done after all files are read, so an area also gets the first address when the Address line
    // comes after it. Without any Address line the aka stays empty.
    for (FidoArea& a : out_.areas)
      if (!a.aka_given) a.aka = first_address_;
    return std::move(out_);
  }

 private:
  // One open if. An else or elseif may become active only while taken is false.
  struct Block {
    bool taken;  // a branch was taken, or none may be
    bool active;
    bool else_seen;
    size_t line;
  };

  void Problem(const std::string& file, size_t line, std::string what) {
    // The list is capped, and what comes after the cap is only counted, so a huge broken file
    // cannot fill memory with messages.
    if (out_.problems.size() < kMaxFidoProblems)
      out_.problems.push_back({file, line, std::move(what)});
    else
      ++out_.more_problems;
  }
  // Keeps the first reason only and returns false, so callers can stop the reading with "return
  // Fatal(...)".
  bool Fatal(const std::string& file, size_t line, std::string what) {
    if (!out_.fatal) out_.fatal = FidoProblem{file, line, std::move(what)};
    return false;
  }
  // The innermost block is enough: Condition opens a block inside a skipped part as inactive and
  // already taken, so none of its branches can become active.
  bool Active() const { return blocks_.empty() || blocks_.back().active; }

  // Reads the file `path`, named on line `from_line` of `from` (the first file
  // when `from` is empty). False once the reading has to stop.
  bool ReadOne(const std::string& path, const std::string& from, size_t from_line, size_t depth) {
    const std::string at = from.empty() ? path : from;
    const std::string which = from.empty() ? std::string() : "include " + path + ": ";
    // The first file has depth 0, so exactly kMaxIncludeDepth levels of includes are allowed below
    // it.
    if (depth > kMaxIncludeDepth)
      return Fatal(
          at, from_line,
          which + "includes nested more than " + std::to_string(kMaxIncludeDepth) + " deep");
    // Counts readings, not distinct files: a file included twice counts twice.
    if (files_ == kMaxFidoFiles)
      return Fatal(at, from_line, which + "more than " + std::to_string(kMaxFidoFiles) + " files");
    ++files_;
    FidoFile f = read_(path);
    if (f.error) return Fatal(at, from_line, which + *f.error);
    // Only files still open above this one are compared, so including a file twice in a row is
    // allowed, while a file that reaches itself is stopped. The identity also catches a loop
    // through differently spelled paths.
    for (const std::string& id : reading_)
      if (id == f.identity)
        return Fatal(at, from_line, which + "already being read: an include loop");
    bytes_ += f.text.size();
    if (bytes_ > kMaxFidoBytes) return Fatal(at, from_line, which + "more than 16 MB read in all");

    reading_.push_back(f.identity);
    // Blocks below this mark belong to the including files. Condition refuses to touch them, so an
    // endif in an included file cannot close the includer's if.
    const size_t base = blocks_.size();
    const bool ok = Lines(path, f.text, depth, base);
    reading_.pop_back();
    if (!ok) return false;
    // Blocks left open are closed here, or their state would decide which of the includer's next
    // lines are read.
    while (blocks_.size() > base) {
      Problem(path, blocks_.back().line, "if without endif in this file");
      blocks_.pop_back();
    }
    return true;
  }

  bool Lines(const std::string& file, std::string_view text, size_t depth, size_t base) {
    // A UTF-8 byte order mark would otherwise become part of the first keyword; the 0x1A bytes
    // dropped from the end are the DOS end-of-file mark.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty() && text.back() == '\x1A') text.remove_suffix(1);
    size_t number = 0;
    std::string logical;
    while (!text.empty()) {
      // Problems and areas carry the number of the first physical line, even when the text
      // continues over several.
      const size_t first = number + 1;
      logical.clear();
      bool too_long = false;
      for (;;) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A continuation needs a blank before the backslash, so a path ending in "\" does not pull
        // in the next line. The backslash goes and the blank stays: "a \" followed by "b" gives "a
        // b".
        const bool goes_on =
            line.size() >= 2 && line.back() == '\\' && IsBlank(line[line.size() - 2]);
        if (goes_on) line.remove_suffix(1);
        // Once over the limit, the loop still consumes the continuation lines without storing
        // them; otherwise their rest would be read as a line of its own.
        if (!too_long && logical.size() + line.size() > kMaxFidoLine) {
          too_long = true;
          logical.clear();
        }
        if (!too_long) logical.append(line);
        if (!goes_on || text.empty()) break;
      }
      if (too_long) {
        if (Active())
          Problem(file, first,
                  "line longer than " + std::to_string(kMaxFidoLine) + " bytes; skipped");
        continue;
      }
      if (!Line(file, first, logical, depth, base)) return false;
    }
    return true;
  }

  // The line without its comment.
  std::string_view Uncommented(std::string_view line) const {
    // Inside a line the comment character counts only outside quotes and with a blank or the
    // line's edge on both sides: "x # y" is cut after "x ", while "x #y" stays whole.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') quoted = !quoted;
      if (!quoted && line[i] == comment_ && (i == 0 || IsBlank(line[i - 1])) &&
          (i + 1 == line.size() || IsBlank(line[i + 1])))
        return line.substr(0, i);
    }
    return line;
  }

  bool Line(const std::string& file, size_t number, std::string_view line, size_t depth,
            size_t base) {
    line = Trim(line);
    // At the start of a line no blank is needed after the comment character, unlike within a line.
    if (line.empty() || line[0] == comment_) return true;
    size_t n = 0;
    while (n < line.size() && !IsBlank(line[n])) ++n;
    const std::string keyword = Lower(line.substr(0, n));
    // commentChar's own character is no comment, whichever it is now.
    if (keyword != "commentchar") line = Trim(Uncommented(line));
    // n is still valid after the comment is cut: the line does not start with a comment character,
    // and a later one counts only after a blank, so the keyword is whole.
    const std::string_view rest = Trim(line.substr(n));

    // Handled before the Active test, since nested ifs in a skipped part have to be counted for
    // their endifs to match.
    if (keyword == "if" || keyword == "ifdef" || keyword == "ifndef" || keyword == "elseif" ||
        keyword == "else" || keyword == "endif")
      return Condition(file, number, keyword, rest, base);
    if (!Active()) return true;

    if (HoldsControls(line)) {
      Problem(file, number, "line holds control characters; skipped");
      return true;
    }
    if (line.find('`') != std::string_view::npos) {
      Problem(file, number, "a command in backquotes, which is not run; line skipped");
      return true;
    }
    for (char c : keyword)
      if (!IsNameChar(c)) {
        Problem(file, number, "not a keyword: " + Shown(line.substr(0, n)) + "; line skipped");
        return true;
      }
    // Variables are replaced before the text is split, so an unquoted value with blanks becomes
    // several words. The keyword itself is not expanded.
    const auto expanded = Expand(file, number, rest);
    if (!expanded) return true;

    // Comes before Words because set splits at the "=" and treats quotes in its own way.
    if (keyword == "set") return Set(file, number, *expanded);
    std::vector<std::string> words;
    if (!Words(file, number, *expanded, words)) return true;

    if (keyword == "include") {
      if (words.size() != 1) {
        Problem(file, number, "include takes one file; line skipped");
        return true;
      }
      const std::string& name = words[0];
      // A relative name is taken from the directory of the including file: "areas" named in
      // "ftn/config" opens "ftn/areas".
      return ReadOne(name[0] == '/' ? name : DirectoryOf(file) + name, file, number, depth + 1);
    }
    if (keyword == "commentchar") {
      // The new character applies to all later lines, also those of the including file once this
      // one ends, because comment_ belongs to the Reader.
      if (words.size() != 1 || words[0].size() != 1 || words[0][0] <= ' ' || words[0][0] > '~')
        Problem(file, number, "commentChar takes one printable character; line skipped");
      else
        comment_ = words[0][0];
      return true;
    }
    if (keyword == "address") {
      if (first_address_.empty() && !words.empty()) first_address_ = words[0];
      return true;
    }
    if (keyword == "echoareadefaults") {
      // Each such line starts from empty options, so defaults do not add up; "off" needs nothing
      // more than this reset.
      defaults_ = Options{};
      if (words.size() == 1 && Lower(words[0]) == "off") return true;
      ParseOptions(file, number, words, 0, false, defaults_);
      return true;
    }
    static const std::pair<const char*, FidoKind> kAreas[] = {{"echoarea", FidoKind::kEcho},
                                                              {"netmailarea", FidoKind::kNetmail},
                                                              {"localarea", FidoKind::kLocal},
                                                              {"badarea", FidoKind::kBad},
                                                              {"dupearea", FidoKind::kDupe}};
    for (const auto& [name, kind] : kAreas)
      if (keyword == name) return Area(file, number, kind, words, IsUtf8(line));
    // The format's many other keywords are for the tosser and its tools.
    return true;
  }

  bool Condition(const std::string& file, size_t number, const std::string& keyword,
                 std::string_view rest, size_t base) {
    const bool active = Active();
    if (keyword == "if" || keyword == "ifdef" || keyword == "ifndef") {
      if (blocks_.size() == kMaxIfDepth)
        return Fatal(file, number,
                     "if blocks nested more than " + std::to_string(kMaxIfDepth) + " deep");
      // In a skipped part the condition is not evaluated, so it reports no problems either.
      const bool value = active && Test(file, number, keyword, rest);
      // With active false this stores taken as true, which makes a later else compute !taken and
      // stay off.
      blocks_.push_back({!active || value, value, false, number});
      return true;
    }
    if (blocks_.size() == base) {
      Problem(file, number, keyword + " without if; skipped");
      return true;
    }
    Block& b = blocks_.back();
    if (keyword == "endif") {
      blocks_.pop_back();
      return true;
    }
    // An else ends the choice: a further else or elseif is reported and leaves the state as it
    // was.
    if (b.else_seen) {
      Problem(file, number, keyword + " after else; skipped");
      return true;
    }
    if (keyword == "else") {
      b.else_seen = true;
      b.active = !b.taken;
      b.taken = true;
      return true;
    }
    // elseif
    b.active = !b.taken && Test(file, number, "if", rest);
    // Taken stays set once any branch was active; with it set, the short circuit above leaves
    // later elseif conditions untested.
    b.taken = b.taken || b.active;
    return true;
  }

  // The value of a condition: "A==B" or "A!=B" (case-insensitive, quotes
  // taken off), or whether a variable is set.
  bool Test(const std::string& file, size_t number, const std::string& keyword,
            std::string_view rest) {
    if (rest.find('`') != std::string_view::npos) {
      Problem(file, number, "a command in backquotes, which is not run; taken as false");
      return false;
    }
    if (keyword != "if") {
      const std::string name(Trim(rest));
      bool name_ok = !name.empty();
      for (char c : name) name_ok = name_ok && IsNameChar(c);
      if (!name_ok) {
        Problem(file, number, keyword + " needs the name of a variable; taken as false");
        return false;
      }
      // One comparison serves both keywords: for ifndef the right side is false, so the result is
      // true when the variable is not set.
      return Defined(name) == (keyword == "ifdef");
    }
    // An unset variable is no problem in a condition and simply becomes empty, so a test of "[X]"
    // against "" can ask whether X is unset.
    const auto expanded = Expand(file, number, rest, false);
    if (!expanded) return false;
    const std::string_view text = *expanded;
    size_t op = text.find("==");
    const bool equal = op != std::string_view::npos;
    if (!equal) op = text.find("!=");
    if (op == std::string_view::npos) {
      Problem(file, number, "condition not understood: " + Shown(text) + "; taken as false");
      return false;
    }
    auto side = [](std::string_view s) {
      s = Trim(s);
      if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
      return Lower(s);
    };
    // Both operators are two characters long, hence op + 2. For "[OS]"!="unix" the sides both
    // become "unix"; that is true, but equal is false, so the condition is false.
    return (side(text.substr(0, op)) == side(text.substr(op + 2))) == equal;
  }

  std::optional<std::string> Value(const std::string& name) const {
    // Variables from set lines are found in any case; the environment is asked for the name
    // exactly as written, and only if a lookup was supplied.
    const std::string upper = AsciiUpper(name);
    if (const auto it = vars_.find(upper); it != vars_.end()) return it->second;
    if (env_) return env_(name);
    return std::nullopt;
  }
  bool Defined(const std::string& name) const { return Value(name).has_value(); }

  // The text with each [NAME] replaced by its value; nullopt after a problem.
  std::optional<std::string> Expand(const std::string& file, size_t number, std::string_view text,
                                    bool report_unset = true) {
    std::string out;
    while (!text.empty()) {
      const size_t open = text.find('[');
      out.append(text.substr(0, open));
      if (open == std::string_view::npos) break;
      text.remove_prefix(open);
      size_t close = 1;
      while (close < text.size() && IsNameChar(text[close])) ++close;
      // Brackets that do not enclose a plain name are ordinary text. Only the "[" is copied here,
      // and the scan goes on right after it, so "[a b]" comes out unchanged.
      if (close == 1 || close == text.size() || text[close] != ']') {
        out += '[';
        text.remove_prefix(1);
        continue;
      }
      const std::string name(text.substr(1, close - 1));
      text.remove_prefix(close + 1);
      // The value goes straight to the output and is not scanned again, so a variable whose value
      // holds its own name in brackets cannot loop.
      if (const auto value = Value(name))
        out += *value;
      else if (report_unset)
        Problem(file, number, "[" + name + "] is not set; taken as empty");
      // Checked after each replacement, so a line repeating a long variable stops early instead of
      // growing without bound.
      if (out.size() > kMaxFidoLine) {
        Problem(file, number,
                "line longer than " + std::to_string(kMaxFidoLine) +
                    " bytes with its variables; skipped");
        return std::nullopt;
      }
    }
    return out;
  }

  bool Set(const std::string& file, size_t number, std::string_view text) {
    const size_t eq = text.find('=');
    const std::string name(Trim(text.substr(0, eq)));
    bool name_ok = !name.empty();
    for (char c : name) name_ok = name_ok && IsNameChar(c);
    if (eq == std::string_view::npos || !name_ok) {
      Problem(file, number, "set takes NAME=VALUE; line skipped");
      return true;
    }
    // Only the first "=" splits, so the value may hold more of them. "set X=" stores an empty
    // value, and ifdef X is then true.
    std::string_view value = Trim(text.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    vars_[AsciiUpper(name)] = std::string(value);
    return true;
  }

  // The words of `text`, a quoted one without its quotes.
  bool Words(const std::string& file, size_t number, std::string_view text,
             std::vector<std::string>& words) {
    // A quote has meaning only at the start of a word: a"b c" gives the words a"b and c". A quoted
    // empty text still counts as a word, which is why Area checks its words for emptiness.
    while (!text.empty()) {
      text = Trim(text);
      if (text.empty()) break;
      if (text[0] == '"') {
        const size_t close = text.find('"', 1);
        if (close == std::string_view::npos) {
          Problem(file, number, "a quote that is not closed; line skipped");
          return false;
        }
        words.emplace_back(text.substr(1, close - 1));
        text.remove_prefix(close + 1);
        continue;
      }
      size_t n = 0;
      while (n < text.size() && !IsBlank(text[n])) ++n;
      words.emplace_back(text.substr(0, n));
      text.remove_prefix(n);
    }
    return true;
  }

  // The options among words[from...]; the other words are links where
  // `links`. False when the line cannot be taken.
  bool ParseOptions(const std::string& file, size_t number, const std::vector<std::string>& words,
                    size_t from, bool links, Options& o) {
    // The options are written over what o already holds, so a line's own -b, -a or -d replaces the
    // default, and the last of several wins. A pass set by the defaults cannot be taken back.
    for (size_t k = from; k < words.size(); ++k) {
      const std::string& w = words[k];
      if (w.size() < 2 || w[0] != '-') {
        if (!links) Problem(file, number, "not an option: " + Shown(w) + "; ignored");
        continue;
      }
      const std::string name = Lower(std::string_view(w).substr(1));
      if (TakesValue(name)) {
        if (k + 1 == words.size()) {
          Problem(file, number, "option " + Shown(w) + " without its value; line skipped");
          return false;
        }
        // The next word is taken as the value whatever it looks like, even with a leading dash;
        // advancing k keeps it from being read again.
        const std::string& value = words[++k];
        if (name == "b") o.base = value;
        if (name == "a") o.aka = value;
        if (name == "d") o.description = value;
      } else if (name == "pass") {
        o.pass = true;
      } else if (!IsFlag(name)) {
        Problem(file, number, "unknown option " + Shown(w) + "; ignored");
      }
    }
    return true;
  }

  bool Area(const std::string& file, size_t number, FidoKind kind,
            const std::vector<std::string>& words, bool utf8) {
    if (words.size() < 2 || words[0].empty() || words[1].empty()) {
      Problem(file, number, "an area needs a name and a path; line skipped");
      return true;
    }
    // Only echo areas start from the EchoAreaDefaults options; the other kinds start empty.
    Options o = kind == FidoKind::kEcho ? defaults_ : Options{};
    if (!ParseOptions(file, number, words, 2, kind == FidoKind::kEcho, o)) return true;
    FidoArea a;
    a.file = file;
    a.line = number;
    a.kind = kind;
    a.tag = words[0];
    a.path = words[1];
    a.passthrough = Lower(a.path) == "passthrough" || o.pass;
    // Left empty when there is no -b, so that FidoSkipReason can tell a default Squish base from
    // one that was asked for.
    a.base_text = o.base.value_or("");
    a.base = o.base ? BaseOf(*o.base) : FidoBase::kSquish;
    if (o.aka) {
      a.aka = *o.aka;
      a.aka_given = true;
    }
    if (o.description) {
      // Cuts after 40 characters without splitting one: keep counts bytes and chars counts
      // characters. In UTF-8, 40 letters of two bytes each give keep = 80, and nothing is cut.
      size_t keep = 0, chars = 0;
      const std::string& d = *o.description;
      while (keep < d.size() && chars < kMaxTitle) {
        const unsigned char c = static_cast<unsigned char>(d[keep]);
        keep += utf8 && c >= 0x80 ? DecodeUtf8Char(std::string_view(d).substr(keep)).length : 1;
        ++chars;
      }
      Cp437Text title = ToCp437(Trim(std::string_view(d).substr(0, keep)), utf8);
      a.description = std::move(title.text);
      a.description_cut = keep < d.size();
      a.description_replaced = title.replaced;
    }

    // All kinds of area share one table, so a netmail area and an echo area with the same tag
    // collide, and the first one in reading order stays.
    const std::string key = UpperTag(a.tag);
    const std::string shown = Shown(a.tag);
    if (const auto it = seen_.find(key); it != seen_.end()) {
      Problem(file, number,
              shown + ": defined before in " + it->second.first + " line " +
                  std::to_string(it->second.second) + "; not taken");
      return true;
    }
    if (kind == FidoKind::kEcho)
      if (const char* why = TagProblem(a.tag)) {
        Problem(file, number, shown + ": " + why + "; not taken");
        return true;
      }
    // The path is checked and converted to code page 437 only for areas that can be imported; the
    // others keep it as the text gives it and are listed all the same.
    if (!FidoSkipReason(a)) {
      const Cp437Text cp = ToCp437(a.path, utf8);
      if (cp.replaced > 0) {
        Problem(file, number, shown + ": path holds characters code page 437 lacks; not taken");
        return true;
      }
      // The converted text has one byte for each character, so its size is the length in
      // characters: 80 still fits, 81 does not.
      if (cp.text.size() > kMaxPath) {
        Problem(file, number, shown + ": path longer than 80 characters; not taken");
        return true;
      }
      a.path = cp.text;
    }
    if (out_.areas.size() == kMaxFidoAreas)
      return Fatal(file, number, "more than " + std::to_string(kMaxFidoAreas) + " areas");
    // A tag is noted only once its area is accepted, so a line refused above does not block a
    // later good one with the same tag.
    seen_.emplace(key, std::make_pair(file, number));
    out_.areas.push_back(std::move(a));
    return true;
  }

  const FidoEnv& env_;
  const FidoFileReader& read_;
  Fidoconfig out_;
  std::map<std::string, std::string> vars_;  // by upper-case name
  char comment_ = '#';
  Options defaults_;
  std::vector<Block> blocks_;
  std::vector<std::string> reading_;  // the identities of the files being read
  size_t files_ = 0, bytes_ = 0;
  std::string first_address_;
  std::unordered_map<std::string, std::pair<std::string, size_t>> seen_;  // tag -> file, line
};

}  // namespace

FidoFile ReadFidoFileFromDisk(const std::string& path) {
  FidoFile f;
  // Looked at before it is opened: opening a device may do something.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    f.error = std::strerror(errno);
    return f;
  }
  if (!S_ISREG(st.st_mode)) {
    f.error = S_ISDIR(st.st_mode) ? "Is a directory" : "not a regular file";
    return f;
  }
  // O_NONBLOCK keeps the open from hanging if the path has become a FIFO since the stat, and
  // O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    f.error = std::strerror(errno);
    return f;
  }
  struct stat opened;
  // The path may name something else by now, so the type is checked again on the opened file
  // itself; identity and size also come from here.
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    f.error = "not a regular file";
    return f;
  }
  // Device and inode number, so that links and different spellings of a path lead to the same
  // identity in the include loop check.
  f.identity = std::to_string(opened.st_dev) + ":" + std::to_string(opened.st_ino);
  if (uint64_t(opened.st_size) > kMaxFidoFile) {
    ::close(fd);
    f.error = "more than 4 MB, far more than a fidoconfig";
    return f;
  }
  // Read to its end, which may be past the size seen if it grows meanwhile.
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      f.error = std::strerror(errno);
      break;
    }
    if (n == 0) break;
    // Tested before the append, so the text stays within the limit even if the file grows while it
    // is read.
    if (f.text.size() + size_t(n) > kMaxFidoFile) {
      f.error = "more than 4 MB, far more than a fidoconfig";
      break;
    }
    f.text.append(chunk, size_t(n));
  }
  ::close(fd);
  // A failure partway leaves no half-read text behind, only the error.
  if (f.error) f.text.clear();
  return f;
}

Fidoconfig ReadFidoconfig(const std::string& path, const FidoEnv& env, const FidoFileReader& read) {
  return Reader(env, read).Run(path);
}

const char* FidoSkipReason(const FidoArea& area) {
  // Null means that the area can be imported. The kind and passthrough come before the base, so a
  // passthrough area without -b is not described as a Squish one.
  if (area.kind == FidoKind::kBad) return "bad area";
  if (area.kind == FidoKind::kDupe) return "dupe area";
  if (area.passthrough || area.base == FidoBase::kPassthrough) return "passthrough area";
  switch (area.base) {
    case FidoBase::kMsg:
      return nullptr;
    case FidoBase::kSquish:
      return area.base_text.empty() ? "Squish base (no -b, the format's default)" : "Squish base";
    case FidoBase::kJam:
      return "JAM base";
    default:
      return "a message base of a type the editor does not read";
  }
}

namespace {

// A decimal number of `s` from `at` up to one of `ends` (or the end), within
// [low, high].
std::optional<long> Part(std::string_view s, size_t& at, std::string_view ends, long low,
                         long high) {
  // The limit is tested after each digit, so a long row of digits is refused before value can
  // overflow. On success, at rests on the ending character or at the end of the text; an empty
  // ends demands the latter.
  const size_t start = at;
  long value = 0;
  while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
    value = value * 10 + (s[at] - '0');
    if (value > high) return std::nullopt;
    ++at;
  }
  if (at == start || value < low) return std::nullopt;
  if (at < s.size() && ends.find(s[at]) == std::string_view::npos) return std::nullopt;
  return value;
}

// The zone and net are required, the point is optional and a domain is dropped:
// "2:280/100.5@fidonet" gives 2, 280, 100 and 5, while "280/100" fails because a "/" stands where
// the ":" is needed. The ranges passed to Part make the narrowing casts below lossless.
std::optional<Address4D> ParseFidoAddress(std::string_view s) {
  if (const size_t at = s.find('@'); at != std::string_view::npos) s = s.substr(0, at);
  size_t at = 0;
  const auto zone = Part(s, at, ":", 0, 255);
  if (!zone || at == s.size()) return std::nullopt;
  ++at;
  const auto net = Part(s, at, "/", 0, 32767);
  if (!net || at == s.size()) return std::nullopt;
  ++at;
  const auto node = Part(s, at, ".", 0, 32767);
  if (!node) return std::nullopt;
  long point = 0;
  if (at < s.size()) {
    ++at;
    const auto p = Part(s, at, "", 0, 32767);
    if (!p) return std::nullopt;
    point = *p;
  }
  Address4D a;
  a.zone = uint8_t(*zone);
  a.net = int16_t(*net);
  a.node = int16_t(*node);
  a.point = int16_t(point);
  return a;
}

}  // namespace

// The main address is number 0 and is tried first, then the AKAs from 1 up, so the lowest match
// wins. Empty slots are passed over, or "0:0/0" would match an unused one. Text that is no address
// gives nullopt, just like an unknown address.
std::optional<int> AkaNumberOf(const GlobalParams& params, const std::string& aka) {
  const auto a = ParseFidoAddress(aka);
  if (!a) return std::nullopt;
  if (*a == params.MainAddress()) return 0;
  for (int n = 1; n <= gp::kAkas; ++n)
    if (params.Aka(n) != Address4D{} && *a == params.Aka(n)) return n;
  return std::nullopt;
}

}  // namespace tavel
