// --import on the command line: a whole set-up from AREAS.BBS and an echo
// list, the same import again, the limit of 200 areas, --update and
// --dry-run, inputs refused whole, garbage lines, and the FOLDER.FD and
// MESSAGES.RA imports against the Area menu's imports of the same files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/param_files.h"
#include "config/records.h"
#include "e2e/cli_support.h"
#include "platform/scripted_host.h"
#include "store/fields.h"
#include "support/files.h"
#include "support/tmux.h"

namespace tavel::test {
namespace {

using namespace std::string_literals;
constexpr auto npos = std::string::npos;
const std::string kProgram = std::string("env -u TAVEL -u DROMO -u COMSPEC ") + TAVEL_BINARY;

// An area as an AREAS.BBS line makes it.
AreaRec EchoArea(const std::string& tag, const std::string& title, const std::string& path) {
  AreaRec a;
  DefaultArea(a, "");
  a.Set(ar::Kind, kKindEcho);
  a.Set(ar::Tag, tag);
  a.Set(ar::Path, path);
  a.Set(ar::Title, title);
  a.Set(ar::OriginNumber, 1);
  return a;
}

Bytes Join(const std::vector<AreaRec>& areas) {
  Bytes b;
  for (const AreaRec& a : areas) b.insert(b.end(), a.bytes.begin(), a.bytes.end());
  return b;
}

std::string Number(int k) {
  char text[8];
  std::snprintf(text, sizeof text, "%03d", k);
  return text;
}

size_t Lines(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

class CliImportE2e : public CliE2e {
 protected:
  void Write(const std::string& name, const std::string& text) {
    WriteFile(dir / name, Bytes(text.begin(), text.end()));
  }
  // An AREAS.BBS of the tags echo.FIRST to echo.LAST (lower case, as tossers
  // write them) in the directories ECHO\Annn.
  static std::string Bbs(int first, int last) {
    std::string text = "My BBS ! 2:280/1\n";
    for (int k = first; k <= last; ++k)
      text += "ECHO\\A" + Number(k) + " echo." + Number(k) + " 2:280/2\n";
    return text;
  }
  // The pair as it is now, to see that nothing was written.
  struct Pair {
    Bytes tavel, areas;
    bool operator==(const Pair&) const = default;
  };
  Pair Now() { return {Tavel(), AreasFile()}; }
  bool AnyBackup() { return fs::exists(dir / "TAVEL.BAK") || fs::exists(dir / "AREAS.BAK"); }
};

// 150 areas from a tosser's list with CR LF line ends, comments, its origin
// line, Squish bases and passthru areas, titled from the network's echo list:
// appended after the area there was, clean for --check. The same import again
// adds nothing and writes nothing.
TEST_F(CliImportE2e, AWholeSetUpFromAreasBbsAndAnEchoList) {
  const Bytes old_areas = AreasFile(), old_tavel = Tavel();
  std::string bbs = "; AREAS.BBS of the test system\r\n\r\nMy BBS, Testville ! 2:280/1\r\n";
  std::string na = "; The echoes of the test net\n";
  std::vector<AreaRec> expected = {AreaRec()};
  std::copy(old_areas.begin(), old_areas.end(), expected[0].bytes.begin());
  for (int k = 1; k <= 150; ++k) {
    const std::string n = Number(k), path = "ECHO\\A" + n;
    fs::create_directories(dir / "ECHO" / ("A" + n));
    bbs += path + "  echo." + n + " 2:280/2 2:280/3\r\n";
    if (k % 50 == 0)
      bbs += "#PASS\\P" + n + " PASS." + n + " 2:280/9\r\n$SQ\\S" + n + " SQ." + n + "\r\n";
    const std::string title = k == 7 ? "The seventh echo, whose description is far too long"
                                     : "Echo number " + std::to_string(k);
    na += "ECHO." + n + "\t" + title + "\n";
    expected.push_back(EchoArea("ECHO." + n, title.substr(0, 40), path));
  }
  Write("AREAS.BBS", bbs);
  Write("FIDONET.NA", na);

  Result r = Cli("--import=areas.bbs:AREAS.BBS --titles=FIDONET.NA");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tavelsetup: AREAS.BBS line 54: PASS.050: passthru area; not imported\n"
            "tavelsetup: AREAS.BBS line 55: SQ.050: Squish base, not a directory of messages; "
            "not imported\n"
            "tavelsetup: AREAS.BBS line 106: PASS.100: passthru area; not imported\n"
            "tavelsetup: AREAS.BBS line 107: SQ.100: Squish base, not a directory of messages; "
            "not imported\n"
            "tavelsetup: AREAS.BBS line 158: PASS.150: passthru area; not imported\n"
            "tavelsetup: AREAS.BBS line 159: SQ.150: Squish base, not a directory of messages; "
            "not imported\n"
            "tavelsetup: FIDONET.NA line 8: ECHO.007: title cut to 40 characters\n");
  const Bytes saved = AreasFile();
  ASSERT_EQ(saved.size(), 151 * ar::kSize);
  EXPECT_TRUE(saved == Join(expected));
  EXPECT_TRUE(ReadFile(dir / "AREAS.BAK") == old_areas);
  EXPECT_TRUE(Tavel() == old_tavel);
  EXPECT_FALSE(fs::exists(dir / "TAVEL.BAK"));

  r = Cli("--check");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");

  r = Cli("--import=areas.bbs:AREAS.BBS --import=na:FIDONET.NA");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("tavelsetup: ECHO.001: already area 2, not added\n"), npos) << r.err;
  EXPECT_NE(r.err.find("tavelsetup: ECHO.150: already area 151, not added\n"), npos);
  EXPECT_EQ(Lines(r.err), 6 + 150 + 1u);
  EXPECT_EQ(r.err.substr(r.err.size() - 30), "tavelsetup: nothing to change\n");
  EXPECT_TRUE(AreasFile() == saved);
  EXPECT_TRUE(ReadFile(dir / "AREAS.BAK") == old_areas);  // no second save
}

// Where there is no pair, the import makes both files: the default TAVEL.PRM
// and an AREAS.PRM of the imported areas alone.
TEST_F(CliImportE2e, WithoutAPairTheImportMakesOne) {
  fs::create_directory(dir / "new");
  Write("AREAS.BBS", Bbs(1, 2));
  const Result r = Cli("--import=areas.bbs:AREAS.BBS new");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(ReadFile(dir / "new" / "TAVEL.PRM") == Tavel());
  EXPECT_TRUE(ReadFile(dir / "new" / "AREAS.PRM") ==
              Join({EchoArea("ECHO.001", "ECHO.001", "ECHO\\A001"),
                    EchoArea("ECHO.002", "ECHO.002", "ECHO\\A002")}));

  // Nothing to import: nothing is made.
  fs::create_directory(dir / "empty");
  Write("PASS.BBS", "Origin\n#P PASS.ONLY\n");
  const Result none = Cli("--import=areas.bbs:PASS.BBS empty");
  EXPECT_EQ(none.status, 0);
  EXPECT_NE(none.err.find("tavelsetup: nothing to change\n"), npos) << none.err;
  EXPECT_TRUE(fs::is_empty(dir / "empty"));
}

// The result is checked whole: past 200 areas nothing is imported, whatever
// the files; areas already there do not count twice.
TEST_F(CliImportE2e, MoreThanTwoHundredAreasRefuseTheWholeImport) {
  const Pair before = Now();
  Write("MANY.BBS", Bbs(1, 213));
  Write("FOLDER.FD", std::string(250 * 122, '\0'));
  Write("HALF.BBS", Bbs(1, 100));
  struct Case {
    const char* args;
    const char* err;
  } refused[] = {
      {"--import=areas.bbs:MANY.BBS", "tavelsetup: 214 areas after the import, at most 200\n"},
      {"--import=folder.fd:FOLDER.FD", "tavelsetup: 251 areas after the import, at most 200\n"},
      {"--import=areas.bbs:HALF.BBS --import=folder.fd:FOLDER.FD",
       "tavelsetup: 351 areas after the import, at most 200\n"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.args);
    const Result r = Cli(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(Now() == before);
    EXPECT_FALSE(AnyBackup());
  }

  Write("FULL.BBS", Bbs(1, 199));
  Result r = Cli("--import=areas.bbs:FULL.BBS");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(AreasFile().size(), 200 * ar::kSize);
  // The 199 again are not added; one new one is one too many.
  const Pair full = Now();
  Write("ONE.MORE.BBS", Bbs(1, 200));
  r = Cli("--import=areas.bbs:ONE.MORE.BBS");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.substr(r.err.find("tavelsetup: 201")),
            "tavelsetup: 201 areas after the import, at most 200\n");
  EXPECT_TRUE(Now() == full);
}

// --dry-run says what would change and writes nothing; --update takes the
// path and title of an area already there, but never changes a passthru
// area; the tag stays as it was.
TEST_F(CliImportE2e, DryRunAndUpdate) {
  std::vector<AreaRec> areas(3);
  const Bytes first = AreasFile();
  std::copy(first.begin(), first.end(), areas[0].bytes.begin());
  areas[1] = EchoArea("fido.sysop", "Old title", "OLD");
  areas[2] = EchoArea("PASS.ECHO", "", "P");
  areas[2].Set(ar::Kind, kKindPassthru);
  WriteFile(dir / "AREAS.PRM", Join(areas));
  Write("AREAS.BBS", "Origin\nNEW\\SYSOP FIDO.SYSOP\nNEW\\PASS PASS.ECHO\nNEW\\ADDED new.echo\n");
  Write("FIDONET.NA", "FIDO.SYSOP Sysops\nNEW.ECHO A new echo\n");
  const Pair before = Now();
  const std::string import = "--import=areas.bbs:AREAS.BBS --titles=FIDONET.NA ";
  // In the line form of --diff.
  const std::string added = "AREAS.PRM: area 4 added: \"A new echo\" (NEW.ECHO)\n";

  // A dry run that would change something ends with 1.
  Result r = Cli(import + "--dry-run");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, added);
  EXPECT_EQ(r.err,
            "tavelsetup: FIDO.SYSOP: already area 2, not added\n"
            "tavelsetup: PASS.ECHO: already area 3, not added\n");
  EXPECT_TRUE(Now() == before);
  EXPECT_FALSE(AnyBackup());

