/*
 * Reads the EchoArea lines of a configuration text in one pass from top to bottom, collecting
 * areas and problems. Each line is cut into words, and its first word selects what happens; lines
 * with other keywords are passed over. The defaults and the first address are state carried from
 * line to line, so they act only on the areas listed below them. A bad line is noted and skipped,
 * while reading ends early only at the limit of areas.
 */
#include "store/echo_area_lines.h"

#include <unordered_map>

namespace tavel {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Only A to Z change, whatever the locale; bytes above 127 stay as they are.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

// The words of a line up to a comment; a word that starts with a quote runs
// to the next quote, which it loses (an unclosed one to the end of the line).
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    // A '#' starts a comment only where a word would start: "A#B" stays one word.
    if (i == line.size() || line[i] == '#') break;
    if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      // Blanks inside the quotes stay in the word, and "" gives an empty word. Text right after
      // the closing quote starts a new word.
      words.emplace_back(line.substr(i + 1, end == std::string_view::npos ? end : end - i - 1));
      i = end == std::string_view::npos ? line.size() : end + 1;
      continue;
    }
    const size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

// The options this reader takes from a line, from `words[first]` on.
struct Options {
  std::optional<std::string> base, aka, description;
  bool pass = false;
};
// An option with a value takes the next word whatever it looks like; as the last word it is
// ignored. Unknown words are skipped, and when an option is repeated the last one counts.
Options TakeOptions(const std::vector<std::string>& words, size_t first) {
  Options o;
  for (size_t k = first; k < words.size(); ++k) {
    const std::string option = Lower(words[k]);
    const bool value = k + 1 < words.size();
    if (option == "-b" && value)
      o.base = Lower(words[++k]);
    else if (option == "-a" && value)
      o.aka = words[++k];
    else if (option == "-d" && value)
      o.description = words[++k];
    else if (option == "-pass")
      o.pass = true;
  }
  return o;
}

}  // namespace

EchoAreaLines ReadEchoAreaLines(std::string_view text) {
  EchoAreaLines out;
  std::unordered_map<std::string, size_t> seen;  // tag to its line
  std::optional<std::string> first_address;
  Options defaults;
  size_t number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its newline, and then everything left is removed, which ends the
    // loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxListLine) {
      out.problems.Add({number, "", "line longer than " + std::to_string(kMaxListLine) + " bytes"});
      continue;
    }
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    const std::string keyword = Lower(words[0]);
    if (keyword == "address") {
      if (!first_address && words.size() > 1) first_address = words[1];
      continue;
    }
    if (keyword == "echoareadefaults") {
      // Each one replaces the last; "OFF", which is no option, clears them.
      defaults = TakeOptions(words, 1);
      continue;
    }
    if (keyword != "echoarea") continue;
    // Such a line does not enter `seen`, so a later line with the same tag and a path is still
    // taken.
    if (words.size() < 3) {
      out.problems.Add({number, words.size() > 1 ? words[1] : "", "no path after the tag"});
      continue;
    }
    std::string tag = Upper(words[1]);
    if (const auto it = seen.find(tag); it != seen.end()) {
      out.problems.Add({number, words[1], "listed before on line " + std::to_string(it->second)});
      continue;
    }
    // Tested only once a new, valid area turns up, so a list of exactly kMaxListedEchoes areas is
    // not too many, and doubles after it don't count.
    if (out.areas.size() == kMaxListedEchoes) {
      out.too_many = true;
      break;
    }
    const Options o = TakeOptions(words, 3);
    EchoAreaLine area{number, tag, words[2], "", {}, o.description};
    // The line's own -b wins over the defaults, and "squish" stands in when neither gives one.
    area.base = o.base.value_or(defaults.base.value_or("squish"));
    // Comes after the base is set because it overrides it: "-b msg -pass" gives "passthrough", as
    // does -pass in the defaults alone.
    if (o.pass || defaults.pass || Lower(area.path) == "passthrough") area.base = "passthrough";
    // The line's -a comes first, then the defaults', then the first address read so far; with none
    // of them the field stays unset.
    area.aka = o.aka ? o.aka : defaults.aka ? defaults.aka : first_address;
    seen.emplace(tag, number);
    out.areas.push_back(std::move(area));
  }
  return out;
}

}  // namespace tavel
