// The command line on the files themselves: which AREAS.PRM it takes, the
// limit of 200 areas and missing files, --export to files it may not write,
// to links and to pipes, the JSON names of every field against a golden
// dump, the ranges of an address in --load, the bounds of what --load and
// --import read, and the edges of --check, an AKA that is not set among them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "config/records.h"
#include "e2e/cli_support.h"
#include "store/fields.h"
#include "support/files.h"
#include "support/ordinary_user.h"

namespace tavel::test {
namespace {

// The program as a shell command, for commands that Cli cannot build.
const std::string kProgram = std::string("env -u TAVEL -u DROMO -u COMSPEC ") + TAVEL_BINARY;

constexpr auto npos = std::string::npos;

std::set<std::string> Entries(const fs::path& d) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(d)) names.insert(e.path().filename().string());
  return names;
}

// The permission bits in octal, as ls and chmod show them.
std::string Mode(const fs::path& p) {
  char text[8];
  std::snprintf(text, sizeof text, "%o", unsigned(fs::symlink_status(p).permissions()));
  return text;
}

Bytes Repeat(const Bytes& record, int n) {
  Bytes b;
  for (int k = 0; k < n; ++k) b.insert(b.end(), record.begin(), record.end());
  return b;
}

GlobalParams ParamsOf(const Bytes& b) {
  GlobalParams p;
  std::copy(b.begin(), b.begin() + std::min(b.size(), gp::kSize), p.bytes.begin());
  return p;
}

class CliFilesE2e : public CliE2e {
 protected:
  // Writes the areas as AREAS.PRM and expects --check to report `lines`,
  // each naming its file as the path opened (here in the current directory).
  void ExpectCheck(const std::vector<AreaRec>& areas, const std::vector<std::string>& lines) {
    Bytes file;
    for (const AreaRec& a : areas) {
      const Bytes b = RecordBytes(a);
      file.insert(file.end(), b.begin(), b.end());
    }
    WriteFile(dir / "AREAS.PRM", file);
    const Result r = Cli("--check");
    std::string expected;
    for (const std::string& line : lines) expected += "./" + line + "\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, lines.empty() ? 0 : 1);
  }
};

// AREAS.PRM of the program directory wins over DROMO's: every action reads
// it and --load writes it, leaving DROMO's alone. Without it DROMO's is the
// one read and written.
TEST_F(CliFilesE2e, ProgramDirectoryAreasWinOverDromo) {
  const fs::path prog = dir / "prog", mail = dir / "mail";
  fs::create_directory(prog);
  fs::create_directory(mail);
  fs::rename(dir / "TAVEL.PRM", prog / "TAVEL.PRM");
  fs::remove(dir / "AREAS.PRM");
  AreaRec mine, theirs;
  DefaultArea(mine, "");
  mine.Set(ar::Title, "Program area");
  DefaultArea(theirs, "");
  theirs.Set(ar::Title, "Mail area");
  theirs.Set(ar::Kind, 9);  // --check would report it
  WriteRecord(prog / "AREAS.PRM", mine);
  WriteRecord(mail / "AREAS.PRM", theirs);
  const std::map<std::string, std::string> env = {{"TAVEL", prog.string()},
                                                  {"DROMO", mail.string()}};
  const std::string load = R"({"format": 1, "areas": [{"Title": "Loaded", "Path": ""}]})";
  // The object's area, whole: a new area's values and nothing after its title.
  AreaRec loaded;
  DefaultArea(loaded, "");
  std::fill_n(loaded.bytes.begin() + ar::Title.offset, ar::Title.size(), uint8_t{0});
  loaded.Set(ar::Title, "Loaded");

  Result r = Cli("--dump", "", env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"Title\": \"Program area\""), npos) << r.out;
  EXPECT_EQ(r.out.find("Mail area"), npos);
  r = Cli("--check", "", env);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  r = Cli("--export -", "", env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Area \"Program area\""), npos) << r.out;
  EXPECT_EQ(r.out.find("Mail area"), npos);

  r = Cli("--load -", load, env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadFile(prog / "AREAS.PRM") == RecordBytes(loaded));
  EXPECT_TRUE(ReadFile(prog / "AREAS.BAK") == RecordBytes(mine));
  EXPECT_TRUE(ReadFile(mail / "AREAS.PRM") == RecordBytes(theirs));
  EXPECT_EQ(Entries(mail), std::set<std::string>{"AREAS.PRM"});

  fs::remove(prog / "AREAS.PRM");
  fs::remove(prog / "AREAS.BAK");
  r = Cli("--dump", "", env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"Title\": \"Mail area\""), npos) << r.out;
  r = Cli("--load -", load, env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadFile(mail / "AREAS.PRM") == RecordBytes(loaded));
  EXPECT_TRUE(ReadFile(mail / "AREAS.BAK") == RecordBytes(theirs));
  EXPECT_FALSE(fs::exists(prog / "AREAS.PRM"));
}

