/*
 * Terminal input is fed as raw byte strings to a KeyDecoder, and the bytes it appends to an output
 * buffer are compared with expected key codes: one byte for a plain key, or 0 followed by a scan
 * code for an extended one. The decoder keeps state between calls to Feed: an unfinished tail,
 * shown by Pending and ended by Flush, the terminal's answers in Replies, and mouse events until
 * TakeMouse collects them. Most tests are tables run on a fresh decoder per case, often both whole
 * and byte by byte. ExpectReplies has to precede the input whose answers it concerns. EscDelayMs
 * is tested apart, as a plain function of a string.
 */
#include "platform/keydecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavel {
namespace {

using Bytes = std::vector<uint8_t>;

struct Case {
  const char* what;
  std::string in;
  Bytes out;
};

// The cast is needed because braces refuse a narrowing conversion from a non-constant int. Scan
// codes above 127 still fit, such as 134 for F12.
Bytes Ext(int scan) {
  return {0, static_cast<uint8_t>(scan)};
}

// Complete keys: decoded as soon as their last byte arrives, nothing held back.
std::vector<Case> CompleteKeys() {
  // An input holding a zero byte is built with a count, since a plain literal would end at the
  // zero and give an empty string. The last entry splits its literal because a hex escape takes in
  // every hex digit after it: joined, the 1 would become part of the escape instead of a second
  // byte.
  std::vector<Case> c = {
      {"Enter", "\r", {13}},
      {"Tab", "\t", {9}},
      {"Backspace ^H", "\x08", {8}},
      {"Backspace DEL", "\x7f", {8}},
      {"Ctrl-X", "\x18", {24}},
      {"Ctrl-C", "\x03", {3}},
      {"Ctrl-@ is never a lone 0", std::string(1, '\0'), Ext(3)},
      {"printable", "a Z~", {'a', ' ', 'Z', '~'}},
      // xterm, normal and application cursor keys.
      {"Up", "\x1b[A", Ext(72)},
      {"Down", "\x1b[B", Ext(80)},
      {"Right", "\x1b[C", Ext(77)},
      {"Left", "\x1b[D", Ext(75)},
      {"Up app", "\x1bOA", Ext(72)},
      {"Down app", "\x1bOB", Ext(80)},
      {"Right app", "\x1bOC", Ext(77)},
      {"Left app", "\x1bOD", Ext(75)},
      {"Home CSI H", "\x1b[H", Ext(71)},
      {"End CSI F", "\x1b[F", Ext(79)},
      {"Home SS3 H", "\x1bOH", Ext(71)},
      {"End SS3 F", "\x1bOF", Ext(79)},
      {"Ctrl-Up", "\x1b[1;5A", Ext(72)},
      // vt220 / Linux console editing keys, rxvt Home and End.
      {"Home 1~", "\x1b[1~", Ext(71)},
      {"Ins 2~", "\x1b[2~", Ext(82)},
      {"Del 3~", "\x1b[3~", Ext(83)},
      {"End 4~", "\x1b[4~", Ext(79)},
      {"PgUp 5~", "\x1b[5~", Ext(73)},
      {"PgDn 6~", "\x1b[6~", Ext(81)},
      {"Home 7~", "\x1b[7~", Ext(71)},
      {"End 8~", "\x1b[8~", Ext(79)},
      {"Ctrl-Del", "\x1b[3;5~", Ext(83)},
      {"rxvt Ctrl-Home", "\x1b[7^", Ext(71)},
      {"rxvt Shift-Up", "\x1b[a", Ext(72)},
      {"rxvt Ctrl-Left", "\x1bOd", Ext(75)},
      // Function keys.
      {"F1 SS3", "\x1bOP", Ext(59)},
      {"F2 SS3", "\x1bOQ", Ext(60)},
      {"F3 SS3", "\x1bOR", Ext(61)},
      {"F4 SS3", "\x1bOS", Ext(62)},
      {"F1 vt220", "\x1b[11~", Ext(59)},
      {"F2 vt220", "\x1b[12~", Ext(60)},
      {"F3 vt220", "\x1b[13~", Ext(61)},
      {"F4 vt220", "\x1b[14~", Ext(62)},
      {"F5", "\x1b[15~", Ext(63)},
      {"F6", "\x1b[17~", Ext(64)},
      {"F7", "\x1b[18~", Ext(65)},
      {"F8", "\x1b[19~", Ext(66)},
      {"F9", "\x1b[20~", Ext(67)},
      {"F10", "\x1b[21~", Ext(68)},
      {"Shift-F1 xterm", "\x1b[1;2P", Ext(59)},
      {"F1 linux", "\x1b[[A", Ext(59)},
      {"F2 linux", "\x1b[[B", Ext(60)},
      {"F3 linux", "\x1b[[C", Ext(61)},
      {"F4 linux", "\x1b[[D", Ext(62)},
      {"F5 linux", "\x1b[[E", Ext(63)},
      {"keypad Enter", "\x1bOM", {13}},
      {"keypad 7 app", "\x1bOw", {'7'}},
      // Typed characters as their code page 437 byte.
      {"e acute", "\xc3\xa9", {130}},
      {"sharp s", "\xc3\x9f", {225}},
      {"Greek beta", "\xce\xb2", {225}},
      {"pound", "\xc2\xa3", {156}},
      {"no-break space", "\xc2\xa0", {255}},
      {"light shade", "\xe2\x96\x91", {176}},
      {"box corner", "\xe2\x94\x8c", {218}},
      // Dropped.
      {"euro: no byte", "\xe2\x82\xac", {}},
      {"emoji: no byte", "\xf0\x9f\x98\x80", {}},
      {"smiley: a control byte", "\xe2\x98\xba", {}},
      {"eighth note would be Enter", "\xe2\x99\xaa", {}},
      {"stray continuation", "\x80", {}},
      {"invalid lead", "\xff", {}},
      {"overlong slash", "\xe0\x80\xaf", {}},
      {"cut-off character", "\xc3(", {'('}},
      {"focus report", "\x1b[I", {}},
      {"paste start", "\x1b[200~", {}},
      // Mixed.
      {"keys in one read", "a\x1b[Bb\x1b[6~", {'a', 0, 80, 'b', 0, 81}},
      {"Esc before another key",
       "\x1b"
       "1",
       {27, '1'}},
  };
  // Indexed by distance from the letter a, so m is entry 12 and gives 50, the code that the split
  // Esc and m test expects too.
  const int alt_scan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                            49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  static std::vector<std::string> names;
  names.reserve(52);
  for (int i = 0; i < 26; ++i) {
    for (char base : {'a', 'A'}) {
      // Only the capital is skipped, since 'a' + i cannot equal 'O'; that leaves 51 entries. Alt-O
      // is covered by the test of incomplete tails, where it comes out on Flush with the same scan
      // code as Alt-o, 24.
      if (base + i == 'O') continue;  // Esc O starts a sequence: held back
      names.push_back(std::string("Alt-") + char(base + i));
      // Both cases of a letter share one scan code, so Shift makes no difference to an Alt key.
      c.push_back({names.back().c_str(), std::string("\x1b") + char(base + i), Ext(alt_scan[i])});
    }
  }
  return c;
}

TEST(KeyDecoder, CompleteKeysDecodeAtOnce) {
  for (const Case& c : CompleteKeys()) {
    KeyDecoder d;
    Bytes out;
    // Feed appends to the buffer and does not clear it; the byte by byte tests rely on this to
    // collect a case's keys over many calls.
    d.Feed(c.in, out);
    EXPECT_EQ(out, c.out) << c.what;
    // Correct output alone would not show that the decoder is idle: a byte still held would delay
    // or alter the next key.
    EXPECT_FALSE(d.Pending()) << c.what;
  }
}

TEST(KeyDecoder, KeysSplitAcrossReadsDecodeTheSame) {
  for (const Case& c : CompleteKeys()) {
    KeyDecoder d;
    Bytes out;
    // The count form of the string constructor passes a zero byte on as one byte of input, which
    // the Ctrl-@ case needs.
    for (char b : c.in) d.Feed(std::string(1, b), out);
    EXPECT_EQ(out, c.out) << c.what;
    EXPECT_FALSE(d.Pending()) << c.what;
  }
}

// The keys of a terminal in the kitty keyboard protocol's "disambiguate
// escape codes" mode: every key that is not plain text comes whole, so none
// waits for the Esc delay.
std::vector<Case> KittyKeys() {
  // The modifier field is one more than a sum of bits: Shift 1, Alt 2, Ctrl 4, Caps Lock 64. So 69
  // is 1 + 4 + 64, and with the lock ignored x gives Ctrl-X, 24. In 7, which is 1 + 2 + 4, Alt
  // wins over Ctrl. After a colon comes the event type, where 3 is a release and gives no key;
  // otherwise one keystroke would count twice.
  return {
      {"Esc", "\x1b[27u", {27}},
      {"Alt-Esc", "\x1b[27;3u", {27}},
      {"Alt-m", "\x1b[109;3u", Ext(50)},
      {"Alt-Shift-F", "\x1b[102;4u", Ext(33)},
      {"Alt-r", "\x1b[114;3u", Ext(19)},
      {"Alt-1", "\x1b[49;3u", Ext(120)},
      {"Alt-0", "\x1b[48;3u", Ext(129)},
      {"Ctrl-X", "\x1b[120;5u", {24}},
      {"Ctrl-Q", "\x1b[113;5u", {17}},
      {"Ctrl-C", "\x1b[99;5u", {3}},
      {"Ctrl-Shift-X", "\x1b[120;6u", {24}},
      {"Ctrl-[", "\x1b[91;5u", {27}},
      {"Ctrl-Space", "\x1b[32;5u", Ext(3)},
      {"Ctrl-Alt-f is Alt-f", "\x1b[102;7u", Ext(33)},
      {"Enter modified", "\x1b[13;5u", {13}},
      {"Tab modified", "\x1b[9;5u", {9}},
      {"Shift-Tab", "\x1b[9;2u", Ext(15)},
      {"Backspace modified", "\x1b[127;5u", {8}},
      {"Shift-a", "\x1b[97;2u", {'A'}},
      {"e acute with Shift", "\x1b[233;2u", {130}},
      {"caps lock bit ignored", "\x1b[120;69u", {24}},
      {"press event kept", "\x1b[27;1:1u", {27}},
      {"release event dropped", "\x1b[27;1:3u", {}},
      {"alternate keys field", "\x1b[113:81;5u", {17}},
      {"no modifiers field", "\x1b[97u", {'a'}},
      {"Up", "\x1b[A", Ext(72)},
      {"Ctrl-Up", "\x1b[1;5A", Ext(72)},
      {"Shift-Down", "\x1b[1;2B", Ext(80)},
      {"Right release dropped", "\x1b[1;1:3C", {}},
      {"Home", "\x1b[H", Ext(71)},
      {"End", "\x1b[1;1F", Ext(79)},
      {"Home 7~", "\x1b[7~", Ext(71)},
      {"PgUp", "\x1b[5~", Ext(73)},
      {"PgDn", "\x1b[6;5~", Ext(81)},
      {"Ins", "\x1b[2~", Ext(82)},
      {"Del", "\x1b[3~", Ext(83)},
      {"F1", "\x1b[P", Ext(59)},
      {"F2 modified", "\x1b[1;2Q", Ext(60)},
      {"F3", "\x1b[13~", Ext(61)},
      {"F4", "\x1b[S", Ext(62)},
      {"F5", "\x1b[15~", Ext(63)},
      {"F10", "\x1b[21~", Ext(68)},
      {"F12", "\x1b[24~", Ext(134)},
      {"keypad 7", "\x1b[57406u", {'7'}},
      {"keypad Enter", "\x1b[57414u", {13}},
      {"keypad minus", "\x1b[57412u", {'-'}},
      {"keypad Left", "\x1b[57417u", Ext(75)},
      {"keypad Delete", "\x1b[57426u", Ext(83)},
      {"keypad Begin dropped", "\x1b[57427u", {}},
      {"F13 dropped", "\x1b[57376u", {}},
      {"Left Shift alone dropped", "\x1b[57441;2u", {}},
      {"Ctrl-Esc", "\x1b[27;5u", {27}},
      {"keys in one read", "a\x1b[27u\x1b[113;5ub", {'a', 27, 17, 'b'}},
  };
}

TEST(KeyDecoder, KittyKeysDecodeAtOnceWhole) {
  for (const Case& c : KittyKeys()) {
    // A read may end anywhere inside a sequence, so the split run must give the same bytes as the
    // whole one.
    for (bool split : {false, true}) {
      KeyDecoder d;
      Bytes out;
      if (split)
        for (char b : c.in) d.Feed(std::string(1, b), out);
      else
        d.Feed(c.in, out);
      EXPECT_EQ(out, c.out) << c.what << (split ? " (byte by byte)" : "");
      EXPECT_FALSE(d.Pending()) << c.what;
    }
  }
}

// The answers to the start-up queries are noted and give no key; the keys
// around them are kept in order.
TEST(KeyDecoder, QueryAnswersAreTakenOutOfTheKeys) {
  struct Answer {
    const char* what;
    std::string in;
    Bytes keys;
    int kitty;
    bool da;
  };
  // The question mark after Esc [ is what marks an answer: without it, Esc [ c is a key. For the
  // kitty flags, -1 means that no answer came, which differs from an answer of 0.
  const Answer cases[] = {
      {"kitty flags 0 and attributes", "\x1b[?0u\x1b[?62;22c", {}, 0, true},
      {"kitty flags 1", "\x1b[?1u", {}, 1, false},
      {"flags 31", "\x1b[?31u", {}, 31, false},
      {"attributes only", "\x1b[?1;2c", {}, -1, true},
      {"keys before and after", "x\x1b[?0uy\x1b[?65;1cz", {'x', 'y', 'z'}, 0, true},
      {"a key between the answers", "\x1b[?0u\x1b[27u\x1b[?62c", {27}, 0, true},
      {"rxvt Shift-Right is still a key", "\x1b[c", Ext(77), -1, false},
  };
  // ExpectReplies is not called here, so answers of the Esc [ ? form are recognised even when none
  // is awaited, unlike those that begin with Esc P.
  for (const Answer& c : cases) {
    KeyDecoder d;
    Bytes out;
    for (char b : c.in) d.Feed(std::string(1, b), out);
    EXPECT_EQ(out, c.keys) << c.what;
    EXPECT_EQ(d.Replies().kitty_flags, c.kitty) << c.what;
    EXPECT_EQ(d.Replies().device_attributes, c.da) << c.what;
  }
}

// The signs of the 16 colours among the answers: the device attributes
// naming ANSI colour (22), or any answer to XTVERSION (DCS > | text ST or
// BEL), which also gives no key. Esc P is the start of such an answer only
// while the answers are awaited; otherwise, and once the device attributes
// (the last answer) came, it is Alt-P at once.
TEST(KeyDecoder, AnswersThatShowSixteenColours) {
  struct Answer {
    const char* what;
    std::string in;
    Bytes keys;
    bool bright;
    std::string version;
  };
  // The attribute 22 has to match a whole field at any position, so 222 does not count and an
  // empty field is harmless. In the last case Esc P is followed by x, so it becomes Alt-P and x is
  // kept; the second Esc P comes after the attributes and is decoded without waiting.
  const Answer cases[] = {
      {"VT420 with ANSI colour", "\x1b[?64;1;2;6;9;15;18;21;22c", {}, true, ""},
      {"22 first", "\x1b[?22;1c", {}, true, ""},
      {"VT100", "\x1b[?1;2c", {}, false, ""},
      {"222 is not 22", "\x1b[?62;222c", {}, false, ""},
      {"kitty's empty field", "\x1b[?62;c", {}, false, ""},
      {"XTVERSION with ST", "\x1bP>|XTerm(379)\x1b\\\x1b[?1;2c", {}, true, "XTerm(379)"},
      {"XTVERSION with BEL", "\x1bP>|tmux 3.3a\a\x1b[?1;2c", {}, true, "tmux 3.3a"},
      {"keys around it",
       "x\x1bP>|foot(1.13)\x1b\\y\x1b[?62;4;22cz",
       {'x', 'y', 'z'},
       true,
       "foot(1.13)"},
      {"Alt-P and > typed, then the attributes",
       "\x1bPx\x1b[?1;2c\x1bP",
       {0, 25, 'x', 0, 25},
       false,
       ""},
  };
  for (const Answer& c : cases) {
    for (bool split : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (split ? " (byte by byte)" : ""));
      KeyDecoder d;
      // This must come before Feed, or the Esc P of a version answer would be taken as Alt-P and
      // its text as typed keys.
      d.ExpectReplies();
      Bytes out;
      if (split)
        for (char b : c.in) d.Feed(std::string(1, b), out);
      else
        d.Feed(c.in, out);
      EXPECT_EQ(out, c.keys);
      EXPECT_FALSE(d.Pending());
      EXPECT_EQ(d.Replies().BrightColours(), c.bright);
      EXPECT_EQ(d.Replies().version, c.version);
    }
  }
  // Not awaiting answers: Esc P is Alt-P at once.
  KeyDecoder d;
  Bytes out;
  d.Feed("\x1bP", out);
  EXPECT_EQ(out, Ext(25));
  EXPECT_FALSE(d.Pending());
  // Awaiting them, a lone Esc P waits the Esc delay and is then Alt-P.
  KeyDecoder e;
  e.ExpectReplies();
  // The buffer is shared by the checks from here on, and since Feed appends, the Alt-P bytes of
  // the previous check must go first.
  out.clear();
  e.Feed("\x1bP", out);
  EXPECT_TRUE(e.Pending());
  // Flush stands for the delay running out; no test here has to wait for real time.
  e.Flush(out);
  EXPECT_EQ(out, Ext(25));
  // An answer that never ends is given up after 256 bytes: it holds no keys
  // back for long.
  KeyDecoder f;
  f.ExpectReplies();
  out.clear();
  // The start is 4 bytes and the text 300, so the input of 304 passes the limit of 256. All 300
  // letters come out, which shows that the text already held is released as keys and not lost with
  // the start.
  f.Feed("\x1bP>|" + std::string(300, 'v'), out);
  EXPECT_EQ(out, Bytes(300, 'v'));  // the start dropped, the rest typed
  EXPECT_FALSE(f.Pending());
}

