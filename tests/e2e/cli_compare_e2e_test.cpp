// Every comparison from the old side to the new: the dry runs of --load,
// --import and --restore show what would change and end with 1 when
// something would, 0 when nothing would, writing nothing; --restore puts the
// backups back so that a second one undoes the first; the change lines in
// colour on a terminal, by --color and NO_COLOR.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/records.h"
#include "e2e/cli_support.h"
#include "store/fields.h"
#include "store/image.h"
#include "support/files.h"

namespace tavel::test {
namespace {

constexpr auto npos = std::string::npos;

class CliCompareE2e : public CliE2e {
 protected:
  // The pair with SysOp `name`, its backups with SysOp `old` (none: no
  // backups), both with one area.
  void Write(const std::string& name, const std::string& old = "") {
    PairImage p;
    DefaultParams(p.params);
    AreaRec a{};
    DefaultArea(a, "");
    a.Set(ar::Tag, "LOCAL");
    p.areas = {a};
    p.params.Set(gp::SysOp, name);
    WriteFile(dir / "TAVEL.PRM", p.TavelBytes());
    WriteFile(dir / "AREAS.PRM", p.AreasBytes());
    fs::remove(dir / "TAVEL.BAK");
    fs::remove(dir / "AREAS.BAK");
    if (old.empty()) return;
    p.params.Set(gp::SysOp, old);
    p.areas[0].Set(ar::Title, "Old title");
    WriteFile(dir / "TAVEL.BAK", p.TavelBytes());
    WriteFile(dir / "AREAS.BAK", p.AreasBytes());
  }
  std::vector<Bytes> Files() {
    std::vector<Bytes> files;
    for (const char* leaf : {"TAVEL.PRM", "AREAS.PRM", "TAVEL.BAK", "AREAS.BAK"})
      files.push_back(fs::exists(dir / leaf) ? ReadFile(dir / leaf) : Bytes{});
    return files;
  }
};

// Each dry run names the change from the files as they are to what it would
// make of them, and writes nothing.
TEST_F(CliCompareE2e, DryRunsShowTheChangeFromTheFilesAndEndWithOneWhenThereIsOne) {
  WriteFile(dir / "ann.json", Bytes{});
  const std::string ann = R"({"format": 1, "params": {"SysOp": "Ann"}})";
  const std::string joe = R"({"format": 1, "params": {"SysOp": "Joe"}})";
  WriteFile(dir / "ann.json", Bytes(ann.begin(), ann.end()));
  WriteFile(dir / "joe.json", Bytes(joe.begin(), joe.end()));
  const std::string bbs = "Origin\nNEW NEW.ECHO\n";
  WriteFile(dir / "A.BBS", Bytes(bbs.begin(), bbs.end()));
  struct Case {
    const char* args;
    std::string out;
    int status;
  };
  const std::vector<Case> cases = {
      {"--load=ann.json --dry-run", "TAVEL.PRM: SysOp: \"Joe\" -> \"Ann\"\n", 1},
      {"--load=joe.json --dry-run", "", 0},
      {"--restore --dry-run",
       "TAVEL.PRM: SysOp: \"Joe\" -> \"Bob\"\n"
       "AREAS.PRM: area 1 (LOCAL): Title: \"Tavel default area title\" -> \"Old title\"\n",
       1},
      {"--import=areas.bbs:A.BBS --dry-run", "AREAS.PRM: area 2 added: \"NEW.ECHO\" (NEW.ECHO)\n",
       1},
      // The comparisons the other way: the old side first, as git diff REV.
      {"--diff",
       "TAVEL.PRM: SysOp: \"Bob\" -> \"Joe\"\n"
       "AREAS.PRM: area 1 (LOCAL): Title: \"Old title\" -> \"Tavel default area title\"\n",
       1},
      {"--diff=ann.json", "TAVEL.PRM: SysOp: \"Ann\" -> \"Joe\"\n", 1},
      {"--diff=joe.json", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Write("Joe", "Bob");
    const auto before = Files();
    const Result r = Cli(c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.out.empty() && std::string(c.args).find("--dry-run") != npos) {
      EXPECT_NE(r.err.find("nothing to change"), npos) << r.err;
    }
    EXPECT_TRUE(Files() == before);
  }
  // The same restore with a backup of the same bytes changes nothing.
  Write("Joe", "Joe");
  fs::copy_file(dir / "AREAS.PRM", dir / "AREAS.BAK", fs::copy_options::overwrite_existing);
  const Result same = Cli("--restore --dry-run");
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "");
}

// --restore puts the backups in place of the files, which become the
// backups: a second --restore gives back the pair the first replaced.
TEST_F(CliCompareE2e, ASecondRestoreUndoesTheFirst) {
  Write("Joe", "Bob");
  const auto start = Files();
  const Result first = Cli("--restore");
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("TAVEL.PRM: SysOp: \"Joe\" -> \"Bob\"\n"), npos) << first.out;
  const auto restored = Files();
  EXPECT_TRUE(restored[0] == start[2]);
  EXPECT_TRUE(restored[1] == start[3]);
  EXPECT_TRUE(restored[2] == start[0]);
  EXPECT_TRUE(restored[3] == start[1]);
  EXPECT_EQ(Cli("--diff").out.find("TAVEL.PRM: SysOp: \"Joe\" -> \"Bob\"\n"), 0u);
  const Result second = Cli("--restore");
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_TRUE(Files() == start);
}

// An AREAS.PRM that a failed copy cut short, with an incomplete last
// record, is put back from its backup, and becomes the backup itself.
TEST_F(CliCompareE2e, RestoreMendsAnAreasFileCutShort) {
  Write("Joe", "Bob");
  const Bytes backup = ReadFile(dir / "AREAS.BAK");
  Bytes cut = AreasFile();
  cut.resize(cut.size() - 10);
  WriteFile(dir / "AREAS.PRM", cut);
  const Result r = Cli("--restore");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(AreasFile() == backup);
  EXPECT_TRUE(ReadFile(dir / "AREAS.BAK") == cut);
}

// A file without a backup stays as it is and says so; without either
// backup nothing is written.
TEST_F(CliCompareE2e, AMissingBackupIsNamedOnStandardError) {
  Write("Joe");
  const auto none = Files();
  const Result r = Cli("--restore");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tavelsetup: TAVEL.BAK: not found (./TAVEL.BAK)\n"
            "tavelsetup: AREAS.BAK: not found (./AREAS.BAK)\n"
            "tavelsetup: no backup to restore; nothing written\n");
  EXPECT_TRUE(Files() == none);

