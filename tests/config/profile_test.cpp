#include "config/profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dosfs.h"
#include "support/screen_test.h"

namespace tavel::test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string Golden(const std::string& name) {
  return ReadFile(fs::path(TAVEL_SOURCE_DIR) / "tests/config/golden" / name);
}

// ---- Configurations -------------------------------------------------------

AreaRec MakeArea(std::string_view title, std::string_view path, uint8_t kind,
                 std::string_view tag = "") {
  AreaRec a;
  DefaultArea(a, path);
  a.Set(ar::Title, title);
  a.Set(ar::Kind, kind);
  a.Set(ar::Tag, tag);
  return a;
}

// What a freshly created pair of parameter files holds.
void NewConfiguration() {
  DefaultParams(Params);
  MainAddressText = "0:0/0.0";
  AreaRec area;
  DefaultArea(area, "C:\\TAVEL\\");
  Areas.Append(area);
}

// Every switch on, every path set, and the odd values a file may hold.
void RichConfiguration() {
  DefaultParams(Params);
  Params.Set(gp::SysOp, "J\x81rgen M\x81ller");
  Params.SetMainAddress({9, 9, 9, 9});  // the typed text is what is written
  MainAddressText = "2:280/1234";
  Params.SetAka(1, {2, -1, 0, 0});
  Params.SetAka(2, {21, 32767, -32768, -2});
  Params.SetAka(3, {255, 1, 2, 3});
  Params.SetAka(10, {1, -5, -6, -7});
  const struct {
    int n;
    uint8_t zone;
    const char* name;
  } domains[] = {{1, 2, "fidonet"}, {5, 0, "ghost"}, {7, 21, "zone21net"}, {20, 255, ""}};
  for (const auto& d : domains) {
    Params.Set(gp::DomainZone(d.n), d.zone);
    Params.Set(gp::DomainName(d.n), d.name);
  }
  Params.Set(gp::Origin(1), "Tavel BBS, Amsterdam \xB0\xB1\xB2");
  for (int n : {2, 4, 10}) Params.Set(gp::Origin(n), "");
  Params.Set(gp::Origin(5), "  two leading blanks and trailing  ");
  Params.Set(gp::QbbsPath, "C:\\QBBS\\");
  Params.Set(gp::NodelPath, "C:\\NODELIST\\");
  Params.Set(gp::Swap, "D:\\SWAP\\");
  Params.Set(gp::UserList_1, "C:\\LISTS\\USER1.LST");
  Params.Set(gp::UserList_2, "C:\\LISTS\\USER2.LST");
  Params.Set(gp::TossLog, "C:\\TAVEL\\TOSS.LOG");
  Params.Set(gp::EchoFile, "C:\\TAVEL\\AREAS.BBS");
  for (ByteField f : {gp::SwapEnabled, gp::SwapToEms, gp::NoSound, gp::UseDomains,
                      gp::TranslateNumbers, gp::PutTearLine, gp::PutPidLine, gp::CapitalizeNames})
    Params.Set(f, 1);
  Params.Set(gp::ScanArea, 255);
  Params.Set(gp::QuoteHeader, "%f \"quoted\" wrote:");
  Params.Set(gp::Macro(1), "Hello %f");
  Params.Set(gp::Macro(3), "Bye");
  Params.Set(gp::Macro(10), "m10");
  Params.Set(gp::Shell(2), "C:\\BIN\\ARJ.EXE");
  Params.Set(gp::Shell(10), "COMMAND.COM /C DIR");
  Areas.Append(MakeArea("Local chat", "C:\\MSG\\LOCAL\\", kKindLocal));
  Areas.Append(MakeArea("Fido test", "12", kKindEcho, "FIDO.TEST"));
  Areas.Append(MakeArea("Empty tag", "C:\\MSG\\E\\", kKindEcho));
  Areas.Append(MakeArea("Netmail", "C:\\MSG\\NET\\", kKindNet, "IGNORED"));
  Areas.Append(MakeArea("Dromo pass", "C:\\MSG\\PASS\\", kKindPassthru, "IGNORED"));
  Areas.Append(MakeArea("Odd kind zero", "C:\\MSG\\ODD\\", 0, "IGNORED"));
  Areas.Append(MakeArea("Caf\x82", "", 9));
}

