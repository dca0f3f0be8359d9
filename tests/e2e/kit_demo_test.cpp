// The terminal host on a real terminal: kit_demo runs in tmux at 80 x 25 and
// shows what it draws and the codes of the keys it reads.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "support/tmux.h"

namespace tavel::test {
namespace {

// Runs kit_demo in a tmux session and checks what it draws, which key codes it reports, and how it
// leaves the terminal when it ends. Start launches the demo and waits for its prompt, so keys are
// sent only once it is up. Keys go in by tmux name, as text or as raw bytes, and NextKeyShows then
// looks for the demo's numbered report of them. That number must stay in step with keys_, so a
// test calls NextKeyShows once for each key the demo should count.
const std::string kDemo = std::string(TAVEL_BUILD_DIR) + "/tests/kit_demo";

class KitDemo : public ::testing::Test {
 protected:
  void Start(const std::map<std::string, std::string>& env = {}) {
    tmux_ = std::make_unique<TmuxSession>(kDemo, "/tmp", env);
    ASSERT_TRUE(tmux_->WaitFor("Type q twice to quit")) << tmux_->ScreenText();
  }
  // Waits for the demo to show `codes` as the next key read.
  bool NextKeyShows(const std::string& codes, int timeout_ms = 3000) {
    // The number rises even if the wait fails. The closing full stop keeps a short code from
    // matching a longer one: "Key 1: 3." is not found in "Key 1: 30.".
    return tmux_->WaitFor("Key " + std::to_string(++keys_) + ": " + codes + ".", timeout_ms);
  }
  int Pid() {
    std::smatch m;
    std::string text = tmux_->ScreenText();
    if (!std::regex_search(text, m, std::regex("PID ([0-9]+)"))) return -1;
    return std::stoi(m[1]);
  }
  void ExpectRestored() {
    // Back on the normal screen, cursor visible, and none of the demo's text left behind.
    EXPECT_EQ(tmux_->Format("#{alternate_on}"), "0");
    EXPECT_EQ(tmux_->Format("#{cursor_flag}"), "1");
    EXPECT_EQ(tmux_->ScreenText().find("Glyphs"), std::string::npos) << tmux_->ScreenText();
  }

