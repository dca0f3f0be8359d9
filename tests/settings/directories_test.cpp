// The directories editor and the path check, against a real directory tree
// reached through a mapped drive.
#include "settings/directories.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "settings/menus.h"
#include "store/fields.h"
#include "support/screen_test.h"

namespace tavel::test {
namespace {

namespace fs = std::filesystem;

// Each test runs against a real directory tree in the temporary directory, named after the process
// id and reached as drive C through DOSDRIVE_C. Open queues scripted keys and runs the editor on
// them. The tests then read the screen, the Params record and the host's clock, which tells
// whether a path warning was shown, because a warning costs about two seconds.
class DirectoriesTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    root = fs::temp_directory_path() / ("tavel_dirs_" + std::to_string(getpid()));
    // A tree left by an earlier run with the same process id would let files from that run satisfy
    // a check.
    fs::remove_all(root);
    fs::create_directories(root / "qbbs");
    // The names are in mixed case, while the tests ask for C:\NODES\LIST.TXT, so a lookup must
    // ignore case to find them.
    fs::create_directories(root / "Nodes");
    std::ofstream(root / "Nodes" / "List.txt") << "x";
    host.SetEnv("DOSDRIVE_C", root.string());
  }
  void TearDown() override {
    fs::remove_all(root);
    ScreenTest::TearDown();
  }
  // False means the keys ran out while the editor was still open, so its window is still on the
  // screen to be examined. True means the editor returned.
  bool Open(const std::string& keys) {
    host.Keys(keys);
    return Run([] { DirectoriesEditor(); });
  }
  // Entry k stands on row 8 + k, so rows 9 to 15 are searched. The result is 0 both for no bar and
  // for more than one, so a bar left behind by a move fails the test. It looks for the colours of
  // a colour display.
  int Highlighted() {
    int found = 0;
    for (int k = 1; k <= 7; ++k)
      if (AttrAt(2, 8 + k) == Attr(kBlue, kLightGrey)) {
        if (found) return 0;
        found = k;
      }
    return found;
  }
  fs::path root;
};

// A file path is used as it stands, wildcards included. A directory gets "*.*" after a backslash,
// which is added only when the path does not end in one. The empty path therefore becomes "\*.*",
// the root of the current drive.
TEST(PathSearchPattern, FileAsGivenDirectoryWithBackslashAndWildcard) {
  struct Case {
    const char* path;
    bool is_file;
    const char* pattern;
  } cases[] = {
      {"C:\\QBBS", false, "C:\\QBBS\\*.*"},
      {"C:\\QBBS\\", false, "C:\\QBBS\\*.*"},
      {"", false, "\\*.*"},
      {"C:", false, "C:\\*.*"},
      {"C:\\USERS.LST", true, "C:\\USERS.LST"},
      {"C:\\*.LST", true, "C:\\*.LST"},
  };
  for (const Case& c : cases) EXPECT_EQ(PathSearchPattern(c.path, c.is_file), c.pattern) << c.path;
}

