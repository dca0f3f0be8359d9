// The program from start to end in a real terminal: both files created in an
// empty directory, an old-format TAVEL.PRM rewritten on leaving, and the two
// ways a load can fail: a file error and an AREAS.PRM of too many areas.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/records.h"
#include "store/fields.h"
#include "support/files.h"
#include "support/tmux.h"

namespace tavel::test {
namespace {

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class AppE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tvappe2eXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    fs::create_directory(dir / "run");
    run = dir / "run";
    errors = dir / "stderr.txt";
  }
  void TearDown() override { fs::remove_all(dir); }

  // The program in `run`, its standard error into `errors`.
  std::unique_ptr<TmuxSession> Start() {
    auto tv = std::make_unique<TmuxSession>(
        std::string(TAVEL_BINARY) + " 2>" + ShellQuote(errors.string()), run.string());
    return tv;
  }
  // The terminal as it was before the program: main screen, cursor shown.
  static void ExpectRestored(TmuxSession& tv) {
    EXPECT_EQ(tv.Format("#{alternate_on}"), "0");
    EXPECT_EQ(tv.Format("#{cursor_flag}"), "1");
    EXPECT_EQ(tv.ScreenText().find(kShade), std::string::npos) << tv.ScreenText();
  }
  std::vector<std::string> ErrorLines() {
    std::vector<std::string> lines;
    std::ifstream in(errors);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  size_t FilesIn(const fs::path& d) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(d)) ++n;
    return n;
  }

  fs::path dir, run, errors;
};

TEST_F(AppE2e, EmptyDirectoryYesYesDesktopEsc) {
  auto tv = Start();
  ASSERT_TRUE(tv->WaitFor("Velmor SetUp")) << tv->ScreenText();
  EXPECT_TRUE(tv->WaitFor("Version: 2.0"));
  // The title window goes by itself after about two seconds.
  ASSERT_TRUE(tv->WaitFor("TAVEL.PRM not found !", 6000)) << tv->ScreenText();
  EXPECT_TRUE(tv->WaitFor("Create it ? (Y/N) :"));
  EXPECT_NE(tv->ScreenText().find(" Press 'Y' to create a new TAVEL.PRM"), std::string::npos);
  tv->Text("y");
  ASSERT_TRUE(tv->WaitFor("AREAS.PRM not found !")) << tv->ScreenText();
  EXPECT_TRUE(fs::exists(run / "TAVEL.PRM"));
  tv->Text("Y");
  ASSERT_TRUE(tv->WaitFor(" Display program information")) << tv->ScreenText();

  // The desktop with the File menu open.
  const auto rows = tv->Screen();
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(rows[0],
            "       "
            " File       Global       Origin       Area       Miscellaneous");
  const std::string left = Repeat(kShade, 3), right = Repeat(kShade, 63);
  EXPECT_EQ(rows[1], Repeat("\u2550", 3) + "\u250c" + Repeat("\u2500", 12) + "\u2510" +
                         Repeat("\u2550", 63));
  EXPECT_EQ(rows[2], left + "\u2502 Prog. Info \u2502" + right);
  EXPECT_EQ(rows[3], left + "\u2502 Write To   \u2502" + right);
  EXPECT_EQ(rows[4], left + "\u2502 Dos shell  \u2502" + right);
  EXPECT_EQ(rows[5], left + "\u2502 Exit       \u2502" + right);
  EXPECT_EQ(rows[6], left + "\u2514" + Repeat("\u2500", 12) + "\u2518" + right);
  for (int r = 7; r <= 22; ++r) EXPECT_EQ(rows[r], Repeat(kShade, 80)) << r;
  EXPECT_EQ(rows[23], Repeat("\u2500", 80));
  EXPECT_EQ(rows[24], " Display program information");

  tv->Keys("Escape");
  ASSERT_EQ(tv->WaitExit(), 0) << tv->ScreenText();
  ExpectRestored(*tv);
  EXPECT_TRUE(ErrorLines().empty());

  GlobalParams params;
  DefaultParams(params);
  AreaRec area;
  DefaultArea(area, "");
  EXPECT_EQ(fs::file_size(run / "TAVEL.PRM"), 7901u);
  EXPECT_EQ(fs::file_size(run / "AREAS.PRM"), 361u);
  EXPECT_EQ(ReadFile(run / "TAVEL.PRM"), RecordBytes(params));
  EXPECT_EQ(ReadFile(run / "AREAS.PRM"), RecordBytes(area));
  EXPECT_EQ(FilesIn(run), 2u);
}