  std::unique_ptr<TmuxSession> tmux_;
  // Keys the demo should have counted so far; Start does not reset it.
  int keys_ = 0;
};

TEST_F(KitDemo, ShowsCodePage437GlyphsAndFrames) {
  Start();
  auto rows = tmux_->Screen();
  ASSERT_GE(rows.size(), 25u);
  // rfind(text, 0) == 0 tests for a prefix. Rows count from 0, so rows[1] is the second screen
  // line.
  EXPECT_EQ(rows[1].rfind(" ┌──", 0), 0u);
  EXPECT_NE(rows[1].find("┐  ┌"), std::string::npos);
  EXPECT_NE(rows[3].find("│ Shades ░▒▓█"), std::string::npos);
  EXPECT_NE(rows[4].find("Arrows ↑↓→←"), std::string::npos);
  EXPECT_NE(rows[5].find("Double ╔═╗║╚═╝"), std::string::npos);
  EXPECT_NE(rows[6].find("Text éäöüß ☺☻♫⌂"), std::string::npos);
  EXPECT_EQ(rows[9].rfind(" └──", 0), 0u);
  EXPECT_NE(rows[9].find("┘"), std::string::npos);
}

TEST_F(KitDemo, ShowsPcColoursInTerminalOrder) {
  Start();
  std::string screen = tmux_->ScreenWithEscapes();
  // The sixteen foreground colours 0-F on black: PC order, brown as dark
  // yellow, 8-15 bright.
  const char* fg[16] = {"30", "34", "32", "36", "31", "35", "33", "37",
                        "90", "94", "92", "96", "91", "95", "93", "97"};
  for (int i = 0; i < 16; ++i) {
    // Each cell shows its own colour number as a hex digit: i = 6 looks for code 33 followed by
    // '6'. The black background may be written out as 40 or left out, so either form passes.
    std::string cell = std::string("\x1b[") + fg[i] + "m" + "0123456789ABCDEF"[i];
    std::string cell_on_black = std::string("\x1b[") + fg[i] + "m\x1b[40m" + "0123456789ABCDEF"[i];
    EXPECT_TRUE(screen.find(cell) != std::string::npos ||
                screen.find(cell_on_black) != std::string::npos)
        << "colour " << i;
  }
  // The eight backgrounds 0-7 under white.
  const char* bg[8] = {"40", "44", "42", "46", "41", "45", "43", "47"};
  // Starts at 1 because black may not be written out as a background. For i = 4 the text is code
  // 41 followed by '4'.
  for (int i = 1; i < 8; ++i)
    EXPECT_NE(screen.find(std::string("\x1b[") + bg[i] + "m" + char('0' + i)), std::string::npos)
        << "background " << i;
}

TEST_F(KitDemo, MonochromeWithNoColorUsesOnlyBoldAndReverse) {
  Start({{"NO_COLOR", "1"}});
  std::string screen = tmux_->ScreenWithEscapes();
  // Matches a colour only as a whole parameter; 39 and 49, the resets to default colours, are let
  // through.
  EXPECT_FALSE(
      std::regex_search(screen, std::regex("\x1b\\[([0-9;]*;)?(3[0-7]|4[0-7]|9[0-7]|38|48)[;m]")))
      << screen;
  // Reverse for the titles on light grey, bold for the bright frames.
  EXPECT_TRUE(std::regex_search(screen, std::regex("\x1b\\[([0-9;]*;)?7m")));
  // The 1 must stand alone: "0;1m" matches, "31m" does not.
  EXPECT_TRUE(std::regex_search(screen, std::regex("\x1b\\[([0-9;]*;)?1[;m]")));
}

TEST_F(KitDemo, ReadsEveryKeyAsItsPcCode) {
  Start();
  struct Case {
    const char* tmux_key;
    std::string codes;
  };
  std::vector<Case> cases = {
      {"Enter", "13"},   {"Escape", "27"},  {"BSpace", "8"},   {"C-h", "8"},
      {"C-x", "24"},     {"C-c", "3"},      {"Home", "0 71"},  {"Up", "0 72"},
      {"PPage", "0 73"}, {"Left", "0 75"},  {"Right", "0 77"}, {"End", "0 79"},
      {"Down", "0 80"},  {"NPage", "0 81"}, {"IC", "0 82"},    {"DC", "0 83"},
  };
  // F1 gives "0 59" and F10 "0 68". The null name tells the loop below to make up the key.
  for (int f = 1; f <= 10; ++f) cases.push_back({nullptr, "0 " + std::to_string(58 + f)});
  const int alt_scan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                            49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  for (int i = 0; i < 26; ++i) cases.push_back({nullptr, "0 " + std::to_string(alt_scan[i])});
  int f = 0, alt = 0;
  // Null names are filled in order, first F1 to F10, then M-a to M-z, so the entries must be added
  // in that order.
  for (const Case& c : cases) {
    std::string key;
    if (c.tmux_key)
      key = c.tmux_key;
    else if (f < 10)
      key = "F" + std::to_string(++f);
    else
      key = std::string("M-") + char('a' + alt++);
    tmux_->Keys(key);
    ASSERT_TRUE(NextKeyShows(c.codes)) << key << "\n" << tmux_->ScreenText();
  }
}

TEST_F(KitDemo, ReadsTerminalVariantsAndTypedCharacters) {
  Start();
  // Different terminals send different bytes for one key, as the four forms of Home show. UTF-8
  // input comes out as a single code page 437 byte: the two bytes of é give 130.
  const std::pair<std::string, std::string> cases[] = {
      {"\x1b[1~", "0 71"}, {"\x1b[7~", "0 71"}, {"\x1b[H", "0 71"},  {"\x1bOH", "0 71"},
      {"\x1b[4~", "0 79"}, {"\x1b[8~", "0 79"}, {"\x1b[F", "0 79"},  {"\x1bOF", "0 79"},
      {"\x1bOA", "0 72"},  {"\x1b[B", "0 80"},  {"\x1b[[A", "0 59"}, {"\x1b[11~", "0 59"},
      {"\x7f", "8"},       {"\x1bM", "0 50"},   {"\xc3\xa9", "130"}, {"\xe2\x96\x91", "176"},
  };
  for (const auto& [bytes, codes] : cases) {
    tmux_->Bytes(bytes);
    ASSERT_TRUE(NextKeyShows(codes)) << codes << "\n" << tmux_->ScreenText();
  }
  // A character code page 437 has no byte for is dropped: the next key
  // shown is the one after it.
  tmux_->Text("\xe2\x82\xac");  // euro sign
  tmux_->Text("z");
  // The 16 cases above used numbers 1 to 16, so 'z' must be key 17; a counted euro sign would have
  // taken that number.
  EXPECT_TRUE(NextKeyShows("122")) << tmux_->ScreenText();
}

TEST_F(KitDemo, LoneEscWaitsForEscDelay) {
  Start({{"ESCDELAY", "1500"}});
  auto sent = std::chrono::steady_clock::now();
  tmux_->Keys("Escape");
  // Calls WaitFor directly, since NextKeyShows would advance keys_ for a key not yet due.
  EXPECT_FALSE(tmux_->WaitFor("Key 1:", 700));
  ASSERT_TRUE(NextKeyShows("27", 3000));
  // Allows 100 ms of slack below the 1500 ms delay.
  EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(1400));
}

TEST_F(KitDemo, TooSmallTerminalShowsNoticeAndDropsKeys) {
  Start();
  tmux_->Text("a");
  ASSERT_TRUE(NextKeyShows("97"));
  tmux_->Resize(60, 20);
  ASSERT_TRUE(tmux_->WaitFor("Terminal too small")) << tmux_->ScreenText();
  EXPECT_TRUE(tmux_->WaitFor("has 60 x 20"));
  tmux_->Text("x");
  tmux_->Keys("Down");
  // Gives the demo time to read both keys while the terminal is still too small; no change on
  // screen could be waited for.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tmux_->Resize(80, 25);
  ASSERT_TRUE(tmux_->WaitFor("Glyphs")) << tmux_->ScreenText();
  // Key 1 is still the last one shown, and 'y' must then be key 2, so neither 'x' nor Down was
  // counted.
  EXPECT_TRUE(tmux_->WaitFor("Key 1: 97."));
  EXPECT_EQ(tmux_->ScreenText().find("Terminal too small"), std::string::npos);
  tmux_->Text("y");
  EXPECT_TRUE(NextKeyShows("121")) << tmux_->ScreenText();
  // Larger than 80 x 25: the screen at the top left.
  tmux_->Resize(100, 30);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto rows = tmux_->Screen();
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(rows[1].rfind(" ┌──", 0), 0u);
  // The prompt stays on the 25th row although the terminal now has 30.
  EXPECT_EQ(rows[24].rfind("Type q twice to quit", 0), 0u);
}

TEST_F(KitDemo, QuitsNormallyAndRestoresTerminal) {
  Start();
  tmux_->Text("qq");
  EXPECT_EQ(tmux_->WaitExit(), 0);
  ExpectRestored();
}

TEST_F(KitDemo, SignalsRestoreTerminalAndSetExitStatus) {
  // The status is 128 plus the signal number: SIGTERM is 15, giving 143.
  const std::pair<int, int> cases[] = {
      {SIGTERM, 143}, {SIGHUP, 129}, {SIGINT, 130}, {SIGSEGV, 128 + SIGSEGV}};
  for (auto [sig, status] : cases) {
    SCOPED_TRACE(sig);
    keys_ = 0;
    Start();
    int pid = Pid();
    // Must stop here on Pid's -1: kill would take that as every process it may signal.
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, sig), 0);
    EXPECT_EQ(tmux_->WaitExit(), status);
    ExpectRestored();
  }
}

