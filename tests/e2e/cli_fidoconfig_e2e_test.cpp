// --import=fidoconfig: a new system set up from a tosser's configuration of
// 150 areas in three files, then clean for --check; the AKAs matched against
// TAVEL.PRM's addresses, --dry-run and --update; and the configurations that
// must write nothing: a FIFO, a device, a missing file, loops and chains too
// deep, with a backquoted command that is never run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config/records.h"
#include "e2e/cli_support.h"
#include "support/files.h"

namespace tavel::test {
namespace {

constexpr auto npos = std::string::npos;

std::string Number(int k) {
  std::string n = std::to_string(k);
  return std::string(3 - n.size(), '0') + n;
}

class CliFidoconfigE2e : public CliE2e {
 protected:
  void Write(const fs::path& name, const std::string& text) {
    fs::create_directories((dir / name).parent_path());
    WriteFile(dir / name, Bytes(text.begin(), text.end()));
  }
  std::vector<AreaRec> Areas(const fs::path& file) {
    const Bytes b = ReadFile(file);
    std::vector<AreaRec> areas(b.size() / ar::kSize);
    for (size_t k = 0; k < areas.size(); ++k)
      std::copy(b.begin() + k * ar::kSize, b.begin() + (k + 1) * ar::kSize, areas[k].bytes.begin());
    return areas;
  }
  struct Pair {
    Bytes tavel, areas;
    bool operator==(const Pair&) const = default;
  };
  Pair Now() { return {Tavel(), AreasFile()}; }
};

// A new system in one command: no TAVEL.PRM or AREAS.PRM before it. The
// configuration holds its areas in two includes (one with CR LF line ends),
// with variables from set and from the environment, defaults, comments,
// continued lines, a condition, and areas that are not taken.
TEST_F(CliFidoconfigE2e, ANewSystemFromAFidoconfigWithIncludesIsCleanForCheckAndCompare) {
  fs::create_directory(dir / "new");
  std::string config =
      "# The tosser's configuration\n"
      "Sysop Joe Sysop\nAddress 2:280/1\nAddress 21:1/100\n"
      "set base=[FIDO]/msg\n"
      "NetmailArea NETMAIL [base]/netmail -b Msg\n"
      "BadArea BADMAIL [base]/bad -b Msg\nDupeArea DUPES [base]/dupes -b Msg\n"
      "LocalArea LOCAL.CHAT [base]/local -b Msg -d \"Chat on the board\"\n"
      "EchoArea OLD.SQUISH [base]/oldsquish 2:280/2\n"
      "include areas/echo.cfg\n"
      "ifdef FIDO\n  include areas/more.cfg\nelse\n  include areas/missing.cfg\nendif\n";
  std::string echo = "EchoAreaDefaults -b Msg   # every echo below is *.MSG\n";
  std::string more =
      "commentChar ;\r\n; the rest, written on another system\r\nEchoAreaDefaults -b Msg\r\n";
  std::string na = "; titles\n";
  fs::create_directories(dir / "msg" / "netmail");
  fs::create_directories(dir / "msg" / "local");
  for (int k = 1; k <= 148; ++k) {
    const std::string n = Number(k);
    fs::create_directories(dir / "msg" / ("e" + n));
    const std::string eol = k <= 100 ? "\n" : "\r\n";
    std::string line = "EchoArea echo." + n + " [base]/e" + n;
    if (k % 20 == 0) line += " -d \"Described " + n + "\"";
    if (k % 30 == 0) line += " \\" + eol + "    -a 21:1/100";
    line += " 2:280/2 2:280/3";
    (k <= 100 ? echo : more) += line + eol;
    if (k % 7 == 0) na += "ECHO." + n + " Listed " + n + "\n";
  }
  echo += "EchoArea JAM.ONE [base]/jam -b Jam\nEchoArea PASS.ONE passthrough\n";
  Write("fido/config", config);
  Write("fido/areas/echo.cfg", echo);
  Write("fido/areas/more.cfg", more);
  Write("FIDONET.NA", na);

  Result r =
      Cli("--import=fidoconfig:fido/config --titles=FIDONET.NA new", "", {{"FIDO", dir.string()}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tavelsetup: fido/config line 7: BADMAIL: bad area; not imported\n"
            "tavelsetup: fido/config line 8: DUPES: dupe area; not imported\n"
            "tavelsetup: fido/config line 10: OLD.SQUISH: Squish base (no -b, the format's "
            "default); not imported\n"
            "tavelsetup: fido/areas/echo.cfg line 105: JAM.ONE: JAM base; not imported\n"
            "tavelsetup: fido/areas/echo.cfg line 106: PASS.ONE: passthrough area; not imported\n"
            "tavelsetup: fido/config line 6: NETMAIL: AKA 2:280/1 is not an address of "
            "TAVEL.PRM; the main address is used for it and 145 more areas\n"
            "tavelsetup: fido/areas/echo.cfg line 31: echo.030: AKA 21:1/100 is not an address "
            "of TAVEL.PRM; the main address is used for it and 3 more areas\n");
  const std::vector<AreaRec> areas = Areas(dir / "new" / "AREAS.PRM");
  ASSERT_EQ(areas.size(), 150u);
  EXPECT_EQ(areas[0].Get(ar::Kind), kKindNet);
  EXPECT_EQ(areas[0].Get(ar::Title), "NETMAIL");
  EXPECT_EQ(areas[0].Get(ar::Path), dir.string() + "/msg/netmail");
  EXPECT_EQ(areas[0].Get(ar::Tag), "");
  EXPECT_EQ(areas[1].Get(ar::Kind), kKindLocal);
  EXPECT_EQ(areas[1].Get(ar::Title), "Chat on the board");
  for (int k = 1; k <= 148; ++k) {
    const std::string n = Number(k);
    const AreaRec& a = areas[size_t(k) + 1];
    SCOPED_TRACE(n);
    EXPECT_EQ(a.Get(ar::Kind), kKindEcho);
    EXPECT_EQ(a.Get(ar::Tag), "ECHO." + n);
    EXPECT_EQ(a.Get(ar::Path), dir.string() + "/msg/e" + n);
    EXPECT_EQ(a.Get(ar::Title), k % 20 == 0  ? "Described " + n
                                : k % 7 == 0 ? "Listed " + n
                                             : "ECHO." + n);
    EXPECT_EQ(a.Get(ar::OriginNumber), 1);
    EXPECT_EQ(a.Get(ar::AkaNumber), 0);
  }

  r = Cli("--check new");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");

  // The same import again adds nothing and writes nothing.
  const Bytes saved = ReadFile(dir / "new" / "AREAS.PRM");
  r = Cli("--import=fidoconfig:fido/config new", "", {{"FIDO", dir.string()}});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("tavelsetup: NETMAIL: already area 1, not added\n"), npos) << r.err;
  EXPECT_NE(r.err.find("tavelsetup: ECHO.148: already area 150, not added\n"), npos);
  EXPECT_NE(r.err.find("tavelsetup: nothing to change\n"), npos);
  EXPECT_TRUE(ReadFile(dir / "new" / "AREAS.PRM") == saved);
  EXPECT_FALSE(fs::exists(dir / "new" / "AREAS.BAK"));

  // With the system's addresses set and the AKAs taken by --update, the
  // tosser's configuration and AREAS.PRM agree.
  r = Cli("--set=MainAddress=2:280/1 --set=Akas[0]=21:1/100 new");
  ASSERT_EQ(r.status, 0) << r.err;
  r = Cli("--import=fidoconfig:fido/config --titles=FIDONET.NA --update new", "",
          {{"FIDO", dir.string()}});
  ASSERT_EQ(r.status, 0) << r.err;
  r = Cli("--compare=fidoconfig:fido/config new", "", {{"FIDO", dir.string()}});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
}

// -a, else the first Address, is matched against the main address and the
// AKAs of TAVEL.PRM; --dry-run shows the areas and writes nothing; --update
// gives an area there its new title, path and address.
TEST_F(CliFidoconfigE2e, AkasDryRunAndUpdate) {
  params.SetMainAddress({2, 280, 1, 0});
  params.SetAka(2, {21, 1, 100, 0});
  params.SetAka(5, {2, 280, 1, 7});
  WriteRecord(dir / "TAVEL.PRM", params);
  Write("config",
        "EchoAreaDefaults -b Msg\nEchoArea MAIN /m\nEchoArea FSX /f -a 21:1/100@fsxnet\n"
        "EchoArea POINT /p -a 2:280/1.7\nEchoArea OTHER /o -a 1:1/1\nAddress 2:280/1\n");
  const Pair before = Now();
  Result r = Cli("--import=fidoconfig:config --dry-run");
  ASSERT_EQ(r.status, 1) << r.err;  // something would change
  EXPECT_EQ(r.err,
            "tavelsetup: config line 5: OTHER: AKA 1:1/1 is not an address of TAVEL.PRM; the "
            "main address is used\n");
  EXPECT_EQ(r.out,
            "AREAS.PRM: area 2 added: \"MAIN\" (MAIN)\n"
            "AREAS.PRM: area 3 added: \"FSX\" (FSX)\n"
            "AREAS.PRM: area 4 added: \"POINT\" (POINT)\n"
            "AREAS.PRM: area 5 added: \"OTHER\" (OTHER)\n");
  EXPECT_TRUE(Now() == before);

  r = Cli("--import=fidoconfig:config");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<AreaRec> areas = Areas(dir / "AREAS.PRM");
  ASSERT_EQ(areas.size(), 5u);
  const int aka[] = {0, 0, 2, 5, 0};
  for (size_t k = 1; k < 5; ++k) EXPECT_EQ(areas[k].Get(ar::AkaNumber), aka[k]) << k;

  Write("config", "EchoArea MAIN /new -b Msg -d \"New title\" -a 2:280/1.7\nAddress 2:280/1\n");
  r = Cli("--import=fidoconfig:config --update");
  ASSERT_EQ(r.status, 0) << r.err;
  areas = Areas(dir / "AREAS.PRM");
  ASSERT_EQ(areas.size(), 5u);
  EXPECT_EQ(areas[1].Get(ar::Path), "/new");
  EXPECT_EQ(areas[1].Get(ar::Title), "New title");
  EXPECT_EQ(areas[1].Get(ar::AkaNumber), 5);
}

// The areas of a fidoconfig count toward the 200 as the other imports' do:
// past them nothing is written; the areas already there do not count twice.
TEST_F(CliFidoconfigE2e, MoreThanTwoHundredAreasRefuseTheWholeImport) {
  std::string config = "EchoAreaDefaults -b Msg\n";
  for (int k = 1; k <= 199; ++k) config += "EchoArea E." + Number(k) + " /e" + Number(k) + "\n";
  Write("config", config);
  ASSERT_EQ(Cli("--import=fidoconfig:config").status, 0);
  const Pair full = Now();
  Write("config", config + "LocalArea ONE.MORE /more -b Msg\n");
  const Result r = Cli("--import=fidoconfig:config");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("tavelsetup: 201 areas after the import, at most 200\n"), npos) << r.err;
  EXPECT_TRUE(Now() == full);
}

// A configuration that cannot be read whole writes nothing: a FIFO (which no
// one writes), a device, a missing file, an include loop, a chain of includes
// too deep. A backquoted command is never run, and lines of junk and of 1 MB
// are named while the rest is imported.
TEST_F(CliFidoconfigE2e, WhatCannotBeReadWritesNothing) {
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir / "adir");
  Write("loop1", "include loop2\n");
  Write("loop2", "EchoArea X /x -b Msg\ninclude loop1\n");
  for (int k = 0; k <= 17; ++k)
    Write("deep/" + std::to_string(k), "include " + std::to_string(k + 1) + "\n");
  const struct {
    std::string config;
    std::string err;
  } cases[] = {
      {"include fifo\n", "tavelsetup: config line 1: include fifo: not a regular file"},
      {"include /dev/zero\n", "tavelsetup: config line 1: include /dev/zero: not a regular file"},
      {"EchoArea A /a -b Msg\ninclude adir\n",
       "tavelsetup: config line 2: include adir: Is a directory"},
      {"\ninclude gone\n", "tavelsetup: config line 2: include gone: No such file or directory"},
      {"include loop1\n",
       "tavelsetup: loop2 line 2: include loop1: already being read: an include loop"},
      {"include deep/0\n",
       "tavelsetup: deep/15 line 1: include deep/16: includes nested more than 16 deep"},
  };
  const Pair before = Now();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    Write("config", c.config);
    const Result r = Sh("timeout -s KILL 20 " + Command("--import=fidoconfig:config"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err + "; nothing imported\n");
    EXPECT_TRUE(Now() == before);
  }
  // The first file itself.
  for (const char* file : {"fifo", "adir", "gone", "/dev/null"}) {
    const Result r =
        Sh("timeout -s KILL 20 " + Command(std::string("--import=fidoconfig:") + file));
    EXPECT_EQ(r.status, 1) << file;
    EXPECT_NE(r.err.find("; nothing imported\n"), npos) << r.err;
    EXPECT_TRUE(Now() == before);
  }

  Write("config", "EchoArea RAN `touch ran` -b Msg\n\x01\x02junk\xff\n" +
                      std::string(1 << 20, 'x') + "\nEchoArea KEPT /k -b Msg\n");
  const Result r = Cli("--import=fidoconfig:config");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "tavelsetup: config line 1: a command in backquotes, which is not run; line skipped\n"
            "tavelsetup: config line 2: line holds control characters; skipped\n"
            "tavelsetup: config line 3: line longer than 16384 bytes; skipped\n");
  EXPECT_FALSE(fs::exists(dir / "ran"));
  const std::vector<AreaRec> areas = Areas(dir / "AREAS.PRM");
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[1].Get(ar::Tag), "KEPT");
}

}  // namespace
}  // namespace tavel::test
