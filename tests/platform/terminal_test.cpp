// The terminal host on a pseudo-terminal: a child process runs the host on
// the pty's slave side, the test reads what it sends from the master side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal_host.h"

namespace tavel {
namespace {

// Runs `body` in a child on a fresh pty (80 x 25 unless told). `body` calls
// step() after each stage; the parent collects the terminal output of every
// stage. With `answer`, the parent plays a terminal that answers the
// keyboard query: it sends `answer` once the query has come.
class PtyRun {
 public:
  using Step = std::function<void()>;
  using Env = std::vector<std::pair<std::string, std::string>>;
  explicit PtyRun(std::function<int(TerminalHost&, const Step&)> body, const Env& env = {},
                  std::string answer = {}, unsigned short rows = 25)
      : answer_(std::move(answer)) {
    winsize ws{rows, 80, 0, 0};
    int slave;
    EXPECT_EQ(openpty(&master_, &slave, nullptr, nullptr, &ws), 0);
    int up[2], down[2];
    EXPECT_EQ(pipe(up), 0);
    EXPECT_EQ(pipe(down), 0);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      dup2(slave, 1);
      close(master_);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("NO_COLOR");
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      int code = 1;
      try {
        TerminalHost host;
        Step step = [&] {
          char c = 's';
          (void)!write(up[1], &c, 1);
          (void)!read(down[0], &c, 1);
        };
        code = body(host, step);
      } catch (...) {
        code = 2;
      }
      _exit(code);
    }
    close(slave);
    up_ = up[0];
    down_ = down[1];
    close(up[1]);
    close(down[0]);
  }
  ~PtyRun() {
    close(master_);
    close(up_);
    close(down_);
  }