// 200 areas are the most: a file of 200 is clean and goes through every
// action; one of 201 stops --dump, --export and --load with error 201, and
// --load then writes nothing, not even a JSON of 200 areas.
TEST_F(CliFilesE2e, TwoHundredAreasAreTheMost) {
  const Bytes area = AreasFile();
  WriteFile(dir / "AREAS.PRM", Repeat(area, 200));
  Result r = Cli("--check");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  const Result dump = Cli("--dump");
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(nlohmann::json::parse(dump.out)["areas"].size(), 200u);
  r = Cli("--export -");
  EXPECT_EQ(r.status, 0) << r.err;
  r = Cli("--load -", dump.out);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(AreasFile() == Repeat(area, 200));

  for (const auto& f : {"TAVEL.BAK", "AREAS.BAK"}) fs::remove(dir / f);
  WriteFile(dir / "AREAS.PRM", Repeat(area, 201));
  const Bytes t = Tavel(), a = AreasFile();
  const struct {
    std::string args, input;
  } cases[] = {
      {"--dump", ""}, {"--export -", ""}, {"--export out.txt", ""}, {"--load -", dump.out}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    r = Cli(c.args, c.input);
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "tavelsetup: ./AREAS.PRM holds 201 areas; at most 200 can be edited (error 201)\n");
    EXPECT_TRUE(Tavel() == t);
    EXPECT_TRUE(AreasFile() == a);
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"AREAS.PRM", "TAVEL.PRM"}));
  }
}

// --dump and --export of a directory without the files end with error 2
// (file not found), name the file as the path opened and create nothing.
TEST_F(CliFilesE2e, DumpWithoutTheFilesExits2) {
  const fs::path empty = dir / "empty";
  fs::create_directory(empty);
  const std::string in_empty = ShellQuote(empty.string());
  const Bytes t = Tavel(), a = AreasFile();
  const struct {
    const char* name;
    std::string operand;
    std::vector<const char*> removed;
    std::string message;
  } cases[] = {
      {"a directory without them",
       in_empty,
       {},
       (empty / "TAVEL.PRM").string() + ": No such file or directory"},
      {"neither file", "", {"TAVEL.PRM", "AREAS.PRM"}, "./TAVEL.PRM: No such file or directory"},
      {"no TAVEL.PRM", "", {"TAVEL.PRM"}, "./TAVEL.PRM: No such file or directory"},
      {"no AREAS.PRM", "", {"AREAS.PRM"}, "./AREAS.PRM: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "TAVEL.PRM", t);
    WriteFile(dir / "AREAS.PRM", a);
    for (const char* f : c.removed) fs::remove(dir / f);
    const std::set<std::string> before = Entries(dir);
    for (const char* action : {"--dump", "--export -"}) {
      SCOPED_TRACE(action);
      const Result r = Cli(std::string(action) + " " + c.operand);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "tavelsetup: " + c.message + "\n");
    }
    EXPECT_EQ(Entries(dir), before);
    EXPECT_TRUE(fs::is_empty(empty));
  }
}

