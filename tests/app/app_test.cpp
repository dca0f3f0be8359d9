// The program on a scripted host: start-up, desktop, title window, the File
// menu and the walk along the bar, leaving, the save prompt and the end.
#include "app/app.h"

#include <string>
#include <vector>

#include "app_fixture.h"
#include "store/fields.h"

namespace tavel::test {
namespace {

constexpr uint8_t kShade = 176;

class ProgramTest : public AppTest {
 protected:
  // Both parameter files in the current directory.
  void Files(const Bytes& tavel = TavelFile(), const Bytes& areas = AreasFile({"One", "Two"})) {
    WriteFile(cwd / "TAVEL.PRM", tavel);
    WriteFile(cwd / "AREAS.PRM", areas);
  }
  // Runs the program with `keys` typed after the title window has gone by
  // itself; true when it ended by itself.
  bool RunKeys(const std::string& keys) {
    host.Keys("{Wait 2100}" + keys);
    status = -1;
    return Run([&] { status = RunProgram(); });
  }
  // The menu-bar entry shown open on row 1 (0: none).
  static int OpenTitle() {
    struct Name {
      int column, length;
    };
    const Name names[] = {{9, 4}, {20, 6}, {33, 6}, {46, 4}, {57, 13}};
    int open = 0;
    for (int k = 0; k < 5; ++k)
      if (AttrAt(names[k].column, 1) != Attr(kLightGrey, kBlack)) {
        EXPECT_EQ(open, 0) << "two titles open";
        open = k + 1;
      }
    return open;
  }
  // Whether the screen is the end screen: blank, light grey on black.
  static bool EndScreen() {
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col)
        if (CharAt(col, row) != ' ' || AttrAt(col, row) != Attr(kLightGrey, kBlack)) return false;
    return true;
  }