TEST(KeyDecoder, IncompleteTailWaitsForTheEscDelay) {
  // Each input could still grow into something longer. When the wait ends, a tail that can be read
  // as typed keys becomes those keys, while a sequence already past its opening, or part of a
  // character, is dropped.
  const Case cases[] = {
      {"lone Esc", "\x1b", {27}},
      {"Esc [ is Alt-[ typed", "\x1b[", {27, '['}},
      {"Esc O is Alt-O", "\x1bO", Ext(24)},
      {"cut-off sequence dropped", "\x1b[1;", {}},
      {"cut-off character dropped", "\xe2\x96", {}},
      {"Esc Esc", "\x1b\x1b", {27, 27}},
      {"key then lone Esc", "x\x1b", {'x', 27}},
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    Bytes out;
    d.Feed(c.in, out);
    // Checked before Flush, since afterwards nothing would show that the tail had been held back.
    EXPECT_TRUE(d.Pending()) << c.what;
    d.Flush(out);
    EXPECT_EQ(out, c.out) << c.what;
    EXPECT_FALSE(d.Pending()) << c.what;
  }
}

TEST(KeyDecoder, EscThenLetterWithinTheDelayIsAlt) {
  KeyDecoder d;
  Bytes out;
  d.Feed("\x1b", out);
  // Nothing may come out yet: an Esc already delivered as 27 could not be taken back when the m
  // turns the pair into Alt-m.
  EXPECT_TRUE(out.empty());
  d.Feed("m", out);
  EXPECT_EQ(out, Ext(50));
}

