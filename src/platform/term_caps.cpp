// Turns the terminfo entry of the terminal ncurses has set up into plain data: strings, flags and
// tables for drawing, and a list of key sequences for decoding input. TermString fetches each
// string and strips its padding; Param and Param2 fill in its numbers, and ExpandedCap keeps the
// results for every value, so that a lookup while drawing needs no call into ncurses. LoadTermCaps
// and LoadTermKeys both read the current terminal, so setupterm or newterm must have succeeded
// before either is called. What they return are copies that no longer depend on it.
#define NCURSES_WIDECHAR 1
#include "platform/term_caps.h"

#include <ncursesw/curses.h>
#include <ncursesw/term.h>  // tigetstr, tiparm; its capability macros are not used

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/scan_codes.h"

namespace tavel {

ExpandedCap::ExpandedCap(int count_a, int count_b,
                         const std::function<std::string(int, int)>& expand)
    : count_a_(count_a), count_b_(count_b) {
  // Values are joined in one string, row by row, and only their ends are kept, as each begins
  // where the one before ends. A 25 x 80 grid makes 2000 calls of expand.
  ends_.reserve(static_cast<size_t>(count_a) * static_cast<size_t>(count_b));
  for (int a = 0; a < count_a; ++a)
    for (int b = 0; b < count_b; ++b) {
      bytes_ += expand(a, b);
      ends_.push_back(static_cast<uint32_t>(bytes_.size()));
    }
  // A capability the terminal lacks expands to nothing everywhere; At then stops at its first
  // test.
  if (bytes_.empty()) ends_.clear();
}

// The view points into bytes_, so it must not outlive this object or a change to it.
std::string_view ExpandedCap::At(int a, int b) const {
  if (ends_.empty() || a < 0 || a >= count_a_ || b < 0 || b >= count_b_) return {};
  // In the 80-column grid, At(2, 5) is value 2 * 80 + 5 = 165, from ends_[164] up to ends_[165].
  // With one parameter count_b_ is 1 and the index is a itself.
  const size_t i = static_cast<size_t>(a) * static_cast<size_t>(count_b_) + static_cast<size_t>(b);
  const size_t begin = i == 0 ? 0 : ends_[i - 1];
  return std::string_view(bytes_).substr(begin, ends_[i] - begin);
}

std::string TermString(const char* name) {
  const char* s = tigetstr(name);
  // tigetstr gives null for a string the entry lacks and -1 for a name that is no string
  // capability.
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  std::string out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = std::strchr(p, '>');
      if (close) {
        // Stops on the '>', which the loop's ++p then steps over. A "$<" that is never closed is
        // copied as ordinary text.
        p = close;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

namespace {

std::string Param(const std::string& cap, int a) {
  if (cap.empty()) return {};
  // tiparm returns a buffer of ncurses that a later call may overwrite, hence the copy made at
  // once.
  const char* s = tiparm(cap.c_str(), a);
  return s ? std::string(s) : std::string();
}

std::string Param2(const std::string& cap, int a, int b) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a, b);
  return s ? std::string(s) : std::string();
}

// The values 0..count-1 of a one-parameter capability.
ExpandedCap Expand(const std::string& cap, int count) {
  return ExpandedCap(count, 1, [&](int a, int) { return Param(cap, a); });
}

}  // namespace

TermCaps LoadTermCaps(bool mono, bool colour16, bool utf8) {
  TermCaps c;
  c.mono = mono;
  c.colour16 = colour16;
  c.utf8 = utf8;
  const std::string cup = TermString("cup");
  c.cup = ExpandedCap(kCapRows, kCapCols, [&](int r, int col) { return Param2(cup, r, col); });
  // One more than the width, so that the value 80 itself is in the table.
  c.hpa = Expand(TermString("hpa"), kCapCols + 1);
  c.cuf = Expand(TermString("cuf"), kCapCols + 1);
  c.cub = Expand(TermString("cub"), kCapCols + 1);
  c.cud = Expand(TermString("cud"), kCapRows + 1);
  c.cuu = Expand(TermString("cuu"), kCapRows + 1);
  c.ech = Expand(TermString("ech"), kCapCols + 1);
  c.cr = TermString("cr");
  c.cuf1 = TermString("cuf1");
  c.cub1 = TermString("cub1");
  c.cud1 = TermString("cud1");
  c.cuu1 = TermString("cuu1");
  c.el = TermString("el");
  // tigetflag gives -1 for a name that is no flag, so only a positive answer counts.
  c.bce = tigetflag("bce") > 0;
  // A line feed may come out as CR LF: never used as a move down.
  if (c.cud1 == "\n") c.cud1.clear();
  c.sgr0 = TermString("sgr0");
  c.bold = TermString("bold");
  c.blink = TermString("blink");
  c.rev = TermString("rev");
  const std::string setaf = TermString("setaf");
  const std::string setab = TermString("setab");
  c.setaf = Expand(setaf, 16);
  c.setab = Expand(setab, 16);
  c.smacs = TermString("smacs");
  c.rmacs = TermString("rmacs");
  auto ansi = [](const std::string& cap, const char* code) {
    return cap.empty() || cap == std::string("\033[") + code + "m";
  };
  // sgr0 is searched, not compared, because it often also switches the character set back. The
  // other strings must be exactly the ANSI code, or absent.
  c.ansi_sgr =
      (c.sgr0.find("\033[m") != std::string::npos || c.sgr0.find("\033[0m") != std::string::npos) &&
      ansi(c.bold, "1") && ansi(c.blink, "5") && ansi(c.rev, "7");
  // Colours are sampled: red must come out as 31 and 41, and with 16 colours number 9 as 91. One
  // mismatch turns combined sequences off.
  if (!mono)
    c.ansi_sgr = c.ansi_sgr && Param(setaf, 1) == "\033[31m" && Param(setab, 1) == "\033[41m" &&
                 (!colour16 || Param(setaf, 9) == "\033[91m");
  // With xenl the wrap waits for the next character, so filling the last cell does not scroll.
  c.skip_corner = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  const std::string acsc = TermString("acsc");
  // acsc is a list of pairs, the ACS letter and then the terminal's own character. An odd byte at
  // the end is dropped, and so is a letter past the 128 places of the map.
  for (size_t i = 0; i + 1 < acsc.size(); i += 2)
    if (static_cast<unsigned char>(acsc[i]) < 128)
      c.acs_map[static_cast<unsigned char>(acsc[i])] = acsc[i + 1];
  // wcrtomb follows the process's LC_CTYPE, which must be set by now. Each byte starts from a
  // fresh state, and a character the locale cannot encode leaves its string empty.
  if (!utf8)
    for (int b = 0; b < 256; ++b) {
      char mb[MB_LEN_MAX];
      std::mbstate_t st{};
      const size_t n =
          std::wcrtomb(mb, static_cast<wchar_t>(Cp437ToUnicode(static_cast<uint8_t>(b))), &st);
      if (n != static_cast<size_t>(-1)) c.local[static_cast<size_t>(b)].assign(mb, n);
    }
  return c;
}

std::vector<TermKey> LoadTermKeys() {
  struct Named {
    const char* cap;
    uint8_t scan;
  };
  // The keys first, then their shifted forms, so that a sequence two of them
  // share is the plain key's.
  static constexpr Named kKeys[] = {
      {"kcuu1", scan::kUp},         {"kcud1", scan::kDown},       {"kcub1", scan::kLeft},
      {"kcuf1", scan::kRight},      {"khome", scan::kHome},       {"kend", scan::kEnd},
      {"kich1", scan::kIns},        {"kdch1", scan::kDel},        {"kpp", scan::kPgUp},
      {"knp", scan::kPgDn},         {"kcbt", scan::kShiftTab},    {"kf1", scan::kF1},
      {"kf2", scan::kF1 + 1},       {"kf3", scan::kF1 + 2},       {"kf4", scan::kF1 + 3},
      {"kf5", scan::kF1 + 4},       {"kf6", scan::kF1 + 5},       {"kf7", scan::kF1 + 6},
      {"kf8", scan::kF1 + 7},       {"kf9", scan::kF1 + 8},       {"kf10", scan::kF10},
      {"kf11", scan::kF11},         {"kf12", scan::kF12},         {"kri", scan::kUp},
      {"kind", scan::kDown},        {"kLFT", scan::kLeft},        {"kRIT", scan::kRight},
      {"kHOM", scan::kHome},        {"kEND", scan::kEnd},         {"kIC", scan::kIns},
      {"kDC", scan::kDel},          {"kPRV", scan::kPgUp},        {"kNXT", scan::kPgDn},
      {"kf13", scan::kShiftF1},     {"kf14", scan::kShiftF1 + 1}, {"kf15", scan::kShiftF1 + 2},
      {"kf16", scan::kShiftF1 + 3}, {"kf17", scan::kShiftF1 + 4}, {"kf18", scan::kShiftF1 + 5},
      {"kf19", scan::kShiftF1 + 6}, {"kf20", scan::kShiftF1 + 7}, {"kf21", scan::kShiftF1 + 8},
      {"kf22", scan::kShiftF1 + 9}, {"kf23", scan::kShiftF11},    {"kf24", scan::kShiftF12},
  };
  const std::string mouse = TermString("kmous");
  const std::string backspace = TermString("kbs");
  std::vector<TermKey> keys;
  for (const Named& k : kKeys) {
    const std::string seq = TermString(k.cap);
    // Two bytes at least: a lone Esc would otherwise be taken for this key.
    const bool escape = seq.size() >= 2 && seq[0] == '\033';
    // DEL counts only if kbs differs; an entry without kbs passes as well.
    const bool del = seq == "\177" && backspace != seq;
    if ((!escape && !del) || seq == mouse) continue;
    // The first entry of the table wins. This matters for the function keys: if kf13 sent the same
    // as kf1, the sequence would stay F1.
    if (std::any_of(keys.begin(), keys.end(), [&](const TermKey& t) { return t.sequence == seq; }))
      continue;
    keys.push_back({seq, k.scan});
  }
  return keys;
}

}  // namespace tavel
