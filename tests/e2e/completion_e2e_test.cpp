// The bash completion in an interactive bash in tmux: Tab on a typed line,
// and the line as readline leaves it. This is where readline's own quoting
// of the names offered, and its dequoting of what a completion hands to
// compgen, take part; tests/completion covers the cases in detail.
#include <gtest/gtest.h>

#include <string>

#include "e2e/default_files.h"
#include "support/files.h"
#include "support/tmux.h"

namespace tavel::test {
namespace {

class CompletionE2e : public DefaultFilesTest {};

TEST_F(CompletionE2e, TabCompletesTheLineInBash) {
  for (const char* name : {"my profile.txt", "it's.txt", "a:b.txt", "q\"uote.txt", "plain.txt"})
    WriteFile(dir / name, Bytes{});
  fs::create_directory(dir / "my dir");
  TmuxSession bash("bash --norc --noprofile -i", dir.string(), {{"INPUTRC", "/dev/null"}}, 100, 10);
  bash.Text("PS1='ok> '; source " +
            ShellQuote(std::string(TAVEL_SOURCE_DIR) + "/completion/tavelsetup") + "; clear");
  bash.Keys("Enter");
  ASSERT_TRUE(bash.WaitFor("ok>")) << bash.ScreenText();

  const struct {
    std::string typed, line;
  } cases[] = {
      {"tavelsetup --export it\\'s", "tavelsetup --export it\\'s.txt"},
      {"tavelsetup --export=\"it's", "tavelsetup --export=\"it's.txt\""},
      {"tavelsetup --export=my\\ prof", "tavelsetup --export=my\\ profile.txt"},
      {"tavelsetup --loa 'my p", "tavelsetup --loa 'my profile.txt'"},
      {"tavelsetup --load \"q\\\"", "tavelsetup --load \"q\\\"uote.txt\""},
      {"tavelsetup --export=a:", "tavelsetup --export=a:b.txt"},
      {"tavelsetup \"my", "tavelsetup \"my dir\"/"},
      {"tavelsetup --lo", "tavelsetup --load="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    bash.Keys("C-u C-l");
    bash.Text(c.typed);
    bash.Keys("Tab");
    // The first row holds the prompt and the line; tmux drops trailing blanks.
    std::string row;
    for (int k = 0; k < 150 && row != "ok> " + c.line; ++k) {
      usleep(20000);
      row = bash.Screen().empty() ? "" : bash.Screen().front();
    }
    EXPECT_EQ(row, "ok> " + c.line);
  }
}

}  // namespace
}  // namespace tavel::test