TEST_F(AppE2e, OldFormatIsRewrittenWithOnlyItsFirstTwoBytesChanged) {
  // Every byte known and no byte 20 or 0 at the start.
  Bytes tavel(7901);
  for (size_t i = 0; i < tavel.size(); ++i) tavel[i] = uint8_t(i * 13 + 5);
  tavel[0] = 17;
  tavel[1] = 2;
  tavel[4057] = 1;  // the PID line on, so nothing else needs repair
  Bytes areas(3 * 361);
  for (size_t i = 0; i < areas.size(); ++i) areas[i] = uint8_t(i * 7 + 1);
  WriteFile(run / "TAVEL.PRM", tavel);
  WriteFile(run / "AREAS.PRM", areas);

  auto tv = Start();
  ASSERT_TRUE(tv->WaitFor("Velmor SetUp")) << tv->ScreenText();
  tv->Keys("Space");
  ASSERT_TRUE(tv->WaitFor(" Display program information")) << tv->ScreenText();
  tv->Keys("Escape");
  ASSERT_TRUE(tv->WaitFor("Save changes ? (Y/N) :")) << tv->ScreenText();
  EXPECT_NE(tv->ScreenText().find(" Press 'Y' to save changes in TAVEL.PRM and AREAS.PRM"),
            std::string::npos);
  tv->Text("Y");
  ASSERT_EQ(tv->WaitExit(), 0) << tv->ScreenText();
  ExpectRestored(*tv);

  Bytes expected = tavel;
  expected[0] = 20;
  expected[1] = 0;
  const Bytes saved = ReadFile(run / "TAVEL.PRM");
  ASSERT_EQ(saved.size(), 7901u);
  for (size_t i = 0; i < saved.size(); ++i) ASSERT_EQ(saved[i], expected[i]) << "offset " << i;
  EXPECT_EQ(ReadFile(run / "AREAS.PRM"), areas);
  // The previous version of the file written is kept beside it; AREAS.PRM,
  // whose bytes stay, is not rewritten and gets no backup.
  EXPECT_EQ(ReadFile(run / "TAVEL.BAK"), tavel);
  EXPECT_FALSE(fs::exists(run / "AREAS.BAK"));
  EXPECT_EQ(FilesIn(run), 3u);
}

TEST_F(AppE2e, ShortTavelFileEndsWithItsErrorNumber) {
  Bytes tavel(100, 20);
  WriteFile(run / "TAVEL.PRM", tavel);
  auto tv = Start();
  ASSERT_TRUE(tv->WaitFor("Velmor SetUp")) << tv->ScreenText();
  tv->Keys("Space");
  ASSERT_EQ(tv->WaitExit(), 100) << tv->ScreenText();
  ExpectRestored(*tv);
  EXPECT_EQ(ErrorLines(),
            std::vector<std::string>{"tavelsetup: error 100 (Disk read error): TAVEL.PRM"});
  EXPECT_EQ(ReadFile(run / "TAVEL.PRM"), tavel);
  EXPECT_EQ(FilesIn(run), 1u);
}