// Little set: empty origins, no areas, the disk swap, switches off or odd.
void SparseConfiguration() {
  DefaultParams(Params);
  MainAddressText = "1:2/3.4";
  for (int n = 1; n <= 10; ++n) Params.Set(gp::Origin(n), "");
  for (int n = 1; n <= 20; ++n) Params.Set(gp::DomainName(n), "ghost");  // zone 0: empty
  Params.Set(gp::UserList_2, "U2");
  Params.Set(gp::EchoFile, "E");
  Params.Set(gp::SwapEnabled, 1);
  Params.Set(gp::NoSound, 2);
  Params.Set(gp::PutTearLine, 1);
  for (ByteField f : {gp::TranslateNumbers, gp::PutPidLine, gp::CapitalizeNames}) Params.Set(f, 0);
  Params.Set(gp::QuoteHeader, "");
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

struct GoldenCase {
  const char* golden;
  void (*configure)();
};
const GoldenCase kGoldenCases[] = {
    {"new.txt", NewConfiguration},
    {"rich.txt", RichConfiguration},
    {"sparse.txt", SparseConfiguration},
};

TEST_F(ProfileTest, WritesGoldenProfiles) {
  for (const GoldenCase& c : kGoldenCases) {
    SCOPED_TRACE(c.golden);
    ResetState();
    c.configure();
    const GlobalParams params = Params;
    const std::string expected = Golden(c.golden);
    ASSERT_FALSE(expected.empty());

    std::string joined;
    for (const std::string& line : ProfileLines()) joined += line + "\r\n";
    EXPECT_EQ(joined, expected);

    const fs::path out = dir / (std::string("out_") + c.golden);
    ASSERT_TRUE(Export(out));
    EXPECT_EQ(ReadFile(out), expected);
    EXPECT_TRUE(Params == params);
    EXPECT_FALSE(ConfigChanged);
    ExpectScreenAsBefore();
  }
}

TEST_F(ProfileTest, AsksForTheFileFromAnEmptyText) {
  NewConfiguration();
  EXPECT_FALSE(Run([] { ExportProfile(); }));
  EXPECT_EQ(TextAt(4, 12, 20), " File to export to: ");
  EXPECT_EQ(TextAt(4, 13, 70), std::string(70, char(176)));  // an empty field
}

TEST_F(ProfileTest, NoNameWritesNothing) {
  NewConfiguration();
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
  NewConfiguration();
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
  NewConfiguration();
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
    EXPECT_EQ(ReadFile(out), c.content);
    EXPECT_EQ(host.Beeps(), 0);
    ExpectScreenAsBefore();
  }
}

// Open failures: the error box with a beep, nothing written, the program goes on.
TEST_F(ProfileTest, OpenFailureShowsErrorBox) {
  NewConfiguration();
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
  EXPECT_EQ(ReadFile(dir / "plain"), "x");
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
  NewConfiguration();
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
  EXPECT_EQ(ReadFile(dir / "A.TXT"), "kept");
  EXPECT_FALSE(Export(dir / "sub" / "NUL.TXT"));
  ExpectErrorBox("ERROR: Can't open file", 30);

  LiveScreen() = before;
  WholeScreen();
  CursorOff();
  for (const char* name : {"COM5.TXT", "LPT4", "CONSOLE", "NULL.TXT", "XCON"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Export(dir / name));
    EXPECT_EQ(ReadFile(dir / name), Golden("new.txt"));
  }
}

TEST_F(ProfileTest, OpenFailureInReadOnlyDirectory) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes through permission bits";
  NewConfiguration();
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(Export(dir / "out.txt"));
  ExpectErrorBox("ERROR: Can't open file", 30);
  EXPECT_FALSE(fs::exists(dir / "out.txt"));
}

// A failed write is reported and the program goes on; what reached the file
// stays there.
TEST_F(ProfileTest, WriteFailureShowsErrorBoxAndGoesOn) {
  RichConfiguration();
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
    const std::string written = ReadFile(out);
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
