// --diff and --fields as a program: the same changes against the backups,
// against another directory and against a JSON dump; the exit statuses of
// differences and of trouble; that a comparison locks and writes nothing;
// --fields as git's textconv in a real repository; and --diff of two full
// pairs against --dump of both.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/records.h"
#include "e2e/cli_support.h"
#include "platform/scripted_host.h"
#include "store/fields.h"
#include "store/image.h"
#include "store/lock.h"
#include "store/places.h"
#include "support/files.h"

namespace tavel::test {
namespace {

constexpr auto npos = std::string::npos;

AreaRec Area(const std::string& title, const std::string& tag) {
  AreaRec a{};
  DefaultArea(a, "C:\\MAIL\\" + title + "\\");
  a.Set(ar::Title, title);
  a.Set(ar::Tag, tag);
  a.Set(ar::Kind, tag.empty() ? kKindLocal : kKindEcho);
  return a;
}

PairImage Pair(int areas) {
  PairImage p;
  DefaultParams(p.params);
  for (int k = 1; k <= areas; ++k)
    p.areas.push_back(Area("Area " + std::to_string(k), "AREA." + std::to_string(k)));
  return p;
}

void WritePair(const fs::path& d, const PairImage& p, const char* tavel = "TAVEL.PRM",
               const char* areas = "AREAS.PRM") {
  fs::create_directories(d);
  WriteFile(d / tavel, p.TavelBytes());
  WriteFile(d / areas, p.AreasBytes());
}

std::set<std::string> Entries(const fs::path& d) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(d)) names.insert(e.path().string());
  return names;
}

class CliDiffE2e : public CliE2e {};

