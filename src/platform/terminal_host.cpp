// The terminal host. ncursesw sets the terminal up (terminfo, modes, the
// alternate screen, resizes, endwin); the cells are written here: only those
// that changed since the last update, with the cheapest cursor move terminfo
// offers and one SGR per change of attributes, which stay set between
// updates. Keys are read as raw bytes from stdin and decoded by KeyDecoder,
// which is more predictable across terminals than keypad().
// Waits block in poll() on stdin and a self-pipe that the SIGWINCH/SIGCONT
// handlers write to. Fatal signals restore the terminal with a reset string
// prepared in advance (signals.cpp).
// At start the terminal is asked whether it speaks the kitty keyboard
// protocol; if so its "disambiguate escape codes" mode is pushed on the
// alternate screen, so that Esc comes as a whole sequence and needs no wait,
// and popped again before every way out.
// A terminal of 24 rows shows screen rows 1-23 and 25: row 24 holds only the
// desktop's rule and the bottom edge of the domains frame. When the cursor
// stands on row 24, that row is shown in place of row 25 instead.
#define NCURSES_WIDECHAR 1
#include "platform/terminal_host.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <ncursesw/term.h>  // setupterm; its capability macros are not used
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/child.h"
#include "platform/cp437.h"
#include "platform/keydecode.h"
#include "platform/signals.h"
#include "platform/term_size.h"

