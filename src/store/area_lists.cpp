/*
 * Turns the text of an AREAS.BBS or an echo list into entries plus a capped record of the lines
 * that gave none. Both readers hand two callbacks to ForEachLine, which cleans and numbers the
 * lines; a callback returns true to go on and false to stop the reading. Each line is tested once
 * with IsUtf8, and that answer steers how its words are measured, converted and shown. The `utf8`
 * flag must come from such a test, since the decoding loops advance by the decoded length without
 * looking at the status.
 */
#include "store/area_lists.h"

#include <unordered_map>

#include "platform/cp437.h"

namespace tavel {
namespace {

// The refusal texts below spell out the limits for tags and paths, so a change here needs a change
// there.
constexpr size_t kMaxTag = 40;
constexpr size_t kMaxPath = 80;  // the area record's path
constexpr size_t kMaxTitle = 40;
constexpr size_t kShownTag = 40;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
// Takes an unsigned char because a signed one would make bytes from 0x80 up negative, and so count
// them as below 0x20. A tab is left out as it separates words.
bool IsControl(unsigned char c) {
  return (c < 0x20 && c != '\t') || c == 0x7F;
}

std::string_view TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}
std::string_view TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return s.substr(0, n);
}
// The first word of `s` (which starts with no blank) and what follows it.
std::string_view FirstWord(std::string_view s, std::string_view* rest) {
  size_t n = 0;
  while (n < s.size() && !IsBlank(s[n])) ++n;
  if (rest) *rest = TrimLeft(s.substr(n));
  return s.substr(0, n);
}

}  // namespace

// Plain ASCII and the empty text count as UTF-8; one malformed sequence makes the whole text code
// page 437 for the callers.
bool IsUtf8(std::string_view s) {
  while (!s.empty()) {
    const unsigned char c = static_cast<unsigned char>(s[0]);
    if (c < 0x80) {
      s.remove_prefix(1);
      continue;
    }
    const Utf8Char u = DecodeUtf8Char(s);
    if (u.status != Utf8Char::kOk) return false;
    s.remove_prefix(u.length);
  }
  return true;
}

Cp437Text ToCp437(std::string_view s, bool utf8) {
  Cp437Text out;
  while (!s.empty()) {
    const unsigned char c = static_cast<unsigned char>(s[0]);
    // An int, so that a negative result can stand for a character the code page lacks. Without
    // `utf8`, bytes from 0x80 up pass through unchanged.
    int byte = c;
    size_t length = 1;
    if (utf8 && c >= 0x80) {
      const Utf8Char u = DecodeUtf8Char(s);
      length = u.length;
      byte = UnicodeToCp437(u.ch);
    }
    if (byte == '\t') byte = ' ';
    // The test for a negative value comes first, as the cast would turn it into an ordinary byte.
    // Each character adds one byte to the text, replaced or not, so the size of the result is its
    // length in characters.
    if (byte < 0 || IsControl(static_cast<unsigned char>(byte))) {
      byte = '?';
      ++out.replaced;
    }
    out.text += static_cast<char>(byte);
    s.remove_prefix(length);
  }
  return out;
}

// Counts characters, not bytes, so the cut cannot split a UTF-8 sequence: a word of 41 characters
// shows 40 and then "...".
std::string ShownWord(std::string_view word, bool utf8) {
  std::string shown;
  size_t count = 0;
  while (!word.empty() && count < kShownTag) {
    size_t length = 1;
    if (utf8 && static_cast<unsigned char>(word[0]) >= 0x80) {
      length = DecodeUtf8Char(word).length;
      shown.append(word.substr(0, length));
    } else if (utf8) {
      shown += word[0];
    } else {
      shown += Cp437ToUtf8(word.substr(0, 1));
    }
    word.remove_prefix(length);
    ++count;
  }
  if (!word.empty()) shown += "...";
  return shown;
}

// An empty word passes, so callers must rule it out themselves. Bytes from 0x80 up are refused
// whether char is signed or not: they fall below '!' or above '~'.
const char* TagProblem(std::string_view word) {
  if (word.size() > kMaxTag) return "tag longer than 40 characters";
  for (char c : word)
    if (c < '!' || c > '~') return "tag holds characters other than printable ASCII";
  return nullptr;
}
std::string UpperTag(std::string_view tag) {
  return AsciiUpper(tag);
}

namespace {

// The lines of a text, each without its line end, numbered from 1; `take`
// gets the lines no longer than kMaxListLine (after a leading blank run) that
// are neither blank nor comments, `too_long` the others that are not.
template <typename Take, typename TooLong>
void ForEachLine(std::string_view text, Take take, TooLong too_long) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty() && text.back() == '\x1A') text.remove_suffix(1);
  size_t number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without LF uses up all the text, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before blank lines and comments are skipped, so the numbers match the lines of the
    // file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimLeft(line);
    if (line.empty() || line[0] == ';') continue;
    if (line.size() > kMaxListLine) {
      if (!too_long(number, line)) return;
      continue;
    }
    if (!take(number, line)) return;
  }
}

bool HoldsControls(std::string_view line) {
  for (char c : line)
    if (IsControl(static_cast<unsigned char>(c))) return true;
  return false;
}