// Each comparison shows the change from the old side to the files, the same
// lines whichever way the old version comes: the backups, another directory
// holding it, or its JSON (a file or standard input).
TEST_F(CliDiffE2e, SameLinesFromBackupsDirectoryAndJson) {
  struct Case {
    const char* name;
    int areas;
    std::function<void(PairImage& after)> change;
    std::string out;
    // The old side's own bytes: JSON leaves out the free bytes that are as
    // the fields imply, and its --load keeps the files' there.
    std::function<void(PairImage& before)> old_side = [](PairImage&) {};
  };
  const std::vector<Case> cases = {
      {"identical", 3, [](PairImage&) {}, ""},
      {"global field", 3, [](PairImage& a) { a.params.Set(gp::SysOp, "Joe Smith"); },
       "TAVEL.PRM: SysOp: \"\" -> \"Joe Smith\"\n"},
      {"area field", 12,
       [](PairImage& a) {
         a.areas[11].Set(ar::Tag, "FIDO.SYSOP");
         a.areas[11].Set(ar::OriginNumber, 4);
       },
       "AREAS.PRM: area 12 (FIDO.SYSOP): OriginNumber: 1 -> 4\n"
       "AREAS.PRM: area 12 (FIDO.SYSOP): Tag: \"AREA.12\" -> \"FIDO.SYSOP\"\n"},
      {"inserted at the front of 200", 199,
       [](PairImage& a) { a.areas.insert(a.areas.begin(), Area("Local chat", "LOCAL.CHAT")); },
       "AREAS.PRM: area 1 added: \"Local chat\" (LOCAL.CHAT)\n"},
      {"two areas swapped", 5, [](PairImage& a) { std::swap(a.areas[1], a.areas[2]); },
       "AREAS.PRM: area 3 moved to 2: \"Area 3\" (AREA.3)\n"},
      {"raw byte", 3,
       [](PairImage& a) {
         a.params.bytes[gp::ReservedBlock + 1] = 0x5a;
         a.areas[1].bytes[ar::ReservedTail] = 1;
       },
       "TAVEL.PRM: raw bytes changed: 4060\n"
       "AREAS.PRM: area 2 (AREA.2): raw bytes changed: 354\n",
       [](PairImage& b) { b.params.bytes[gp::ReservedBlock + 1] = 0x11; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    PairImage before = Pair(c.areas);
    c.old_side(before);
    PairImage after = before;
    c.change(after);
    WritePair(dir / "old", before);
    WritePair(dir, after);
    WritePair(dir, before, "TAVEL.BAK", "AREAS.BAK");
    const Result dump = Cli("--dump old");
    ASSERT_EQ(dump.status, 0);
    WriteFile(dir / "old.json", Bytes(dump.out.begin(), dump.out.end()));
    for (const char* args :
         {"--diff", "--diff=old", "--diff=old .", "--diff=old.json", "--diff=-"}) {
      SCOPED_TRACE(args);
      const Result r = Cli(args, dump.out);
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.status, c.out.empty() ? 0 : 1);
    }
  }
}

// A missing file or backup is said on standard error, never as a change,
// and differs (status 1); what both sides have is still compared.
TEST_F(CliDiffE2e, MissingFilesAreSaidOnStandardError) {
  PairImage p = Pair(2);
  WritePair(dir, p);
  const Result none = Cli("--diff");
  EXPECT_EQ(none.err,
            "tavelsetup: TAVEL.BAK: not found (./TAVEL.BAK)\n"
            "tavelsetup: AREAS.BAK: not found (./AREAS.BAK)\n");
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.status, 1);

  WriteFile(dir / "TAVEL.BAK", p.TavelBytes());
  p.areas.pop_back();
  WriteFile(dir / "AREAS.PRM", p.AreasBytes());
  fs::create_directories(dir / "sub");
  const Result areas = Cli("--diff=sub .");
  EXPECT_EQ(areas.err,
            "tavelsetup: TAVEL.PRM: not found (./sub/TAVEL.PRM)\n"
            "tavelsetup: AREAS.PRM: not found (./sub/AREAS.PRM)\n");
  EXPECT_EQ(areas.out, "");
  EXPECT_EQ(areas.status, 1);
  const Result tavel_only = Cli("--diff");
  EXPECT_EQ(tavel_only.err, "tavelsetup: AREAS.BAK: not found (./AREAS.BAK)\n");
  EXPECT_EQ(tavel_only.out, "");
  EXPECT_EQ(tavel_only.status, 1);
  // The backups of a pair whose AREAS.PRM is DROMO's stand beside it.
  fs::create_directories(dir / "prog");
  fs::create_directories(dir / "mail");
  WriteFile(dir / "prog" / "TAVEL.PRM", p.TavelBytes());
  WriteFile(dir / "prog" / "TAVEL.BAK", p.TavelBytes());
  WriteFile(dir / "mail" / "AREAS.PRM", p.AreasBytes());
  const Result dromo = Cli("--diff prog", "", {{"DROMO", (dir / "mail").string()}});
  EXPECT_EQ(dromo.err,
            "tavelsetup: AREAS.BAK: not found (" + (dir / "mail" / "AREAS.BAK").string() + ")\n");
}