  r = Cli(import + "--update --dry-run");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "AREAS.PRM: area 2 (fido.sysop): Title: \"Old title\" -> \"Sysops\"\n"
            "AREAS.PRM: area 2 (fido.sysop): Path: \"OLD\" -> \"NEW\\SYSOP\"\n" +
                added);
  EXPECT_EQ(r.err, "tavelsetup: PASS.ECHO: area 3 is a passthru area, not changed\n");
  EXPECT_TRUE(Now() == before);
  EXPECT_FALSE(AnyBackup());

  r = Cli(import + "--update");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  areas[1].Set(ar::Path, "NEW\\SYSOP");
  areas[1].Set(ar::Title, "Sysops");
  areas.push_back(EchoArea("NEW.ECHO", "A new echo", "NEW\\ADDED"));
  EXPECT_TRUE(AreasFile() == Join(areas));
  EXPECT_TRUE(ReadFile(dir / "AREAS.BAK") == before.areas);

  // A second time nothing changes, and a dry run says so.
  const Pair after = Now();
  for (const char* extra : {"--update", "--update --dry-run"}) {
    r = Cli(import + extra);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("tavelsetup: nothing to change\n"), npos) << r.err;
    EXPECT_TRUE(Now() == after);
  }
}

// A tag that a second list names again, in any case, is the area the first
// list added: it is added once, and the line says so; with --update the
// second list sets its path instead, as for an area AREAS.PRM had.
TEST_F(CliImportE2e, ATagListedInTwoFilesIsAddedOnce) {
  const Bytes first = AreasFile();
  Write("ONE.BBS", "Origin\nONE\\A echo.a\nONE\\B echo.b\n");
  Write("TWO.BBS", "Origin\nTWO\\B ECHO.B\nTWO\\C echo.c\n");
  AreaRec kept;
  std::copy(first.begin(), first.end(), kept.bytes.begin());
  const AreaRec one_a = EchoArea("ECHO.A", "ECHO.A", "ONE\\A"),
                one_b = EchoArea("ECHO.B", "ECHO.B", "ONE\\B"),
                two_c = EchoArea("ECHO.C", "ECHO.C", "TWO\\C");
  const struct {
    const char* args;
    std::vector<AreaRec> areas;
    std::string err;
  } cases[] = {
      {"--import=areas.bbs:ONE.BBS --import=areas.bbs:TWO.BBS",
       {kept, one_a, one_b, two_c},
       "tavelsetup: ECHO.B: already area 3, not added\n"},
      {"--import=areas.bbs:ONE.BBS --import=areas.bbs:TWO.BBS --update",
       {kept, one_a, EchoArea("ECHO.B", "ECHO.B", "TWO\\B"), two_c},
       ""},
      {"--import=areas.bbs:ONE.BBS --import=areas.bbs:ONE.BBS",
       {kept, one_a, one_b},
       "tavelsetup: ECHO.A: already area 2, not added\n"
       "tavelsetup: ECHO.B: already area 3, not added\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    WriteFile(dir / "AREAS.PRM", first);
    const Result r = Cli(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(AreasFile() == Join(c.areas));
  }
}

// The import keeps to the lock of the full-screen program: while another copy
// holds the pair it writes nothing and ends with the sharing violation.
TEST_F(CliImportE2e, WhileAnotherCopyHoldsThePairNothingIsWritten) {
  Write("AREAS.BBS", Bbs(1, 2));
  const Pair before = Now();
  const Result r = CliWhileLocked("--import=areas.bbs:AREAS.BBS");
  EXPECT_EQ(r.status, 32);
  EXPECT_NE(r.err.find("tavelsetup: ./TAVEL.PRM is in use by another tavelsetup (process " +
                       std::to_string(getpid()) + ")"),
            npos)
      << r.err;
  EXPECT_TRUE(Now() == before);
  EXPECT_FALSE(AnyBackup());
  EXPECT_EQ(Cli("--import=areas.bbs:AREAS.BBS").status, 0);
  EXPECT_EQ(AreasFile().size(), 3 * ar::kSize);
}

// Inputs that cannot be used stop the import before the pair is opened:
// a clear line, exit 1, nothing written.
TEST_F(CliImportE2e, InputsThatCannotBeUsedWriteNothing) {
  const Pair before = Now();
  Write("GOOD.BBS", Bbs(1, 3));
  fs::create_directory(dir / "LISTS");
  ASSERT_EQ(mkfifo((dir / "PIPE.NA").c_str(), 0600), 0);
  Write("HUGE.NA", std::string((4 << 20) + 1, 'x'));
  Write("SPARSE.BBS", "");
  std::error_code ec;
  fs::resize_file(dir / "SPARSE.BBS", uintmax_t{1} << 40, ec);  // a terabyte, never read
  if (ec) Write("SPARSE.BBS", std::string((4 << 20) + 1, '\n'));
  Write("SHORT.FD", std::string(250, '\x01'));
  Write("SHORT.RA", std::string(129, '\x01'));
  Write("WIDE.BBS", Bbs(1, 1001));
  std::string echoes;
  for (int k = 0; k <= 20000; ++k) echoes += "E" + std::to_string(k) + " d\n";
  Write("LONG.NA", echoes);
  struct Case {
    std::string args;
    std::string err;
  } cases[] = {
      {"--import=areas.bbs:NONE.BBS", "tavelsetup: NONE.BBS: File not found\n"},
      {"--import=areas.bbs:GOOD.BBS --titles=LISTS", "tavelsetup: LISTS: Is a directory\n"},
      {"--import=areas.bbs:GOOD.BBS --titles=PIPE.NA", "tavelsetup: PIPE.NA: not a regular file\n"},
      {"--import=areas.bbs:GOOD.BBS --titles=HUGE.NA",
       "tavelsetup: HUGE.NA: more than 4 MB, far more than an area list; not read\n"},
      {"--import=areas.bbs:SPARSE.BBS",
       "tavelsetup: SPARSE.BBS: more than 4 MB, far more than an area list; not read\n"},
      {"--import=folder.fd:SHORT.FD",
       "tavelsetup: SHORT.FD: 250 bytes, not a whole number of 122-byte records; nothing "
       "imported\n"},
      {"--import=areas.bbs:GOOD.BBS --import=messages.ra:SHORT.RA",
       "tavelsetup: SHORT.RA: 129 bytes, not a whole number of 128-byte records; nothing "
       "imported\n"},
      {"--import=areas.bbs:WIDE.BBS",
       "tavelsetup: WIDE.BBS: more than 1000 areas, far more than the table holds; nothing "
       "imported\n"},
      {"--import=areas.bbs:GOOD.BBS --titles=LONG.NA",
       "tavelsetup: LONG.NA: more than 20000 echoes; not read\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = Cli(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(Now() == before);
    EXPECT_FALSE(AnyBackup());
  }

  // An AREAS.PRM cut inside a record is not appended to.
  Bytes cut = AreasFile();
  cut.resize(cut.size() + 100, 0);
  WriteFile(dir / "AREAS.PRM", cut);
  const Result r = Cli("--import=areas.bbs:GOOD.BBS");
  EXPECT_EQ(r.status, 100);
  EXPECT_NE(r.err.find("AREAS.PRM"), npos) << r.err;
  EXPECT_TRUE(AreasFile() == cut);
  EXPECT_FALSE(AnyBackup());
}

// Lines of garbage, NUL bytes, a line of a megabyte, CR LF and LF: each line
// that cannot be read is named, and the others are imported.
TEST_F(CliImportE2e, GarbageLinesAreNamedAndTheRestIsImported) {
  std::string garbage;
  for (int i = 0; i < 3000; ++i) garbage += char(i * 37 % 256 == '\n' ? 0 : i * 37 % 256);
  const std::string bbs = "Origin\r\nECHO\\A001 ONE\r\nECHO\\A002 NUL\0BYTE\n"s + garbage + "\n" +
                          std::string(1 << 20, 'm') + "\nECHO\\A003 three\n";
  Write("AREAS.BBS", bbs);
  const Result r = Cli("--import=areas.bbs:AREAS.BBS");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.err), 3u) << r.err;
  EXPECT_NE(r.err.find("tavelsetup: AREAS.BBS line 3: NUL\\0BYTE: line holds control characters; "
                       "not imported\n"),
            npos)
      << r.err;
  EXPECT_NE(r.err.find("tavelsetup: AREAS.BBS line 4: "), npos);
  EXPECT_NE(r.err.find("tavelsetup: AREAS.BBS line 5: " + std::string(40, 'm') +
                       "...: line longer than 4096 bytes; not imported\n"),
            npos);
  const Bytes areas = AreasFile();
  ASSERT_EQ(areas.size(), 3 * ar::kSize);
  AreaRec last;
  std::copy(areas.end() - ar::kSize, areas.end(), last.bytes.begin());
  EXPECT_TRUE(last == EchoArea("THREE", "THREE", "ECHO\\A003"));
}

TEST_F(CliImportE2e, WrongUsageExits2) {
  const struct {
    const char* args;
    const char* err;
  } cases[] = {
      {"--import=bogus:FILE",
       "tavelsetup: 'bogus:FILE' is not KIND:FILE, KIND one of folder.fd, messages.ra, areas.bbs, "
       "na, fidoconfig\n"},
      {"--import=areas.bbs",
       "tavelsetup: 'areas.bbs' is not KIND:FILE, KIND one of folder.fd, "
       "messages.ra, areas.bbs, na, fidoconfig\n"},
      {"--import=areas.bbs:",
       "tavelsetup: 'areas.bbs:' is not KIND:FILE, KIND one of folder.fd, "
       "messages.ra, areas.bbs, na, fidoconfig\n"},
      {"--import=na:FIDONET.NA",
       "tavelsetup: an echo list gives titles to imported areas: '--import' of folder.fd, "
       "messages.ra, areas.bbs or fidoconfig is needed\n"},
      {"--titles=FIDONET.NA", "tavelsetup: options '--titles' and '--update' need '--import'\n"},
      {"--check --dry-run",
       "tavelsetup: option '--dry-run' needs '--load', '--import', '--restore', "
       "'--export-areas', '--set' or '--delete-area'\n"},
      {"--diff --dry-run",
       "tavelsetup: option '--dry-run' needs '--load', '--import', '--restore', "
       "'--export-areas', '--set' or '--delete-area'\n"},
      {"--import=na:X --dump",
       "tavelsetup: options '--import' and '--dump' cannot be used together\n"},
  };
  const Pair before = Now();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = Cli(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string(c.err) + "Try 'tavelsetup --help' for more information.\n");
  }
  EXPECT_TRUE(Now() == before);
  // Kinds are known in any case, and --help names the options.
  Write("A.BBS", Bbs(1, 1));
  EXPECT_EQ(Cli("--import=AREAS.BBS:A.BBS --dry-run").status, 1);
  const std::string usage = Cli("--help").out;
  for (const char* option : {"--import=KIND:FILE", "--titles=FILE", "--update", "--dry-run",
                             "folder.fd", "messages.ra", "areas.bbs", "na", "fidoconfig"})
    EXPECT_NE(usage.find(option), npos) << option;
}

