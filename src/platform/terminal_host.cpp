// The terminal host. ncursesw sets the terminal up (terminfo, modes, the
// alternate screen, resizes, endwin); the cells are written with the bytes
// the cell writer (cell_writer.cpp) gives for each update, from the
// capabilities read at start (term_caps.cpp). Keys are read as raw bytes from
// stdin and decoded by KeyDecoder, which is more predictable across terminals
// than keypad().
// Waits block in poll() on stdin and a self-pipe that the SIGWINCH/SIGCONT
// handlers write to. Fatal signals restore the terminal with a reset string
// prepared in advance (signals.cpp).
// At start the terminal is asked whether it speaks the kitty keyboard
// protocol; if so its "disambiguate escape codes" mode is pushed on the
// alternate screen, so that Esc comes as a whole sequence and needs no wait,
// and popped again before every way out. Its answers also tell whether it
// shows the bright colours that terminfo may not admit. The keys of its
// terminfo entry are decoded first.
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
#include <deque>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/cell_writer.h"
#include "platform/child.h"
#include "platform/cp437.h"
#include "platform/keydecode.h"
#include "platform/signals.h"
#include "platform/term_caps.h"
#include "platform/term_size.h"

namespace tavel {
namespace {

void CopyInto(char* dst, size_t cap, size_t& len, const std::string& s) {
  len = std::min(s.size(), cap);
  std::memcpy(dst, s.data(), len);
}

uint64_t MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// The keyboard flags, XTVERSION, and the device attributes, which every
// terminal answers, last.
constexpr char kQueries[] = "\033[?u\033[>0q\033[c";
constexpr char kKittyPush[] = "\033[>1u";  // disambiguate escape codes
constexpr char kKittyPop[] = "\033[<u";

// A mode the program sets while it has the terminal: on after start, after a
// program run and after a stop; off before every way out, the signal
// handlers' reset included.
struct TermMode {
  const char* on;
  const char* off;
  bool wanted = false;
  bool is_on = false;
};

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
  int esc_delay = 25;
  std::string set_cursor_style;  // Ss, with one parameter
  KeyDecoder decoder{true};
  std::deque<uint8_t> keys;
  std::deque<MouseEvent> mouse;  // one for each scan::kMouse key in `keys`
  bool scan_next = false;        // the byte taken last was an extended key's 0
  std::optional<MouseEvent> taken_mouse;
  uint64_t last_byte_ms = 0;

  // Last image given to Present.
  ScreenImage image{};
  int cursor_col = 1, cursor_row = 1;
  CursorType cursor{};
  bool have_image = false;
  int cursor_visibility = -1;        // what curs_set was last given
  int cursor_style = -1;             // DECSCUSR value last sent
  std::optional<CellWriter> writer;  // set up with the capabilities

  int rows = 0, cols = 0;
  bool too_small = false;
  std::function<bool()> unsaved;
  int quit_presses = 0;  // Ctrl-Q on the notice
  bool quit = false;
  std::string note;  // for stderr after the end

  // The kitty keyboard protocol: the terminal answered the query; its mode
  // is pushed now.
  bool kitty = false;
  bool kitty_pushed = false;
  std::string reset_base;  // the signal handlers' reset without the pop

  // The mouse reports (button events, SGR form), where the terminal reports
  // mouse events and TAVEL_MOUSE is not 0; and xterm's metaSendsEscape, so
  // that Alt and a letter come as Esc and the letter, not as an 8-bit byte.
  TermMode mouse_mode{"\033[?1000h\033[?1006h", "\033[?1006l\033[?1000l"};
  TermMode meta_mode{"\033[?1036h", "\033[?1036l", true};