// Trouble is status 2 with one line on standard error and nothing on
// standard output; so is a usage error.
TEST_F(CliDiffE2e, TroubleIsStatusTwo) {
  const PairImage p = Pair(2);
  const Bytes t = p.TavelBytes(), a = p.AreasBytes();
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::string args;
    std::string err;     // a part of standard error
    bool usage = false;  // then followed by the pointer to --help
  };
  const std::vector<Case> cases = {
      {"short TAVEL.PRM", [&] { WriteFile(dir / "TAVEL.PRM", Bytes(t.begin(), t.end() - 1)); },
       "--diff", "tavelsetup: error 100 (Disk read error): ./TAVEL.PRM"},
      {"short backup", [&] { WriteFile(dir / "TAVEL.BAK", Bytes(100)); }, "--diff",
       "tavelsetup: error 100 (Disk read error): ./TAVEL.BAK"},
      {"incomplete area",
       [&] {
         Bytes b = a;
         b.push_back(0);
         WriteFile(dir / "AREAS.PRM", b);
       },
       "--diff=.", "tavelsetup: error 100 (Disk read error): ./AREAS.PRM"},
      {"201 areas",
       [&] {
         Bytes b;
         for (int k = 0; k < 201; ++k) b.insert(b.end(), a.begin(), a.begin() + ar::kSize);
         WriteFile(dir / "AREAS.BAK", b);
       },
       "--diff", "tavelsetup: ./AREAS.BAK holds 201 areas"},
      {"unreadable file",
       [&] {
         fs::remove(dir / "AREAS.PRM");
         fs::create_directory(dir / "AREAS.PRM");
       },
       "--diff", "tavelsetup: error 5 (File access denied): ./AREAS.PRM"},
      {"bad JSON",
       [&] {
         WriteFile(dir / "x.json", Bytes{'{', '}'});
       },
       "--diff=x.json", "tavelsetup: x.json: .format: is missing"},
      {"JSON field", [] {}, "--diff=-",
       "tavelsetup: standard input: .areas[0].Kind: 300 does not fit in a byte (0-255)"},
      {"no OTHER", [] {}, "--diff=nothing.json", "tavelsetup: nothing.json: No such file"},
      {"no DIRECTORY", [] {}, "--diff nowhere", "tavelsetup: nowhere: No such file or directory"},
      {"unfinished save", [&] { WriteFile(dir / ".TAVEL.PRM.journal", Bytes{'x'}); }, "--diff",
       "tavelsetup: ./TAVEL.PRM: a save of the pair did not finish"},
      {"fields of no known size", [&] { WriteFile(dir / "x", Bytes(100)); }, "--fields x",
       "tavelsetup: x: 100 bytes, neither a TAVEL.PRM"},
      {"empty OTHER", [] {}, "--diff=", "tavelsetup: option '--diff' needs a file name", true},
      {"fields and a directory", [] {}, "--fields TAVEL.PRM .",
       "tavelsetup: option '--fields' takes no DIRECTORY", true},
      {"fields alone", [] {}, "--fields", "option '--fields' requires an argument", true},
      {"two actions", [] {}, "--diff --dump",
       "options '--diff' and '--dump' cannot be used together", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    WritePair(dir, p);
    c.setup();
    const Result r = Cli(c.args, "{\"format\": 1, \"areas\": [{\"Kind\": 300}]}");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.err), npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.usage ? 2 : 1) << r.err;
  }
  // Standard output that cannot be written: said once, status 2.
  PairImage changed = p;
  changed.params.Set(gp::SysOp, "Joe");
  WritePair(dir, changed, "TAVEL.BAK", "AREAS.BAK");
  WritePair(dir, p);
  const Result full =
      Sh(std::string("env -u TAVEL -u DROMO ") + TAVEL_BINARY + " --diff >/dev/full");
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.err, "tavelsetup: write error: No space left on device\n");
  const Result fields =
      Sh(std::string("env -u TAVEL -u DROMO ") + TAVEL_BINARY + " --fields TAVEL.PRM >/dev/full");
  EXPECT_EQ(fields.status, 2);
  EXPECT_EQ(fields.err, "tavelsetup: write error: No space left on device\n");
}

// OTHER and FILE that are neither a regular file nor a directory, whose read
// could wait for ever, are refused unread as --import refuses them.
TEST_F(CliDiffE2e, AFifoOrADeviceIsRefused) {
  WritePair(dir, Pair(2));
  ASSERT_EQ(::mkfifo((dir / "x.fifo").c_str(), 0600), 0);
  for (const std::string file : {"x.fifo", "/dev/null"}) {
    for (const std::string& args : {"--diff=" + file, "--fields " + file}) {
      SCOPED_TRACE(args);
      const Result r =
          Sh("env -u TAVEL -u DROMO timeout 10 " + std::string(TAVEL_BINARY) + " " + args);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "tavelsetup: " + file + ": not a regular file\n");
    }
  }
}