// FOLDER.FD and MESSAGES.RA records of every kind: the command line's import
// gives the bytes the Area menu's Alt-F and Alt-R give, on the last area.
TEST_F(CliImportE2e, RecordImportsGiveWhatTheAreaMenuGives) {
  auto folder = [](const std::string& path, const std::string& title, uint32_t flags,
                   uint16_t board) {
    std::string r(122, '\0');
    r.replace(0, path.size(), path);
    r.replace(65, title.size(), title);
    for (int i = 0; i < 4; ++i) r[size_t(107 + i)] = char(flags >> (8 * i));
    r[120] = char(board & 0xFF);
    r[121] = char(board >> 8);
    return r;
  };
  auto ra = [](const std::string& name, uint8_t type) {
    std::string r(128, '\x55');
    r[0] = char(name.size());
    r.replace(1, name.size(), name);
    r[41] = char(type);
    return r;
  };
  const uint32_t board = 1u << 28, local = 1u << 30, echo = 1u << 31;
  Write("FOLDER.FD", folder("C:\\MAIL\\NET", "Netmail", 0, 0) +
                         folder("c:\\lower\\echo", "Echo folder", echo, 0) +
                         folder("x", "Board seven", board, 7) + folder("l", "Local", local, 0) +
                         folder("b", "Both", local | echo, 0) +
                         folder(std::string(65, 'p'), std::string(42, 't'), 0, 0));
  Write("MESSAGES.RA",
        ra("RA local", 0) + ra("", 2) + ra("RA echo", 2) + ra("RA net", 1) + ra("RA other", 5));
  fs::create_directory(dir / "cli");
  for (const char* f : {"TAVEL.PRM", "AREAS.PRM", "FOLDER.FD", "MESSAGES.RA"})
    fs::copy_file(dir / f, dir / "cli" / f);

  const Result r = Sh("cd cli && " + kProgram +
                      " --import=folder.fd:FOLDER.FD --import=messages.ra:MESSAGES.RA");
  ASSERT_EQ(r.status, 0) << r.err;

  TmuxSession tv(TAVEL_BINARY, dir.string(), {});
  ASSERT_TRUE(tv.WaitFor("Velmor SetUp")) << tv.ScreenText();
  tv.Keys("Space");
  ASSERT_TRUE(tv.WaitFor(" Display program information")) << tv.ScreenText();
  tv.Keys("Right Right Right");
  ASSERT_TRUE(tv.WaitFor(" Areas manager")) << tv.ScreenText();
  tv.Keys("End M-f");
  ASSERT_TRUE(tv.WaitFor("Please enter correct FOLDER.FD path & filename:")) << tv.ScreenText();
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor("   7 " + std::string(40, 't'))) << tv.ScreenText();
  tv.Keys("End M-r");
  ASSERT_TRUE(tv.WaitFor("Please enter correct MESSAGES.RA path & filename:")) << tv.ScreenText();
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor("  11 RA other")) << tv.ScreenText();
  tv.Keys("Escape");
  ASSERT_TRUE(tv.WaitFor("Save changes ? (Y/N) : ")) << tv.ScreenText();
  tv.Text("y");
  ASSERT_EQ(tv.WaitExit(), 0) << tv.ScreenText();

  const Bytes menu = AreasFile();
  EXPECT_EQ(menu.size(), 11 * ar::kSize);
  EXPECT_TRUE(ReadFile(dir / "cli" / "AREAS.PRM") == menu);
}

}  // namespace
}  // namespace tavel::test
