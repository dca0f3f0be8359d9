// The real program in a real terminal under stress: SIGHUP and SIGTERM in
// the middle of an edit, a burst of resizes, a terminal too small and back,
// Ctrl-Q on its notice, 80 x 24, a terminal type terminfo lacks, and ten
// thousand keys pasted at once into a field.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "config/records.h"
#include "hardening/hardening_support.h"
#include "screen/console.h"
#include "session/state.h"
#include "settings/menus.h"
#include "store/fields.h"
#include "support/tmux.h"

namespace tavel::hardening {
namespace {

using test::TmuxSession;

Bytes DefaultTavel() {
  GlobalParams p;
  DefaultParams(p);
  return Bytes(p.bytes.begin(), p.bytes.end());
}
Bytes SomeAreas() {
  Bytes data;
  for (const char* title : {"Netmail", "Local chat", "Fido echo"}) {
    AreaRec a;
    DefaultArea(a, "");
    a.Set(ar::Title, title);
    data.insert(data.end(), a.bytes.begin(), a.bytes.end());
  }
  return data;
}

std::string ReadText(const fs::path& path) {
  const Bytes b = ReadFile(path);
  return std::string(b.begin(), b.end());
}

class TerminalStress : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeScratch("term");
    run = root / "run";
    fs::create_directories(run);
    WriteFile(run / "TAVEL.PRM", DefaultTavel());
    WriteFile(run / "AREAS.PRM", SomeAreas());
  }
  void TearDown() override { fs::remove_all(root); }

  std::unique_ptr<TmuxSession> Start(int rows = 25,
                                     const std::map<std::string, std::string>& env = {}) {
    auto tv = std::make_unique<TmuxSession>(
        std::string(TAVEL_BINARY) + " 2>" + test::ShellQuote((root / "stderr.txt").string()),
        run.string(), env, 80, rows);
    EXPECT_TRUE(tv->WaitFor("Velmor SetUp")) << tv->ScreenText();
    tv->Keys("x");
    EXPECT_TRUE(tv->WaitFor("Prog. Info")) << tv->ScreenText();
    return tv;
  }
  // Waits until the screen (with colours) is `want`; false after `ms`.
  static bool WaitScreen(TmuxSession& tv, const std::string& want, int ms = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      if (tv.ScreenWithEscapes() == want) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Waits until the screen holds `text` and stays the same for 300 ms.
  static std::string SettledScreen(TmuxSession& tv, const std::string& text, int ms = 20000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string last;
    while (std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const std::string now = tv.ScreenWithEscapes();
      if (now == last && tv.ScreenText().find(text) != std::string::npos) return now;
      last = now;
    }
    return "not settled: " + last;
  }
  void ExpectRestored(TmuxSession& tv) {
    EXPECT_EQ(tv.Format("#{alternate_on}"), "0");
    EXPECT_EQ(tv.Format("#{cursor_flag}"), "1");
  }
  void ExpectFilesUntouched() {
    EXPECT_EQ(ReadFile(run / "TAVEL.PRM"), DefaultTavel());
    EXPECT_EQ(ReadFile(run / "AREAS.PRM"), SomeAreas());
    EXPECT_EQ(Names(run), (std::vector<std::string>{"AREAS.PRM", "TAVEL.PRM"}));
  }

  fs::path root, run;
};

TEST_F(TerminalStress, HangupAndTerminateInTheMiddleOfAnEditRestoreTheTerminalAndWriteNothing) {
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig);
    auto tv = Start();
    // The Origin menu, the first origin in its field editor, a changed text.
    tv->Keys("Right");
    tv->Keys("Right");
    ASSERT_TRUE(tv->WaitFor("Origins manager")) << tv->ScreenText();
    tv->Keys("Enter");
    tv->Text("Zed");
    ASSERT_TRUE(tv->WaitFor("Zed")) << tv->ScreenText();
    const pid_t pid = FirstChild(tv->PanePid());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, sig), 0);
    EXPECT_EQ(tv->WaitExit(), 128 + sig);
    ExpectRestored(*tv);
    ExpectFilesUntouched();
  }
}