  Write("Joe", "Bob");
  fs::remove(dir / "AREAS.BAK");
  const Bytes areas = AreasFile();
  const Result one = Cli("--restore");
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, "TAVEL.PRM: SysOp: \"Joe\" -> \"Bob\"\n");
  EXPECT_EQ(one.err,
            "tavelsetup: AREAS.BAK: not found (./AREAS.BAK)\n"
            "tavelsetup: ./AREAS.PRM stays as it is\n");
  EXPECT_TRUE(AreasFile() == areas);
  EXPECT_FALSE(fs::exists(dir / "AREAS.BAK"));
}

// Old values red, new ones green: on a terminal unless NO_COLOR is set, or
// as --color says, whatever NO_COLOR holds.
TEST_F(CliCompareE2e, ColoursOnATerminalAndAsAsked) {
  Write("Joe", "Bob");
  // The dry run's JSON puts the backup's SysOp back.
  const std::string bob = R"({"format": 1, "params": {"SysOp": "Bob"}})";
  WriteFile(dir / "bob.json", Bytes(bob.begin(), bob.end()));
  const std::string plain = "TAVEL.PRM: SysOp: \"Bob\" -> \"Joe\"";
  auto coloured = [](bool from_files) {
    const std::string old_name = from_files ? "Joe" : "Bob", new_name = from_files ? "Bob" : "Joe";
    return "TAVEL.PRM: SysOp: \x1b[31m\"" + old_name + "\"\x1b[m -> \x1b[32m\"" + new_name +
           "\"\x1b[m";
  };
  struct Case {
    const char* name;
    std::string command;
    bool colour;
    bool from_files = false;  // the files' SysOp is the old side
  };
  // On a terminal: a pseudo-terminal of script(1), its output a file.
  auto tty = [&](const std::string& env, const std::string& args) {
    return "script -qec " + ShellQuote(env + " " + Command(args)) + " /dev/null";
  };
  const std::vector<Case> cases = {
      {"a pipe", Command("--diff") + " | cat", false},
      {"a terminal", tty("env -u NO_COLOR", "--diff"), true},
      {"a terminal, NO_COLOR", tty("NO_COLOR=1", "--diff"), false},
      {"a terminal, NO_COLOR empty", tty("NO_COLOR=", "--diff"), true},
      {"a terminal, never", tty("env -u NO_COLOR", "--diff --color=never"), false},
      {"a pipe, always", Command("--diff --color=always") + " | cat", true},
      {"always over NO_COLOR", "NO_COLOR=1 " + Command("--color always --diff"), true},
      {"auto", Command("--diff --color=auto"), false},
      {"a dry run, always", Command("--load=- --dry-run --color=always") + " <bob.json", true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Sh(c.command);
    EXPECT_NE(r.out.find(c.colour ? coloured(c.from_files) : plain), npos) << r.out;
    EXPECT_EQ(r.out.find('\x1b') != npos, c.colour) << r.out;
  }
  const Result wrong = Cli("--diff --color=sometimes");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.err.rfind(
                "tavelsetup: option '--color' takes auto, always or never, not 'sometimes'\n", 0),
            0u)
      << wrong.err;
}

}  // namespace
}  // namespace tavel::test