TEST_F(AppE2e, TooManyAreasEndsWithAMessageAndWritesNothing) {
  GlobalParams params;
  DefaultParams(params);
  const Bytes tavel = RecordBytes(params);
  Bytes areas;
  AreaRec area;
  DefaultArea(area, "");
  for (int k = 0; k < 203; ++k) areas.insert(areas.end(), area.bytes.begin(), area.bytes.end());
  WriteFile(run / "TAVEL.PRM", tavel);
  WriteFile(run / "AREAS.PRM", areas);

  auto tv = Start();
  ASSERT_TRUE(tv->WaitFor("Velmor SetUp")) << tv->ScreenText();
  // The range error of a table index beyond its last slot.
  EXPECT_EQ(tv->WaitExit(6000), 201) << tv->ScreenText();
  ExpectRestored(*tv);
  const auto lines = ErrorLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("AREAS.PRM"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("203 areas"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("200"), std::string::npos) << lines[0];
  EXPECT_EQ(ReadFile(run / "TAVEL.PRM"), tavel);
  EXPECT_EQ(ReadFile(run / "AREAS.PRM"), areas);
  EXPECT_EQ(FilesIn(run), 2u);
}

// The DROMO directory of AREAS.PRM vanishes between load and save: the
// warning says so; Y tries, the save fails and is shown, TAVEL.PRM is as it
// was, and the program is back in the menus with its edits; it ends normally.
TEST_F(AppE2e, AVanishedAreasFileIsShownAndAFailedSaveKeepsTheEdits) {
  GlobalParams params;
  DefaultParams(params);
  params.Set(gp::FormatVersion, 19);
  const Bytes tavel = RecordBytes(params);
  AreaRec area;
  DefaultArea(area, "");
  WriteFile(run / "TAVEL.PRM", tavel);
  fs::create_directory(dir / "mail");
  WriteFile(dir / "mail" / "AREAS.PRM", RecordBytes(area));

  TmuxSession tv(std::string(TAVEL_BINARY) + " 2>" + ShellQuote(errors.string()), run.string(),
                 {{"DROMO", (dir / "mail").string()}});
  ASSERT_TRUE(tv.WaitFor("Velmor SetUp")) << tv.ScreenText();
  tv.Keys("Space");
  ASSERT_TRUE(tv.WaitFor(" Display program information")) << tv.ScreenText();
  fs::remove_all(dir / "mail");
  tv.Keys("Escape");
  ASSERT_TRUE(tv.WaitFor("Save changes ? (Y/N) :")) << tv.ScreenText();
  tv.Text("y");
  ASSERT_TRUE(tv.WaitFor("AREAS.PRM was changed by another program.")) << tv.ScreenText();
  EXPECT_TRUE(tv.WaitFor("Overwrite ? (Y/N) :")) << tv.ScreenText();
  tv.Text("y");
  ASSERT_TRUE(tv.WaitFor("ERROR: Can't save ")) << tv.ScreenText();
  EXPECT_TRUE(tv.WaitFor("AREAS.PRM: Path not found")) << tv.ScreenText();
  tv.Text("x");
  ASSERT_TRUE(tv.WaitFor(" Display program information")) << tv.ScreenText();
  tv.Keys("Escape");
  ASSERT_TRUE(tv.WaitFor("Save changes ? (Y/N) :")) << tv.ScreenText();
  tv.Text("n");
  EXPECT_EQ(tv.WaitExit(), 0);
  ExpectRestored(tv);
  EXPECT_EQ(ErrorLines(), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(run / "TAVEL.PRM"), tavel);
  EXPECT_EQ(FilesIn(run), 1u);
}

// A TAVEL that names no directory: the program works on the current
// directory, as it always did, and says so once its screen has gone; a TAVEL
// that names one says nothing.
TEST_F(AppE2e, ATavelThatNamesNoDirectoryIsNamedAfterTheEnd) {
  GlobalParams params;
  DefaultParams(params);
  AreaRec area;
  DefaultArea(area, "");
  WriteFile(run / "TAVEL.PRM", RecordBytes(params));
  WriteFile(run / "AREAS.PRM", RecordBytes(area));
  const std::string missing = (dir / "tavle").string();
  struct Case {
    std::string tavel;
    std::vector<std::string> lines;
  };
  for (const Case& c : std::vector<Case>{
           {missing,
            {"tavelsetup: TAVEL=" + missing + " names no directory; the files of " + run.string() +
             " were used"}},
           {run.string(), {}},
       }) {
    SCOPED_TRACE(c.tavel);
    TmuxSession tv(std::string(TAVEL_BINARY) + " 2>" + ShellQuote(errors.string()), run.string(),
                   {{"TAVEL", c.tavel}});
    ASSERT_TRUE(tv.WaitFor("Velmor SetUp")) << tv.ScreenText();
    tv.Keys("Space");
    ASSERT_TRUE(tv.WaitFor(" Display program information")) << tv.ScreenText();
    tv.Keys("Escape");
    EXPECT_EQ(tv.WaitExit(), 0);
    EXPECT_EQ(ErrorLines(), c.lines);
    EXPECT_FALSE(fs::exists(missing));
  }
}

}  // namespace
}  // namespace tavel::test