TEST_F(TerminalStress, ResizesAndATooSmallTerminalGiveBackTheExactScreen) {
  auto tv = Start();
  tv->Keys("Right");
  tv->Keys("Right");
  tv->Keys("Right");
  ASSERT_TRUE(tv->WaitFor("Local chat")) << tv->ScreenText();
  const std::string area_menu = SettledScreen(*tv, "Local chat");

  const int sizes[][2] = {{81, 26}, {132, 50}, {100, 30}, {80, 40}, {200, 25}, {90, 25}};
  for (int i = 0; i < 60; ++i) tv->Resize(sizes[i % 6][0], sizes[i % 6][1]);
  tv->Resize(80, 25);
  EXPECT_TRUE(WaitScreen(*tv, area_menu)) << tv->ScreenText();

  for (auto [cols, rows] : {std::pair{79, 25}, std::pair{80, 23}, std::pair{40, 10}}) {
    SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
    tv->Resize(cols, rows);
    EXPECT_TRUE(tv->WaitFor("Terminal too small")) << tv->ScreenText();
    tv->Resize(80, 25);
    EXPECT_TRUE(WaitScreen(*tv, area_menu)) << tv->ScreenText();
  }
  // Still taking keys: down and up again gives the same screen.
  tv->Keys("Down");
  EXPECT_TRUE(tv->WaitFor("Areas manager"));
  tv->Keys("Up");
  EXPECT_TRUE(WaitScreen(*tv, area_menu)) << tv->ScreenText();
  tv->Keys("Escape");
  EXPECT_EQ(tv->WaitExit(), 0);
  ExpectRestored(*tv);
  ExpectFilesUntouched();
}

// At 80 x 24 every screen is the one of 80 x 25 without its row 24 (the
// desktop's rule, the domains frame's bottom edge): the desktop with the
// title window, a menu, the domains editor and its field editor (the cursor
// in the same place), the areas list; and 24 -> 25 -> 24 rows gives the same
// screens back.
TEST_F(TerminalStress, TwentyFourRowsShowEveryScreenWithoutRow24) {
  auto tv = std::make_unique<TmuxSession>(std::string(TAVEL_BINARY), run.string(),
                                          std::map<std::string, std::string>{}, 80, 24);
  ASSERT_TRUE(tv->WaitFor("Velmor SetUp")) << tv->ScreenText();
  std::vector<std::string> title = tv->Screen();
  ASSERT_EQ(title.size(), 24u);
  EXPECT_NE(title[22].find("\u2591\u2591"), std::string::npos) << tv->ScreenText();  // row 23
  EXPECT_EQ(title[23], "") << tv->ScreenText();  // the empty help line, not the rule
  tv->Keys("x");
  ASSERT_TRUE(tv->WaitFor("Prog. Info")) << tv->ScreenText();

  struct Stage {
    const char* what;
    std::vector<const char*> keys;
    const char* shows;
  };
  const Stage stages[] = {
      {"File menu", {}, "Display program information"},
      {"Global menu", {"Right"}, "Your name"},
      {"domains editor", {"Down", "Down", "Enter"}, "Zone  Domain"},
      {"domain's zone field", {"Enter"}, "Zone  Domain"},
      {"areas list", {"Escape", "Escape", "Escape", "Right", "Right"}, "Local chat"},
  };
  for (const Stage& st : stages) {
    SCOPED_TRACE(st.what);
    for (const char* k : st.keys) tv->Keys(k);
    const std::string short24 = SettledScreen(*tv, st.shows);
    const std::vector<std::string> rows24 = tv->Screen();
    const std::string cursor24 = tv->Format("#{cursor_flag} #{cursor_x} #{cursor_y}");
    tv->Resize(80, 25);
    const std::string full25 = SettledScreen(*tv, st.shows);
    const std::vector<std::string> rows25 = tv->Screen();
    ASSERT_EQ(rows24.size(), 24u);
    ASSERT_EQ(rows25.size(), 25u);
    for (int r = 0; r < 23; ++r) EXPECT_EQ(rows24[r], rows25[r]) << "row " << r + 1;
    EXPECT_EQ(rows24[23], rows25[24]) << "the help line";
    if (cursor24[0] == '1') {  // a hidden cursor may stand anywhere
      EXPECT_EQ(tv->Format("#{cursor_flag} #{cursor_x} #{cursor_y}"), cursor24);
    }
    tv->Resize(80, 24);
    EXPECT_TRUE(WaitScreen(*tv, short24)) << tv->ScreenText();
  }
  // An entry's edit counts as a change, even left with Esc: not saved.
  tv->Keys("Escape");
  ASSERT_TRUE(tv->WaitFor("Save changes ?")) << tv->ScreenText();
  tv->Keys("N");
  EXPECT_EQ(tv->WaitExit(), 0);
  ExpectRestored(*tv);
  ExpectFilesUntouched();
}

