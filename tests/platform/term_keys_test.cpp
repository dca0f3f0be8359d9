// The keys of real terminfo entries through the decoder, read as the terminal
// host reads them (tigetstr after setting the entry up), and the decoder's
// handling of a terminal's own keys against its built-in sequences.
#define NCURSES_WIDECHAR 1
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/keydecode.h"
#include "platform/term_caps.h"

namespace tavel {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Ext(int scan) {
  return {0, static_cast<uint8_t>(scan)};
}

// Decodes `in` whole and byte by byte; both must give the same keys and
// leave nothing held back.
Bytes Decode(const std::vector<TermKey>& keys, const std::string& in, bool& same) {
  KeyDecoder whole, split;
  whole.SetTermKeys(keys);
  split.SetTermKeys(keys);
  Bytes a, b;
  whole.Feed(in, a);
  for (char c : in) split.Feed(std::string(1, c), b);
  same = a == b && !whole.Pending() && !split.Pending();
  return a;
}

// Every key capability and the PC key it gives: a shifted key is the key, the
// function keys past F12 are Shift-F1 to Shift-F12 (on a PC 84-93, 135, 136).
struct CapKey {
  const char* cap;
  int scan;
};
constexpr CapKey kCapKeys[] = {
    {"kcuu1", 72}, {"kcud1", 80}, {"kcub1", 75}, {"kcuf1", 77}, {"khome", 71}, {"kend", 79},
    {"kich1", 82}, {"kdch1", 83}, {"kpp", 73},   {"knp", 81},   {"kcbt", 15},  {"kf1", 59},
    {"kf2", 60},   {"kf3", 61},   {"kf4", 62},   {"kf5", 63},   {"kf6", 64},   {"kf7", 65},
    {"kf8", 66},   {"kf9", 67},   {"kf10", 68},  {"kf11", 133}, {"kf12", 134}, {"kri", 72},
    {"kind", 80},  {"kLFT", 75},  {"kRIT", 77},  {"kHOM", 71},  {"kEND", 79},  {"kIC", 82},
    {"kDC", 83},   {"kPRV", 73},  {"kNXT", 81},  {"kf13", 84},  {"kf14", 85},  {"kf15", 86},
    {"kf16", 87},  {"kf17", 88},  {"kf18", 89},  {"kf19", 90},  {"kf20", 91},  {"kf21", 92},
    {"kf22", 93},  {"kf23", 135}, {"kf24", 136},
};

// Keys as the terminal sends them, beside what its entry lists: the issue's
// cases, and the built-in sequences that stay for what terminfo does not
// list (normal-mode cursor keys, the kitty protocol, Alt-letters, the mouse).
struct Sent {
  const char* what;
  std::string in;
  Bytes out;
};
struct Entry {
  const char* term;
  std::vector<Sent> sent;
};

const Entry kEntries[] = {
    {"linux",
     {{"Shift-Tab", "\x1b\t", Ext(15)},
      {"F13 is Shift-F1", "\x1b[25~", Ext(84)},
      {"F20 is Shift-F8", "\x1b[34~", Ext(91)},
      {"F1", "\x1b[[A", Ext(59)},
      {"Backspace", "\x7f", {8}},
      {"Alt-M", "\x1bm", Ext(50)}}},
    {"rxvt",
     {{"Shift-F9 ($)", "\x1b[23$", Ext(92)},
      {"Shift-Left", "\x1b[d", Ext(75)},
      {"Home", "\x1b[7~", Ext(71)},
      {"application Up", "\x1bOA", Ext(72)}}},
    {"putty",
     {{"F1", "\x1b[11~", Ext(59)},
      {"F13 is Shift-F1", "\x1b[25~", Ext(84)},
      {"normal-mode Down", "\x1b[B", Ext(80)},
      {"application Up", "\x1bOA", Ext(72)}}},
    {"cons25",
     {{"PgUp", "\x1b[I", Ext(73)},
      {"PgDn", "\x1b[G", Ext(81)},
      {"Ins", "\x1b[L", Ext(82)},
      {"F1", "\x1b[M", Ext(59)},
      {"F2", "\x1b[N", Ext(60)},
      {"F3", "\x1b[O", Ext(61)},
      {"F4", "\x1b[P", Ext(62)},
      {"F7", "\x1b[S", Ext(65)},
      {"Delete is DEL", "\x7f", Ext(83)},
      {"Backspace is ^H", "\b", {8}},
      // Shift-F2 sends what Shift-Tab sends: it is Shift-Tab.
      {"Shift-Tab", "\x1b[Z", Ext(15)}}},
    {"xterm",
     {{"Shift-F1", "\x1b[1;2P", Ext(84)},
      {"Shift-F12", "\x1b[24;2~", Ext(136)},
      {"Shift-Up", "\x1b[1;2A", Ext(72)},
      {"normal-mode Up", "\x1b[A", Ext(72)},
      {"Ctrl-Up (built in)", "\x1b[1;5A", Ext(72)},
      {"Backspace", "\x7f", {8}},
      {"kitty Esc", "\x1b[27u", {27}},
      {"kitty Alt-m", "\x1b[109;3u", Ext(50)},
      {"Alt-M", "\x1bm", Ext(50)},
      {"a click", "\x1b[<0;5;3M", Ext(254)},
      {"an answer is no key", "\x1b[?62;22c", {}}}},
};

TEST(TermKeys, EveryTerminfoKeyGivesItsPcKey) {
  const int null = open("/dev/null", O_WRONLY);
  ASSERT_GE(null, 0);
  for (const Entry& entry : kEntries) {
    SCOPED_TRACE(entry.term);
    int err = 0;
    if (setupterm(entry.term, null, &err) != OK) {
      ADD_FAILURE() << "no terminfo entry " << entry.term
                    << " (scripts/install-deps test installs ncurses-term)";
      continue;
    }
    const std::vector<TermKey> keys = LoadTermKeys();
    // Each capability's own string, read here as the host reads them.
    std::vector<std::pair<std::string, const CapKey*>> caps;
    for (const CapKey& k : kCapKeys) {
      const char* s = tigetstr(k.cap);
      if (s != nullptr && s != reinterpret_cast<const char*>(-1) && *s) caps.push_back({s, &k});
    }
    del_curterm(set_curterm(nullptr));
    EXPECT_GE(caps.size(), 20u);
    for (size_t i = 0; i < caps.size(); ++i) {
      const auto& [seq, key] = caps[i];
      if (seq[0] != '\x1b' && seq != "\x7f") continue;  // only these are taken
      // A string two capabilities share is the first one's key.
      int scan = key->scan;
      for (size_t j = 0; j < i; ++j)
        if (caps[j].first == seq) {
          scan = caps[j].second->scan;
          break;
        }
      bool same = false;
      EXPECT_EQ(Decode(keys, seq, same), Ext(scan))
          << key->cap << " " << testing::PrintToString(seq);
      EXPECT_TRUE(same) << key->cap;
    }
    for (const Sent& s : entry.sent) {
      bool same = false;
      EXPECT_EQ(Decode(keys, s.in, same), s.out) << s.what;
      EXPECT_TRUE(same) << s.what;
    }
  }
  close(null);
}

// The decoder with a terminal's keys: they win over the built-in meaning of
// the same bytes, the start of one waits for the rest, and a start that never
// goes on is taken by the built-in rules when the Esc delay ends.
TEST(TermKeys, OwnKeysComeFirstAndTheirStartsWait) {
  const std::vector<TermKey> keys = {
      {"\x1b[M", 59},     // cons25 F1, the X10 mouse report otherwise
      {"\x1b[1;2P", 84},  // xterm Shift-F1, F1 otherwise
      {"\x1b[1;2", 1},    // a shorter key that a longer one starts with
      {"\x7f", 83},       // a Delete key that sends DEL
  };
  struct Case {
    const char* what;
    std::string in;
    Bytes out;
    bool pending;
    Bytes flushed;
  };
  const Case cases[] = {
      {"F1, not a mouse report", "\x1b[M!!", {0, 59, '!', '!'}, false, {}},
      {"Shift-F1", "\x1b[1;2P", Ext(84), false, {}},
      {"the longest key wins", "\x1b[1;2Px", {0, 84, 'x'}, false, {}},
      {"a start waits", "\x1b[1;", {}, true, {}},
      {"the shorter key when no more comes", "\x1b[1;2", {}, true, Ext(1)},
      {"DEL is Delete", "\x7f", Ext(83), false, {}},
      {"lone Esc waits, then is Esc", "\x1b", {}, true, {27}},
      {"built-in keys still decode", "\x1b[A\x1bOB\x1bm", {0, 72, 0, 80, 0, 50}, false, {}},
      {"answers are no keys", "\x1b[?1;2c", {}, false, {}},
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    d.SetTermKeys(keys);
    Bytes out;
    d.Feed(c.in, out);
    EXPECT_EQ(out, c.out) << c.what;
    EXPECT_EQ(d.Pending(), c.pending) << c.what;
    out.clear();
    d.Flush(out);
    EXPECT_EQ(out, c.flushed) << c.what;
  }
}

}  // namespace
}  // namespace tavel
