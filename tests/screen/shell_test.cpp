#include "screen/shell.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/screen_test.h"

namespace tavel::test {
namespace {

constexpr const char* kMessage = "Type 'EXIT' to return to TavelSetUp.";

class ShellTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // A screen worth restoring: a shaded desktop with a menu frame on it.
    SetColours(kLightGrey, kBlue);
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        GotoXY(col, row);
        if (row < 25 || col < 80) WriteChar(176);
      }
    DrawFrame(4, 2, 17, 7, kBlack, kLightCyan);
    SetColours(kBlue, kLightGrey);
    GotoXY(5, 5);
    Write(" Dos shell  ");
    WholeScreen();
    CursorOff();
    before = LiveScreen();
    host.SetEnv("COMSPEC", "/bin/sh");
  }

  // A fresh host and screen for the next case of a table.
  void NextCase() {
    host = ScriptedHost();
    SetUp();
  }

  // The state the caller relies on after every call.
  void ExpectScreenAsBefore() {
    EXPECT_TRUE(LiveScreen() == before) << "screen not restored";
    EXPECT_TRUE(GetCursorType().Hidden());
    EXPECT_EQ(WindowLeft(), 1);
    EXPECT_EQ(WindowTop(), 1);
    EXPECT_EQ(WindowRight(), 80);
    EXPECT_EQ(WindowBottom(), 25);
  }

  ScreenImage before{};
};

TEST_F(ShellTest, MemoryThresholdDecidesBetweenRunAndErrorBox) {
  struct Case {
    uint32_t free;
    bool runs;
  } cases[] = {
      {kShellMemoryNeeded, true}, {kShellMemoryNeeded - 1, false}, {0, false}, {1u << 20, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free);
    NextCase();
    host.SetFreeMemory(c.free);
    host.Keys("x");
    ASSERT_TRUE(Run([] { DosShell(kMessage); }));
    EXPECT_EQ(host.programs_run.size(), c.runs ? 1u : 0u);
    EXPECT_EQ(host.bells, c.runs ? 0 : 1);
    EXPECT_EQ(host.KeysLeft(), c.runs ? 1u : 0u);  // only the box reads a key
    ExpectScreenAsBefore();
  }
}

TEST_F(ShellTest, ErrorBoxShowsMessageWithBellAndVisibleCursor) {
  // The same colours on both displays; the cursor is the display's normal one.
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "mono" : "colour");
    NextCase();
    host.SetColours(!mono);
    host.SetFreeMemory(kShellMemoryNeeded - 1);
    Params.Set(gp::NoSound, 1);                     // does not silence the console bell
    EXPECT_FALSE(Run([] { DosShell(kMessage); }));  // waits in the box
    EXPECT_EQ(host.bells, 1);
    EXPECT_EQ(host.Beeps(), 0);
    EXPECT_EQ(TextAt(15, 10, 51), "\xDA" + std::string(49, '\xC4') + "\xBF");
    EXPECT_EQ(TextAt(15, 14, 51), "\xC0" + std::string(49, '\xC4') + "\xD9");
    EXPECT_EQ(AttrAt(15, 10), Attr(kLightCyan, kRed));
    EXPECT_EQ(AttrAt(65, 12), Attr(kLightCyan, kRed));
    const std::string error = "ERROR: Insufficient memory to shell!";
    EXPECT_EQ(TextAt(16, 11, 49), std::string(7, ' ') + error + std::string(6, ' '));
    EXPECT_EQ(AttrAt(23, 11), Attr(kWhite, kRed));
    EXPECT_EQ(TextAt(16, 13, 49),
              std::string(12, ' ') + "Press any key to continue: " + std::string(10, ' '));
    EXPECT_EQ(AttrAt(28, 13), Attr(kYellow, kRed));
    EXPECT_EQ(Bg(16, 12), kRed);
    EXPECT_FALSE(host.cursor.Hidden());
    EXPECT_EQ(host.cursor.start, mono ? 12 : 6);
    // The cursor waits after the prompt.
    EXPECT_EQ(host.cursor_col, 55);
    EXPECT_EQ(host.cursor_row, 13);
    EXPECT_TRUE(host.programs_run.empty());
  }
}

TEST_F(ShellTest, AnyKeyClosesErrorBox) {
  for (const char* key : {"x", "{Enter}", "{Esc}", "{F1}", "{Up}", "{Alt-X}"}) {
    SCOPED_TRACE(key);
    NextCase();
    host.SetFreeMemory(kShellMemoryNeeded - 1);
    host.Keys(key);
    ASSERT_TRUE(Run([] { DosShell(kMessage); }));
    EXPECT_EQ(host.KeysLeft(), 0u);  // an extended key is taken whole
    ExpectScreenAsBefore();
  }
}

