// The program with the mouse on a scripted host: the menu bar, the File menu,
// the prompts, clicks elsewhere and the right button.
#include <functional>
#include <string>

#include "app/app.h"
#include "app_fixture.h"

namespace tavel::test {
namespace {

class MouseTest : public AppTest {
 protected:
  void Files(const Bytes& tavel = TavelFile()) {
    WriteFile(cwd / "TAVEL.PRM", tavel);
    WriteFile(cwd / "AREAS.PRM", AreasFile({"One", "Two"}));
  }
  // Runs the program with `script` after the title window has gone by
  // itself; true when it ended by itself.
  bool RunScript(const std::function<void(ScriptedHost&)>& script) {
    host.Keys("{Wait 2100}");
    script(host);
    status = -1;
    return Run([&] { status = RunProgram(); });
  }
  // The menu-bar entry shown open on row 1 (0: none).
  static int OpenTitle() {
    const int columns[] = {9, 20, 33, 46, 57};
    int open = 0;
    for (int k = 0; k < 5; ++k)
      if (AttrAt(columns[k], 1) != Attr(kLightGrey, kBlack)) open = k + 1;
    return open;
  }
  int status = -1;
};

TEST_F(MouseTest, ANameOfTheMenuBarOpensThatMenu) {
  struct Case {
    const char* what;
    std::function<void(ScriptedHost&)> script;
    int open;
  };
  const Case cases[] = {
      {"Global from File", [](ScriptedHost& h) { h.Click(22, 1); }, 2},
      {"Miscellaneous from Global", [](ScriptedHost& h) { h.Click(20, 1).Click(60, 1); }, 5},
      {"Area from Miscellaneous", [](ScriptedHost& h) { h.Click(60, 1).Click(46, 1); }, 4},
      {"Origin from Area", [](ScriptedHost& h) { h.Click(46, 1).Click(38, 1); }, 3},
      {"File from Origin", [](ScriptedHost& h) { h.Click(33, 1).Click(8, 1); }, 1},
      {"the open name and the blanks between do nothing",
       [](ScriptedHost& h) { h.Click(20, 1).Click(25, 1).Click(28, 1).Click(75, 1); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Files();
    EXPECT_FALSE(RunScript(c.script));
    EXPECT_EQ(MenuState.bar, c.open);
    EXPECT_EQ(OpenTitle(), c.open);
    EXPECT_EQ(host.Beeps(), 0);
  }
  // The menu a click opens is the one the keys reach.
  Fresh();
  Files();
  EXPECT_FALSE(RunScript([](ScriptedHost& h) { h.Keys("{Right 3}"); }));
  const ScreenImage by_keys = LiveScreen();
  Fresh();
  Files();
  EXPECT_FALSE(RunScript([](ScriptedHost& h) { h.Click(47, 1); }));
  EXPECT_TRUE(LiveScreen() == by_keys);
}

TEST_F(MouseTest, FileMenuRowsClickedAndClickedAgain) {
  Files();
  // Items 1-4 on rows 3-6: a click on Dos shell moves the bar there.
  EXPECT_FALSE(RunScript([](ScriptedHost& h) { h.Click(10, 5); }));
  EXPECT_EQ(MenuState.file, 3);
  EXPECT_EQ(RowText(25), Fit(" Shell to operative system", 80));
  // A second click on Exit leaves the menus: nothing changed, the end.
  Fresh();
  Files();
  EXPECT_TRUE(RunScript([](ScriptedHost& h) { h.Click(6, 6).Click(16, 6); }));
  EXPECT_EQ(status, 0);
  // Elsewhere: the desktop, the frame, the help line; no beep, no change.
  Fresh();
  Files();
  EXPECT_FALSE(RunScript([](ScriptedHost& h) {
    h.Keys("{Down}").Click(40, 12).Click(4, 4).Click(17, 4).Click(10, 25).Click(10, 7);
  }));
  EXPECT_EQ(MenuState.file, 2);
  EXPECT_EQ(host.Beeps(), 0);
  // The right button is Esc: the menus are left, the program ends.
  Fresh();
  Files();
  EXPECT_TRUE(RunScript([](ScriptedHost& h) { h.Keys("{Right}").RightClick(40, 12); }));
  EXPECT_EQ(status, 0);
}

TEST_F(MouseTest, PromptsTakeAClickOnTheirLetters) {
  // The creation prompt: "Create it ? (Y/N) : " from column 30 of row 14.
  EXPECT_FALSE(RunScript([](ScriptedHost& h) { h.Click(43, 14).Click(43, 14); }));
  EXPECT_TRUE(fs::exists(cwd / "TAVEL.PRM"));
  EXPECT_TRUE(fs::exists(cwd / "AREAS.PRM"));
  Fresh();
  EXPECT_TRUE(RunScript([](ScriptedHost& h) { h.Click(44, 14).Click(30, 14).Click(45, 14); }));
  EXPECT_FALSE(fs::exists(cwd / "TAVEL.PRM"));
  EXPECT_EQ(host.Beeps(), 0);
  // The save prompt: "Save changes ? (Y/N) : " from column 28 of row 13.
  struct Case {
    std::function<void(ScriptedHost&)> answer;
    bool ends, written;
  };
  const Case cases[] = {
      {[](ScriptedHost& h) { h.Click(44, 13); }, true, true},
      {[](ScriptedHost& h) { h.Click(46, 13); }, true, false},
      {[](ScriptedHost& h) { h.Click(45, 13).Click(44, 14).Wheel(true, 44, 13); }, false, false},
      {[](ScriptedHost& h) { h.RightClick(1, 1).Keys("{Esc}"); }, false, false},
  };
  for (const Case& c : cases) {
    Fresh();
    Bytes old = TavelFile("Sysop");
    old[0] = 18;  // an old format version: the save prompt comes
    Files(old);
    EXPECT_EQ(RunScript([&](ScriptedHost& h) {
                h.Keys("{Esc}");
                c.answer(h);
              }),
              c.ends);
    EXPECT_EQ(ReadFile(cwd / "TAVEL.PRM")[0], c.written ? 20 : 18);
    EXPECT_EQ(host.Beeps(), 0);
  }
}

// The warning for a file another program changed: Y on column 43 and N on
// column 45 of row 13.
TEST_F(MouseTest, TheChangeWarningTakesAClickOnItsLetters) {
  for (bool overwrite : {true, false}) {
    SCOPED_TRACE(overwrite ? "Y" : "N");
    Fresh();
    Bytes old = TavelFile("Sysop");
    old[0] = 18;  // the save prompt comes
    Files(old);
    const Bytes other = AreasFile({"Other"});
    bool changed = false, warned = false;
    host.on_wait = [&] {
      if (!changed && RowText(13).find("Save changes ? (Y/N)") != std::string::npos) {
        changed = true;
        WriteFile(cwd / "AREAS.PRM", other);
        host.Click(44, 13);
      } else if (changed && !warned && RowText(12).find("was changed by") != std::string::npos) {
        warned = true;
        host.Click(30, 13).Click(44, 13);  // beside the letters: nothing
        host.Click(overwrite ? 43 : 45, 13);
      }
    };
    RunScript([](ScriptedHost& h) { h.Keys("{Esc}"); });
    EXPECT_TRUE(warned);
    EXPECT_EQ(ReadFile(cwd / "AREAS.PRM") == other, !overwrite);
    EXPECT_EQ(host.Beeps(), 0);
  }
}

}  // namespace
}  // namespace tavel::test