  int status = -1;
};

// ---- Desktop and title window -------------------------------------------------

TEST_F(ProgramTest, DesktopRowsAndColours) {
  for (bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour" : "monochrome");
    Fresh();
    host.SetColours(colour);
    DrawDesktop();
    const uint8_t lines = colour ? Attr(kLightGreen, kBlack) : Attr(kWhite, kBlack);
    const uint8_t shade = colour ? Attr(kLightGrey, kBlue) : Attr(kLightGrey, kBlack);
    EXPECT_EQ(RowText(1), "        File       Global       Origin       Area       Miscellaneous" +
                              std::string(11, ' '));
    for (int col = 1; col <= 80; ++col) {
      SCOPED_TRACE(col);
      EXPECT_EQ(AttrAt(col, 1), Attr(kLightGrey, kBlack));
      EXPECT_EQ(CharAt(col, 2), 205);
      EXPECT_EQ(AttrAt(col, 2), lines);
      for (int row = 3; row <= 23; ++row) {
        EXPECT_EQ(CharAt(col, row), kShade);
        EXPECT_EQ(AttrAt(col, row), shade);
      }
      EXPECT_EQ(CharAt(col, 24), 196);
      EXPECT_EQ(AttrAt(col, 24), lines);
      EXPECT_EQ(CharAt(col, 25), ' ');
      EXPECT_EQ(Bg(col, 25), kBlack);
    }
    EXPECT_EQ(Slot(1), LiveScreen()) << "desktop saved in slot 1";
  }
}

TEST_F(ProgramTest, TitleWindowLayoutAndColours) {
  struct Case {
    bool colour;
    uint8_t inside, frame, title, version;
  };
  const Case cases[] = {
      {true, Attr(kBlack, kLightGrey), Attr(kBlack, kLightGrey), Attr(kYellow, kLightGrey),
       Attr(kBlack, kLightGrey)},
      {false, Attr(kLightGrey, kBlack), Attr(kLightGrey, kBlack), Attr(kWhite, kBlack),
       Attr(kWhite, kBlack)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour ? "colour" : "monochrome");
    Fresh();
    host.SetColours(c.colour);
    DrawDesktop();
    ShowTitleWindow();  // no key: shown until it times out
    const ScreenImage desktop = Slot(1);
    EXPECT_EQ(LiveScreen(), desktop) << "screen left as it was found";

    // The window as the terminal last showed it.
    LiveScreen() = host.presented;
    EXPECT_EQ(CharAt(13, 7), 218);
    EXPECT_EQ(CharAt(67, 7), 191);
    EXPECT_EQ(CharAt(13, 17), 192);
    EXPECT_EQ(CharAt(67, 17), 217);
    EXPECT_EQ(AttrAt(40, 7), c.frame);
    EXPECT_EQ(AttrAt(13, 12), c.frame);
    EXPECT_EQ(CharAt(14, 8), ' ');
    EXPECT_EQ(Bg(66, 16), c.inside >> 4);
    EXPECT_EQ(CharAt(12, 12), kShade) << "nothing outside the frame";
    EXPECT_EQ(CharAt(68, 12), kShade);
    EXPECT_EQ(TextAt(30, 9, 12), "Velmor SetUp");
    EXPECT_EQ(AttrAt(30, 9), c.title);
    EXPECT_EQ(TextAt(29, 10, 21), std::string(21, char(196)));
    EXPECT_EQ(CharAt(28, 10), ' ');
    EXPECT_EQ(CharAt(50, 10), ' ');
    EXPECT_EQ(AttrAt(49, 10), c.title);
    EXPECT_EQ(TextAt(34, 12, 12), "Version: 2.0");
    EXPECT_EQ(AttrAt(34, 12), c.version);
    EXPECT_TRUE(host.cursor.Hidden());
  }
}

// The title window goes after about two seconds or at the first key; that key
// and every key typed with it are dropped.
TEST_F(ProgramTest, TitleWindowTimeOutAndSwallowedKeys) {
  struct Case {
    const char* name;
    const char* keys;
    bool ends;  // the program ended by itself
    int beeps;
    uint64_t now_ms;  // the clock when the script ran out or the program ended
  };
  const Case cases[] = {
      // Nothing typed: the window stays 2,001 ms, then the File menu waits.
      {"NoKey", "", false, 0, 2001},
      {"LongPause", "{Wait 1990}", false, 0, 2001},
      // A key ends the wait at once; it and the keys typed with it are dropped.
      {"KeyAfterHalfASecond", "{Wait 500}x", false, 0, 500},
      {"TypedAhead", "x{Esc}{Down}{Enter}", false, 0, 0},
      {"KeyJustBeforeTimeOut", "{Wait 1990}x{Wait 10}{Esc}", true, 0, 2000},
      // After the time-out keys reach the File menu: x beeps (100 ms), Esc
      // leaves.
      {"KeyAfterTimeOut", "{Wait 2010}x{Wait 10}{Esc}", true, 1, 2110},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Files();
    host.Keys(c.keys);
    EXPECT_EQ(Run([&] { status = RunProgram(); }), c.ends);
    EXPECT_EQ(host.Beeps(), c.beeps);
    EXPECT_EQ(host.NowMs(), c.now_ms);
    EXPECT_TRUE(host.ScriptEmpty());
    if (!c.ends) {
      // Waiting in the File menu, with the title window gone.
      EXPECT_EQ(OpenTitle(), 1);
      EXPECT_EQ(TextAt(30, 9, 12), std::string(12, char(kShade)));
    }
  }
}

// ---- The File menu ------------------------------------------------------------

TEST_F(ProgramTest, FileMenuLayout) {
  Files();
  EXPECT_FALSE(RunKeys(""));
  EXPECT_EQ(TextAt(8, 1, 6), " File ");
  for (int col = 8; col <= 13; ++col) EXPECT_EQ(AttrAt(col, 1), Attr(kBlue, kLightGrey));
  EXPECT_EQ(AttrAt(14, 1), Attr(kLightGrey, kBlack));
  EXPECT_EQ(CharAt(4, 2), 218);
  EXPECT_EQ(CharAt(17, 2), 191);
  EXPECT_EQ(CharAt(4, 7), 192);
  EXPECT_EQ(CharAt(17, 7), 217);
  EXPECT_EQ(CharAt(18, 2), 205) << "the double line beside the frame";
  EXPECT_EQ(AttrAt(10, 2), Attr(kLightCyan, kBlack));
  EXPECT_EQ(AttrAt(17, 4), Attr(kLightCyan, kBlack));
  const char* items[] = {" Prog. Info", " Write To", " Dos shell", " Exit"};
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(TextAt(5, 2 + k, 12), Fit(items[k - 1], 12));
  EXPECT_EQ(CharAt(18, 4), kShade);
  EXPECT_EQ(RowText(25), Fit(" Display program information", 80));
  EXPECT_TRUE(host.cursor.Hidden());

  // Monochrome: the title and the bar black on light grey, the frame white.
  Fresh();
  host.SetColours(false);
  Files();
  EXPECT_FALSE(RunKeys(""));
  EXPECT_EQ(AttrAt(8, 1), Attr(kBlack, kLightGrey));
  EXPECT_EQ(AttrAt(5, 3), Attr(kBlack, kLightGrey));
  EXPECT_EQ(AttrAt(16, 3), Attr(kBlack, kLightGrey));
  EXPECT_EQ(AttrAt(10, 2), Attr(kWhite, kBlack));
}

TEST_F(ProgramTest, FileMenuMovesAndWrapsAround) {
  struct Case {
    const char* keys;
    int current;
    int beeps;
  };
  const Case cases[] = {
      {"", 1, 0},
      {"{Down}", 2, 0},
      {"{Down 3}", 4, 0},
      {"{Down 4}", 1, 0},  // Down on Exit: Prog. Info
      {"{Up}", 4, 0},      // Up on Prog. Info: Exit
      {"{Up 2}", 3, 0},
      {"{End}", 4, 0},
      {"{End}{Home}", 1, 0},
      {"{Down}{Down}{Up}", 2, 0},
      // Keys without meaning beep and move nothing; a lone 0 is ignored.
      {"{Down}x{PgDn}{F1}{Ins}", 2, 4},
      {"{Down}{Null}", 2, 0},
  };
  const char* help[] = {" Display program information", " Export configuration to a text file",
                        " Shell to operative system", " Save configuration & Exit SetUp"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Fresh();
    Files();
    EXPECT_FALSE(RunKeys(c.keys));
    EXPECT_EQ(MenuState.file, c.current);
    EXPECT_EQ(host.Beeps(), c.beeps);
    for (int k = 1; k <= 4; ++k) {
      const uint8_t want = k == c.current ? Attr(kBlue, kLightGrey) : Attr(kLightGrey, kBlack);
      for (int col = 5; col <= 16; ++col) ASSERT_EQ(AttrAt(col, 2 + k), want) << k << " " << col;
    }
    EXPECT_EQ(RowText(25), Fit(help[c.current - 1], 80));
  }
}

TEST_F(ProgramTest, FileMenuItemsKeepTheMenuOpen) {
  Files();
  // Prog. Info shows the title window until a key, then the menu is as before.
  EXPECT_FALSE(RunKeys("{Down}{Up}{Enter}{Wait 100}x"));
  EXPECT_EQ(OpenTitle(), 1);
  EXPECT_EQ(MenuState.file, 1);
  EXPECT_EQ(TextAt(30, 9, 12), std::string(12, char(kShade)));
  EXPECT_EQ(host.Beeps(), 0) << "the key that closed the window reached no menu";
  // The window was shown in between.
  EXPECT_EQ(host.NowMs(), 2200u);

  // Dos shell runs COMSPEC and comes back to the menu.
  Fresh();
  Files();
  host.SetEnv("COMSPEC", "/bin/sh");
  EXPECT_FALSE(RunKeys("{Down 2}{Enter}"));
  EXPECT_EQ(host.programs_run.size(), 1u);
  EXPECT_EQ(OpenTitle(), 1);
  EXPECT_EQ(MenuState.file, 3);
  EXPECT_EQ(RowText(25), Fit(" Shell to operative system", 80));
}

// ---- The bar ------------------------------------------------------------------

TEST_F(ProgramTest, LeftAndRightWalkAlongTheBar) {
  struct Case {
    const char* keys;
    int open;
  };
  const Case cases[] = {
      {"{Right}", 2},           {"{Right 2}", 3},       {"{Right 3}", 4},     {"{Right 4}", 5},
      {"{Right 5}", 1},         {"{Right 6}", 2},       {"{Left}", 5},        {"{Left 2}", 4},
      {"{Left 4}", 2},          {"{Left 5}", 1},        {"{Right}{Left}", 1}, {"{Left}{Right}", 1},
      {"{Right 3}{Left 2}", 2}, {"{Left}{Right 2}", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Fresh();
    Files();
    EXPECT_FALSE(RunKeys(c.keys));
    EXPECT_EQ(MenuState.bar, c.open);
    EXPECT_EQ(OpenTitle(), c.open);
    EXPECT_EQ(host.Beeps(), 0);
    if (c.open == 1) {
      EXPECT_EQ(RowText(25), Fit(" Display program information", 80));
    }
  }
}

// The current item of each menu is kept while the operator walks the bar.
TEST_F(ProgramTest, MenusKeepTheirItemsWithinAPass) {
  Files();
  EXPECT_FALSE(RunKeys("{Down 2}{Right}{Down}{Left}"));
  EXPECT_EQ(MenuState.file, 3);
  EXPECT_EQ(MenuState.global, 2);
  EXPECT_EQ(AttrAt(5, 5), Attr(kBlue, kLightGrey));
  EXPECT_EQ(RowText(25), Fit(" Shell to operative system", 80));
}

// ---- Leaving ------------------------------------------------------------------

// Esc in any menu, or File/Exit, leaves; with nothing changed the program ends
// at once, writes nothing and leaves a blank light grey on black screen with
// the normal cursor.
TEST_F(ProgramTest, LeavingWithoutChangesEndsAtOnce) {
  const char* scripts[] = {"{Esc}",        "{Down 3}{Enter}", "{Up}{Enter}",
                           "{Right}{Esc}", "{Right 2}{Esc}",  "{Right 3}{Esc}",
                           "{Left}{Esc}",  "{Right 5}{Esc}",  "{Right}{Left}{End}{Enter}"};
  for (const char* keys : scripts) {
    SCOPED_TRACE(keys);
    Fresh();
    Files();
    const auto before = fs::last_write_time(cwd / "TAVEL.PRM");
    EXPECT_TRUE(RunKeys(std::string(keys) + "q"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(host.KeysLeft(), 1u) << "no prompt read a key";
    EXPECT_TRUE(EndScreen());
    EXPECT_EQ(host.presented, LiveScreen());
    EXPECT_EQ(host.cursor, (CursorType{6, 7}));
    EXPECT_EQ(Areas.Count(), 0) << "area records released";
    EXPECT_EQ(fs::last_write_time(cwd / "TAVEL.PRM"), before);
    EXPECT_EQ(ReadFile(cwd / "AREAS.PRM"), AreasFile({"One", "Two"}));
  }
}

TEST_F(ProgramTest, DecliningToCreateEndsBeforeTheMenus) {
  for (const char* keys : {"n{Esc}", "{Esc}{Esc}", "yn{Esc}", "y{Esc}{Esc}"}) {
    SCOPED_TRACE(keys);
    Fresh();
    EXPECT_TRUE(RunKeys(keys));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(host.KeysLeft(), 1u) << "no menu read a key";
    EXPECT_TRUE(EndScreen());
    EXPECT_EQ(host.cursor, (CursorType{6, 7}));
    EXPECT_FALSE(fs::exists(cwd / "AREAS.PRM"));
    EXPECT_EQ(fs::exists(cwd / "TAVEL.PRM"), keys[0] == 'y');
  }
}

TEST_F(ProgramTest, CreationPromptLayout) {
  struct Case {
    bool colour;
    uint8_t text, frame;
  };
  const Case cases[] = {{true, Attr(kWhite, kCyan), Attr(kBlue, kCyan)},
                        {false, Attr(kBlack, kLightGrey), Attr(kBlack, kLightGrey)}};
  for (const auto& c : cases) {
    for (const char* name : {"TAVEL.PRM", "AREAS.PRM"}) {
      SCOPED_TRACE(std::string(name) + (c.colour ? " colour" : " monochrome"));
      Fresh();
      host.SetColours(c.colour);
      if (name[0] == 'A') WriteFile(cwd / "TAVEL.PRM", TavelFile());
      EXPECT_FALSE(RunKeys(""));
      EXPECT_EQ(RowText(25), Fit(std::string(" Press 'Y' to create a new ") + name, 80));
      EXPECT_EQ(AttrAt(1, 25), Attr(kLightGrey, kBlack));
      EXPECT_EQ(AttrAt(80, 25), Attr(kLightGrey, kBlack));
      EXPECT_EQ(CharAt(28, 11), 218);
      EXPECT_EQ(CharAt(52, 11), 191);
      EXPECT_EQ(CharAt(28, 16), 192);
      EXPECT_EQ(CharAt(52, 16), 217);
      EXPECT_EQ(AttrAt(40, 16), c.frame);
      EXPECT_EQ(CharAt(27, 13), kShade);
      EXPECT_EQ(CharAt(53, 13), kShade);
      EXPECT_EQ(TextAt(30, 12, 21), std::string(name) + " not found !");
      EXPECT_EQ(TextAt(30, 14, 20), "Create it ? (Y/N) : ");
      EXPECT_EQ(AttrAt(30, 12), c.text);
      EXPECT_EQ(AttrAt(30, 14), c.text);
      EXPECT_EQ(Bg(51, 15), c.text >> 4);
      EXPECT_EQ(CharAt(9, 1), 'F') << "no menu open behind the prompt";
      EXPECT_EQ(AttrAt(9, 1), Attr(kLightGrey, kBlack));
      // The cursor waits after the question.
      EXPECT_FALSE(host.cursor.Hidden());
      EXPECT_EQ(host.cursor_col, 50);
      EXPECT_EQ(host.cursor_row, 14);
    }
  }
}

// ---- The save prompt -----------------------------------------------------------

TEST_F(ProgramTest, SavePromptLayout) {
  for (bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour" : "monochrome");
    Fresh();
    host.SetColours(colour);
    Bytes old = TavelFile();
    old[0] = 19;
    Files(old);
    EXPECT_FALSE(RunKeys("{Esc}"));
    const uint8_t text = colour ? Attr(kWhite, kCyan) : Attr(kBlack, kLightGrey);
    const uint8_t frame = colour ? Attr(kBlue, kCyan) : Attr(kBlack, kLightGrey);
    EXPECT_EQ(RowText(25), Fit(" Press 'Y' to save changes in TAVEL.PRM and AREAS.PRM", 80));
    EXPECT_EQ(AttrAt(60, 25), Attr(kLightGrey, kBlack));
    EXPECT_EQ(CharAt(26, 11), 218);
    EXPECT_EQ(CharAt(54, 11), 191);
    EXPECT_EQ(CharAt(26, 15), 192);
    EXPECT_EQ(CharAt(54, 15), 217);
    EXPECT_EQ(AttrAt(26, 13), frame);
    EXPECT_EQ(CharAt(25, 13), kShade);
    EXPECT_EQ(CharAt(55, 13), kShade);
    EXPECT_EQ(TextAt(28, 13, 23), "Save changes ? (Y/N) : ");
    EXPECT_EQ(AttrAt(28, 13), text);
    EXPECT_EQ(Bg(53, 14), text >> 4);
    EXPECT_EQ(OpenTitle(), 0) << "the menus are closed";
    EXPECT_FALSE(host.cursor.Hidden());
    EXPECT_EQ(host.cursor_col, 51);
    EXPECT_EQ(host.cursor_row, 13);
  }
}

TEST_F(ProgramTest, SavePromptAnswers) {
  struct Case {
    const char* keys;  // after leaving the menus
    bool ends;
    bool written;
    int beeps;
  };
  const Case cases[] = {
      {"y", true, true, 0},
      {"Y", true, true, 0},
      {"n", true, false, 0},
      {"N", true, false, 0},
      {"x{Enter}{F2}y", true, true, 3},
      {"q{Down}n", true, false, 2},
      {"{Null}{Wait 5}n", true, false, 0},
      // Esc: back to the menus, where the script runs out.
      {"{Esc}", false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Fresh();
    Bytes old = TavelFile("Sysop");
    old[0] = 18;
    const Bytes areas = AreasFile({"One", "Two"});
    Files(old, areas);
    EXPECT_EQ(RunKeys(std::string("{Esc}") + c.keys), c.ends);
    EXPECT_EQ(host.Beeps(), c.beeps);
    Bytes expected = old;
    if (c.written) expected[0] = 20;
    EXPECT_EQ(ReadFile(cwd / "TAVEL.PRM"), expected);
    EXPECT_EQ(ReadFile(cwd / "AREAS.PRM"), areas);
    if (c.ends) {
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(EndScreen());
      EXPECT_EQ(host.cursor, (CursorType{6, 7}));
    }
  }
}

// Esc at the save prompt starts another pass: the File menu with item 1 and
// every menu's current item back to 1; leaving again asks again.
TEST_F(ProgramTest, EscAtTheSavePromptStartsAnotherPass) {
  Bytes old = TavelFile();
  old[1] = 4;
  Files(old);
  EXPECT_FALSE(RunKeys("{Down 2}{Right}{Down 2}{Right}{Esc}{Esc}"));
  EXPECT_EQ(OpenTitle(), 1);
  EXPECT_EQ(MenuState.bar, 1);
  EXPECT_EQ(MenuState.file, 1);
  EXPECT_EQ(MenuState.global, 1);
  EXPECT_EQ(MenuState.origins, 1);
  EXPECT_EQ(AttrAt(5, 3), Attr(kBlue, kLightGrey));
  EXPECT_EQ(AttrAt(5, 5), Attr(kLightGrey, kBlack));
  EXPECT_EQ(RowText(25), Fit(" Display program information", 80));
  EXPECT_TRUE(ConfigChanged);

  // Walk to Global: its first item is current again.
  Fresh();
  Files(old);
  EXPECT_FALSE(RunKeys("{Right}{Down 2}{Esc}{Esc}{Right}"));
  EXPECT_EQ(MenuState.bar, 2);
  EXPECT_EQ(MenuState.global, 1);

  // Leaving again asks again; N ends without writing.
  Fresh();
  Files(old);
  EXPECT_TRUE(RunKeys("{Esc}{Esc}{Esc}n"));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile(cwd / "TAVEL.PRM"), old);
}

// A record of another format version, or one with both signature lines off,
// asks to save even when nothing was edited.
TEST_F(ProgramTest, NormalisedRecordAsksToSave) {
  struct Case {
    const char* name;
    uint8_t version, revision, tear, pid;
    bool asks;
  };
  const Case cases[] = {
      {"Current", 20, 0, 0, 1, false},      {"OldVersion", 16, 0, 0, 1, true},
      {"OtherRevision", 20, 2, 1, 1, true}, {"BothLinesOff", 20, 0, 0, 0, true},
      {"TearLineOnly", 20, 0, 1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    GlobalParams p;
    DefaultParams(p);
    p.Set(gp::FormatVersion, c.version);
    p.Set(gp::FormatRevision, c.revision);
    p.Set(gp::PutTearLine, c.tear);
    p.Set(gp::PutPidLine, c.pid);
    Files(RecordBytes(p));
    EXPECT_EQ(RunKeys("{Esc}"), !c.asks);
    EXPECT_EQ(ConfigChanged, c.asks);
    EXPECT_EQ(Params.Get(gp::PutPidLine), c.tear == 0 ? 1 : c.pid);
    if (c.asks) {
      EXPECT_EQ(TextAt(28, 13, 23), "Save changes ? (Y/N) : ");
    }
  }
}

// The whole start on an empty directory: both files created, the desktop,
// Esc, no question, status 0.
TEST_F(ProgramTest, EmptyDirectoryYesYesEsc) {
  EXPECT_TRUE(RunKeys("yy{Esc}"));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(fs::file_size(cwd / "TAVEL.PRM"), gp::kSize);
  EXPECT_EQ(fs::file_size(cwd / "AREAS.PRM"), ar::kSize);
  EXPECT_TRUE(EndScreen());
}

// A file error ends the program through the caller, with nothing written.
TEST_F(ProgramTest, FileErrorsLeaveTheProgram) {
  Bytes tavel = TavelFile();
  tavel.resize(100);
  Files(tavel);
  EXPECT_THROW(RunKeys("{Esc}"), dos::IoError);
  EXPECT_EQ(ReadFile(cwd / "TAVEL.PRM"), tavel);
  // The files are loaded after the title window: it was the last screen shown.
  LiveScreen() = host.presented;
  EXPECT_EQ(TextAt(30, 9, 12), "Velmor SetUp");
  EXPECT_EQ(host.NowMs(), 2001u);

  Fresh();
  Files(TavelFile(), AreasFile(std::vector<std::string>(201, "Area")));
  EXPECT_THROW(RunKeys("{Esc}"), TooManyAreas);
}

}  // namespace
}  // namespace tavel::test