TEST_F(DirectoriesTest, CheckPathWarnsOnlyWhenNothingIsFound) {
  struct Case {
    const char* path;
    bool is_file;
    const char* warning;  // nullptr: found, no warning
  } cases[] = {
      {"C:\\QBBS", false, nullptr},
      {"c:\\qbbs\\", false, nullptr},
      {"C:\\NODES\\LIST.TXT", true, nullptr},
      {"C:\\NODES\\*.TXT", true, nullptr},
      {"C:\\QBBS", true, nullptr},  // a directory satisfies a file check
      {"", false, nullptr},         // the root of the current drive
      {"C:\\NODES\\MISSING.TXT", true, "File not found !"},
      {"C:\\NODES\\LIST.TXT", false, "Path not found !"},
      {"C:\\NOPE", false, "Path not found !"},
      {"Q:\\QBBS", false, "Path not found !"},  // a drive that maps nowhere
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Filling characters and attributes alike with '.' gives a known background, so a cell that
    // the warning box fails to put back shows up in the comparison with before.
    LiveScreen().fill('.');
    const ScreenImage before = LiveScreen();
    const uint64_t start = host.NowMs();
    const int presents = host.presents;
    EXPECT_TRUE(Run([&] { CheckPath(c.path, c.is_file); }));
    EXPECT_EQ(LiveScreen(), before);
    // A path that is found must cost no time and present no screen.
    if (!c.warning) {
      EXPECT_EQ(host.NowMs(), start);
      EXPECT_EQ(host.presents, presents);
      continue;
    }
    // Shown while it waited, gone after about two seconds without a key.
    EXPECT_EQ(host.NowMs() - start, 2001u);
    // The live screen has been restored by now, so the box can only be read from the image handed
    // to the host.
    const ScreenImage& shown = host.presented;
    // CellOffset gives the character byte of a cell, and the byte after it is the attribute.
    auto text = [&](int col, int row, int len) {
      std::string s;
      for (int i = 0; i < len; ++i) s.push_back(static_cast<char>(shown[CellOffset(col + i, row)]));
      return s;
    };
    // The box covers columns 30 to 50 and rows 10 to 14. The nine characters of the title take
    // columns 36 to 44, with five blank columns on each side inside the frame.
    EXPECT_EQ(text(36, 11, 9), "WARNING !");
    EXPECT_EQ(text(33, 13, 16), c.warning);
    EXPECT_EQ(shown[CellOffset(30, 10)], 218);
    EXPECT_EQ(shown[CellOffset(50, 14)], 217);
    EXPECT_EQ(shown[CellOffset(30, 10) + 1], Attr(kYellow, kRed));
    EXPECT_EQ(shown[CellOffset(36, 11) + 1], Attr(kWhite, kRed));
    EXPECT_EQ(shown[CellOffset(30, 12)], 179);
    EXPECT_EQ(shown[CellOffset(30, 12) + 1], Attr(kYellow, kRed));
    // The shift leaves the background colour alone, since the foreground of a blank cell cannot be
    // seen.
    EXPECT_EQ(shown[CellOffset(31, 12) + 1] >> 4, kRed);
    // Column 29 is just outside the left side and must still show the fill.
    EXPECT_EQ(text(29, 12, 1), ".");
  }
  EXPECT_EQ(host.Beeps(), 0);
  EXPECT_EQ(host.bells, 0);
}

TEST_F(DirectoriesTest, WarningColoursOnMonochrome) {
  host.SetColours(false);
  EXPECT_TRUE(Run([] { CheckPath("C:\\NOPE", true); }));
  EXPECT_EQ(host.presented[CellOffset(30, 12) + 1], Attr(kBlack, kLightGrey));
  EXPECT_EQ(host.presented[CellOffset(40, 12) + 1] >> 4, kLightGrey);
  EXPECT_EQ(host.presented[CellOffset(33, 13) + 1], Attr(kBlack, kLightGrey));
}

TEST_F(DirectoriesTest, OpeningDrawsTheSevenEntries) {
  Params.Set(gp::QbbsPath, "C:\\QBBS");
  Params.Set(gp::EchoFile, "C:\\AREAS.BBS");
  EXPECT_FALSE(Open(""));
  // The frame runs from row 8 to row 16, which leaves rows 9 to 15 for the seven entries.
  EXPECT_EQ(CharAt(1, 8), 218);
  EXPECT_EQ(CharAt(80, 16), 217);
  EXPECT_EQ(Fg(80, 12), kLightBlue);
  EXPECT_EQ(TextAt(65, 8, 13), " Directories ");
  EXPECT_EQ(AttrAt(65, 8), Attr(kYellow, kBlue));
  const char* rows[] = {" Msg Base  C:\\QBBS",
                        " UserList  ",
                        " UserList  ",
                        " Nodelist  ",
                        " Swap      ",
                        " TossLog   ",
                        " Areas     C:\\AREAS.BBS"};
  // Fit pads to the inner width of 78, so the comparison also proves that the rest of each line is
  // blank.
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(TextAt(2, 8 + k, 78), Fit(rows[k - 1], 78)) << k;
  for (int col = 2; col <= 79; ++col) EXPECT_EQ(AttrAt(col, 9), Attr(kBlue, kLightGrey)) << col;
  EXPECT_EQ(AttrAt(2, 10), Attr(kLightGrey, kBlack));
  EXPECT_EQ(RowText(25), Fit(" Where QuickBBS message base files are located", 80));
}