// --export to a file the user may not replace, or into a directory the user
// may not write, ends with error 5 (access denied) and changes nothing.
TEST_F(CliFilesE2e, ExportWhereItMayNotWriteExits5) {
  fs::permissions(dir, fs::perms(0755));
  for (const char* f : {"TAVEL.PRM", "AREAS.PRM"}) fs::permissions(dir / f, fs::perms(0644));
  WriteFile(dir / "ro.txt", Bytes{'o', 'l', 'd'});
  fs::permissions(dir / "ro.txt", fs::perms(0444));
  fs::create_directory(dir / "locked");
  fs::permissions(dir / "locked", fs::perms(0555));
  // The build tree may lie where nobody can reach it: a copy of the program
  // in a directory everyone may search.
  std::string tmpl = "/tmp/tvbinXXXXXX";
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path bin = tmpl;
  fs::permissions(bin, fs::perms(0755));
  fs::copy_file(TAVEL_BINARY, bin / "tavelsetup");
  binary = (bin / "tavelsetup").string();
  AsOrdinaryUser([&] {
    // The files themselves can be read: the refusals below are the output's.
    const Result ok = Cli("--export -");
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.out, "");
    for (const char* name : {"ro.txt", "locked/new.txt"}) {
      SCOPED_TRACE(name);
      const Result r = Cli(std::string("--export ") + name);
      EXPECT_EQ(r.status, 5);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, std::string("tavelsetup: ") + name + ": Permission denied\n");
    }
  });
  fs::remove_all(bin);
  EXPECT_EQ(ReadText(dir / "ro.txt"), "old");
  EXPECT_EQ(Mode(dir / "ro.txt"), "444");
  EXPECT_TRUE(fs::is_empty(dir / "locked"));
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"AREAS.PRM", "TAVEL.PRM", "locked", "ro.txt"}));
  fs::permissions(dir / "locked", fs::perms(0755));
}

// --export replaces a file and keeps its permission bits; a new file gets
// those of the umask; a symbolic link stays a link and its target gets the
// profile; a FIFO is written in place, its reader gets the profile.
TEST_F(CliFilesE2e, ExportKeepsModesLinksAndFifos) {
  const Result std_out = Cli("--export -");
  ASSERT_EQ(std_out.status, 0) << std_out.err;
  const std::string profile = std_out.out;
  ASSERT_NE(profile.find("Area \"Tavel default area title\""), npos) << profile;

  WriteFile(dir / "kept.txt", Bytes(100000, 'x'));
  fs::permissions(dir / "kept.txt", fs::perms(0604));
  Result r = Cli("--export kept.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadText(dir / "kept.txt"), profile);
  EXPECT_EQ(Mode(dir / "kept.txt"), "604");

  r = Sh("umask 027 && " + kProgram + " --export new.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadText(dir / "new.txt"), profile);
  EXPECT_EQ(Mode(dir / "new.txt"), "640");

  // A relative link, taken from the link's directory, not the current one.
  fs::create_directory(dir / "real");
  fs::create_directory(dir / "links");
  WriteFile(dir / "real" / "profile.txt", Bytes{'o', 'l', 'd'});
  fs::permissions(dir / "real" / "profile.txt", fs::perms(0640));
  fs::create_symlink("../real/profile.txt", dir / "links" / "profile.txt");
  r = Cli("--export links/profile.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir / "links" / "profile.txt"));
  std::error_code ec;
  EXPECT_EQ(fs::read_symlink(dir / "links" / "profile.txt", ec), fs::path("../real/profile.txt"));
  EXPECT_EQ(ReadText(dir / "real" / "profile.txt"), profile);
  EXPECT_EQ(Mode(dir / "real" / "profile.txt"), "640");
  EXPECT_EQ(Entries(dir / "real"), std::set<std::string>{"profile.txt"});
  EXPECT_EQ(Entries(dir / "links"), std::set<std::string>{"profile.txt"});

  // The reader is there before the program runs (a FIFO without one is
  // refused), with room for the whole profile, so that the program never
  // waits on it; the time limit fails a program that would hang instead.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const int reader = ::open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0) << std::strerror(errno);
  const int room = ::fcntl(reader, F_SETPIPE_SZ, 1 << 20);
  EXPECT_GT(room, int(profile.size())) << std::strerror(errno);
  r = Sh("timeout 10 " + kProgram + " --export pipe");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
  ::close(reader);
  EXPECT_EQ(got, profile);
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "pipe")));
}