// Texts from the files and names from the command line reach the terminal
// with their control bytes escaped: a NUL in a record, an escape in the name
// of a directory (which no record can hold) and of a file.
TEST_F(CliDiffE2e, ControlBytesAreEscaped) {
  PairImage p = Pair(1);
  WritePair(dir, p, "TAVEL.BAK", "AREAS.BAK");
  p.areas[0].Set(ar::Title, std::string("A\0B", 3));
  WritePair(dir, p);
  const std::string odd = "d\x1b[31m";
  fs::create_directories(dir / odd);
  WriteFile(dir / odd / "AREAS.PRM", p.AreasBytes());
  const Result r = Cli("--diff");
  EXPECT_EQ(r.out, "AREAS.PRM: area 1 (AREA.1): Title: \"Area 1\" -> \"A\\0B\"\n");
  const Result other = Cli("--diff=" + ShellQuote(odd));
  EXPECT_EQ(other.status, 2);
  EXPECT_EQ(other.err,
            "tavelsetup: OTHER 'd\\x1b[31m' holds characters that code page 437 cannot write\n");
  for (const char* option : {"--diff=", "--fields="}) {
    const Result file = Cli(option + ShellQuote("x\x1b"));
    EXPECT_EQ(file.status, 2);
    EXPECT_EQ(file.err, "tavelsetup: x\\x1b: No such file or directory\n");
  }
  const Result fields = Cli("--fields AREAS.PRM");
  EXPECT_NE(fields.out.find("AREAS.PRM: area (AREA.1): Title: \"A\\0B\"\n"), npos) << fields.out;
}

// --diff takes neither lock: it runs while another copy holds the pair, and
// leaves every file as it was, creating none.
TEST_F(CliDiffE2e, TakesNoLockAndWritesNothing) {
  PairImage p = Pair(3);
  WritePair(dir, p, "TAVEL.BAK", "AREAS.BAK");
  p.params.Set(gp::SysOp, "Joe");
  WritePair(dir, p);
  ScriptedHost host;
  host.SetEnv("TAVEL", dir.string());
  SetHost(&host);
  PairLock held;
  const bool locked = !held.Acquire(Locate());
  const auto entries = Entries(dir);
  const auto stamp = fs::last_write_time(dir / "TAVEL.PRM");
  const Result r = Cli("--diff");
  const Result json = Cli("--diff=-", "{\"format\": 1}");
  const auto after = Entries(dir);
  held.Release();
  SetHost(nullptr);
  ASSERT_TRUE(locked);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "TAVEL.PRM: SysOp: \"\" -> \"Joe\"\n");
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(after, entries);
  EXPECT_EQ(fs::last_write_time(dir / "TAVEL.PRM"), stamp);
}

// --fields tells the four kinds of file apart by content and size.
TEST_F(CliDiffE2e, FieldsOfEachKindOfFile) {
  PairImage p = Pair(2);
  p.params.Set(gp::SysOp, "Joe");
  p.tavel_tail = {1};
  WritePair(dir, p, "T", "A");
  const Result dump_in = Cli("--dump");  // of the fixture's default pair
  ASSERT_EQ(dump_in.status, 0);
  WriteFile(dir / "all.json", Bytes(dump_in.out.begin(), dump_in.out.end()));
  WriteFile(dir / "empty", Bytes());

  const Result t = Cli("--fields T");
  EXPECT_EQ(t.status, 0);
  EXPECT_EQ(std::count(t.out.begin(), t.out.end(), '\n'), 101 + 1);  // the fields, the tail
  EXPECT_EQ(t.out.rfind("TAVEL.PRM: FormatVersion: 20\n", 0), 0u);
  EXPECT_NE(t.out.find("\nTAVEL.PRM: SysOp: \"Joe\"\n"), npos);
  EXPECT_NE(t.out.find("\nTAVEL.PRM: raw[7901]: 01\n"), npos);
  const Result a = Cli("--fields A");
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.out.rfind("AREAS.PRM: area (AREA.1): Title: \"Area 1\"\n", 0), 0u) << a.out;
  EXPECT_NE(a.out.find("\nAREAS.PRM: area (AREA.2): AkaNumber: 0\n"), npos);
  const Result j = Cli("--fields all.json");
  EXPECT_EQ(j.status, 0);
  EXPECT_EQ(j.out, Cli("--fields TAVEL.PRM").out + Cli("--fields AREAS.PRM").out);
  const Result e = Cli("--fields empty");
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.out, "");
}