  // Output of the next stage (everything the child sent until its step()).
  std::string NextStage() {
    std::string out;
    bool stepped = false;
    while (!stepped) {
      pollfd fds[2] = {{master_, POLLIN, 0}, {up_, POLLIN, 0}};
      if (poll(fds, 2, 5000) <= 0) break;
      if (fds[0].revents & POLLIN) Drain(out);
      if (fds[1].revents & (POLLIN | POLLHUP)) {
        char c;
        if (read(up_, &c, 1) != 1) break;
        stepped = true;
      }
    }
    Drain(out);
    return out;
  }
  void Continue() {
    signal(SIGPIPE, SIG_IGN);  // the child may be gone
    char c = 'g';
    (void)!write(down_, &c, 1);
  }
  void Send(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }
  int Finish() {
    Continue();
    std::string rest;
    int status = 0;
    for (int i = 0; i < 500 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
      Drain(rest);
      usleep(10000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  void Drain(std::string& out) {
    pollfd fd{master_, POLLIN, 0};
    char buf[4096];
    while (poll(&fd, 1, 50) > 0 && (fd.revents & POLLIN)) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
      if (!answer_.empty() && out.find("\x1b[?u") != std::string::npos) {
        Send(answer_);
        answer_.clear();
      }
    }
  }
  std::string answer_;
  int master_ = -1, up_ = -1, down_ = -1;
  pid_t pid_ = -1;
};

// A menu of ten items, `width` columns wide, the highlight on item `current`.
ScreenImage Menu(int current, int width = 20) {
  ScreenImage img{};
  for (int i = 0; i < kScreenCols * kScreenRows; ++i) {
    img[i * 2] = ' ';
    img[i * 2 + 1] = 0x07;
  }
  for (int item = 1; item <= 10; ++item) {
    std::string text = " Item number " + std::to_string(item);
    text.resize(width, ' ');
    for (int i = 0; i < width; ++i) {
      img[CellOffset(30 + i, 5 + item)] = static_cast<uint8_t>(text[i]);
      img[CellOffset(30 + i, 5 + item) + 1] = item == current ? 0x71 : 0x07;
    }
  }
  return img;
}

TEST(TerminalHost, HighlightMoveSendsAboutTwoBytesPerChangedCell) {
  PtyRun run([](TerminalHost& host, const PtyRun::Step& step) {
    host.Present(Menu(3, 40), 1, 1, CursorType{0x20, 0});
    step();
    host.Present(Menu(4, 40), 1, 1, CursorType{0x20, 0});
    step();
    host.Present(Menu(4, 40), 1, 1, CursorType{0x20, 0});
    step();
    return 0;
  });
  std::string first = run.NextStage();
  EXPECT_GT(first.size(), 200u);  // the whole screen
  run.Continue();
  std::string move = run.NextStage();
  EXPECT_GT(move.size(), 0u);
  EXPECT_LE(move.size(), 2u * 80u) << testing::PrintToString(move);
  EXPECT_NE(move.find("Item number 4"), std::string::npos);
  // Two cursor moves, one SGR for the new highlight, the text; the look
  // stays set afterwards (ncurses' doupdate ended each update with a reset
  // and sent colours as two SGRs, over 80 bytes here).
  EXPECT_LE(move.size(), 64u) << testing::PrintToString(move);
  std::smatch m;
  std::string rest = move;
  int sgrs = 0;
  while (std::regex_search(rest, m, std::regex("\x1b\\[([0-9;]*)m"))) {
    ++sgrs;
    EXPECT_NE(m[1], "") << "a reset in " << testing::PrintToString(move);
    EXPECT_NE(m[1], "0") << "a reset in " << testing::PrintToString(move);
    EXPECT_EQ(m[1].str().find("39"), std::string::npos);
    rest = m.suffix();
  }
  EXPECT_EQ(sgrs, 1) << testing::PrintToString(move);
  run.Continue();
  EXPECT_EQ(run.NextStage(), "");  // nothing changed, nothing sent
  EXPECT_EQ(run.Finish(), 0);
}

// The codes of the SGR right before `text` in `out`, or {"none"}.
std::set<std::string> SgrBefore(const std::string& out, const std::string& text) {
  std::smatch m;
  const std::regex sgr("\x1b\\[([0-9;]*)m" + text);
  if (!std::regex_search(out, m, sgr)) return {"none"};
  std::set<std::string> codes;
  std::string params = m[1];
  for (size_t at = 0; at <= params.size();) {
    size_t end = params.find(';', at);
    if (end == std::string::npos) end = params.size();
    codes.insert(params.substr(at, end - at));
    at = end + 1;
  }
  return codes;
}

TEST(TerminalHost, ColoursAndGlyphsFollowTheTerminal) {
  // Bright white on blue, then a frame corner in grey on black.
  ScreenImage img = Menu(0);
  img[CellOffset(5, 3)] = 'Q';
  img[CellOffset(5, 3) + 1] = 0x1F;
  img[CellOffset(7, 3)] = 0xDA;
  struct Case {
    PtyRun::Env env;
    std::set<std::string> bright;  // codes the SGR before 'Q' holds
    std::string corner;            // the corner as sent
    bool colours;
    std::string answer = {};  // the terminal's answer to the start-up queries
  };
  // xterm's answers: its version, and the device attributes of a VT420 with
  // ANSI colour (22), or of a VT100.
  const std::string version = "\x1bP>|XTerm(379)\x1b\\", vt420 = "\x1b[?64;1;2;6;9;15;18;21;22c";
  const std::string vt100 = "\x1b[?1;2c";
  const Case cases[] = {
      {{}, {"97", "44"}, "\xe2\x94\x8c", true},
      {{{"TERM", "xterm"}}, {"1", "44"}, "\xe2\x94\x8c", true},         // 8 colours: bold
      {{{"TERM", "xterm"}}, {"1", "44"}, "\xe2\x94\x8c", true, vt100},  // no sign of 16
      {{{"TERM", "xterm"}}, {"97", "44"}, "\xe2\x94\x8c", true, vt420},
      {{{"TERM", "xterm"}}, {"97", "44"}, "\xe2\x94\x8c", true, version + vt100},
      {{{"TERM", "xterm"}}, {"97", "44"}, "\xe2\x94\x8c", true, "\x1bP>|XTerm(379)\a" + vt100},
      {{{"NO_COLOR", "1"}}, {"1", "7"}, "\xe2\x94\x8c", false, version + vt420},
      {{{"LANG", "C"}, {"LC_ALL", "C"}}, {"97", "44"}, "\x1b(0l", true},
  };
  for (const Case& c : cases) {
    const std::string name =
        (c.env.empty() ? "xterm-256color" : c.env[0].first + "=" + c.env[0].second) + " " +
        testing::PrintToString(c.answer);
    PtyRun::Env env = c.env;
    if (!c.answer.empty()) env.push_back({"ESCDELAY", "2000"});  // the answer comes in time
    PtyRun run(
        [&](TerminalHost& host, const PtyRun::Step& step) {
          host.Present(img, 1, 1, CursorType{0x20, 0});
          step();
          return 0;
        },
        env, c.answer);
    const std::string out = run.NextStage();
    const std::set<std::string> codes = SgrBefore(out, "Q");
    for (const std::string& code : c.bright) EXPECT_TRUE(codes.count(code)) << name << " " << code;
    EXPECT_EQ(codes.count("1"), c.bright.count("1")) << name;
    EXPECT_NE(out.find(c.corner), std::string::npos) << name;
    EXPECT_EQ(std::regex_search(out, std::regex("\x1b\\[([0-9;]*;)?(3[0-7]|4[0-7]|9[0-7])[;m]")),
              c.colours)
        << name;
    if (c.corner[0] == '\x1b') {  // no UTF-8 without it
      EXPECT_EQ(std::count_if(out.begin(), out.end(), [](char ch) { return ch & 0x80; }), 0)
          << name;
    }
    EXPECT_EQ(run.Finish(), 0) << name;
  }
}

// An answer that comes after the first screen still counts: the screen is
// written again with the bright colours.
TEST(TerminalHost, ALateAnswerOfSixteenColoursRewritesTheScreen) {
  ScreenImage img = Menu(0);
  img[CellOffset(5, 3)] = 'Q';
  img[CellOffset(5, 3) + 1] = 0x1F;
  PtyRun run(
      [&](TerminalHost& host, const PtyRun::Step& step) {
        host.Present(img, 1, 1, CursorType{0x20, 0});
        step();
        host.WaitKey(500);  // reads the answer
        step();
        return 0;
      },
      {{"TERM", "xterm"}, {"ESCDELAY", "0"}}, "\x1bP>|XTerm(379)\x1b\\\x1b[?1;2c");
  const std::string first = run.NextStage();
  EXPECT_EQ(SgrBefore(first, "Q").count("1"), 1u) << testing::PrintToString(first);
  run.Continue();
  const std::string again = run.NextStage();
  EXPECT_EQ(SgrBefore(again, "Q").count("97"), 1u) << testing::PrintToString(again);
  EXPECT_EQ(run.Finish(), 0);
}

TEST(TerminalHost, CursorShapesAndRestore) {
  PtyRun run([](TerminalHost& host, const PtyRun::Step& step) {
    ScreenImage img = Menu(1);
    host.Present(img, 10, 5, CursorType{6, 7});
    step();
    host.Present(img, 10, 5, CursorType{4, 7});
    step();
    host.Present(img, 10, 5, CursorType{0x20, 0});
    step();
    host.Restore();
    step();
    termios t;
    tcgetattr(0, &t);
    return (t.c_lflag & ICANON) && (t.c_lflag & ISIG) ? 0 : 3;
  });
  std::string normal = run.NextStage();
  EXPECT_NE(normal.find("\x1b[3 q"), std::string::npos);   // underline
  EXPECT_NE(normal.find("\x1b[?25h"), std::string::npos);  // shown
  run.Continue();
  EXPECT_NE(run.NextStage().find("\x1b[1 q"), std::string::npos);  // block
  run.Continue();
  EXPECT_NE(run.NextStage().find("\x1b[?25l"), std::string::npos);  // hidden
  run.Continue();
  std::string restore = run.NextStage();
  EXPECT_NE(restore.find("\x1b[0 q"), std::string::npos);     // the user's style
  EXPECT_NE(restore.find("\x1b[?1049l"), std::string::npos);  // the user's screen
  EXPECT_EQ(run.Finish(), 0);
}

TEST(TerminalHost, RunProgramInNormalModeAndBack) {
  const std::string dir = "/tmp/tavel_pty_" + std::to_string(getpid());
  ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
  const std::string script = dir + "/probe";
  const std::string report = dir + "/stty";
  {
    std::ofstream f(script);
    f << "#!/bin/sh\nstty -a > " << report << "\necho \"$#\" >> " << report << "\n";
  }
  chmod(script.c_str(), 0755);
  const std::string plain = dir + "/plain";
  std::ofstream(plain) << "not a program\n";

  PtyRun run([&](TerminalHost& host, const PtyRun::Step&) {
    host.Present(Menu(1), 1, 1, CursorType{0x20, 0});
    int code = 0;
    if (!host.RunProgram(script)) code |= 4;
    if (host.RunProgram(dir + "/missing")) code |= 8;
    if (host.RunProgram(plain)) code |= 16;
    if (host.RunProgram(dir)) code |= 32;
    termios t;
    tcgetattr(0, &t);
    if (t.c_lflag & (ICANON | ISIG)) code |= 64;  // raw again afterwards
    return code;
  });
  EXPECT_EQ(run.Finish(), 0);
  std::ifstream in(report);
  std::string stty((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
  EXPECT_EQ(stty.find("-icanon"), std::string::npos);
  EXPECT_NE(stty.find("\nisig"), std::string::npos) << stty;
  EXPECT_NE(stty.find(" echo "), std::string::npos);
  EXPECT_NE(stty.find("\n0\n"), std::string::npos);  // no arguments
  ASSERT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

// Where `later` stands in `out` after the last `first` before it; npos when
// either is missing.
size_t After(const std::string& out, const std::string& first, const std::string& later) {
  const size_t l = out.find(later);
  if (l == std::string::npos) return l;
  const size_t f = out.rfind(first, l);
  return f == std::string::npos ? std::string::npos : l - f;
}

constexpr char kPush[] = "\x1b[>1u";
constexpr char kPop[] = "\x1b[<u";
constexpr char kAltOn[] = "\x1b[?1049h";
constexpr char kAltOff[] = "\x1b[?1049l";

// A terminal that speaks the kitty keyboard protocol: the mode is pushed on
// the alternate screen, Esc acts as soon as its sequence arrives (ESCDELAY is
// a full second here), a key typed before the answer is kept, and the mode is
// popped before the alternate screen is left, around a program run and at
// the end.
TEST(TerminalHost, KittyTerminalGetsItsModePushedAndEscWithoutTheWait) {
  PtyRun run(
      [](TerminalHost& host, const PtyRun::Step& step) {
        int code = 0;
        host.Present(Menu(1), 1, 1, CursorType{0x20, 0});
        if (!host.WaitKey(5000) || host.TakeKey() != 'x') code |= 4;  // typed before the answer
        step();
        const uint64_t start = host.NowMs();
        if (!host.WaitKey(5000) || host.TakeKey() != 27) code |= 8;
        if (host.NowMs() - start > 500) code |= 16;
        if (!host.WaitKey(5000) || host.TakeKey() != 17) code |= 32;  // Ctrl-Q
        step();
        if (!host.RunProgram("/bin/true")) code |= 64;
        step();
        host.Restore();
        step();
        return code;
      },
      {{"ESCDELAY", "1000"}}, "x\x1b[?0u\x1b[?62;22c");
  const std::string start = run.NextStage();
  EXPECT_NE(start.find("\x1b[?u\x1b[>0q\x1b[c"), std::string::npos)
      << testing::PrintToString(start);
  EXPECT_NE(After(start, kAltOn, kPush), std::string::npos) << testing::PrintToString(start);
  run.Send("\x1b[27u\x1b[113;5u");
  run.Continue();
  EXPECT_EQ(run.NextStage().find(kPop), std::string::npos);
  run.Continue();
  const std::string shell = run.NextStage();
  // Popped, the alternate screen left, the program run, back, pushed again.
  const size_t pop = shell.find(kPop), off = shell.find(kAltOff);
  const size_t on = shell.find(kAltOn, off), push = shell.find(kPush, on);
  EXPECT_LT(pop, off) << testing::PrintToString(shell);
  EXPECT_NE(on, std::string::npos) << testing::PrintToString(shell);
  EXPECT_NE(push, std::string::npos) << testing::PrintToString(shell);
  EXPECT_EQ(shell.find(kPush), push);
  run.Continue();
  const std::string end = run.NextStage();
  EXPECT_LT(end.find(kPop), end.find(kAltOff)) << testing::PrintToString(end);
  EXPECT_NE(end.find(kAltOff), std::string::npos);
  EXPECT_EQ(run.Finish(), 0);
}

// A fatal signal pops the mode with the rest of its reset.
TEST(TerminalHost, KittyModeIsPoppedOnATerminatingSignal) {
  PtyRun run(
      [](TerminalHost& host, const PtyRun::Step& step) {
        host.Present(Menu(1), 1, 1, CursorType{0x20, 0});
        host.WaitKey(300);  // the answer has come
        step();
        raise(SIGTERM);
        return 0;
      },
      {{"ESCDELAY", "1000"}}, "\x1b[?0u\x1b[?62c");
  EXPECT_NE(run.NextStage().find(kPush), std::string::npos);
  std::string end;
  run.Continue();
  end = run.NextStage();
  EXPECT_LT(end.find(kPop), end.find(kAltOff)) << testing::PrintToString(end);
  EXPECT_NE(end.find(kAltOff), std::string::npos) << testing::PrintToString(end);
  EXPECT_EQ(run.Finish(), 128 + SIGTERM);
}

// A terminal that answers only the device attributes, or nothing: nothing is
// pushed, and a lone Esc still waits the Esc delay for the rest of a sequence.
TEST(TerminalHost, TerminalsWithoutTheProtocolKeepTodaysKeys) {
  for (const std::string answer : {"\x1b[?62;22c", ""}) {
    PtyRun run(
        [&](TerminalHost& host, const PtyRun::Step& step) {
          host.Present(Menu(1), 1, 1, CursorType{0x20, 0});
          step();
          const uint64_t start = host.NowMs();
          if (!host.WaitKey(5000) || host.TakeKey() != 27) return 4;
          return host.NowMs() - start >= 250 ? 0 : 8;
        },
        {{"ESCDELAY", "300"}}, answer);
    const std::string start = run.NextStage();
    EXPECT_NE(start.find("\x1b[?u"), std::string::npos);
    EXPECT_EQ(start.find(kPush), std::string::npos) << testing::PrintToString(answer);
    run.Send("\x1b");
    EXPECT_EQ(run.Finish(), 0) << testing::PrintToString(answer);
  }
}

// The keys of the terminal's terminfo entry: the Linux console's Shift-Tab
// (Esc Tab) and F13 (Shift-F1), which no built-in sequence knows.
TEST(TerminalHost, TheTerminalsOwnKeysAreDecoded) {
  PtyRun run(
      [](TerminalHost& host, const PtyRun::Step& step) {
        host.Present(Menu(1), 1, 1, CursorType{0x20, 0});
        step();
        std::vector<uint8_t> keys;
        while (keys.size() < 4 && host.WaitKey(5000)) keys.push_back(host.TakeKey());
        return keys == std::vector<uint8_t>{0, 15, 0, 84} ? 0 : 4;
      },
      {{"TERM", "linux"}});
  run.NextStage();
  run.Send("\x1b\t\x1b[25~");
  EXPECT_EQ(run.Finish(), 0);
}

// 24 rows: screen row 24 is left out and row 25 shown on the last line,
// unless the cursor stands on row 24.
TEST(TerminalHost, TwentyFourRowsLeaveOutRow24) {
  ScreenImage img = Menu(1);
  for (int row : {23, 24, 25}) {
    const std::string text = "ROW" + std::to_string(row);
    for (size_t i = 0; i < text.size(); ++i) img[CellOffset(2 + i, row)] = text[i];
  }
  for (bool cursor_on_24 : {false, true}) {
    PtyRun run(
        [&](TerminalHost& host, const PtyRun::Step& step) {
          host.Present(img, 5, cursor_on_24 ? 24 : 1,
                       cursor_on_24 ? CursorType{6, 7} : CursorType{0x20, 0});
          step();
          return 0;
        },
        {}, {}, 24);
    const std::string out = run.NextStage();
    EXPECT_NE(out.find("ROW23"), std::string::npos);
    EXPECT_EQ(out.find("ROW24") != std::string::npos, cursor_on_24) << testing::PrintToString(out);
    EXPECT_EQ(out.find("ROW25") != std::string::npos, !cursor_on_24) << testing::PrintToString(out);
    // Nothing is written below the last line: no move to a 25th row.
    EXPECT_EQ(out.find("\x1b[25;"), std::string::npos) << testing::PrintToString(out);
    EXPECT_EQ(run.Finish(), 0);
  }
}

// The mouse reports asked for at start and turned off at the end; a click
// comes as the mouse key with its event, in screen rows: on 24 rows the last
// line is row 25.
TEST(TerminalHost, MouseReportsOnWhileRunningAndClicksInScreenRows) {
  for (unsigned short rows : {25, 24}) {
    PtyRun run(
        [&](TerminalHost& host, const PtyRun::Step& step) {
          host.Present(Menu(1), 1, 1, CursorType{0x20, 0});
          step();
          if (!host.WaitKey(5000) || host.TakeKey() != 0 || !host.WaitKey(5000) ||
              host.TakeKey() != scan::kMouse)
            return 4;
          const std::optional<MouseEvent> ev = host.TakeMouse();
          if (!ev || ev->button != MouseEvent::Button::kLeft || ev->col != 7) return 5;
          if (ev->row != (rows == 24 ? 25 : 24)) return 6;
          if (host.TakeMouse()) return 7;  // taken once
          // Typed, the same two bytes carry no event.
          if (!host.WaitKey(5000) || host.TakeKey() != 'x') return 8;
          host.Restore();
          step();
          return 0;
        },
        {}, {}, rows);
    const std::string start = run.NextStage();
    EXPECT_NE(start.find("\x1b[?1000h\x1b[?1006h"), std::string::npos);
    run.Continue();
    run.Send("\x1b[<0;7;24M\x1b[<0;7;24mx");
    const std::string end = run.NextStage();
    EXPECT_NE(end.find("\x1b[?1006l\x1b[?1000l"), std::string::npos) << testing::PrintToString(end);
    EXPECT_EQ(run.Finish(), 0) << rows;
  }
  // TAVEL_MOUSE=0: never asked for.
  PtyRun run(
      [&](TerminalHost& host, const PtyRun::Step& step) {
        host.Present(Menu(1), 1, 1, CursorType{0x20, 0});
        step();
        host.Restore();
        step();
        return 0;
      },
      {{"TAVEL_MOUSE", "0"}});
  std::string out = run.NextStage();
  run.Continue();
  out += run.NextStage();
  EXPECT_EQ(out.find("\x1b[?1000"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[?1006"), std::string::npos);
  EXPECT_EQ(run.Finish(), 0);
}

// xterm's metaSendsEscape, so that Alt and a letter come as Esc and the
// letter: asked for on the alternate screen, with the mouse left to the
// terminal too, and switched off before every way out: around a program
// run, at the end, and by a terminating signal.
TEST(TerminalHost, MetaSendsEscapeWhileTheProgramHasTheTerminal) {
  constexpr char kMetaOn[] = "\x1b[?1036h";
  constexpr char kMetaOff[] = "\x1b[?1036l";
  PtyRun run(
      [](TerminalHost& host, const PtyRun::Step& step) {
        host.Present(Menu(1), 1, 1, CursorType{0x20, 0});
        step();
        if (!host.RunProgram("/bin/true")) return 4;
        step();
        // Alt-M as a terminal in that mode sends it.
        if (!host.WaitKey(5000) || host.TakeKey() != 0 || host.TakeKey() != 50) return 5;
        host.Restore();
        step();
        return 0;
      },
      {{"TAVEL_MOUSE", "0"}});
  const std::string start = run.NextStage();
  EXPECT_NE(After(start, kAltOn, kMetaOn), std::string::npos) << testing::PrintToString(start);
  run.Continue();
  const std::string shell = run.NextStage();
  const size_t off = shell.find(kMetaOff), alt_off = shell.find(kAltOff);
  EXPECT_LT(off, alt_off) << testing::PrintToString(shell);
  EXPECT_NE(After(shell.substr(alt_off), kAltOn, kMetaOn), std::string::npos)
      << testing::PrintToString(shell);
  run.Send("\x1bm");
  run.Continue();
  const std::string end = run.NextStage();
  EXPECT_LT(end.find(kMetaOff), end.find(kAltOff)) << testing::PrintToString(end);
  EXPECT_NE(end.find(kAltOff), std::string::npos);
  EXPECT_EQ(run.Finish(), 0);

  PtyRun killed([](TerminalHost& host, const PtyRun::Step& step) {
    host.Present(Menu(1), 1, 1, CursorType{0x20, 0});
    step();
    raise(SIGTERM);
    return 0;
  });
  EXPECT_NE(killed.NextStage().find(kMetaOn), std::string::npos);
  killed.Continue();
  const std::string reset = killed.NextStage();
  EXPECT_LT(reset.find(kMetaOff), reset.find(kAltOff)) << testing::PrintToString(reset);
  EXPECT_NE(reset.find(kAltOff), std::string::npos) << testing::PrintToString(reset);
  EXPECT_EQ(killed.Finish(), 128 + SIGTERM);
}

TEST(TerminalHost, WithoutATerminalTheConstructorThrows) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    try {
      TerminalHost host;
    } catch (const TerminalError& e) {
      _exit(std::string(e.what()).find('\n') == std::string::npos ? 0 : 2);
    }
    _exit(1);
  }
  int status = -1;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tavel