  void Write(const std::string& bytes) { WriteAll(STDOUT_FILENO, bytes.data(), bytes.size()); }
  void HandOver();
  void Draw();
  void ShowNotice();
  void FollowSize();
  void Resume();
  void AskKeyboard();
  void PushKitty();
  void PopKitty();
  void ModesOn();
  void ModesOff();
  void BrightColours();
  void SetReset();
  bool Unsaved() const { return unsaved && unsaved(); }
  void Pump(int timeout_ms);
  void TakeBytes(const char* p, size_t n);
  void Deliver(const std::vector<uint8_t>& bytes, const std::vector<MouseEvent>& events);
  void SendCursorStyle(int style);
  void SetVisibility(int v);
  std::string PlainScreen() const;
};

// The last image as plain text for the terminal's normal screen: cleared,
// each row without its trailing blanks, then the cursor at its place.
std::string TerminalHost::Impl::PlainScreen() const {
  const CellWriter& w = *writer;
  std::string out = TermString("clear");
  if (out.empty()) out = "\033[H\033[2J";
  int last = 0;  // the last row with text, or the cursor's
  std::string rows[kScreenRows];
  for (int r = 0; r < kScreenRows; ++r) {
    if (r == w.HiddenRow()) continue;
    int end = kScreenCols;
    auto at = [&](int c) { return image[static_cast<size_t>(CellOffset(c + 1, r + 1))]; };
    while (end > 0 && (at(end - 1) == ' ' || at(end - 1) == 0)) --end;
    for (int c = 0; c < end; ++c) {
      const uint8_t ch = at(c);
      if (w.Caps().utf8)
        AppendUtf8(rows[r], ch == 0 ? U' ' : Cp437ToUnicode(ch));
      else
        rows[r].push_back(ch == 0 ? ' ' : Cp437ToAscii(ch));
    }
    if (end > 0) last = w.TermRow(r) + 1;
  }
  const int crow = w.TermRow(std::clamp(cursor_row, 1, kScreenRows) - 1) + 1;
  const int ccol = std::clamp(cursor_col, 1, kScreenCols);
  last = std::max(last, crow);
  for (int t = 0; t < last; ++t) {
    out += rows[w.ScreenRow(t)];
    if (t + 1 < last) out += "\r\n";
  }
  const char* cup = tigetstr("cup");
  if (cup != nullptr && cup != reinterpret_cast<const char*>(-1))
    out += tiparm(cup, crow - 1, ccol - 1);
  return out;
}

namespace {

// Whether the terminfo database has an entry for `name`.
bool KnownTerminal(const char* name) {
  int err = 0;
  if (setupterm(name, STDOUT_FILENO, &err) != OK) return false;
  del_curterm(set_curterm(nullptr));
  return true;
}

}  // namespace

// Before ncurses writes (endwin, its clear, the notice): the terminal in the
// normal look and character set, as ncurses believes it is. ncurses' own
// writing starts with a move from an unknown place (endwin) or a clear.
void TerminalHost::Impl::HandOver() {
  const std::string normal = writer->HandOver();
  // After endwin the normal screen is shown and ncurses starts afresh.
  if (isendwin()) return;
  Write(normal);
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
  Write(writer->Update(image, cursor_col, cursor_row, cursor.Hidden(), rows, cols));
  // The insert cursor (lower half of the cell or more) is a block, the
  // normal one an underline; both blink as on a PC.
  const bool block = cursor.start > cursor.end || cursor.end - cursor.start >= 2;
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
  writer->Invalidate();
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
  writer->Invalidate();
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
  mouse_mode.is_on = meta_mode.is_on = false;  // off before the stop or the program run
  ModesOn();
}

// Asks for the kitty keyboard flags, XTVERSION and then the device
// attributes, which every terminal answers; waits for that last answer at
// most the Esc delay. Keys typed meanwhile are kept; an answer that comes
// later still counts.
void TerminalHost::Impl::AskKeyboard() {
  decoder.ExpectReplies();
  WriteAll(STDOUT_FILENO, kQueries, sizeof kQueries - 1);
  writer->ForgetPosition();  // some terminals take CSI u for "restore the cursor"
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

// The reset the signal handlers write, with the modes that are on turned off
// and the pop in front while the kitty mode is pushed; no signal sees it half
// written.
void TerminalHost::Impl::SetReset() {
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  std::string reset;
  for (const TermMode* mode : {&mouse_mode, &meta_mode})
    if (mode->is_on) reset += mode->off;
  if (kitty_pushed) reset += kKittyPop;
  CopyInto(g_reset, sizeof g_reset, g_reset_len, reset + reset_base);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The modes on and off, as the keypad mode: on while the program has the
// terminal, off before every way out.
void TerminalHost::Impl::ModesOn() {
  if (!active || isendwin()) return;
  for (TermMode* mode : {&mouse_mode, &meta_mode})
    if (mode->wanted && !mode->is_on) {
      Write(mode->on);
      mode->is_on = true;
    }
  SetReset();
}

void TerminalHost::Impl::ModesOff() {
  for (TermMode* mode : {&mouse_mode, &meta_mode})
    if (mode->is_on) {
      Write(mode->off);
      mode->is_on = false;
    }
  SetReset();
}

// Where terminfo gives 8 colours but the terminal's answers show it has the
// 16, the bright ones go out as SGR 90-97 instead of bold; what is on the
// screen is written again.
void TerminalHost::Impl::BrightColours() {
  if (mono || colour16 || !decoder.Replies().BrightColours()) return;
  colour16 = true;
  if (writer->UseBrightColours() && have_image && active && !too_small && !isendwin()) Draw();
}

void TerminalHost::Impl::Deliver(const std::vector<uint8_t>& bytes,
                                 const std::vector<MouseEvent>& events) {
  if (!too_small) {
    keys.insert(keys.end(), bytes.begin(), bytes.end());
    // Terminal rows to screen rows: a 24-row terminal leaves one out.
    for (MouseEvent ev : events) {
      if (ev.row <= kScreenRows) ev.row = writer->ScreenRow(ev.row - 1) + 1;
      mouse.push_back(ev);
    }
    return;
  }
  // Keys typed while the screen cannot be shown are not acted on, but for
  // Ctrl-Q, which quits: at once, or on the second press in a row when
  // something was changed.
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == 0 && i + 1 < bytes.size() && bytes[i + 1] == scan::kMouse) {
      ++i;  // the mouse: neither a key nor in the way of Ctrl-Q
      continue;
    }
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
  BrightColours();
  Deliver(out, decoder.TakeMouse());
}

void TerminalHost::Impl::Pump(int timeout_ms) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
  int n = poll(fds, 2, timeout_ms);
  if (g_ending) throw HangUp{int(g_ending)};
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
      // The terminal is gone: end as a hang-up does.
      if (!g_end_by_flow) EndBySignal(SIGHUP);
      if (!g_ending) g_ending = SIGHUP;
      RestoreBounded();
      throw HangUp{SIGHUP};
    }
  }
  if (decoder.Pending() && MonotonicMs() - last_byte_ms >= static_cast<uint64_t>(esc_delay)) {
    std::vector<uint8_t> out;
    decoder.Flush(out);
    Deliver(out, decoder.TakeMouse());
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
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  m.decoder = KeyDecoder(utf8);
  m.esc_delay = EscDelayMs(std::getenv("ESCDELAY"));

  if (tcgetattr(STDIN_FILENO, &g_saved_termios) != 0)
    throw TerminalError("tavelsetup: cannot read the terminal's settings");
  if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0)
    throw TerminalError("tavelsetup: cannot set up the terminal");

  // Our handlers go in first, so that ncurses keeps its own out of the way.
  InstallSignalHandlers();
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
    RemoveSignalHandlers();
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
  if (TermString("cup").empty()) {
    RemoveSignalHandlers();
    endwin();
    delscreen(m.screen);
    m.screen = nullptr;
    close(g_wake[0]);
    close(g_wake[1]);
    g_wake[0] = g_wake[1] = -1;
    throw TerminalError(std::string("tavelsetup: terminal \"") + term +
                        "\" cannot address the cursor");
  }
  m.writer.emplace(LoadTermCaps(m.mono, m.colour16, utf8));
  m.decoder.SetTermKeys(LoadTermKeys());
  m.set_cursor_style = TermString("Ss");
  std::string reset = m.writer->Caps().sgr0;
  if (reset.find(m.writer->Caps().rmacs) == std::string::npos) reset += m.writer->Caps().rmacs;
  reset += TermString("cnorm");
  std::string rmcup = TermString("rmcup");
  reset += rmcup.empty() ? TermString("clear") : rmcup;
  m.reset_base = reset;
  m.SetReset();
  // DECSCUSR 0 brings back the style the user configured; terminfo's Se is
  // often a fixed style (xterm's is a steady block), so it serves only
  // terminals whose Ss is something else.
  std::string se = TermString("Se");
  if (m.set_cursor_style == "\033[%p1%d q" || se.empty()) se = "\033[0 q";
  if (m.set_cursor_style.empty()) se.clear();
  CopyInto(g_cursor_reset, sizeof g_cursor_reset, g_cursor_reset_len, se);

  m.active = true;
  g_active = 1;
  m.FollowSize();
  m.AskKeyboard();
  // The mouse where terminfo says the terminal reports it, unless the
  // operator leaves it to the terminal.
  const char* mouse_env = std::getenv("TAVEL_MOUSE");
  m.mouse_mode.wanted =
      !TermString("kmous").empty() && !(mouse_env != nullptr && std::strcmp(mouse_env, "0") == 0);
  m.ModesOn();
}

TerminalHost::~TerminalHost() {
  Restore();
  if (impl_->screen) delscreen(impl_->screen);
  RemoveSignalHandlers();
  close(g_wake[0]);
  close(g_wake[1]);
  g_wake[0] = g_wake[1] = -1;
}

void TerminalHost::Restore() {
  Impl& m = *impl_;
  if (!m.active) return;
  m.ModesOff();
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
  // Every mouse key takes its event along, whether or not it is asked for.
  m.taken_mouse.reset();
  if (m.scan_next && b == scan::kMouse && !m.mouse.empty()) {
    m.taken_mouse = m.mouse.front();
    m.mouse.pop_front();
  }
  m.scan_next = !m.scan_next && b == 0;
  return b;
}

std::optional<MouseEvent> TerminalHost::TakeMouse() {
  return std::exchange(impl_->taken_mouse, std::nullopt);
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
    m.ModesOff();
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