namespace tavel {
namespace {

// Terminfo string without its padding marks ("$<5>"), for writing raw.
std::string Cap(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  std::string out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = std::strchr(p, '>');
      if (close) {
        p = close;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

void CopyInto(char* dst, size_t cap, size_t& len, const std::string& s) {
  len = std::min(s.size(), cap);
  std::memcpy(dst, s.data(), len);
}

uint64_t MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// the terminal's (black, red, green, yellow, blue, magenta, cyan, white).
constexpr short kTermColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The line-drawing character (terminfo ACS letter) for a code page 437 byte
// in a locale without UTF-8; 0 where there is none.
char AcsLetter(uint8_t b) {
  // Box drawing 179-218, single and double lines alike.
  static constexpr char kBox[] = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
  static_assert(sizeof kBox == 218 - 179 + 2);
  if (b >= 179 && b <= 218) return kBox[b - 179];
  switch (b) {
    case 176:
    case 177:
    case 178:
      return 'a';  // shades: checker board
    case 219:
      return '0';  // full block
    case 24:
    case 30:
      return '-';  // up arrow
    case 25:
    case 31:
      return '.';  // down arrow
    case 26:
    case 16:
      return '+';  // right arrow
    case 27:
    case 17:
      return ',';  // left arrow
    case 4:
      return '`';  // diamond
    case 248:
      return 'f';  // degree
    case 241:
      return 'g';  // plus-minus
    case 7:
    case 249:
    case 250:
      return '~';  // bullet
    case 243:
      return 'y';  // less-or-equal
    case 242:
      return 'z';  // greater-or-equal
    case 227:
      return '{';  // pi
    case 156:
      return '}';  // pound sign
    default:
      return 0;
  }
}

constexpr char kKittyQuery[] = "\033[?u\033[c";  // keyboard flags, device attributes
constexpr char kKittyPush[] = "\033[>1u";        // disambiguate escape codes
constexpr char kKittyPop[] = "\033[<u";

// The lines of the too-small notice, each wrapped at blanks (or cut where a
// word is longer than the row) to `cols` columns.
std::vector<std::string> NoticeRows(int cols, int rows, bool unsaved) {
  const std::string texts[] = {
      "Terminal too small",
      "Needs " + std::to_string(kScreenCols) + " x " + std::to_string(kScreenRows - 1) + ", has " +
          std::to_string(cols) + " x " + std::to_string(rows),
      "Please enlarge it",
      unsaved ? "Unsaved changes: Ctrl-Q twice quits without saving"
              : "Press Ctrl-Q to quit without saving",
  };
  std::vector<std::string> out;
  const size_t width = static_cast<size_t>(std::max(1, cols));
  for (std::string line : texts) {
    while (line.size() > width) {
      size_t cut = line.rfind(' ', width);
      if (cut == std::string::npos || cut == 0) cut = width;
      out.push_back(line.substr(0, cut));
      line.erase(0, cut);
      while (!line.empty() && line[0] == ' ') line.erase(0, 1);
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace

struct TerminalHost::Impl {
  SCREEN* screen = nullptr;
  bool active = false;
  bool mono = true;
  bool colour16 = false;
  bool utf8 = true;
  int esc_delay = 25;
  std::string set_cursor_style;  // Ss, with one parameter
  KeyDecoder decoder{true};
  std::deque<uint8_t> keys;
  uint64_t last_byte_ms = 0;

  // Last image given to Present, and what the ncurses screen holds.
  ScreenImage image{};
  int cursor_col = 1, cursor_row = 1;
  CursorType cursor{};
  bool have_image = false;
  ScreenImage shown{};
  bool shown_valid = false;
  int cursor_visibility = -1;  // what curs_set was last given
  int cursor_style = -1;       // DECSCUSR value last sent

  int rows = 0, cols = 0;
  bool too_small = false;
  // The screen row (0-based) a 24-row terminal leaves out; -1 for none.
  int hidden_row = -1;
  std::function<bool()> unsaved;
  int quit_presses = 0;  // Ctrl-Q on the notice
  bool quit = false;
  std::string note;  // for stderr after the end

  // The kitty keyboard protocol: the terminal answered the query; its mode
  // is pushed now.
  bool kitty = false;
  bool kitty_pushed = false;
  std::string reset_base;  // the signal handlers' reset without the pop

  // What the terminal's own state is after our last write: cursor position
  // (0-based, -1 unknown), the look last set (-1 unknown), the line-drawing
  // set selected (-1 unknown).
  int at_row = -1, at_col = -1;
  int look = -1;
  int acs = -1;
  std::string out;  // the update being built

  // Terminfo strings and flags the writer uses.
  std::string cup, hpa, cr, cuf, cuf1, cub, cub1, cud, cud1, cuu, cuu1, el, ech;
  std::string sgr0, bold, blink, rev, setaf, setab, smacs, rmacs;
  bool ansi_sgr = false;     // combined "\E[0;1;34;47m" style SGR works
  bool skip_corner = false;  // writing the last cell would scroll
  bool bce = false;          // erased cells take the background colour
  char acs_map[128] = {};    // ACS letter -> the terminal's character

  void InstallHandlers();
  void RemoveHandlers();
  void LoadCaps();
  int LookOf(uint8_t ch, uint8_t attr) const;
  int EraseRun(int row, int col, std::string& seq);
  void Glyph(uint8_t ch, uint8_t attr, std::string& bytes, int& need_acs) const;
  void SetLook(int want);
  void SetAcs(int want);
  std::string Horizontal(int row, int from, int to) const;
  std::string Vertical(int from, int to) const;
  void MoveTo(int row, int col);
  void Flush();
  void HandOver();
  void Draw();
  void ShowNotice();
  void FollowSize();
  void Resume();
  void AskKeyboard();
  void PushKitty();
  void PopKitty();
  void SetReset();
  bool Unsaved() const { return unsaved && unsaved(); }
  int TermRow(int r) const { return hidden_row >= 0 && r > hidden_row ? r - 1 : r; }
  int ScreenRow(int t) const { return hidden_row >= 0 && t >= hidden_row ? t + 1 : t; }
  void Pump(int timeout_ms);
  void TakeBytes(const char* p, size_t n);
  void Deliver(const std::vector<uint8_t>& bytes);
  void SendCursorStyle(int style);
  void SetVisibility(int v);
  std::string PlainScreen() const;
};

// The last image as plain text for the terminal's normal screen: cleared,
// each row without its trailing blanks, then the cursor at its place.
std::string TerminalHost::Impl::PlainScreen() const {
  std::string out = Cap("clear");
  if (out.empty()) out = "\033[H\033[2J";
  int last = 0;  // the last row with text, or the cursor's
  std::string rows[kScreenRows];
  for (int r = 0; r < kScreenRows; ++r) {
    if (r == hidden_row) continue;
    int end = kScreenCols;
    auto at = [&](int c) { return image[static_cast<size_t>(CellOffset(c + 1, r + 1))]; };
    while (end > 0 && (at(end - 1) == ' ' || at(end - 1) == 0)) --end;
    for (int c = 0; c < end; ++c) {
      const uint8_t ch = at(c);
      if (utf8)
        AppendUtf8(rows[r], ch == 0 ? U' ' : Cp437ToUnicode(ch));
      else
        rows[r].push_back(ch == 0 ? ' ' : Cp437ToAscii(ch));
    }
    if (end > 0) last = TermRow(r) + 1;
  }
  const int crow = TermRow(std::clamp(cursor_row, 1, kScreenRows) - 1) + 1;
  const int ccol = std::clamp(cursor_col, 1, kScreenCols);
  last = std::max(last, crow);
  for (int t = 0; t < last; ++t) {
    out += rows[ScreenRow(t)];
    if (t + 1 < last) out += "\r\n";
  }
  const char* cup = tigetstr("cup");
  if (cup != nullptr && cup != reinterpret_cast<const char*>(-1))
    out += tiparm(cup, crow - 1, ccol - 1);
  return out;
}

void TerminalHost::Impl::InstallHandlers() {
  InstallSignalHandlers();
}

void TerminalHost::Impl::RemoveHandlers() {
  RemoveSignalHandlers();
}

namespace {

// Whether the terminfo database has an entry for `name`.
bool KnownTerminal(const char* name) {
  int err = 0;
  if (setupterm(name, STDOUT_FILENO, &err) != OK) return false;
  del_curterm(set_curterm(nullptr));
  return true;
}

std::string Param(const std::string& cap, int a) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a);
  return s ? std::string(s) : std::string();
}

std::string Param2(const std::string& cap, int a, int b) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a, b);
  return s ? std::string(s) : std::string();
}

// A look packs what a cell's attribute shows as: foreground and background
// in terminal order (16 for the terminal's default), bold, blink, reverse.
constexpr int kDefault = 16;
constexpr int kBold = 1 << 10, kBlink = 1 << 11, kReverse = 1 << 12;
int LookFg(int look) {
  return look & 31;
}
int LookBg(int look) {
  return (look >> 5) & 31;
}

}  // namespace

void TerminalHost::Impl::LoadCaps() {
  cup = Cap("cup");
  hpa = Cap("hpa");
  cr = Cap("cr");
  cuf = Cap("cuf");
  cuf1 = Cap("cuf1");
  cub = Cap("cub");
  cub1 = Cap("cub1");
  cud = Cap("cud");
  cud1 = Cap("cud1");
  cuu = Cap("cuu");
  cuu1 = Cap("cuu1");
  el = Cap("el");
  ech = Cap("ech");
  bce = tigetflag("bce") > 0;
  // A line feed may come out as CR LF: never used as a move down.
  if (cud1 == "\n") cud1.clear();
  sgr0 = Cap("sgr0");
  bold = Cap("bold");
  blink = Cap("blink");
  rev = Cap("rev");
  setaf = Cap("setaf");
  setab = Cap("setab");
  smacs = Cap("smacs");
  rmacs = Cap("rmacs");
  auto ansi = [](const std::string& cap, const char* code) {
    return cap.empty() || cap == std::string("\033[") + code + "m";
  };
  ansi_sgr =
      (sgr0.find("\033[m") != std::string::npos || sgr0.find("\033[0m") != std::string::npos) &&
      ansi(bold, "1") && ansi(blink, "5") && ansi(rev, "7");
  if (!mono)
    ansi_sgr = ansi_sgr && Param(setaf, 1) == "\033[31m" && Param(setab, 1) == "\033[41m" &&
               (!colour16 || Param(setaf, 9) == "\033[91m");
  skip_corner = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  const std::string acsc = Cap("acsc");
  for (size_t i = 0; i + 1 < acsc.size(); i += 2)
    if (static_cast<unsigned char>(acsc[i]) < 128)
      acs_map[static_cast<unsigned char>(acsc[i])] = acsc[i + 1];
}

int TerminalHost::Impl::LookOf(uint8_t ch, uint8_t attr) const {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  int look = (attr & 0x80) && !blink.empty() ? kBlink : 0;
  if (mono) {
    // Normal, bold and reverse, as a monochrome adapter shows them.
    (void)ch;
    if (bg != 0) look |= kReverse;
    if ((fg & 8) && !bold.empty()) look |= kBold;
    return look | kDefault | kDefault << 5;
  }
  int tf = kTermColour[fg & 7];
  if (fg & 8) {
    if (colour16)
      tf += 8;
    else if (!bold.empty())
      look |= kBold;
  }
  return look | tf | kTermColour[bg] << 5;
}

// The bytes that show `ch` and whether they need the line-drawing set.
void TerminalHost::Impl::Glyph(uint8_t ch, uint8_t attr, std::string& bytes, int& need_acs) const {
  need_acs = 0;
  if (mono) {
    const int fg = attr & 0x0F;
    if ((fg & 7) == ((attr >> 4) & 0x07) && !(fg & 8)) ch = ' ';  // invisible text
  }
  if (ch == 0) ch = ' ';
  if (ch >= 32 && ch < 127) {
    bytes.push_back(static_cast<char>(ch));
    return;
  }
  if (utf8) {
    AppendUtf8(bytes, Cp437ToUnicode(ch));
    return;
  }
  if (char letter = AcsLetter(ch)) {
    const char mapped = acs_map[static_cast<unsigned char>(letter)];
    if (mapped != 0 && !smacs.empty()) {
      need_acs = 1;
      bytes.push_back(mapped);
      return;
    }
  } else {
    // Shown as itself when the locale's character set has it.
    char mb[MB_LEN_MAX];
    std::mbstate_t st{};
    const size_t n = std::wcrtomb(mb, static_cast<wchar_t>(Cp437ToUnicode(ch)), &st);
    if (n != static_cast<size_t>(-1)) {
      bytes.append(mb, n);
      return;
    }
  }
  bytes.push_back(Cp437ToAscii(ch));
}

// When the changed cells from (row, col) on start with a run of blanks that
// an erase writes in fewer bytes, the erase into `seq` and the number of
// cells it covers; else 0.
int TerminalHost::Impl::EraseRun(int row, int col, std::string& seq) {
  const size_t at = static_cast<size_t>((row * kScreenCols + col) * 2);
  const int want = LookOf(image[at], image[at + 1]);
  // Erased cells take the colours only; reverse and blink are not kept
  // alike by every terminal.
  if ((want & (kReverse | kBlink)) || (!bce && LookBg(want) != kDefault)) return 0;
  int end = col, last = -1;
  std::string glyph;
  for (; end < kScreenCols; ++end) {
    const size_t off = static_cast<size_t>((row * kScreenCols + end) * 2);
    int need;
    glyph.clear();
    Glyph(image[off], image[off + 1], glyph, need);
    if (glyph != " " || LookOf(image[off], image[off + 1]) != want) break;
    if (!shown_valid || shown[off] != image[off] || shown[off + 1] != image[off + 1]) last = end;
  }
  if (last < 0) return 0;
  int n = last - col + 1;
  if (end == kScreenCols && cols == kScreenCols && !el.empty()) {
    seq = el;
    n = end - col;
  } else {
    seq = Param(ech, n);
  }
  // The move past the run that writing blanks would have saved.
  return !seq.empty() && seq.size() + 3 < static_cast<size_t>(last - col + 1) ? n : 0;
}

void TerminalHost::Impl::SetLook(int want) {
  if (want == look) return;
  const int fg = LookFg(want), bg = LookBg(want);
  if (!ansi_sgr) {
    out += sgr0;
    if (want & kBold) out += bold;
    if (want & kBlink) out += blink;
    if (want & kReverse) out += rev;
    if (fg != kDefault) out += Param(setaf, fg);
    if (bg != kDefault) out += Param(setab, bg);
    look = want;
    acs = -1;  // sgr0 may also select the normal character set
    return;
  }
  // Attributes that go off need a reset; otherwise only what changes.
  const int flags = kBold | kBlink | kReverse;
  const bool reset = look < 0 || (look & flags & ~want) != 0;
  std::string sgr = "\033[";
  bool first = true;
  auto add = [&](int code) {
    if (!first) sgr += ';';
    sgr += std::to_string(code);
    first = false;
  };
  if (reset) add(0);
  const int had = reset ? (kDefault | kDefault << 5) : look;
  if ((want & kBold) && (reset || !(look & kBold))) add(1);
  if ((want & kBlink) && (reset || !(look & kBlink))) add(5);
  if ((want & kReverse) && (reset || !(look & kReverse))) add(7);
  if (fg != LookFg(had)) add(fg == kDefault ? 39 : fg < 8 ? 30 + fg : 90 + fg - 8);
  if (bg != LookBg(had)) add(bg == kDefault ? 49 : bg < 8 ? 40 + bg : 100 + bg - 8);
  out += sgr + "m";
  look = want;
}

void TerminalHost::Impl::SetAcs(int want) {
  if (want == acs) return;
  out += want ? smacs : rmacs;
  acs = want;
}

// Bytes that take the cursor along `row` from column `from` to `to`, or
// nothing usable ("\x01" marks that) when there is no way.
std::string TerminalHost::Impl::Horizontal(int row, int from, int to) const {
  static const std::string none = "\x01";
  if (from == to) return {};
  std::string best = none;
  auto consider = [&](std::string s) {
    if (!s.empty() && (best == none || s.size() < best.size())) best = std::move(s);
  };
  const int n = std::abs(to - from);
  const std::string& one = to > from ? cuf1 : cub1;
  if (!one.empty() && n <= 4) {
    std::string s;
    for (int i = 0; i < n; ++i) s += one;
    consider(s);
  }
  consider(Param(to > from ? cuf : cub, n));
  consider(Param(hpa, to));
  // Writing the cells in between again, when they show in the look and
  // character set now set.
  const int srow = ScreenRow(row);
  if (to > from && n <= 8 && look >= 0 && acs >= 0 && srow < kScreenRows && srow != hidden_row) {
    std::string s;
    bool ok = true;
    for (int c = from; c < to && ok; ++c) {
      const size_t off = static_cast<size_t>((srow * kScreenCols + c) * 2);
      int need;
      if (LookOf(shown[off], shown[off + 1]) != look) ok = false;
      Glyph(shown[off], shown[off + 1], s, need);
      if (need != acs) ok = false;
    }
    if (ok) consider(s);
  }
  return best;
}

std::string TerminalHost::Impl::Vertical(int from, int to) const {
  if (from == to) return {};
  const int n = std::abs(to - from);
  const std::string& one = to > from ? cud1 : cuu1;
  std::string best = Param(to > from ? cud : cuu, n);
  if (!one.empty() && one.size() * static_cast<size_t>(n) <= (best.empty() ? 64 : best.size())) {
    best.clear();
    for (int i = 0; i < n; ++i) best += one;
  }
  return best.empty() ? "\x01" : best;
}

void TerminalHost::Impl::MoveTo(int row, int col) {
  if (row == at_row && col == at_col) return;
  std::string best = Param2(cup, row, col);
  if (at_row >= 0 && at_col >= 0) {
    auto consider = [&](const std::string& v, const std::string& h) {
      if (v.find('\x01') != std::string::npos || h.find('\x01') != std::string::npos) return;
      if (v.size() + h.size() < best.size()) best = v + h;
    };
    const std::string v = Vertical(at_row, row);
    consider(v, Horizontal(row, at_col, col));
    if (!cr.empty() && col < at_col) consider(v + cr, Horizontal(row, 0, col));
  }
  out += best;
  at_row = row;
  at_col = col;
}

void TerminalHost::Impl::Flush() {
  WriteAll(STDOUT_FILENO, out.data(), out.size());
  out.clear();
}

// Before ncurses writes (endwin, its clear, the notice): the terminal in the
// normal look and character set, as ncurses believes it is. ncurses' own
// writing starts with a move from an unknown place (endwin) or a clear.
void TerminalHost::Impl::HandOver() {
  look = -1;
  acs = -1;
  at_row = at_col = -1;
  // After endwin the normal screen is shown and ncurses starts afresh.
  if (isendwin()) return;
  out += sgr0;
  if (!rmacs.empty() && sgr0.find(rmacs) == std::string::npos) out += rmacs;
  Flush();
}

void TerminalHost::Impl::SetVisibility(int v) {
  if (v == cursor_visibility) return;
  curs_set(v);
  cursor_visibility = v;
}

void TerminalHost::Impl::SendCursorStyle(int style) {
  if (style == cursor_style || set_cursor_style.empty()) return;
  const char* s = tiparm(set_cursor_style.c_str(), style);
  if (s == nullptr) return;
  WriteAll(STDOUT_FILENO, s, std::strlen(s));
  g_cursor_styled = 1;
  cursor_style = style;
}

void TerminalHost::Impl::Draw() {
  if (rows == kScreenRows - 1) {
    const int want =
        !cursor.Hidden() && cursor_row == kScreenRows - 1 ? kScreenRows - 1 : kScreenRows - 2;
    if (want != hidden_row) shown_valid = false;  // another row on the last line
    hidden_row = want;
  } else {
    hidden_row = -1;
  }
  std::string glyph;
  for (int r = 0; r < kScreenRows; ++r) {
    if (r == hidden_row) continue;
    const int t = TermRow(r);
    for (int c = 0; c < kScreenCols; ++c) {
      const int off = (r * kScreenCols + c) * 2;
      if (shown_valid && shown[off] == image[off] && shown[off + 1] == image[off + 1]) continue;
      std::string erase;
      if (const int n = EraseRun(r, c, erase)) {
        MoveTo(t, c);
        SetLook(LookOf(image[off], image[off + 1]));
        out += erase;
        std::copy_n(image.begin() + off, n * 2, shown.begin() + off);
        c += n - 1;
        continue;
      }
      shown[off] = image[off];
      shown[off + 1] = image[off + 1];
      // On a terminal without the delayed wrap the last cell would scroll.
      if (skip_corner && t == rows - 1 && c == cols - 1) continue;
      MoveTo(t, c);
      int need;
      glyph.clear();
      Glyph(image[off], image[off + 1], glyph, need);
      SetLook(LookOf(image[off], image[off + 1]));
      SetAcs(need);
      out += glyph;
      ++at_col;
      if (at_col >= cols) at_row = at_col = -1;  // wrap pending: not known
    }
  }
  shown_valid = true;
  // The insert cursor (lower half of the cell or more) is a block, the
  // normal one an underline; both blink as on a PC.
  const bool block = cursor.start > cursor.end || cursor.end - cursor.start >= 2;
  // A hidden cursor is left where the last change was: no move to send.
  if (!cursor.Hidden()) MoveTo(TermRow(cursor_row - 1), cursor_col - 1);
  Flush();
  if (cursor.Hidden()) {
    SetVisibility(0);
  } else {
    SetVisibility(set_cursor_style.empty() && block ? 2 : 1);
    SendCursorStyle(block ? 1 : 3);
  }
}

void TerminalHost::Impl::ShowNotice() {
  HandOver();
  werase(stdscr);
  clearok(curscr, TRUE);
  const std::vector<std::string> notice = NoticeRows(cols, rows, Unsaved());
  for (int i = 0; i < static_cast<int>(notice.size()) && i < rows; ++i)
    mvwaddnstr(stdscr, i, 0, notice[i].c_str(), std::max(0, cols));
  SetVisibility(0);
  wnoutrefresh(stdscr);
  doupdate();
  shown_valid = false;
}

// Takes the terminal's size and shows the screen (or the notice) again.
void TerminalHost::Impl::FollowSize() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
      (ClampTermRows(ws.ws_row) != rows || ClampTermCols(ws.ws_col) != cols))
    resizeterm(ClampTermRows(ws.ws_row), ClampTermCols(ws.ws_col));
  getmaxyx(stdscr, rows, cols);
  too_small = rows < kScreenRows - 1 || cols < kScreenCols;
  if (!too_small) quit_presses = 0;
  if (too_small) {
    ShowNotice();
    return;
  }
  // ncurses clears the screen (and enters program mode again after endwin);
  // the image is then written here in full.
  HandOver();
  werase(stdscr);
  clearok(curscr, TRUE);
  leaveok(stdscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
  shown_valid = false;
  if (have_image) Draw();
}

// Back in program mode after a stop or a program run.
void TerminalHost::Impl::Resume() {
  reset_prog_mode();
  cursor_visibility = -1;
  cursor_style = -1;
  FollowSize();
  // Back on the alternate screen. After a stop the mode may or may not have
  // survived there: a pop first leaves exactly one push.
  if (kitty_pushed) WriteAll(STDOUT_FILENO, kKittyPop, sizeof kKittyPop - 1);
  kitty_pushed = false;
  if (kitty) PushKitty();
}

// Asks for the kitty keyboard flags and then the device attributes, which
// every terminal answers; waits for that second answer at most the Esc delay.
// Keys typed meanwhile are kept; an answer that comes later still counts.
void TerminalHost::Impl::AskKeyboard() {
  WriteAll(STDOUT_FILENO, kKittyQuery, sizeof kKittyQuery - 1);
  at_row = at_col = -1;  // some terminals take CSI u for "restore the cursor"
  const uint64_t until = MonotonicMs() + static_cast<uint64_t>(esc_delay);
  for (;;) {
    const uint64_t now = MonotonicMs();
    if (decoder.Replies().device_attributes || now >= until) break;
    Pump(static_cast<int>(until - now));
  }
}

void TerminalHost::Impl::PushKitty() {
  if (kitty_pushed || !active || isendwin()) return;
  WriteAll(STDOUT_FILENO, kKittyPush, sizeof kKittyPush - 1);
  kitty_pushed = true;
  SetReset();
}

// Before the alternate screen is left: each screen keeps its own stack.
void TerminalHost::Impl::PopKitty() {
  if (!kitty_pushed) return;
  WriteAll(STDOUT_FILENO, kKittyPop, sizeof kKittyPop - 1);
  kitty_pushed = false;
  SetReset();
}

// The reset the signal handlers write, with the pop in front while the mode
// is pushed; no signal sees it half written.
void TerminalHost::Impl::SetReset() {
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  CopyInto(g_reset, sizeof g_reset, g_reset_len,
           (kitty_pushed ? std::string(kKittyPop) : std::string()) + reset_base);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void TerminalHost::Impl::Deliver(const std::vector<uint8_t>& bytes) {
  if (!too_small) {
    keys.insert(keys.end(), bytes.begin(), bytes.end());
    return;
  }
  // Keys typed while the screen cannot be shown are not acted on, but for
  // Ctrl-Q, which quits: at once, or on the second press in a row when
  // something was changed.
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != 17) {
      quit_presses = 0;
      if (bytes[i] == 0) ++i;  // an extended key: its scan code follows
      continue;
    }
    if (++quit_presses >= (Unsaved() ? 2 : 1)) quit = true;
  }
}

void TerminalHost::Impl::TakeBytes(const char* p, size_t n) {
  std::vector<uint8_t> out;
  decoder.Feed(std::string_view(p, n), out);
  last_byte_ms = MonotonicMs();
  if (!kitty && decoder.Replies().kitty_flags >= 0) {
    kitty = true;
    PushKitty();
  }
  Deliver(out);
}

void TerminalHost::Impl::Pump(int timeout_ms) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
  int n = poll(fds, 2, timeout_ms);
  if (n > 0 && (fds[1].revents & POLLIN)) {
    char buf[64];
    bool resume = false;
    ssize_t got;
    while ((got = read(g_wake[0], buf, sizeof buf)) > 0)
      for (ssize_t i = 0; i < got; ++i) resume |= buf[i] == 'c';
    if (active) {
      if (resume)
        Resume();
      else
        FollowSize();
    }
  }
  if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
    char buf[256];
    ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
    if (got > 0) {
      TakeBytes(buf, static_cast<size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      // The terminal is gone: end as a hang-up would.
      EndBySignal(SIGHUP);
    }
  }
  if (decoder.Pending() && MonotonicMs() - last_byte_ms >= static_cast<uint64_t>(esc_delay)) {
    std::vector<uint8_t> out;
    decoder.Flush(out);
    Deliver(out);
  }
}