// Every opening starts on entry 1, so the keys of a case count from there: {Up} wraps to 7, and
// {End}{Down} wraps back to 1.
TEST_F(DirectoriesTest, MovesWrapAndTheHelpLineFollows) {
  struct Case {
    const char* keys;
    int entry;
    const char* help;
  } cases[] = {
      {"{Up}", 7, " Areas file containing areas definition"},
      {"{End}{Down}", 1, " Where QuickBBS message base files are located"},
      {"{Down}", 2, " Primary userlist (ParseLst format)"},
      {"{Down 2}", 3, " Secondary userlist (ParseLst format)"},
      {"{Down 3}", 4, " Where Plint nodelist files are located"},
      {"{Down 4}", 5, " Path for the swap file"},
      {"{Down 5}", 6, " File containing the tags of area with new inserted messages"},
      {"{Down 4}{Home}", 1, " Where QuickBBS message base files are located"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_FALSE(Open(c.keys));
    EXPECT_EQ(Highlighted(), c.entry);
    EXPECT_EQ(RowText(25), Fit(c.help, 80));
  }
  EXPECT_FALSE(Open("x{F2}"));
  // The count runs over the whole test, so 2 also shows that none of the moves above beeped.
  EXPECT_EQ(host.Beeps(), 2);
}

// The stored text is compared with the upper-case result. Typing c:\mail\in over C:\MAIL\IN is
// therefore no change, while a value stored in lower case counts as changed even after Esc,
// because leaving the field converts it.
TEST_F(DirectoriesTest, ValuesAreStoredInUpperCaseAndCompareAfterIt) {
  struct Case {
    const char* stored;
    const char* typed;
    const char* result;
    bool changed;
  };
  // Typing stops at the field's 66 characters.
  const std::string long_typed = std::string(67, 'x') + "{Enter}", cut = std::string(66, 'X');
  // The second case points into long_typed and cut, so both strings must outlive this table.
  const Case cases[] = {
      {"", "c:\\mail\\in{Enter}", "C:\\MAIL\\IN", true},
      {"", long_typed.c_str(), cut.c_str(), true},
      {"C:\\MAIL\\IN", "c:\\mail\\in{Enter}", "C:\\MAIL\\IN", false},
      {"C:\\MAIL\\IN", "{Enter}", "C:\\MAIL\\IN", false},
      {"C:\\MAIL\\IN", "other{Esc}", "C:\\MAIL\\IN", false},
      {"c:\\mail\\in", "{Esc}", "C:\\MAIL\\IN", true},
      {"c:\\mail\\in", "{Enter}", "C:\\MAIL\\IN", true},
      {"C:\\MAIL", "{CtrlX}{Enter}", "", true},
  };
  // The TossLog entry: no path check gets in the way.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " / " + c.typed);
    Params.Set(gp::TossLog, c.stored);
    ConfigChanged = false;
    const uint64_t start = host.NowMs();
    EXPECT_FALSE(Open("{Down 5}{Enter}{Wait 1}" + std::string(c.typed)));
    EXPECT_EQ(Params.Get(gp::TossLog), c.result);
    EXPECT_EQ(ConfigChanged, c.changed);
    // The label takes columns 2 to 12, so the value starts at column 13 and has 67 columns up to
    // the frame. Entry 6 is on row 14.
    EXPECT_EQ(TextAt(13, 14, 67), Fit(c.result, 67));
    EXPECT_EQ(host.NowMs() - start, 1u);  // the script's own pause; no warning
  }
}