// A configuration in which every field of both records holds something other
// than a new file's value, with bytes under "raw" in both records and after
// both: its dump is the golden file, which pins the name of every field.
void WriteRichFiles(const fs::path& d) {
  GlobalParams p{};
  p.Set(gp::FormatVersion, 19);
  p.Set(gp::FormatRevision, 3);
  p.Set(gp::ReservedText, "RESERVED");
  p.Set(gp::SysOp, "J\x81rgen M\x81ller");
  p.SetMainAddress({2, 280, 1234, 5});
  for (int n = 1; n <= 10; ++n)
    p.Set(gp::Origin(n), "Origin " + std::to_string(n) + " \xB0\xB1\xB2");
  p.Set(gp::QbbsPath, "C:\\QBBS\\");
  p.Set(gp::UserList_1, "C:\\LISTS\\USER1.LST");
  p.Set(gp::UserList_2, "C:\\LISTS\\USER2.LST");
  p.Set(gp::TossLog, "C:\\TAVEL\\TOSS.LOG");
  p.Set(gp::EchoFile, "C:\\TAVEL\\AREAS.BBS");
  p.Set(gp::SwapEnabled, 1);
  p.Set(gp::SwapToEms, 1);
  p.Set(gp::NoSound, 2);  // on, and kept as 2 under "raw"
  p.Set(gp::ScanArea, 1);
  for (int n = 1; n <= 10; ++n) {
    p.Set(gp::Macro(n), "Macro " + std::to_string(n));
    p.Set(gp::Shell(n), "C:\\BIN\\TOOL" + std::to_string(n) + ".EXE");
  }
  // A length byte beyond its field: the text reads as its 80 characters.
  p.Set(gp::Macro(10), std::string(80, 'm'));
  p.bytes[gp::Macro(10).offset] = 200;
  p.Set(gp::Swap, "D:\\SWAP\\");
  p.Set(gp::NodelPath, "C:\\NODELIST\\");
  for (int n = 1; n <= 10; ++n)
    p.SetAka(n, {uint8_t(n), int16_t(-n * 1000), int16_t(n * 3000), int16_t(n - 5)});
  p.SetAka(9, {255, -32768, 32767, -1});
  for (int n = 1; n <= 20; ++n) {
    p.Set(gp::DomainZone(n), uint8_t(n * 12));
    p.Set(gp::DomainName(n), "domain" + std::to_string(n));
  }
  p.Set(gp::UseDomains, 1);
  p.Set(gp::QuoteHeader, "%f \"quoted\" wrote:");
  p.Set(gp::TranslateNumbers, 0);
  p.Set(gp::PutTearLine, 1);
  p.Set(gp::PutPidLine, 0);
  p.Set(gp::CapitalizeNames, 0);
  p.bytes[gp::ReservedBlock + 10] = 0xAB;
  p.bytes[gp::ReservedBlock + 11] = 0xCD;
  Bytes tavel = RecordBytes(p);
  for (uint8_t x : {0x1A, 0x00, 0xFF}) tavel.push_back(x);
  WriteFile(d / "TAVEL.PRM", tavel);

  const struct {
    const char* title;
    const char* path;
    uint8_t kind, origin;
    const char* tag;
    uint8_t attributes, aka;
  } areas[] = {
      {"Fido sysops", "C:\\MSG\\SYSOP\\", kKindEcho, 4, "FIDO.SYSOP", 0x91, 3},
      {"Caf\x82 odd kind", "12", 9, 10, "ODD.TAG", kAttrCrash, 10},
      {"Passthru", "D:\\PASS\\", kKindPassthru, 2, "PASS.THRU", kAttrKillSent, 1},
  };
  Bytes file;
  for (const auto& x : areas) {
    AreaRec a{};
    a.Set(ar::Title, x.title);
    a.Set(ar::Path, x.path);
    a.Set(ar::Kind, x.kind);
    a.Set(ar::OriginNumber, x.origin);
    a.Set(ar::Tag, x.tag);
    a.Set(ar::DefaultAttributes, x.attributes);
    a.Set(ar::AkaNumber, x.aka);
    // Every area has bytes under "raw", so that a load sets all its bytes.
    a.bytes[ar::ReservedTail + 6] = uint8_t(0xE0 + file.size() / ar::kSize);
    if (x.kind == kKindEcho) {
      a.Set(ar::ReservedText2, "kept");
      a.bytes[ar::ReservedBytes + 1] = 0x7F;
    }
    const Bytes b = RecordBytes(a);
    file.insert(file.end(), b.begin(), b.end());
  }
  for (uint8_t x : {1, 2, 3, 4, 5}) file.push_back(x);  // an incomplete last record
  WriteFile(d / "AREAS.PRM", file);
}

