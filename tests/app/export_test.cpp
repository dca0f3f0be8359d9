// File / Write To: the name prompt, the Append/Overwrite window, the error
// boxes, and the profile they write.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/export_profile.h"
#include "platform/dosfs.h"
#include "platform/file_io.h"
#include "platform/replace.h"
#include "platform/text_file.h"
#include "store/profile.h"
#include "store/profile_configs.h"
#include "support/ordinary_user.h"
#include "support/screen_test.h"

namespace tavel::test {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// ---- Fixture ----------------------------------------------------------------

class ProfileTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    char tmpl[] = "/tmp/tvprofXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    // A screen worth restoring.
    SetColours(kLightGrey, kBlue);
    for (int row = 1; row <= 24; ++row) {
      GotoXY(1, row);
      Write(std::string(80, char(176)));
    }
    DrawFrame(4, 2, 17, 7, kBlack, kLightCyan);
    WholeScreen();
    CursorOff();
    before = LiveScreen();
  }
  void TearDown() override {
    dos::InjectFault(dos::Fault::kNone);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
    ScreenTest::TearDown();
  }

  // Types `name` into the file-name prompt, then `more`, and runs the export.
  // The pause lets the prompt open before the keys come: it drops type-ahead.
  bool Export(const fs::path& name, const std::string& more = "") {
    host.Keys("{Wait 1}" + name.string() + "{Enter}" + more);
    return Run([] { ExportProfile(); });
  }

  void ExpectErrorBox(const std::string& message, int column) {
    EXPECT_EQ(TextAt(column, 11, int(message.size())), message);
    EXPECT_EQ(AttrAt(column, 11), Attr(kWhite, kRed));
    EXPECT_EQ(TextAt(28, 13, 27), "Press any key to continue: ");
    EXPECT_EQ(AttrAt(28, 13), Attr(kYellow, kRed));
    EXPECT_EQ(CharAt(15, 10), 218);
    EXPECT_EQ(AttrAt(15, 10), Attr(kLightCyan, kRed));
    EXPECT_EQ(CharAt(65, 14), 217);
  }

  void ExpectScreenAsBefore() {
    EXPECT_TRUE(LiveScreen() == before) << "screen not restored";
    EXPECT_TRUE(GetCursorType().Hidden());
    EXPECT_EQ(WindowLeft(), 1);
    EXPECT_EQ(WindowBottom(), 25);
  }

  fs::path dir;
  ScreenImage before{};
};

TEST_F(ProfileTest, WritesGoldenProfiles) {
  for (const GoldenCase& c : kGoldenCases) {
    SCOPED_TRACE(c.golden);
    ResetState();
    c.configure(State.pair, MainAddressText);
    const GlobalParams params = Params;
    const std::string expected = Golden(c.golden);
    ASSERT_FALSE(expected.empty());

    std::string joined;
    for (const std::string& line : ProfileLines(State.pair, MainAddressText))
      joined += line + "\r\n";
    EXPECT_EQ(joined, expected);

    const fs::path out = dir / (std::string("out_") + c.golden);
    ASSERT_TRUE(Export(out));
    EXPECT_EQ(ReadText(out), expected);
    EXPECT_TRUE(Params == params);
    EXPECT_FALSE(ConfigChanged);
    ExpectScreenAsBefore();
  }
}

TEST_F(ProfileTest, AsksForTheFileFromAnEmptyText) {
  NewConfiguration(State.pair, MainAddressText);
  EXPECT_FALSE(Run([] { ExportProfile(); }));
  EXPECT_EQ(TextAt(4, 12, 20), " File to export to: ");
  EXPECT_EQ(TextAt(4, 13, 70), std::string(70, char(176)));  // an empty field
}

TEST_F(ProfileTest, NoNameWritesNothing) {
  NewConfiguration(State.pair, MainAddressText);
  const std::string name = (dir / "out.txt").string();
  for (const std::string& keys :
       {name + "{Esc}", std::string("{Enter}"), name + "{CtrlX}{Enter}"}) {
    SCOPED_TRACE(keys);
    host.Keys("{Wait 1}" + keys);
    EXPECT_TRUE(Run([] { ExportProfile(); }));
    EXPECT_EQ(host.KeysLeft(), 0u);
    EXPECT_TRUE(fs::is_empty(dir));
    ExpectScreenAsBefore();
  }
}

