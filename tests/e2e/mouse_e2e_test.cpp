// The mouse in a real terminal: tmux sees the program ask for mouse reports
// (button events, SGR form) while it has the terminal and not otherwise, and
// the reports a terminal sends for clicks work the menus. The clicks are the
// bytes a terminal writes for them (CSI < b;x;y M), sent into the pane: a
// detached tmux has no client whose mouse could make them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/default_files.h"
#include "support/tmux.h"

namespace tavel::test {
namespace {

using MouseE2e = DefaultFilesTest;

// The pane's mouse modes as tmux keeps them: "button sgr", 1 or 0 each.
std::string MouseModes(TmuxSession& tv) {
  return tv.Format("#{mouse_standard_flag} #{mouse_sgr_flag}");
}

// Waits until tmux's `format` for the pane reads `want`.
bool WaitFormat(TmuxSession& tv, const std::string& format, const std::string& want,
                int ms = 5000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (tv.Format(format) == want) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool WaitModes(TmuxSession& tv, const std::string& want, int ms = 5000) {
  return WaitFormat(tv, "#{mouse_standard_flag} #{mouse_sgr_flag}", want, ms);
}

std::string Press(int button, int col, int row) {
  return "\033[<" + std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row) +
         "M";
}
std::string Release(int col, int row) {
  return "\033[<0;" + std::to_string(col) + ";" + std::to_string(row) + "m";
}

TEST_F(MouseE2e, ClicksOpenAMenuMoveItsBarAndTheRightButtonLeaves) {
  TmuxSession tv(TAVEL_BINARY, dir.string(), {{"COMSPEC", "/bin/sh"}});
  ASSERT_TRUE(tv.WaitFor("Velmor SetUp")) << tv.ScreenText();
  EXPECT_TRUE(WaitModes(tv, "1 1"));
  tv.Keys("Space");
  ASSERT_TRUE(tv.WaitFor(" Display program information")) << tv.ScreenText();
  // "Global" on the menu bar, pressed and released.
  tv.Bytes(Press(0, 22, 1) + Release(22, 1));
  ASSERT_TRUE(tv.WaitFor(" Your name, used as default in new messages")) << tv.ScreenText();
  // Its third row (Domains), then the wheel down and up in a list.
  tv.Bytes(Press(0, 14, 5) + Release(14, 5));
  ASSERT_TRUE(tv.WaitFor(" Domains matching")) << tv.ScreenText();
  // Back to File by its name, Dos shell by two clicks: the interpreter runs
  // with the mouse left to the terminal, and it is asked for again after.
  tv.Bytes(Press(0, 10, 1) + Release(10, 1));
  ASSERT_TRUE(tv.WaitFor(" Display program information")) << tv.ScreenText();
  tv.Bytes(Press(0, 8, 5) + Release(8, 5));
  ASSERT_TRUE(tv.WaitFor(" Shell to operative system")) << tv.ScreenText();
  tv.Bytes(Press(0, 8, 5) + Release(8, 5));
  ASSERT_TRUE(tv.WaitFor("Type 'EXIT' to return to TavelSetUp.")) << tv.ScreenText();
  EXPECT_TRUE(WaitModes(tv, "0 0"));
  tv.Text("exit");
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" Shell to operative system")) << tv.ScreenText();
  EXPECT_TRUE(WaitModes(tv, "1 1"));
  // The right button is Esc: nothing changed, the program ends.
  tv.Bytes(Press(2, 40, 12));
  EXPECT_EQ(tv.WaitExit(), 0) << tv.ScreenText();
  EXPECT_EQ(MouseModes(tv), "0 0");
}

TEST_F(MouseE2e, TavelMouseZeroLeavesTheMouseToTheTerminal) {
  TmuxSession tv(TAVEL_BINARY, dir.string(), {{"TAVEL_MOUSE", "0"}});
  ASSERT_TRUE(tv.WaitFor("Velmor SetUp")) << tv.ScreenText();
  tv.Keys("Space");
  ASSERT_TRUE(tv.WaitFor(" Display program information")) << tv.ScreenText();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(MouseModes(tv), "0 0");
  tv.Keys("Escape");
  EXPECT_EQ(tv.WaitExit(), 0) << tv.ScreenText();
}

// In a field edited in place the right button is Esc: it ends the edit
// (the value as it was), and the next one leaves the menu.
TEST_F(MouseE2e, TheRightButtonLeavesAFieldAndThenTheMenu) {
  TmuxSession tv(TAVEL_BINARY, dir.string());
  ASSERT_TRUE(tv.WaitFor("Velmor SetUp")) << tv.ScreenText();
  ASSERT_TRUE(WaitModes(tv, "1 1"));
  tv.Keys("Space");
  ASSERT_TRUE(tv.WaitFor(" Display program information")) << tv.ScreenText();
  tv.Keys("Right");
  ASSERT_TRUE(tv.WaitFor(" Your name, used as default in new messages")) << tv.ScreenText();
  tv.Keys("Enter");
  ASSERT_TRUE(WaitFormat(tv, "#{cursor_flag}", "1")) << tv.ScreenText();
  tv.Text("Somebody");
  ASSERT_TRUE(tv.WaitFor("Somebody")) << tv.ScreenText();
  tv.Bytes(Press(2, 40, 12));
  ASSERT_TRUE(WaitFormat(tv, "#{cursor_flag}", "0")) << tv.ScreenText();
  EXPECT_EQ(tv.ScreenText().find("Somebody"), std::string::npos) << tv.ScreenText();
  // Nothing changed: the right button in the menu ends the program.
  tv.Bytes(Press(2, 40, 12));
  EXPECT_EQ(tv.WaitExit(), 0) << tv.ScreenText();
}

// A terminating signal gives the terminal back with the mouse reports off.
TEST_F(MouseE2e, ATerminatingSignalTurnsTheReportsOff) {
  TmuxSession tv(TAVEL_BINARY, dir.string());
  ASSERT_TRUE(tv.WaitFor("Velmor SetUp")) << tv.ScreenText();
  ASSERT_TRUE(WaitModes(tv, "1 1"));
  const std::string shell = tv.PanePid();
  const std::string pid = Capture("pgrep -P " + shell + " -x tavelsetup");
  ASSERT_FALSE(pid.empty());
  Capture("kill -TERM " + pid);
  EXPECT_EQ(tv.WaitExit(), 128 + 15);
  EXPECT_EQ(MouseModes(tv), "0 0");
}

}  // namespace
}  // namespace tavel::test