// TossLog, entry 6, accepts a missing path without a warning, while the other six entries warn. A
// directory passes for entry 3, and an emptied field passes in the three entries tried here.
TEST_F(DirectoriesTest, EachEntryIsCheckedAsItsKindRequires) {
  struct Case {
    int entry;
    const char* typed;
    bool warned;
  } cases[] = {
      {1, "c:\\qbbs", false},
      {1, "c:\\nope", true},
      {1, "{CtrlX}", false},  // the root directory
      {2, "{CtrlX}", false},
      {2, "c:\\nodes\\list.txt", false},
      {2, "c:\\nodes\\missing.txt", true},
      {3, "c:\\qbbs", false},
      {3, "c:\\nope.lst", true},
      {4, "c:\\nodes\\", false},
      {4, "c:\\nope", true},
      {5, "c:\\nope", true},
      {6, "c:\\nope", false},
      {7, "c:\\nope.bbs", true},
      {7, "{CtrlX}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.entry) + " " + c.typed);
    // Entry 1 starts from X in each of its cases, so even the emptied field is a real change of
    // the value.
    Params.Set(gp::QbbsPath, "X");
    const uint64_t start = host.NowMs();
    EXPECT_FALSE(
        Open("{Down " + std::to_string(c.entry - 1) + "}{Enter}{Wait 1}" + c.typed + "{Enter}"));
    // The script's own pause is 1 ms and an unanswered warning lasts 2001 ms, which makes 2002.
    EXPECT_EQ(host.NowMs() - start, c.warned ? 2002u : 1u);
    EXPECT_EQ(Highlighted(), c.entry);
    // Row 13 also holds the Swap entry, but its longest value here, C:\NOPE, ends at column 19, so
    // columns 33 to 48 are blank once the box is gone.
    EXPECT_EQ(TextAt(33, 13, 16), std::string(16, ' '));  // the warning is gone
  }
}

TEST_F(DirectoriesTest, AKeyClosesTheWarningAndIsSwallowed) {
  // Nodelist entry, a directory that does not exist, then keys while the
  // warning shows: they close it and none reaches the editor.
  for (const char* keys : {"x", "{F1}", "x{Down}"}) {
    SCOPED_TRACE(keys);
    const uint64_t start = host.NowMs();
    EXPECT_FALSE(Open(std::string("{Down 3}{Enter}{Wait 1}c:\\nope{Enter}") + keys));
    // Only the script's pause has passed, so the key closed the box at once.
    EXPECT_EQ(host.NowMs() - start, 1u);
    EXPECT_EQ(host.Beeps(), 0);
    // In the "x{Down}" case both keys must be dropped: an x reaching the editor would beep, and a
    // {Down} would move the bar to entry 5.
    EXPECT_EQ(Highlighted(), 4);
    EXPECT_EQ(Params.Get(gp::NodelPath), "C:\\NOPE");
  }
  // A key after the time-out reaches the editor.
  EXPECT_FALSE(Open("{Down 3}{Enter}{Wait 1}c:\\nope{Enter}{Wait 2500}{Down}"));
  // The box closes by itself after 2001 ms, before the 2500 ms pause ends, so {Down} moves from
  // entry 4 to 5.
  EXPECT_EQ(Highlighted(), 5);
}

// Each entry edits its own field of the record and nothing else.
TEST_F(DirectoriesTest, EachEntryStoresItsOwnField) {
  // The fields are in the order of the entries on the screen, so entry k edits fields[k - 1].
  const StrField fields[] = {gp::QbbsPath, gp::UserList_1, gp::UserList_2, gp::NodelPath,
                             gp::Swap,     gp::TossLog,    gp::EchoFile};
  for (int k = 1; k <= 7; ++k) {
    SCOPED_TRACE(k);
    ResetState();
    DefaultParams(Params);
    // Comparing whole records catches a write to a neighbouring field as well as a missing one.
    GlobalParams expected = Params;
    expected.Set(fields[k - 1], "C:\\QBBS");
    // C:\QBBS exists, and a directory satisfies the file check too, so this one path serves all
    // seven entries without a warning.
    EXPECT_FALSE(
        Open("{Down " + std::to_string(k - 1) + "}{Enter}{Wait 1}c:\\qbbs{Enter}{Wait 1}"));
    EXPECT_TRUE(Params == expected);
    EXPECT_TRUE(ConfigChanged);
    EXPECT_EQ(TextAt(13, 8 + k, 8), "C:\\QBBS ");
  }
}

// The record can hold more than the 66 characters that can be typed. Of the 80 stored here,
// columns 13 to 79 show the first 67.
TEST_F(DirectoriesTest, LongStoredValueStopsAtTheFrame) {
  const std::string value(80, 'V');
  Params.Set(gp::UserList_2, value);
  Params.Set(gp::EchoFile, value);
  EXPECT_FALSE(Open(""));
  for (int row : {11, 15}) {
    EXPECT_EQ(TextAt(13, row, 67), value.substr(0, 67)) << row;
    EXPECT_EQ(CharAt(80, row), 179) << row;
    // Text running past column 80 would land at the start of the next row, where the left side or,
    // below row 15, the bottom corner must still be.
    EXPECT_EQ(CharAt(1, row + 1), row == 15 ? 192 : 179) << row;
  }
  EXPECT_EQ(TextAt(2, 12, 11), " Nodelist  ");
  EXPECT_EQ(TextAt(2, 16, 10), std::string(10, char(196)));
  // An edit that touches nothing keeps the whole value.
  EXPECT_FALSE(Open("{Down 2}{Enter}{Wait 1}{Enter}"));
  // The typing limit does not cut a value that was only opened and confirmed.
  EXPECT_EQ(Params.Get(gp::UserList_2), value);
}

}  // namespace
}  // namespace tavel::test