// Ctrl-Q on the too-small notice: once when nothing was changed, twice in a
// row when something was; the files stay as they were. The notice's lines
// wrap in a narrow terminal.
TEST_F(TerminalStress, CtrlQOnTheTooSmallNoticeQuitsWithoutSaving) {
  for (bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed" : "unchanged");
    auto tv = Start();
    tv->Keys("Right");
    tv->Keys("Right");
    ASSERT_TRUE(tv->WaitFor("Origins manager")) << tv->ScreenText();
    if (changed) {
      tv->Keys("Enter");
      tv->Text("Zed");
      tv->Keys("Enter");
      ASSERT_TRUE(tv->WaitFor("Zed")) << tv->ScreenText();
    }
    tv->Resize(30, 10);
    ASSERT_TRUE(tv->WaitFor("Terminal too small")) << tv->ScreenText();
    const std::vector<std::string> want =
        changed ? std::vector<std::string>{"Terminal too small", "Needs 80 x 24, has 30 x 10",
                                           "Please enlarge it", "Unsaved changes: Ctrl-Q twice",
                                           "quits without saving"}
                : std::vector<std::string>{"Terminal too small", "Needs 80 x 24, has 30 x 10",
                                           "Please enlarge it", "Press Ctrl-Q to quit without",
                                           "saving"};
    std::vector<std::string> rows = tv->Screen();
    rows.resize(want.size());
    EXPECT_EQ(rows, want) << tv->ScreenText();
    if (changed) {
      // One press, or two with another key between, do not quit.
      tv->Keys("C-q");
      tv->Keys("x");
      tv->Keys("C-q");
      EXPECT_EQ(tv->WaitExit(500), -1);
      EXPECT_TRUE(tv->WaitFor("Unsaved changes")) << tv->ScreenText();
    }
    tv->Keys("C-q");
    EXPECT_EQ(tv->WaitExit(), 0);
    ExpectRestored(*tv);
    ExpectFilesUntouched();
  }
}

// A TERM the terminfo database lacks runs as xterm-256color and says so on
// standard error after the end; no TERM, an empty one and "dumb" are refused.
TEST_F(TerminalStress, UnknownTerminalTypeStandsInAsXterm) {
  const fs::path db = root / "terminfo";
  fs::create_directories(db);
  // xterm-kitty where this machine's database lacks it, else a made-up name.
  const std::string term =
      test::Capture("infocmp xterm-kitty >/dev/null 2>&1 || echo none").rfind("none", 0) == 0
          ? "xterm-kitty"
          : "tavel-no-such-terminal";
  {
    auto tv =
        Start(25, {{"TERM", term}, {"TERMINFO", db.string()}, {"TERMINFO_DIRS", db.string()}});
    tv->Keys("Escape");
    EXPECT_EQ(tv->WaitExit(), 0);
    ExpectRestored(*tv);
  }
  EXPECT_EQ(ReadText(root / "stderr.txt"),
            "tavelsetup: terminal type \"" + term + "\" unknown here; used xterm-256color\n");
  ExpectFilesUntouched();

  const std::pair<const char*, const char*> refused[] = {
      {"TERM=dumb", "tavelsetup: terminal \"dumb\" cannot address the cursor\n"},
      {"TERM=", "tavelsetup: TERM is not set\n"},
      {"-u TERM", "tavelsetup: TERM is not set\n"},
  };
  for (auto [env, message] : refused) {
    SCOPED_TRACE(env);
    TmuxSession tv("env " + std::string(env) + " " + TAVEL_BINARY + " 2>" +
                       test::ShellQuote((root / "stderr.txt").string()),
                   run.string());
    EXPECT_EQ(tv.WaitExit(), 1);
    EXPECT_EQ(ReadText(root / "stderr.txt"), message);
  }
  ExpectFilesUntouched();
}