TerminalHost::TerminalHost() : impl_(std::make_unique<Impl>()) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    throw TerminalError("tavelsetup: standard input and output must be a terminal");
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') throw TerminalError("tavelsetup: TERM is not set");
  if (std::strcmp(term, "dumb") == 0)
    throw TerminalError("tavelsetup: terminal \"dumb\" cannot address the cursor");
  if (g_wake[0] >= 0) throw TerminalError("tavelsetup: the terminal is already in use");

  // The user's locale decides whether the terminal takes UTF-8.
  const char* ctype = std::setlocale(LC_CTYPE, nullptr);
  if (ctype == nullptr || std::strcmp(ctype, "C") == 0) std::setlocale(LC_CTYPE, "");
  Impl& m = *impl_;
  m.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  m.decoder = KeyDecoder(m.utf8);
  m.esc_delay = EscDelayMs(std::getenv("ESCDELAY"));

  if (tcgetattr(STDIN_FILENO, &g_saved_termios) != 0)
    throw TerminalError("tavelsetup: cannot read the terminal's settings");
  if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0)
    throw TerminalError("tavelsetup: cannot set up the terminal");

  // Our handlers go in first, so that ncurses keeps its own out of the way.
  m.InstallHandlers();
  // ncurses would take a window too large for it as it stands: the terminal's
  // entry gives the size then, until the clamped size is taken below.
  if (winsize ws{}; ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 &&
                    (ws.ws_row > kMaxTermRows || ws.ws_col > kMaxTermCols))
    use_env(FALSE);
  // A terminal the terminfo database lacks (common over ssh for the newer
  // emulators) is nearly always a compatible of xterm. Looked up first with
  // setupterm: a failed newterm does not give back all it took.
  const char* name = term;
  for (const char* stand_in : {"xterm-256color", "xterm"}) {
    if (KnownTerminal(name)) break;
    name = stand_in;
  }
  if (name != term)
    m.note = std::string("tavelsetup: terminal type \"") + term + "\" unknown here; used " + name;
  m.screen = newterm(name, stdout, stdin);
  if (m.screen == nullptr) {
    m.RemoveHandlers();
    close(g_wake[0]);
    close(g_wake[1]);
    g_wake[0] = g_wake[1] = -1;
    throw TerminalError(std::string("tavelsetup: unknown terminal type \"") + term + "\"");
  }
  raw();  // no signals from Ctrl-C, no flow control
  noecho();
  nonl();
  typeahead(-1);  // never cut an update short because a key is waiting
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);

  const char* no_color = std::getenv("NO_COLOR");
  m.mono = (no_color != nullptr && *no_color != '\0') || !has_colors();
  if (!m.mono) {
    start_color();
    // ncurses' own output (the clear, the notice) in the terminal's colours.
    use_default_colors();
    m.mono = COLORS < 8 || COLOR_PAIRS < 2;
    m.colour16 = COLORS >= 16;
  }
  if (Cap("cup").empty()) {
    m.RemoveHandlers();
    endwin();
    delscreen(m.screen);
    m.screen = nullptr;
    close(g_wake[0]);
    close(g_wake[1]);
    g_wake[0] = g_wake[1] = -1;
    throw TerminalError(std::string("tavelsetup: terminal \"") + term +
                        "\" cannot address the cursor");
  }
  m.LoadCaps();
  m.set_cursor_style = Cap("Ss");
  std::string reset = Cap("sgr0");
  if (reset.find(m.rmacs) == std::string::npos) reset += m.rmacs;
  reset += Cap("cnorm");
  std::string rmcup = Cap("rmcup");
  reset += rmcup.empty() ? Cap("clear") : rmcup;
  m.reset_base = reset;
  m.SetReset();
  // DECSCUSR 0 brings back the style the user configured; terminfo's Se is
  // often a fixed style (xterm's is a steady block), so it serves only
  // terminals whose Ss is something else.
  std::string se = Cap("Se");
  if (m.set_cursor_style == "\033[%p1%d q" || se.empty()) se = "\033[0 q";
  if (m.set_cursor_style.empty()) se.clear();
  CopyInto(g_cursor_reset, sizeof g_cursor_reset, g_cursor_reset_len, se);

  m.active = true;
  g_active = 1;
  m.FollowSize();
  m.AskKeyboard();
}