TEST_F(CliFilesE2e, RichDumpMatchesGoldenAndLoadsBack) {
  WriteRichFiles(dir);
  const Bytes t = Tavel(), a = AreasFile();
  const Result r = Cli("--dump");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string golden =
      ReadText(fs::path(TAVEL_SOURCE_DIR) / "tests/e2e/golden/rich_dump.json");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(r.out, golden);

  // The golden file, loaded over new files, gives back the rich files.
  WriteRecord(dir / "TAVEL.PRM", params);
  AreaRec area;
  DefaultArea(area, "");
  WriteRecord(dir / "AREAS.PRM", area);
  const Result load = Cli("--load -", golden);
  EXPECT_EQ(load.status, 0) << load.err;
  EXPECT_TRUE(Tavel() == t);
  EXPECT_TRUE(AreasFile() == a);
}

// An address part just out of its range, or far beyond any number, is
// refused and nothing is written; the edges of the ranges are taken as they
// are.
TEST_F(CliFilesE2e, LoadAddressPartsAtTheirEdges) {
  const Bytes t = Tavel(), a = AreasFile();
  auto main_address = [](const std::string& text) {
    return R"({"format": 1, "params": {"MainAddress": ")" + text + R"("}})";
  };
  for (const char* text :
       {"256:1/1.0", "-1:1/1.0", "1:32768/1.0", "1:-32769/1.0", "1:1/32768.0", "1:1/-32769.0",
        "1:1/1.32768", "1:1/1.-32769", "99999999999999999999:1/2.3", "4294967298:1/2.3",
        "1:99999999999999999999/2.3", "1:-99999999999999999999/2.3", "1:1/99999999999999999999.3",
        "1:1/2.99999999999999999999"}) {
    SCOPED_TRACE(text);
    const Result r = Cli("--load -", main_address(text));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("tavelsetup: standard input: .params.MainAddress: \"") + text +
                         "\" is not an address zone:net/node.point (zone 0-255, the others "
                         "-32768-32767)\n");
    EXPECT_TRUE(Tavel() == t);
    EXPECT_TRUE(AreasFile() == a);
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"AREAS.PRM", "TAVEL.PRM"}));
  }
  const struct {
    const char* text;
    Address4D address;
  } edges[] = {{"255:-32768/32767.-32768", {255, -32768, 32767, -32768}},
               {"0:32767/-32768.32767", {0, 32767, -32768, 32767}}};
  for (const auto& e : edges) {
    SCOPED_TRACE(e.text);
    const Result r = Cli("--load -", main_address(e.text));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ParamsOf(Tavel()).MainAddress() == e.address);
    EXPECT_NE(Cli("--dump").out.find(std::string("\"MainAddress\": \"") + e.text + "\""), npos);
  }
}