ListProblem LongLine(size_t number, std::string_view line) {
  // Only the first word is tested for UTF-8, so a stray byte further along the line does not
  // change how the word is shown.
  const std::string_view word = FirstWord(line, nullptr);
  return {number, ShownWord(word, IsUtf8(word)),
          "line longer than " + std::to_string(kMaxListLine) + " bytes"};
}

// A message base of a kind the editor does not read: it reads directories of
// *.MSG files and QuickBBS boards.
constexpr const char* kSquishBase = "Squish base, not a directory of messages";
constexpr const char* kJamBase = "JAM base, not a directory of messages";

std::string ListedBefore(size_t line) {
  return "listed before on line " + std::to_string(line);
}

}  // namespace

void ListProblems::Add(ListProblem p) {
  if (problems.size() < kMaxListProblems)
    problems.push_back(std::move(p));
  else
    ++more;
}

AreasBbs ReadAreasBbs(std::string_view text) {
  AreasBbs out;
  std::unordered_map<std::string, size_t> seen;  // tag to its line
  bool origin_seen = false;
  auto too_long = [&](size_t number, std::string_view line) {
    // An overlong first line still takes the place of the system line; otherwise the first area
    // after it would be swallowed instead.
    origin_seen = true;
    out.problems.Add(LongLine(number, line));
    return true;
  };
  auto take = [&](size_t number, std::string_view line) {
    if (!origin_seen) {
      origin_seen = true;
      return true;
    }
    const bool utf8 = IsUtf8(line);
    std::string_view rest;
    std::string_view path = FirstWord(line, &rest);
    const std::string_view tag = FirstWord(rest, nullptr);
    // Returns true so that a refused line does not end the reading. Without a tag, the path is
    // shown in its place.
    auto refuse = [&](std::string what) {
      out.problems.Add({number, ShownWord(tag.empty() ? path : tag, utf8), std::move(what)});
      return true;
    };
    if (HoldsControls(line)) return refuse("line holds control characters");
    if (tag.empty()) return refuse("no tag after the path");
    if (path[0] == '#' || path[0] == '$' || path[0] == '!') {
      // Kept by the tosser, but not as a directory of messages: a list that
      // is merged into must not get these tags again.
      const char* why = path[0] == '#' ? "passthru area" : path[0] == '$' ? kSquishBase : kJamBase;
      // The tag does not go into `seen`, so a later line that gives it a directory is still taken.
      if (!TagProblem(tag)) out.passthru.push_back({number, UpperTag(tag), why});
      return refuse(why);
    }
    if (const char* why = TagProblem(tag)) return refuse(why);
    const Cp437Text cp = ToCp437(path, utf8);
    if (cp.replaced > 0) return refuse("path holds characters code page 437 lacks");
    // Measured after conversion: 50 two-byte UTF-8 letters make 100 bytes in the file but 50 here,
    // and fit.
    if (cp.text.size() > kMaxPath) return refuse("path longer than 80 characters");
    std::string key = UpperTag(tag);
    if (const auto it = seen.find(key); it != seen.end()) return refuse(ListedBefore(it->second));
    // Comes after the check for duplicates, so `too_many` is set only by a further new tag, not by
    // a repeated one.
    if (out.areas.size() == kMaxListedAreas) {
      out.too_many = true;
      return false;
    }
    // Must come before the next statement, which moves `key` away.
    seen.emplace(key, number);
    out.areas.push_back({number, std::move(key), cp.text});
    return true;
  };
  ForEachLine(text, take, too_long);
  return out;
}

EchoList ReadEchoList(std::string_view text) {
  EchoList out;
  std::unordered_map<std::string, size_t> seen;  // tag to its line
  auto too_long = [&](size_t number, std::string_view line) {
    out.problems.Add(LongLine(number, line));
    return true;
  };
  auto take = [&](size_t number, std::string_view line) {
    const bool utf8 = IsUtf8(line);
    std::string_view rest;
    const std::string_view tag = FirstWord(line, &rest);
    auto refuse = [&](std::string what) {
      out.problems.Add({number, ShownWord(tag, utf8), std::move(what)});
      return true;
    };
    if (const char* why = TagProblem(tag)) return refuse(why);
    const std::string_view description = TrimRight(rest);
    if (description.empty()) return refuse("no description");
    std::string key = UpperTag(tag);
    // Only accepted lines are in `seen`, so a tag first listed without a description can still get
    // one from a later line.
    if (const auto it = seen.find(key); it != seen.end()) return refuse(ListedBefore(it->second));
    if (out.echoes.size() == kMaxListedEchoes) {
      out.too_many = true;
      return false;
    }
    // Only the characters that can be kept count as replaced.
    size_t keep = 0, chars = 0;
    // `keep` counts bytes and `chars` characters. For a description of 50 characters the loop
    // stops after 40, and `keep` short of the end is what marks the title as cut.
    while (keep < description.size() && chars < kMaxTitle) {
      const unsigned char c = static_cast<unsigned char>(description[keep]);
      keep += utf8 && c >= 0x80 ? DecodeUtf8Char(description.substr(keep)).length : 1;
      ++chars;
    }
    // Trimmed again because the cut can fall just after a blank.
    Cp437Text title = ToCp437(TrimRight(description.substr(0, keep)), utf8);
    seen.emplace(key, number);
    out.echoes.push_back(
        {number, std::move(key), std::move(title.text), keep < description.size(), title.replaced});
    return true;
  };
  ForEachLine(text, take, too_long);
  return out;
}

}  // namespace tavel