TEST_F(ProfileTest, ChoiceWindowForExistingName) {
  NewConfiguration(State.pair, MainAddressText);
  const fs::path out = dir / "exists.txt";
  WriteFile(out, "old\r\n");
  for (bool colours : {true, false}) {  // the same on both kinds of display
    SCOPED_TRACE(colours);
    host.SetColours(colours);
    EXPECT_FALSE(Export(out));  // waits in the choice window
    EXPECT_EQ(TextAt(36, 11, 8), "WARNING!");
    EXPECT_EQ(AttrAt(36, 11), Attr(kYellow, kCyan));
    EXPECT_EQ(TextAt(19, 13, 43), "File already exists; Append or Overwrite ? ");
    EXPECT_EQ(AttrAt(19, 13), Attr(kWhite, kCyan));
    EXPECT_EQ(AttrAt(41, 13), Attr(kWhite, kCyan));
    EXPECT_EQ(AttrAt(40, 13), Attr(kBlack, kCyan));  // the A of Append
    EXPECT_EQ(AttrAt(50, 13), Attr(kBlack, kCyan));  // the O of Overwrite
    EXPECT_EQ(CharAt(15, 10), 218);
    EXPECT_EQ(AttrAt(15, 10), Attr(kBlack, kCyan));
    EXPECT_EQ(host.cursor_col, 62);
    EXPECT_EQ(host.cursor_row, 13);
    EXPECT_TRUE(host.cursor.Hidden());
  }
}

TEST_F(ProfileTest, AppendOverwriteOrKeep) {
  NewConfiguration(State.pair, MainAddressText);
  const std::string old = "old line\r\nno line end";
  const std::string profile = Golden("new.txt");
  const struct {
    const char* keys;
    std::string content;
  } cases[] = {
      {"A", old + profile},
      {"a", old + profile},
      {"O", profile},
      {"qo", profile},
      {"{Esc}", old},
      // The scan codes of F7 and End are those of "A" and "O".
      {"{F7}{End}{Left}x{Esc}", old},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const fs::path out = dir / ("file" + std::to_string(++n) + ".txt");
    WriteFile(out, old);
    ASSERT_TRUE(Export(out, c.keys));
    EXPECT_EQ(host.KeysLeft(), 0u);
    EXPECT_EQ(ReadText(out), c.content);
    EXPECT_EQ(host.Beeps(), 0);
    ExpectScreenAsBefore();
  }
}

// A click on the A or the O of the question is that key, the right button is
// Esc, and a click beside the letters does nothing.
TEST_F(ProfileTest, AppendOrOverwriteByMouse) {
  NewConfiguration(State.pair, MainAddressText);
  const std::string old = "old line\r\n";
  const std::string profile = Golden("new.txt");
  const struct {
    const char* what;
    std::function<void(ScriptedHost&)> mouse;
    std::string content;
  } cases[] = {
      {"A", [](ScriptedHost& h) { h.Click(40, 13); }, old + profile},
      {"beside, then O", [](ScriptedHost& h) { h.Click(41, 13).Click(50, 12).Click(50, 13); },
       profile},
      {"right button", [](ScriptedHost& h) { h.RightClick(1, 1); }, old},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = dir / ("mouse" + std::to_string(++n) + ".txt");
    WriteFile(out, old);
    host.Keys("{Wait 1}" + out.string() + "{Enter}");
    c.mouse(host);
    ASSERT_TRUE(Run([] { ExportProfile(); }));
    EXPECT_EQ(ReadText(out), c.content);
    EXPECT_EQ(host.Beeps(), 0);
    ExpectScreenAsBefore();
  }
}

// Open failures: the error box with a beep, nothing written, the program goes on.
TEST_F(ProfileTest, OpenFailureShowsErrorBox) {
  NewConfiguration(State.pair, MainAddressText);
  fs::create_directory(dir / "sub");
  WriteFile(dir / "plain", "x");
  const struct {
    fs::path name;
    const char* choice;
  } cases[] = {
      {dir / "sub", "A"},  // a directory exists: the choice comes first
      {dir / "sub", "O"},
      {dir / "plain" / "out.txt", ""},
      {dir / "missing" / "out.txt", ""},
  };
  int beeps = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.string() + " " + c.choice);
    ASSERT_TRUE(Export(c.name, std::string(c.choice) + "{F1}"));
    EXPECT_EQ(host.KeysLeft(), 0u);  // the extended key closed the box whole
    EXPECT_EQ(host.Beeps(), ++beeps);
    ExpectScreenAsBefore();
  }
  EXPECT_TRUE(fs::is_directory(dir / "sub"));
  EXPECT_TRUE(fs::is_empty(dir / "sub"));
  EXPECT_EQ(ReadText(dir / "plain"), "x");
  EXPECT_FALSE(fs::exists(dir / "missing"));

  // The box itself, on a directory name, on both kinds of display.
  EXPECT_FALSE(Export(dir / "sub", "O"));
  ExpectErrorBox("ERROR: Can't open file", 30);
  host.SetColours(false);
  EXPECT_FALSE(Export(dir / "sub", "O"));
  ExpectErrorBox("ERROR: Can't open file", 30);
}

