// File / Dos shell in a real terminal: the interpreter gets the terminal, and
// the menu comes back exactly as it was when the interpreter ends.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "config/records.h"
#include "support/tmux.h"

namespace tavel::test {
namespace {

namespace fs = std::filesystem;

template <typename Record>
void WriteRecord(const fs::path& path, const Record& rec) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(rec.bytes.data()), std::streamsize(rec.bytes.size()));
}

class ShellE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tvshellXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    GlobalParams params;
    DefaultParams(params);
    WriteRecord(dir / "TAVEL.PRM", params);
    AreaRec area;
    DefaultArea(area, "");
    WriteRecord(dir / "AREAS.PRM", area);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir;
};

// Waits until `pred` holds for the session's screen; false after `ms`.
template <typename Pred>
bool WaitUntil(Pred pred, int ms = 5000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pred();
}

// Whether the terminal shows its cursor: "1" or "0".
std::string CursorFlag(TmuxSession& tv) {
  std::string flag = tv.Tmux("display-message -p '#{cursor_flag}'");
  while (!flag.empty() && flag.back() == '\n') flag.pop_back();
  return flag;
}

TEST_F(ShellE2e, InterpreterRunsAndFileMenuComesBack) {
  TmuxSession tv(TAVEL_BINARY, dir.string(), {{"COMSPEC", "/bin/sh"}});
  ASSERT_TRUE(tv.WaitFor("Velmor SetUp")) << tv.ScreenText();
  tv.Keys("Space");  // ends the title window
  ASSERT_TRUE(tv.WaitFor(" Display program information")) << tv.ScreenText();
  tv.Keys("Down");
  tv.Keys("Down");
  ASSERT_TRUE(tv.WaitFor(" Shell to operative system")) << tv.ScreenText();
  // Let the screen settle, then keep it (text and colours) for the comparison.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::string before = tv.ScreenWithEscapes();
  const std::string before_text = tv.ScreenText();
  EXPECT_EQ(CursorFlag(tv), "0");  // the menu hides the cursor

  tv.Keys("Enter");
  EXPECT_TRUE(tv.WaitFor("Type 'EXIT' to return to TavelSetUp.")) << tv.ScreenText();
  // The prompt comes on the row below the message.
  EXPECT_TRUE(WaitUntil([&] {
    auto rows = tv.Screen();
    return rows.size() > 1 && !rows[1].empty();
  })) << tv.ScreenText();
  {
    auto rows = tv.Screen();
    EXPECT_EQ(rows[0], "Type 'EXIT' to return to TavelSetUp.") << tv.ScreenText();
  }
  EXPECT_EQ(CursorFlag(tv), "1");
  tv.Text("echo hi-there");
  tv.Keys("Enter");
  ASSERT_TRUE(WaitUntil([&] {
    for (const std::string& row : tv.Screen())
      if (row == "hi-there") return true;
    return false;
  })) << tv.ScreenText();

  tv.Text("exit");
  tv.Keys("Enter");
  EXPECT_TRUE(WaitUntil([&] { return tv.ScreenWithEscapes() == before; }))
      << "before:\n"
      << before_text << "after:\n"
      << tv.ScreenText();
  EXPECT_EQ(CursorFlag(tv), "0");

  // The menu works as before: Esc leaves it, and with nothing changed the
  // program ends at once.
  tv.Keys("Escape");
  EXPECT_EQ(tv.WaitExit(), 0) << tv.ScreenText();
}

}  // namespace
}  // namespace tavel::test