// A new text over a longer one leaves the longer one's end after it, which
// --diff and --fields show only with --raw: the rename is one line.
TEST_F(CliDiffE2e, ARenameIsOneLineAndRawShowsTheSlack) {
  PairImage before = Pair(2), after = before;
  before.params.Set(gp::SysOp, "Joe");
  after.params.Set(gp::SysOp, "Ann Smith");
  after.params.Set(gp::SysOp, "Ann");
  after.areas[1].Set(ar::Title, "Area 2 of the whole region");
  after.areas[1].Set(ar::Title, "Two");
  WritePair(dir, after);
  WritePair(dir, before, "TAVEL.BAK", "AREAS.BAK");
  const std::string sysop = "TAVEL.PRM: SysOp: \"Joe\" -> \"Ann\"\n";
  const std::string title = "AREAS.PRM: area 2 (AREA.2): Title: \"Area 2\" -> \"Two\"\n";
  struct Case {
    const char* args;
    std::string out;
  } cases[] = {
      {"--diff", sysop + title},
      {"--diff --raw",
       sysop + "TAVEL.PRM: raw bytes changed: 23-28 (6 bytes)\n" + title +
           "AREAS.PRM: area 2 (AREA.2): raw bytes changed: 7-8, 10-13, 15-26 (18 bytes)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = Cli(c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
  }
  const Result fields = Cli("--fields TAVEL.PRM");
  EXPECT_EQ(fields.status, 0) << fields.err;
  EXPECT_NE(fields.out.find("\nTAVEL.PRM: SysOp: \"Ann\"\n"), npos);
  EXPECT_EQ(fields.out.find("raw["), npos) << fields.out;
  const Result raw = Cli("--fields TAVEL.PRM --raw");
  EXPECT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(raw.out, fields.out + "TAVEL.PRM: raw[23]: 20536d697468\n");
}

// The git commands of the recipe in a scratch repository of `dir`, none of
// the user's configuration read.
std::string Git(const fs::path& dir) {
  return "env -u GIT_DIR -u GIT_WORK_TREE HOME=" + ShellQuote(dir.string()) +
         " GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null git -c user.name=t -c user.email=t@t ";
}

// The lines a `git diff` takes away and adds, its file headers left out.
std::vector<std::string> ChangedLines(const std::string& diff) {
  std::vector<std::string> changed;
  std::istringstream lines(diff);
  for (std::string line; std::getline(lines, line);)
    if ((line[0] == '-' || line[0] == '+') && line.rfind("---", 0) != 0 &&
        line.rfind("+++", 0) != 0)
      changed.push_back(line);
  return changed;
}

// An area without a tag goes by its path in --fields: a new title, saved over
// a longer one, is one line in a git textconv diff, as is the user's new name.
TEST_F(CliDiffE2e, ARenameIsOneLineInGit) {
  const std::string git = Git(dir);
  PairImage p = Pair(2);
  p.params.Set(gp::SysOp, "Joe Smith");
  p.areas.push_back(Area("Local chat", ""));
  WritePair(dir, p);
  const std::string attributes = "*.PRM diff=tavel\n";
  WriteFile(dir / ".gitattributes", Bytes(attributes.begin(), attributes.end()));
  const Result init = Sh(git + "init -q . && " + git + "config diff.tavel.textconv " +
                         ShellQuote(std::string(TAVEL_BINARY) + " --fields") + " && " + git +
                         "add TAVEL.PRM AREAS.PRM .gitattributes && " + git + "commit -q -m one");
  ASSERT_EQ(init.status, 0) << init.err;

  // Saved as the full-screen program saves a shorter text: over the old one.
  p.params.Set(gp::SysOp, "Joe");
  p.areas[2].Set(ar::Title, "Chat");
  WritePair(dir, p);
  const Result d = Sh(git + "diff --no-color -U0 -- TAVEL.PRM AREAS.PRM");
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(ChangedLines(d.out),
            (std::vector<std::string>{
                "-AREAS.PRM: area (\"C:\\MAIL\\Local chat\\\"): Title: \"Local chat\"",
                "+AREAS.PRM: area (\"C:\\MAIL\\Local chat\\\"): Title: \"Chat\"",
                "-TAVEL.PRM: SysOp: \"Joe Smith\"",
                "+TAVEL.PRM: SysOp: \"Joe\"",
            }))
      << d.out;
}

// The recipe of the manual page in a real repository: a save's change shows
// in `git diff` as its field lines, and an area inserted before the others as
// its own lines only.
TEST_F(CliDiffE2e, FieldsAsGitTextconv) {
  const std::string git = Git(dir);
  WritePair(dir, Pair(3));
  const std::string attributes = "*.PRM diff=tavel\n";
  WriteFile(dir / ".gitattributes", Bytes(attributes.begin(), attributes.end()));
  const Result init = Sh(git + "init -q . && " + git + "config diff.tavel.textconv " +
                         ShellQuote(std::string(TAVEL_BINARY) + " --fields") + " && " + git +
                         "add TAVEL.PRM AREAS.PRM .gitattributes && " + git + "commit -q -m one");
  ASSERT_EQ(init.status, 0) << init.err;

  // A save through --load: a new SysOp, an area inserted first.
  const Result dump = Cli("--dump");
  ASSERT_EQ(dump.status, 0);
  nlohmann::json doc = nlohmann::json::parse(dump.out);
  doc["params"]["SysOp"] = "Joe Smith";
  doc["areas"].insert(
      doc["areas"].begin(),
      nlohmann::json{
          {"Title", "Local chat"}, {"Tag", "LOCAL.CHAT"}, {"Path", "C:\\CHAT\\"}, {"Kind", 1}});
  const Result load = Cli("--load -", doc.dump());
  ASSERT_EQ(load.status, 0) << load.err;

  const Result d = Sh(git + "diff --no-color -U0 -- TAVEL.PRM AREAS.PRM");
  ASSERT_EQ(d.status, 0) << d.err;
  const std::vector<std::string> changed = ChangedLines(d.out);
  // git lists AREAS.PRM first: the new area's lines, added, and nothing of
  // the areas after it; then the SysOp.
  ASSERT_GE(changed.size(), 9u) << d.out;
  const size_t areas = changed.size() - 2;
  for (size_t k = 0; k < areas; ++k)
    EXPECT_EQ(changed[k].rfind("+AREAS.PRM: area (LOCAL.CHAT): ", 0), 0u) << changed[k];
  EXPECT_EQ(changed[areas], "-TAVEL.PRM: SysOp: \"\"");
  EXPECT_EQ(changed[areas + 1], "+TAVEL.PRM: SysOp: \"Joe Smith\"");
  EXPECT_NE(d.out.find("+AREAS.PRM: area (LOCAL.CHAT): Title: \"Local chat\"\n"), npos) << d.out;
}

// The README's recipe for a repository of the pair: the backups shown
// field by field as the files are, and the side files (kept edits, locks,
// the journal, temporary files) kept out of git.
TEST_F(CliDiffE2e, TheGitRecipeShowsTheBackupsAndKeepsTheSideFilesOut) {
  const std::string git = Git(dir);
  WritePair(dir, Pair(2));
  const std::string attributes = "*.PRM diff=tavel\n*.BAK diff=tavel\n";
  const std::string ignore = "TAVEL.PRM.save*\n.*.lock\n.*.journal\n.*.tmp\n";
  WriteFile(dir / ".gitattributes", Bytes(attributes.begin(), attributes.end()));
  WriteFile(dir / ".gitignore", Bytes(ignore.begin(), ignore.end()));
  ASSERT_EQ(Cli("--load -", R"({"format": 1, "params": {"SysOp": "Ann"}})").status, 0);
  const Result init = Sh(git + "init -q . && " + git + "config diff.tavel.textconv " +
                         ShellQuote(std::string(TAVEL_BINARY) + " --fields") + " && " + git +
                         "add -A && " + git + "commit -q -m one");
  ASSERT_EQ(init.status, 0) << init.err;
  ASSERT_EQ(Cli("--load -", R"({"format": 1, "params": {"SysOp": "Bob"}})").status, 0);
  const Result d = Sh(git + "diff --no-color -U0 -- TAVEL.BAK");
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(d.out.find("Binary files"), npos) << d.out;
  EXPECT_NE(d.out.find("-TAVEL.PRM: SysOp: \"\"\n+TAVEL.PRM: SysOp: \"Ann\"\n"), npos) << d.out;

  for (const char* side : {"TAVEL.PRM.save", "TAVEL.PRM.save.1", ".TAVEL.PRM.lock",
                           ".AREAS.PRM.lock", ".TAVEL.PRM.journal", ".TAVEL.PRM.4242.1.tmp"})
    WriteFile(dir / side, Bytes{'x'});
  const Result status = Sh(git + "status --porcelain --untracked-files=all");
  ASSERT_EQ(status.status, 0) << status.err;
  EXPECT_EQ(status.out, " M TAVEL.BAK\n M TAVEL.PRM\n") << status.out;
}

// The usage and the manual page name both options, the exit statuses and
// the git recipe.
TEST_F(CliDiffE2e, HelpAndManualPage) {
  const std::string usage = Cli("--help").out;
  for (const char* part : {"--diff[=OTHER]", "--fields=FILE", "--raw", "TAVEL.BAK", "2 trouble"})
    EXPECT_NE(usage.find(part), npos) << part;
  const Bytes page = ReadFile(fs::path(TAVEL_SOURCE_DIR) / "docs" / "tavelsetup.1");
  const std::string man(page.begin(), page.end());
  for (const char* part : {".BR \\-\\-diff [ =\\fIOTHER\\fP ]", ".BI \\-\\-fields \" FILE\"",
                           ".B \\-\\-raw", ".SH COMPARING", "git config diff.tavel.textconv",
                           "\\(aq*.PRM diff=tavel\\(aq", "1 when something differs"})
    EXPECT_NE(man.find(part), npos) << part;
}

// Two pairs of 200 areas, every area moved and changed: --diff is quicker
// than --dump of both (the best of five runs of each).
TEST_F(CliDiffE2e, DiffOfTwoFullPairsIsQuickerThanDumpOfBoth) {
  PairImage before = Pair(200), after = before;
  std::reverse(after.areas.begin(), after.areas.end());
  for (AreaRec& a : after.areas) a.Set(ar::OriginNumber, 2);
  WritePair(dir / "a", before);
  WritePair(dir / "b", after);
  // The two measured in turn, so that a busy machine slows both alike.
  double diff = 1e9, dumps = 1e9;
  auto seconds = [&](const std::vector<std::string>& commands) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& c : commands) EXPECT_LE(Cli(c).status, 1) << c;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (int run = 0; run < 5; ++run) {
    diff = std::min(diff, seconds({"--diff=b a"}));
    dumps = std::min(dumps, seconds({"--dump a", "--dump b"}));
  }
  EXPECT_LT(diff, dumps);
  const Result r = Cli("--diff=b a");
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 199 + 200) << r.out.substr(0, 400);
}

}  // namespace
}  // namespace tavel::test