// Ten thousand characters pasted into the origin field end exactly as a
// hundred typed one by one: the field takes keys one at a time and stops at
// its maximum of 74 characters. The screen and the saved file are the same.
TEST_F(TerminalStress, TenThousandPastedKeysAreTakenOneByOneUpToTheMaximum) {
  std::string screens[2];
  Bytes saved[2];
  for (int pasted : {1, 0}) {
    SCOPED_TRACE(pasted ? "pasted" : "typed");
    WriteFile(run / "TAVEL.PRM", DefaultTavel());
    auto tv = Start();
    tv->Keys("Right");
    tv->Keys("Right");
    ASSERT_TRUE(tv->WaitFor("Origins manager")) << tv->ScreenText();
    tv->Keys("Enter");
    if (pasted) {
      tv->Text(std::string(10000, 'q'));
    } else {
      for (int i = 0; i < 100; ++i) tv->Text("q");
    }
    tv->Keys("Enter");
    screens[pasted] = SettledScreen(*tv, std::string(40, 'q'), 60000);
    tv->Keys("Escape");
    ASSERT_TRUE(tv->WaitFor("Save changes ?")) << tv->ScreenText();
    tv->Keys("Y");
    EXPECT_EQ(tv->WaitExit(20000), 0);
    ExpectRestored(*tv);
    saved[pasted] = ReadFile(run / "TAVEL.PRM");
  }
  EXPECT_EQ(screens[1], screens[0]);
  ASSERT_EQ(saved[1].size(), gp::kSize);
  EXPECT_EQ(saved[1], saved[0]);
  GlobalParams p;
  std::copy(saved[1].begin(), saved[1].end(), p.bytes.begin());
  EXPECT_EQ(p.Get(gp::Origin(1)), std::string(74, 'q'));
  Figure("pasted into the origin field: 10000 keys, kept " +
         std::to_string(p.Get(gp::Origin(1)).size()) + " characters");
}

// The same paste on the scripted host, where the bell can be counted: the
// first key replaces the shown text, every key past the maximum rings the
// bell, and the field keeps 74 characters.
TEST(PastedKeys, EveryKeyPastTheMaximumRingsTheBell) {
  ScriptedHost host;
  SetHost(&host);
  ResetConsole();
  ResetState();
  DefaultParams(Params);
  int waits = 0;
  host.on_wait = [&] {
    if (++waits == 1) host.Keys("{Enter}");
    if (waits == 2) host.Keys(std::string(10000, 'q'));
    if (waits == 3) host.Keys("{Enter}{Esc}");
  };
  uint8_t position = 3;
  bool escaped = false;
  try {
    OriginsManager(position, escaped);
  } catch (const ScriptExhausted&) {
  }
  host.on_wait = nullptr;
  EXPECT_TRUE(escaped);
  const std::string origin = Params.Get(gp::Origin(1));
  EXPECT_EQ(origin, std::string(74, 'q'));
  EXPECT_EQ(host.bells, 10000 - 74);
  SetHost(nullptr);
  ResetState();
}

}  // namespace
}  // namespace tavel::hardening