TEST_F(ShellTest, InterpreterStartsBelowMessageAndScreenComesBack) {
  // The path is handed over untouched, blanks and shell syntax included.
  const std::string path = "/opt/my shells/sh -c 'rm x'; echo";
  for (bool result : {true}) {
    SCOPED_TRACE(result);
    NextCase();
    host.SetEnv("COMSPEC", path);
    ScreenImage shown{};
    CursorType cursor;
    int col = 0, row = 0;
    host.on_run = [&](const std::string&) {
      shown = host.presented;
      cursor = host.cursor;
      col = host.cursor_col;
      row = host.cursor_row;
      return result;
    };
    ASSERT_TRUE(Run([] { DosShell(kMessage); }));
    ASSERT_EQ(host.programs_run.size(), 1u);
    EXPECT_EQ(host.programs_run[0], path);

    // The terminal showed the message alone, white on black, and the cursor
    // at the start of the next row.
    const std::string msg = kMessage;
    std::string first;
    for (int c = 1; c <= 80; ++c) first.push_back(static_cast<char>(shown[CellOffset(c, 1)]));
    EXPECT_EQ(first, msg + std::string(80 - msg.size(), ' '));
    int others = 0;
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        if (shown[CellOffset(c, r) + 1] != Attr(kWhite, kBlack)) ++others;
        if (r > 1 && shown[CellOffset(c, r)] != ' ') ++others;
      }
    EXPECT_EQ(others, 0);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 2);
    EXPECT_FALSE(cursor.Hidden());

    EXPECT_EQ(host.bells, 0);
    ExpectScreenAsBefore();
    EXPECT_EQ(TextAttr(), Attr(kWhite, kBlack));  // callers set their own colours
  }
}

// Without COMSPEC the user's shell runs, and the system's when that cannot
// be started; only an interpreter that cannot be started at all shows a box.
TEST_F(ShellTest, InterpreterFallsBackToShellThenBinSh) {
  struct Case {
    std::optional<std::string> comspec, shell;
    std::set<std::string> runnable;
    std::vector<std::string> tried;
    const char* box;  // nullptr: no box
  } cases[] = {
      {"/bin/bash", "/bin/zsh", {"/bin/bash"}, {"/bin/bash"}, nullptr},
      {std::nullopt, "/bin/zsh", {"/bin/zsh"}, {"/bin/zsh"}, nullptr},
      {"", "/bin/zsh", {"/bin/zsh"}, {"/bin/zsh"}, nullptr},
      {std::nullopt, "/bin/zsh", {"/bin/sh"}, {"/bin/zsh", "/bin/sh"}, nullptr},
      {std::nullopt, std::nullopt, {"/bin/sh"}, {"/bin/sh"}, nullptr},
      {std::nullopt, "", {"/bin/sh"}, {"/bin/sh"}, nullptr},
      {std::nullopt, "/bin/sh", {}, {"/bin/sh"}, "ERROR: Can't run /bin/sh"},
      {std::nullopt, "/no/zsh", {}, {"/no/zsh", "/bin/sh"}, "ERROR: Can't run /no/zsh"},
      // COMSPEC is what the operator asked for: no other interpreter stands in.
      {"/no/command.com",
       "/bin/zsh",
       {"/bin/zsh", "/bin/sh"},
       {"/no/command.com"},
       "ERROR: Can't run /no/command.com"},
      // A long path is shortened from the left: the program's name stays.
      {"/a/very/long/path/to/an/interpreter/that/is/not/there",
       std::nullopt,
       {},
       {"/a/very/long/path/to/an/interpreter/that/is/not/there"},
       "ERROR: Can't run ...terpreter/that/is/not/there"},
      {"/opt/shells/bin/interpreter-30",
       std::nullopt,
       {},
       {"/opt/shells/bin/interpreter-30"},
       "ERROR: Can't run /opt/shells/bin/interpreter-30"},
      {"/opt/shells/bin/interpreter-031",
       std::nullopt,
       {},
       {"/opt/shells/bin/interpreter-031"},
       "ERROR: Can't run .../shells/bin/interpreter-031"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comspec.value_or("(unset)") + " " + c.shell.value_or("(unset)"));
    NextCase();
    c.comspec ? host.SetEnv("COMSPEC", *c.comspec) : host.UnsetEnv("COMSPEC");
    c.shell ? host.SetEnv("SHELL", *c.shell) : host.UnsetEnv("SHELL");
    host.on_run = [&](const std::string& path) { return c.runnable.count(path) > 0; };
    std::string row11;
    bool waited = false, box_cursor_shown = false;
    host.on_wait = [&] {
      if (waited) return;
      waited = true;
      row11 = RowText(11);
      box_cursor_shown = !host.cursor.Hidden();
      host.Keys("{F1}");
    };
    ASSERT_TRUE(Run([] { DosShell(kMessage); }));
    EXPECT_EQ(waited, c.box != nullptr);
    EXPECT_EQ(host.programs_run, c.tried);
    if (c.box) {
      // The message from column 17, the box's edges in place.
      std::string inside = std::string(" ") + c.box;
      inside.resize(49, ' ');
      EXPECT_EQ(row11.substr(14, 51), "\xB3" + inside + "\xB3") << row11;
      EXPECT_TRUE(box_cursor_shown);
      EXPECT_EQ(host.bells, 1);
      EXPECT_EQ(host.KeysLeft(), 0u);  // the box took the key, extended keys whole
    } else {
      EXPECT_EQ(host.bells, 0);
    }
    ExpectScreenAsBefore();
  }
}

}  // namespace
}  // namespace tavel::test