// Names that are patterns or DOS devices cannot be opened as the profile:
// the error box, and nothing is created. A pattern that matches a file brings
// the choice window first, as the search finds it. Names that only look like
// devices are files.
TEST_F(ProfileTest, PatternsAndDeviceNamesGetTheOpenErrorAndCreateNothing) {
  NewConfiguration(State.pair, MainAddressText);
  WriteFile(dir / "A.TXT", "kept");
  auto Names = [this] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  };
  const struct {
    const char* name;
    const char* choice;
  } refused[] = {
      {"*.TXT", "O"},   {"A.T?T", "A"}, {"NEW?.TXT", ""}, {"*", "O"},       {"NUL", ""},
      {"nul.txt", ""},  {"CON", ""},    {"Prn:", ""},     {"AUX.DAT", ""},  {"COM1", ""},
      {"com4.log", ""}, {"LPT1", ""},   {"LPT3.TXT", ""}, {"CON .TXT", ""},
  };
  int beeps = 0;
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Export(dir / c.name, std::string(c.choice) + "x"));
    EXPECT_EQ(host.KeysLeft(), 0u);
    EXPECT_EQ(host.Beeps(), ++beeps);
    ExpectScreenAsBefore();
    EXPECT_EQ(Names(), std::vector<std::string>{"A.TXT"});
  }
  EXPECT_EQ(ReadText(dir / "A.TXT"), "kept");
  EXPECT_FALSE(Export(dir / "sub" / "NUL.TXT"));
  ExpectErrorBox("ERROR: Can't open file", 30);

  LiveScreen() = before;
  WholeScreen();
  CursorOff();
  for (const char* name : {"COM5.TXT", "LPT4", "CONSOLE", "NULL.TXT", "XCON"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Export(dir / name));
    EXPECT_EQ(ReadText(dir / name), Golden("new.txt"));
  }
}

TEST_F(ProfileTest, OpenFailureInReadOnlyDirectory) {
  NewConfiguration(State.pair, MainAddressText);
  // Readable and searchable by everyone, writable by no one.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  AsOrdinaryUser([&] {
    EXPECT_FALSE(Export(dir / "out.txt"));
    ExpectErrorBox("ERROR: Can't open file", 30);
  });
  EXPECT_FALSE(fs::exists(dir / "out.txt"));
}

// A failed write is reported and the program goes on; what reached the file
// stays there.
TEST_F(ProfileTest, WriteFailureShowsErrorBoxAndGoesOn) {
  RichConfiguration(State.pair, MainAddressText);
  const std::string profile = Golden("rich.txt");
  const struct {
    dos::Fault fault;
    bool some_written;  // a short write gets part of the text out
  } cases[] = {{dos::Fault::kDiskFull, false},
               {dos::Fault::kIoError, false},
               {dos::Fault::kShortWrite, true}};
  for (const auto& [fault, some_written] : cases) {
    SCOPED_TRACE(int(fault));
    const fs::path out = dir / ("fault" + std::to_string(int(fault)) + ".txt");
    dos::InjectFault(fault);
    EXPECT_FALSE(Export(out));  // waits in the error box
    ExpectErrorBox("ERROR: Can't write file", 29);
    dos::InjectFault(dos::Fault::kNone);
    ASSERT_TRUE(fs::exists(out));
    const std::string written = ReadText(out);
    EXPECT_LT(written.size(), profile.size());
    EXPECT_EQ(!written.empty(), some_written);
    EXPECT_EQ(written, profile.substr(0, written.size()));
  }
  // With a key the box closes and the export returns.
  LiveScreen() = before;
  WholeScreen();
  CursorOff();
  dos::InjectFault(dos::Fault::kDiskFull);
  ASSERT_TRUE(Export(dir / "last.txt", "x"));
  EXPECT_EQ(host.KeysLeft(), 0u);
  ExpectScreenAsBefore();
}

}  // namespace
}  // namespace tavel::test