TerminalHost::~TerminalHost() {
  Restore();
  if (impl_->screen) delscreen(impl_->screen);
  impl_->RemoveHandlers();
  close(g_wake[0]);
  close(g_wake[1]);
  g_wake[0] = g_wake[1] = -1;
}

void TerminalHost::Restore() {
  Impl& m = *impl_;
  if (!m.active) return;
  m.PopKitty();
  m.active = false;
  g_active = 0;
  m.HandOver();
  endwin();
  if (g_cursor_styled) WriteAll(STDOUT_FILENO, g_cursor_reset, g_cursor_reset_len);
  g_cursor_styled = 0;
}

void TerminalHost::SetUnsavedChanges(std::function<bool()> unsaved) {
  impl_->unsaved = std::move(unsaved);
}

const std::string& TerminalHost::Note() const {
  return impl_->note;
}

void TerminalHost::Present(const ScreenImage& screen, int col, int row, CursorType cursor) {
  Impl& m = *impl_;
  m.image = screen;
  m.cursor_col = col;
  m.cursor_row = row;
  m.cursor = cursor;
  m.have_image = true;
  if (m.active && !m.too_small) m.Draw();
}

bool TerminalHost::KeyWaiting() {
  Impl& m = *impl_;
  if (m.keys.empty() && m.active) m.Pump(0);
  if (m.quit) throw QuitWithoutSaving{};
  return !m.keys.empty();
}