TEST_F(KitDemo, CtrlCFromTheKeyboardIsAKey) {
  Start();
  tmux_->Keys("C-c");
  EXPECT_TRUE(NextKeyShows("3"));
  // -1 means no exit within 300 ms: Ctrl-C arrived as code 3, not as a SIGINT that ends the demo
  // with 130.
  EXPECT_EQ(tmux_->WaitExit(300), -1);
}

TEST_F(KitDemo, StartWithoutTerminalFailsWithOneLine) {
  // The echoed status lets one comparison check both the message and the exit code.
  std::string out = Capture(kDemo + " </dev/null 2>&1; echo status=$?");
  EXPECT_EQ(out, "tavelsetup: standard input and output must be a terminal\nstatus=1\n");
  // A terminal type terminfo lacks stands in as xterm (the hardening tests);
  // one that cannot address the cursor is refused.
  tmux_ = std::make_unique<TmuxSession>(kDemo, "/tmp",
                                        std::map<std::string, std::string>{{"TERM", "dumb"}});
  // The session is made without Start, which would wait for a prompt that a refused terminal never
  // shows.
  EXPECT_EQ(tmux_->WaitExit(), 1);
  EXPECT_TRUE(tmux_->WaitFor("terminal \"dumb\" cannot address the cursor"));
}

}  // namespace
}  // namespace tavel::test