// JSON of more than 16 MB is refused unread, whether --load is given the
// file, standard input redirected from it or a pipe; 16 MB exactly are
// loaded. Nothing is written by a refusal.
TEST_F(CliFilesE2e, LoadReadsNoMoreThan16MbOfJson) {
  const Bytes t = Tavel(), a = AreasFile();
  constexpr size_t kBound = size_t(16) << 20;
  // A load that changes the SysOp, padded with blanks to `size` bytes.
  auto json = [](size_t size) {
    const std::string head = "{", tail = R"("format": 1, "params": {"SysOp": "Bounded"}})";
    Bytes b(head.begin(), head.end());
    b.resize(size - tail.size(), ' ');
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  const struct {
    const char* name;
    std::string command, shown;
  } ways[] = {
      {"file", Command("--load big.json"), "big.json"},
      {"standard input from the file", Command("--load -") + " <big.json", "standard input"},
      {"pipe", "cat big.json | " + Command("--load -"), "standard input"}};
  for (const size_t size : {kBound + 1, kBound}) {
    WriteFile(dir / "big.json", json(size));
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(way.name) + ", " + std::to_string(size) + " bytes");
      const Result r = Sh(way.command);
      if (size > kBound) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "tavelsetup: " + way.shown +
                             ": more than 16 MB, far more than a configuration; not read\n");
        EXPECT_TRUE(Tavel() == t);
        EXPECT_FALSE(fs::exists(dir / "TAVEL.BAK"));
      } else {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ParamsOf(Tavel()).Get(gp::SysOp), "Bounded");
        WriteFile(dir / "TAVEL.PRM", t);
        fs::remove(dir / "TAVEL.BAK");
      }
      EXPECT_TRUE(AreasFile() == a);
    }
  }
}

// A TAVEL.PRM more than 64 KB longer than its record is refused by --load and
// --import as by --dump, and nothing is written, rather than cut to its
// record; up to 64 KB after the record are kept by a save.
TEST_F(CliFilesE2e, LoadAndImportRefuseATavelFileFarLongerThanItsRecord) {
  const Bytes a = AreasFile();
  const std::string bbs = "My BBS\nECHO\\NEW NEW.ECHO\n";
  WriteFile(dir / "AREAS.BBS", Bytes(bbs.begin(), bbs.end()));
  const std::string load = R"({"format": 1, "params": {"SysOp": "Bounded"}})";
  const struct {
    const char* name;
    std::string args, input;
  } actions[] = {{"--load", "--load -", load}, {"--import", "--import=areas.bbs:AREAS.BBS", ""}};
  for (const size_t after : {size_t(64 * 1024) + 1, 77901 - gp::kSize, size_t(64 * 1024)}) {
    Bytes tavel = RecordBytes(params);
    for (size_t k = 0; k < after; ++k) tavel.push_back(uint8_t(k * 7));
    for (const auto& action : actions) {
      SCOPED_TRACE(std::string(action.name) + ", " + std::to_string(tavel.size()) + " bytes");
      WriteFile(dir / "TAVEL.PRM", tavel);
      WriteFile(dir / "AREAS.PRM", a);
      for (const char* backup : {"TAVEL.BAK", "AREAS.BAK"}) fs::remove(dir / backup);
      const Result r = Cli(action.args, action.input);
      if (after > 64 * 1024) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "tavelsetup: ./TAVEL.PRM: " + std::to_string(tavel.size()) +
                             " bytes, more than the record and 64 KB after it\n");
        EXPECT_TRUE(Tavel() == tavel);
        EXPECT_TRUE(AreasFile() == a);
        EXPECT_EQ(Entries(dir), (std::set<std::string>{"AREAS.BBS", "AREAS.PRM", "TAVEL.PRM"}));
      } else if (action.input.empty()) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Tavel() == tavel);
        EXPECT_EQ(AreasFile().size(), 2 * ar::kSize);
      } else {
        EXPECT_EQ(r.status, 0) << r.err;
        GlobalParams p = params;
        p.Set(gp::SysOp, "Bounded");
        Bytes expected = RecordBytes(p);
        expected.insert(expected.end(), tavel.begin() + gp::kSize, tavel.end());
        EXPECT_TRUE(Tavel() == expected);
      }
    }
  }
}