bool TerminalHost::WaitKey(int timeout_ms) {
  Impl& m = *impl_;
  const uint64_t start = MonotonicMs();
  for (;;) {
    if (m.quit) throw QuitWithoutSaving{};
    if (!m.keys.empty()) return true;
    if (!m.active) return false;
    const uint64_t now = MonotonicMs();
    int wait = -1;
    if (timeout_ms >= 0) {
      const uint64_t end = start + static_cast<uint64_t>(timeout_ms);
      if (now >= end) {
        m.Pump(0);
        if (m.quit) throw QuitWithoutSaving{};
        return !m.keys.empty();
      }
      wait = static_cast<int>(end - now);
    }
    if (m.decoder.Pending()) {
      const uint64_t due = m.last_byte_ms + static_cast<uint64_t>(m.esc_delay);
      const int esc_wait = due > now ? static_cast<int>(due - now) : 0;
      wait = wait < 0 ? esc_wait : std::min(wait, esc_wait);
    }
    m.Pump(wait);
  }
}

uint8_t TerminalHost::TakeKey() {
  Impl& m = *impl_;
  if (m.keys.empty()) return 0;
  uint8_t b = m.keys.front();
  m.keys.pop_front();
  return b;
}

void TerminalHost::Delay(int ms) {
  if (ms <= 0) return;
  timespec req{ms / 1000, (ms % 1000) * 1000000L};
  timespec rem{};
  while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

uint64_t TerminalHost::NowMs() {
  return MonotonicMs();
}

void TerminalHost::Bell() {
  if (impl_->active) beep();
}

void TerminalHost::ToneOn(int) {
  Bell();
}
void TerminalHost::ToneOff() {}

bool TerminalHost::HasColours() {
  return !impl_->mono;
}

std::optional<std::string> TerminalHost::GetEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

uint32_t TerminalHost::FreeMemory() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  unsigned long long kb;
  std::string unit;
  while (in >> key >> kb >> unit) {
    if (key == "MemAvailable:") {
      const unsigned long long bytes = kb * 1024ULL;
      return bytes > 0xFFFFFFFFULL ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
    }
  }
  return 0xFFFFFFFFu;
}

bool TerminalHost::RunProgram(const std::string& path) {
  Impl& m = *impl_;
  const bool was_active = m.active;
  if (was_active) {
    // The terminal in its normal mode, the cursor shown in the user's style.
    def_prog_mode();
    m.PopKitty();
    m.HandOver();
    endwin();
    if (g_cursor_styled) WriteAll(STDOUT_FILENO, g_cursor_reset, g_cursor_reset_len);
    g_cursor_styled = 0;
    g_active = 0;
    // The program starts on the screen as this one left it (on DOS they share
    // the display): its text on the normal screen, the cursor where it was.
    if (m.have_image) {
      const std::string text = m.PlainScreen();
      WriteAll(STDOUT_FILENO, text.data(), text.size());
    }
  }

  const bool started = RunChild(path);

  if (was_active) {
    g_active = 1;
    m.Resume();
  }
  return started;
}

}  // namespace tavel