TEST(KeyDecoder, Latin1Terminal) {
  const Case cases[] = {
      {"e acute", "\xe9", {130}},         {"no-break space", "\xa0", {255}},
      {"C1 control dropped", "\x85", {}}, {"currency sign: no byte", "\xa4", {}},
      {"ASCII", "Ab", {'A', 'b'}},
  };
  for (const Case& c : cases) {
    // With false, each high byte is a character by itself. In the default mode 0xe9 would open a
    // multi-byte UTF-8 character and wait for the rest.
    KeyDecoder d(false);
    Bytes out;
    d.Feed(c.in, out);
    EXPECT_EQ(out, c.out) << c.what;
  }
}

TEST(KeyDecoder, EscDelayFromEnvironment) {
  // The whole text must be a number, so 10x falls back to 25 just as an unset or empty value does.
  // Zero is accepted as it stands, and large values are cut to 10000.
  const std::pair<const char*, int> cases[] = {
      {nullptr, 25}, {"", 25}, {"100", 100}, {"0", 0}, {"abc", 25}, {"10x", 25}, {"99999", 10000},
  };
  for (auto [env, ms] : cases) EXPECT_EQ(EscDelayMs(env), ms) << (env ? env : "unset");
}

}  // namespace
}  // namespace tavel

namespace tavel {
namespace {

TEST(KeyDecoder, MouseReportsBecomeEventsInTheKeyStream) {
  using B = MouseEvent::Button;
  struct MouseCase {
    const char* what;
    std::string in;
    Bytes keys;
    std::vector<MouseEvent> events;
  };
  // A mouse event leaves this marker among the keys and its details in a separate list. The marker
  // keeps the click in its place between keys, so markers and events must match in number and
  // order.
  const Bytes m = Ext(scan::kMouse);
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  // Fields are button, column and row, with a final M for a press and m for a release. The X10
  // form sends each as one byte plus 32: space, ! and " mean button 0, column 1, row 2, while a is
  // 97 - 32 = 65, wheel down. The # gives 3, a release, so three reports make two events. One byte
  // ends at 255 - 32 = 223, a limit the decimal form does not have.
  const MouseCase cases[] = {
      {"left press", "\x1b[<0;10;1M", m, {{B::kLeft, 10, 1}}},
      {"its release gives nothing", "\x1b[<0;10;1m", {}, {}},
      {"right press", "\x1b[<2;80;25M", m, {{B::kRight, 80, 25}}},
      {"middle button", "\x1b[<1;5;5M", {}, {}},
      {"wheel up and down",
       "\x1b[<64;3;4M\x1b[<65;3;5M",
       cat({m, m}),
       {{B::kWheelUp, 3, 4}, {B::kWheelDown, 3, 5}}},
      {"wheel sideways", "\x1b[<66;3;4M\x1b[<67;3;4M", {}, {}},
      {"shift, alt or ctrl held", "\x1b[<4;1;1M\x1b[<8;1;1M\x1b[<16;1;1M\x1b[<68;1;1M", {}, {}},
      {"motion", "\x1b[<32;7;7M\x1b[<35;7;7M", {}, {}},
      {"further buttons", "\x1b[<128;7;7M", {}, {}},
      {"beyond column 223", "\x1b[<0;300;2M", m, {{B::kLeft, 300, 2}}},
      {"no column", "\x1b[<0;;2M\x1b[<0M", {}, {}},
      {"keys around a click",
       "a\x1b[<0;2;3Mb\x1b[B",
       cat({{'a'}, m, {'b'}, Ext(80)}),
       {{B::kLeft, 2, 3}}},
      {"the X10 form",
       "\x1b[M !\"\x1b[M#!\"\x1b[Ma!\"",
       cat({m, m}),
       {{B::kLeft, 1, 2}, {B::kWheelDown, 1, 2}}},
  };
  for (const MouseCase& c : cases) {
    for (bool bytewise : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (bytewise ? ", byte by byte" : ""));
      KeyDecoder d;
      Bytes out;
      if (bytewise)
        for (char b : c.in) d.Feed(std::string(1, b), out);
      else
        d.Feed(c.in, out);
      EXPECT_FALSE(d.Pending());
      EXPECT_EQ(out, c.keys);
      EXPECT_EQ(d.TakeMouse(), c.events);
      // The first call hands the events over and empties the list, so a click is not acted on
      // twice.
      EXPECT_TRUE(d.TakeMouse().empty());
    }
  }
}

}  // namespace
}  // namespace tavel