// What --check reports at the edges of an area's values, and nothing for a
// text of exactly its field's length; one byte beyond is reported.
TEST_F(CliFilesE2e, CheckAtTheEdges) {
  const Bytes params_file = Tavel();
  AreaRec base;
  DefaultArea(base, "");
  auto echo = [](AreaRec a, const char* tag) {
    a.Set(ar::Kind, kKindEcho);
    a.Set(ar::Tag, tag);
    return a;
  };
  struct Case {
    const char* name;
    std::function<void(GlobalParams&, std::vector<AreaRec>&)> change;
    std::vector<std::string> lines;
  };
  auto area = [](std::function<void(AreaRec&)> f) {
    return [f](GlobalParams&, std::vector<AreaRec>& areas) { f(areas[0]); };
  };
  auto param = [](std::function<void(GlobalParams&)> f) {
    return [f](GlobalParams& p, std::vector<AreaRec>&) { f(p); };
  };
  auto full = [](StrField f) { return std::string(f.max, 'X'); };
  auto beyond = [](StrField f) {
    return [f](GlobalParams& p) { p.bytes[f.offset] = uint8_t(f.max + 1); };
  };
  const std::vector<Case> cases = {
      {"kind 5",
       area([](AreaRec& a) { a.Set(ar::Kind, 5); }),
       {"AREAS.PRM: area 1: kind 5 is outside 1-4"}},
      {"kind 0",
       area([](AreaRec& a) { a.Set(ar::Kind, 0); }),
       {"AREAS.PRM: area 1: kind 0 is outside 1-4"}},
      {"kind 4", area([](AreaRec& a) { a.Set(ar::Kind, kKindPassthru); }), {}},
      {"tags differing in case",
       [&](GlobalParams&, std::vector<AreaRec>& areas) {
         areas = {echo(base, "FIDO.SYSOP"), echo(base, "Fido.Sysop")};
       },
       {"AREAS.PRM: area 2: tag 'Fido.Sysop' holds lower-case letters",
        "AREAS.PRM: area 2: tag 'Fido.Sysop' is also the tag of area 1"}},
      {"same tag outside EchoMail",
       [&](GlobalParams&, std::vector<AreaRec>& areas) {
         AreaRec net = base;
         net.Set(ar::Tag, "FIDO.SYSOP");
         areas = {echo(base, "FIDO.SYSOP"), net};
       },
       {}},
      {"AKA 10 empty",
       area([](AreaRec& a) { a.Set(ar::AkaNumber, 10); }),
       {"AREAS.PRM: area 1: AKA number 10 names an empty AKA (0:0/0.0)"}},
      {"AKA 10 only a point",
       [](GlobalParams& p, std::vector<AreaRec>& areas) {
         p.SetAka(10, {0, 0, 0, 1});
         areas[0].Set(ar::AkaNumber, 10);
       },
       {}},
      {"full Title", area([&](AreaRec& a) { a.Set(ar::Title, full(ar::Title)); }), {}},
      {"full Tag",
       [&](GlobalParams&, std::vector<AreaRec>& areas) {
         areas = {echo(base, full(ar::Tag).c_str())};
       },
       {}},
      {"full SysOp", param([&](GlobalParams& p) { p.Set(gp::SysOp, full(gp::SysOp)); }), {}},
      {"full Origin",
       param([&](GlobalParams& p) { p.Set(gp::Origin(10), full(gp::Origin(10))); }),
       {}},
      {"full QuoteHeader",
       param([&](GlobalParams& p) { p.Set(gp::QuoteHeader, full(gp::QuoteHeader)); }),
       {}},
      {"full Macro", param([&](GlobalParams& p) { p.Set(gp::Macro(1), full(gp::Macro(1))); }), {}},
      {"full Shell",
       param([&](GlobalParams& p) { p.Set(gp::Shell(10), full(gp::Shell(10))); }),
       {}},
      {"full domain name",
       param([&](GlobalParams& p) { p.Set(gp::DomainName(20), full(gp::DomainName(20))); }),
       {}},
      {"Title beyond",
       area([](AreaRec& a) { a.bytes[ar::Title.offset] = ar::Title.max + 1; }),
       {"AREAS.PRM: area 1: Title: length 41 is beyond the field's 40"}},
      {"SysOp beyond",
       param(beyond(gp::SysOp)),
       {"TAVEL.PRM: SysOp: length 36 is beyond the field's 35"}},
      {"Origin beyond",
       param(beyond(gp::Origin(10))),
       {"TAVEL.PRM: Origins 10: length 81 is beyond the field's 80"}},
      {"domain name beyond",
       param(beyond(gp::DomainName(20))),
       {"TAVEL.PRM: Domains 20: length 41 is beyond the field's 40"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalParams p = ParamsOf(params_file);
    std::vector<AreaRec> areas = {base};
    c.change(p, areas);
    WriteRecord(dir / "TAVEL.PRM", p);
    ExpectCheck(areas, c.lines);
  }
}

// An area whose AKA number names an AKA that is not set (0:0/0.0) is
// reported, and --check ends with 1, whichever AKA it is, in any kind of
// area, beside a TAVEL.PRM longer than its record; an AKA with any one part
// set is set.
TEST_F(CliFilesE2e, CheckNamesAnAreaWhoseAkaIsNotSet) {
  struct Area {
    uint8_t kind, aka;
  };
  const struct {
    const char* name;
    std::vector<std::pair<int, Address4D>> akas;  // the AKAs set
    std::vector<Area> areas;
    size_t after = 0;  // bytes after TAVEL.PRM's record
    std::vector<std::string> lines;
  } cases[] = {
      {"the first and the last AKA",
       {{5, {2, 280, 5, 0}}},
       {{kKindNet, 1}, {kKindEcho, 10}, {kKindLocal, 5}},
       0,
       {"AREAS.PRM: area 1: AKA number 1 names an empty AKA (0:0/0.0)",
        "AREAS.PRM: area 2: AKA number 10 names an empty AKA (0:0/0.0)"}},
      {"between two that are set",
       {{1, {2, 280, 1, 0}}, {3, {2, 280, 3, 0}}},
       {{kKindNet, 1}, {kKindNet, 2}, {kKindNet, 3}},
       0,
       {"AREAS.PRM: area 2: AKA number 2 names an empty AKA (0:0/0.0)"}},
      {"a TAVEL.PRM longer than its record",
       {},
       {{kKindNet, 1}},
       3,
       {"TAVEL.PRM: file: 7904 bytes, not the 7901 of one record",
        "AREAS.PRM: area 1: AKA number 1 names an empty AKA (0:0/0.0)"}},
      {"one part set",
       {{1, {1, 0, 0, 0}}, {2, {0, 1, 0, 0}}, {3, {0, 0, 1, 0}}, {4, {0, 0, 0, 1}}},
       {{kKindNet, 1}, {kKindNet, 2}, {kKindNet, 3}, {kKindNet, 4}},
       0,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalParams p = params;
    for (const auto& [n, address] : c.akas) p.SetAka(n, address);
    Bytes tavel = RecordBytes(p);
    tavel.resize(tavel.size() + c.after, 0);
    WriteFile(dir / "TAVEL.PRM", tavel);
    std::vector<AreaRec> areas;
    for (const Area& x : c.areas) {
      AreaRec a;
      DefaultArea(a, "");
      a.Set(ar::Kind, x.kind);
      if (x.kind == kKindEcho) a.Set(ar::Tag, "FIDO");
      a.Set(ar::AkaNumber, x.aka);
      areas.push_back(a);
    }
    ExpectCheck(areas, c.lines);
  }
}

}  // namespace
}  // namespace tavel::test
