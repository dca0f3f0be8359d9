// The pair of parameter files against everything else on the machine: a
// second copy of the program, another program writing the files between load
// and save, a signal in the middle of a save, a save that fails half way, and
// files that are links, devices, hard links, sparse or carry attributes. Each
// time both files stay whole and the edits stay in memory.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/param_files.h"
#include "config/records.h"
#include "hardening/hardening_support.h"
#include "platform/dosfs.h"
#include "platform/file_io.h"
#include "platform/replace.h"
#include "platform/scripted_host.h"
#include "platform/text_file.h"
#include "screen/console.h"
#include "session/state.h"
#include "store/fields.h"
#include "support/bounded_wait.h"
#include "support/tmux.h"

namespace tavel::hardening {
namespace {

uint8_t Attr(int col, int row) {
  return LiveScreen()[CellOffset(col, row) + 1];
}

Bytes Tavel(const std::string& sysop, int version = 20) {
  GlobalParams p;
  DefaultParams(p);
  p.Set(gp::FormatVersion, version);
  p.Set(gp::SysOp, sysop);
  return Bytes(p.bytes.begin(), p.bytes.end());
}
Bytes AreasOf(int count, const std::string& prefix) {
  Bytes data;
  for (int k = 1; k <= count; ++k) {
    AreaRec a;
    DefaultArea(a, "");
    a.Set(ar::Title, prefix + std::to_string(k));
    data.insert(data.end(), a.bytes.begin(), a.bytes.end());
  }
  return data;
}

class PairSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeScratch("pair");
    prog = root / "prog";
    fs::create_directories(prog);
    SetHost(&host);
    ResetConsole();
    LiveScreen().fill(0);
    ResetState();
    host.SetEnv("TAVEL", prog.string());
  }
  void TearDown() override {
    SetSavePauseHook(nullptr);
    ResetState();
    SetHost(nullptr);
    RemoveScratch();
  }
  void RemoveScratch() {
    std::error_code ec;
    fs::permissions(root, fs::perms::all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }
  // An old format, so that leaving always asks to save.
  void WriteFiles(int areas = 2) {
    WriteFile(prog / "TAVEL.PRM", Tavel("Old Sysop", 19));
    WriteFile(prog / "AREAS.PRM", AreasOf(areas, "Area "));
  }
  // Loads through the program's own loader, as at start.
  void Load() {
    bool cancelled = true;
    LoadParamFiles(cancelled);
    ASSERT_FALSE(cancelled);
  }
  std::vector<std::string> Temporaries(const fs::path& dir) {
    std::vector<std::string> temps;
    for (const auto& name : Names(dir))
      if (name.find(".tmp") != std::string::npos) temps.push_back(name);
    return temps;
  }

  ScriptedHost host;
  fs::path root, prog;
};

// ---- One copy at a time ------------------------------------------------------

TEST_F(PairSafety, TheLockCoversThePairAndNamesTheFileShared) {
  const test::Watchdog watchdog(30, "a lock conflict", [this] { RemoveScratch(); });
  const fs::path mail = root / "mail", other = root / "other";
  fs::create_directories(mail);
  fs::create_directories(other);
  WriteFile(prog / "TAVEL.PRM", Tavel("A"));
  WriteFile(mail / "AREAS.PRM", AreasOf(1, "Mail "));
  WriteFile(other / "TAVEL.PRM", Tavel("B"));
  host.SetEnv("DROMO", mail.string());
  const ParamLocation first = LocateParamFiles();
  EXPECT_EQ(first.areas, mail.string() + "\\AREAS.PRM");
  ParamLock held;
  ASSERT_FALSE(held.Acquire(first));

  // The same pair, and a pair of another TAVEL directory with the same DROMO.
  ParamLock second;
  auto conflict = second.Acquire(first);
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict->file, "TAVEL.PRM");
  EXPECT_EQ(conflict->pid, long(getpid()));
  host.SetEnv("TAVEL", other.string());
  const ParamLocation shared = LocateParamFiles();
  conflict = second.Acquire(shared);
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict->file, "AREAS.PRM");
  EXPECT_EQ(FatalMessage(ParamFilesInUse(*conflict)),
            "tavelsetup: AREAS.PRM is in use by another tavelsetup (process " +
                std::to_string(getpid()) + ")");

  // A holder with both files in the directory of our AREAS.PRM only shares
  // that one; the lock survives the renames of a save; it ends with Release.
  ParamLock third;
  host.SetEnv("TAVEL", mail.string());
  WriteFile(mail / "TAVEL.PRM", Tavel("C"));
  held.Release();
  ASSERT_FALSE(third.Acquire(LocateParamFiles()));
  host.SetEnv("TAVEL", prog.string());
  conflict = second.Acquire(first);
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict->file, "AREAS.PRM");
  dos::ReplaceFile(mail.string() + "/AREAS.PRM", AreasOf(2, "New "));
  EXPECT_TRUE(second.Acquire(first));
  third.Release();
  EXPECT_FALSE(second.Acquire(first));
}

// The lock needs the right to write the pair: a user who may only read it
// (here: nobody, with the directory and the files root's) takes no lock,
// even with the directory flocked or with the lock files that a killed copy
// of the sysop left behind, and keeps the sysop out of nothing; the sysop's
// own second copy is still kept out, and named.
TEST_F(PairSafety, AUserWhoMayNotWriteThePairKeepsNoOneOut) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  const test::Watchdog watchdog(30, "a lock conflict", [this] { RemoveScratch(); });
  WriteFiles();
  ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(prog.c_str(), 0755), 0);
  const ParamLocation where = LocateParamFiles();
  const pid_t test_process = getpid();
  for (const bool left_behind : {false, true}) {
    SCOPED_TRACE(left_behind ? "lock files of a killed copy" : "no lock files");
    if (left_behind) {
      test::ChildProcess killed([&](int ready) {
        ParamLock lock;
        const char c = lock.Acquire(where) ? 'n' : 'y';
        if (::write(ready, &c, 1) != 1) _exit(251);
        ::pause();
      });
      ASSERT_EQ(killed.Ready(), 'y') << "the sysop's first copy could not take the lock";
      killed.Kill();
      ASSERT_EQ(Names(prog), (std::vector<std::string>{".AREAS.PRM.lock", ".TAVEL.PRM.lock",
                                                       "AREAS.PRM", "TAVEL.PRM"}));
    }
    test::ChildProcess reader([&](int ready) {
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) _exit(250);
      test::DieWith(test_process);
      ParamLock lock;
      const bool taken = !lock.Acquire(where);
      const int dir = ::open(prog.c_str(), O_RDONLY | O_DIRECTORY);
      const bool flocked = dir >= 0 && ::flock(dir, LOCK_EX) == 0;
      const bool made = !left_behind && fs::exists(prog / ".TAVEL.PRM.lock");
      const char c = taken && flocked && !made ? 'y' : 'n';
      if (::write(ready, &c, 1) != 1) _exit(251);
      ::pause();
    });
    EXPECT_EQ(reader.Ready(), 'y') << "the reader could not try its lock, or left a lock file";
    ParamLock sysop, second;
    EXPECT_FALSE(sysop.Acquire(where)) << "a reader kept the sysop out";
    const auto conflict = second.Acquire(where);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->file, "TAVEL.PRM");
    EXPECT_EQ(conflict->pid, long(getpid()));
    reader.Kill();
    sysop.Release();
    EXPECT_EQ(Names(prog), (std::vector<std::string>{"AREAS.PRM", "TAVEL.PRM"}))
        << "a lock file left behind";
  }
}

// Two real copies in two terminals: the second ends at once with the line
// and status 32, before its title window, and changes nothing; the first
// saves as usual.
TEST_F(PairSafety, ASecondCopyInAnotherTerminalEndsAtOnce) {
  const fs::path mail = root / "mail", other = root / "other";
  fs::create_directories(mail);
  fs::create_directories(other);
  struct Case {
    const char* name;
    fs::path second_tavel;  // the second copy's TAVEL directory
    const char* shared;
  } cases[] = {{"same pair", prog, "TAVEL.PRM"}, {"same DROMO", other, "AREAS.PRM"}};
  int kept_out = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(prog / "TAVEL.PRM");
    WriteFile(prog / "TAVEL.PRM", Tavel("First", 19));
    WriteFile(other / "TAVEL.PRM", Tavel("Other"));
    WriteFile(mail / "AREAS.PRM", AreasOf(3, "Mail "));
    const Bytes other_tavel = ReadFile(other / "TAVEL.PRM");
    const fs::path errors = root / "stderr.txt";
    test::TmuxSession first(TAVEL_BINARY, root.string(),
                            {{"TAVEL", prog.string()}, {"DROMO", mail.string()}});
    ASSERT_TRUE(first.WaitFor("Velmor SetUp")) << first.ScreenText();
    first.Keys("x");
    ASSERT_TRUE(first.WaitFor("Prog. Info")) << first.ScreenText();

    test::TmuxSession second(std::string(TAVEL_BINARY) + " 2>" + test::ShellQuote(errors.string()),
                             root.string(),
                             {{"TAVEL", c.second_tavel.string()}, {"DROMO", mail.string()}});
    EXPECT_EQ(second.WaitExit(), 32);
    EXPECT_EQ(second.ScreenText().find("Velmor"), std::string::npos) << second.ScreenText();
    std::vector<std::string> lines;
    {
      std::ifstream in(errors);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 1u);
    std::string pid = test::Capture("pgrep -P " + first.PanePid());
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    EXPECT_EQ(lines[0], std::string("tavelsetup: ") + c.shared +
                            " is in use by another tavelsetup (process " + pid + ")");
    if (lines[0].find("is in use") != std::string::npos) ++kept_out;
    Figure("second copy: " + lines[0]);
    EXPECT_EQ(ReadFile(other / "TAVEL.PRM"), other_tavel);

    first.Keys("Escape");
    ASSERT_TRUE(first.WaitFor("Save changes ?")) << first.ScreenText();
    first.Keys("Y");
    EXPECT_EQ(first.WaitExit(), 0);
    EXPECT_EQ(ReadFile(prog / "TAVEL.PRM"), Tavel("First", 20));
    EXPECT_EQ(ReadFile(mail / "AREAS.PRM"), AreasOf(3, "Mail "));
    fs::remove(errors);
  }
  Figure("second copies kept out: " + std::to_string(kept_out));
}

// ---- Other writers -----------------------------------------------------------

// Another program grows AREAS.PRM to 250 areas between load and save. The
// warning comes before anything is written; N keeps the other program's
// file and every edit, and the next save asks again; Y writes.
TEST_F(PairSafety, AnOutsideRewriteIsShownBeforeTheSave) {
  for (const bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "Y" : "N");
    TearDown();
    SetUp();
    WriteFiles();
    const Bytes grown = AreasOf(250, "Outside ");
    // Title, leave the menus, Y; the warning: N or Y; then (after N) leave
    // again, Y, and N again; then leave without saving.
    std::vector<std::string> keys = {"x", "{Esc}", "Y", overwrite ? "y" : "n"};
    if (!overwrite)
      for (const char* k : {"{Esc}", "Y", "{Esc}", "{Esc}", "N"}) keys.push_back(k);
    std::vector<std::string> window;
    std::vector<uint8_t> attrs;
    bool kept = false, asked_again = false;
    TypeSlowly(host, keys, [&](size_t typed) {
      if (typed == 2) WriteFile(prog / "AREAS.PRM", grown);  // at the save prompt
      if (typed == 3) {
        for (int row = 10; row <= 14; ++row) window.push_back(ScreenRow(row).substr(14, 51));
        attrs = {Attr(15, 10), Attr(36, 11), Attr(20, 12),
                 Attr(30, 13), Attr(43, 13), Attr(45, 13)};
      }
      if (typed == 5) kept = ConfigChanged && Areas.Count() == 2;
      if (typed == 6)
        asked_again = ScreenRow(12).find("AREAS.PRM was changed") != std::string::npos;
    });
    int status = -1;
    EXPECT_NO_THROW(status = RunProgram());
    EXPECT_EQ(status, 0);
    const std::vector<std::string> expected = {
        "\xDA" + std::string(49, '\xC4') + "\xBF",
        "\xB3                    WARNING!                     \xB3",
        "\xB3    AREAS.PRM was changed by another program.    \xB3",
        "\xB3              Overwrite ? (Y/N) :                \xB3",
        "\xC0" + std::string(49, '\xC4') + "\xD9",
    };
    EXPECT_EQ(window, expected);
    const std::vector<uint8_t> colours = {kCyan << 4 | kBlack, kCyan << 4 | kYellow,
                                          kCyan << 4 | kWhite, kCyan << 4 | kWhite,
                                          kCyan << 4 | kBlack, kCyan << 4 | kBlack};
    EXPECT_EQ(attrs, colours);
    if (overwrite) {
      EXPECT_EQ(ReadFile(prog / "AREAS.PRM"), AreasOf(2, "Area "));
      EXPECT_EQ(ReadFile(prog / "AREAS.BAK"), grown) << "the other program's file is kept";
    } else {
      EXPECT_TRUE(kept) << "edits or ConfigChanged lost";
      EXPECT_TRUE(asked_again);
      EXPECT_EQ(ReadFile(prog / "AREAS.PRM"), grown);
      EXPECT_EQ(ReadFile(prog / "TAVEL.PRM"), Tavel("Old Sysop", 19));
      EXPECT_FALSE(fs::exists(prog / "TAVEL.BAK"));
    }
    EXPECT_EQ(Temporaries(prog), std::vector<std::string>{});
  }
}

// Another user's file under the journal's name when the operator saves: the
// error box names it and says whose it is, nothing is written, the file stays
// as it was, and the edits are kept.
TEST_F(PairSafety, ASaveRefusedForAnotherUsersJournalShowsTheBoxAndKeepsTheEdits) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to leave a file of another user";
  WriteFiles();
  const fs::path journal = prog / ".TAVEL.PRM.journal";
  std::string row11, row12;
  bool kept = false;
  // Title, leave the menus, Y; the box; leave again and N.
  TypeSlowly(host, {"x", "{Esc}", "Y", " ", "{Esc}", "N"}, [&](size_t typed) {
    if (typed == 2) {
      WriteFile(journal, {'x'});
      ASSERT_EQ(::chown(journal.c_str(), kNobody, kNobody), 0);
    }
    if (typed == 3) {
      row11 = ScreenRow(11);
      row12 = ScreenRow(12);
    }
    if (typed == 4) kept = ConfigChanged;
  });
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_NE(row11.find("ERROR: "), std::string::npos) << row11;
  EXPECT_NE(row11.find("/.TAVEL.PRM.journal"), std::string::npos) << row11;
  EXPECT_NE(row12.find("belongs to user nobody, not used"), std::string::npos) << row12;
  EXPECT_TRUE(kept) << "the edits were lost";
  EXPECT_EQ(ReadFile(prog / "TAVEL.PRM"), Tavel("Old Sysop", 19));
  EXPECT_FALSE(fs::exists(prog / "TAVEL.BAK"));
  EXPECT_EQ(ReadFile(journal), Bytes{'x'});
  struct stat st;
  ASSERT_EQ(::stat(journal.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(Temporaries(prog), std::vector<std::string>{});
}

TEST_F(PairSafety, ChangesNoticedAreRewritesVanishingAndAppearing) {
  WriteFiles();
  Load();
  EXPECT_EQ(ChangedParamFiles(), std::vector<std::string>{});
  // The same bytes written again in place: same inode and size, new time.
  WriteFile(prog / "TAVEL.PRM", Tavel("Old Sysop", 19));
  struct timespec old_time[2] = {{0, UTIME_OMIT}, {1, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (prog / "TAVEL.PRM").c_str(), old_time, 0), 0);
  EXPECT_EQ(ChangedParamFiles(), std::vector<std::string>{"TAVEL.PRM"});
  RememberParamFiles();
  // Same size, same time, other bytes.
  struct stat st;
  ASSERT_EQ(::stat((prog / "AREAS.PRM").c_str(), &st), 0);
  WriteFile(prog / "AREAS.PRM", AreasOf(2, "Arex "));
  struct timespec same[2] = {{0, UTIME_OMIT}, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, (prog / "AREAS.PRM").c_str(), same, 0), 0);
  EXPECT_EQ(ChangedParamFiles(), std::vector<std::string>{"AREAS.PRM"});
  fs::remove(prog / "AREAS.PRM");
  EXPECT_EQ(ChangedParamFiles(), std::vector<std::string>{"AREAS.PRM"});
  RememberParamFiles();
  WriteFile(prog / "AREAS.PRM", AreasOf(2, "Area "));
  EXPECT_EQ(ChangedParamFiles(), std::vector<std::string>{"AREAS.PRM"});
}

// ---- Signals and failures in the middle of a save ---------------------------

// SIGTERM between the two renames (an injected pause) is held: the process
// ends by it only when both files are new, with no temporary file left.
TEST_F(PairSafety, SigtermDuringTheWritingIsHeldUntilBothFilesAreWritten) {
  WriteFiles();
  Load();
  Params.Set(gp::SysOp, "New Sysop");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    SetSavePauseHook([&] {
      if (write(ready[1], "p", 1) != 1) _exit(3);
      struct timespec pause = {0, 300 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    });
    try {
      WriteParamFiles();
    } catch (...) {
      _exit(2);
    }
    _exit(0);
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  // Mid-write: TAVEL.PRM is new, AREAS.PRM not yet.
  EXPECT_EQ(ReadFile(prog / "TAVEL.PRM"), Tavel("New Sysop"));
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(StatusText(status), "signal 15");
  EXPECT_EQ(ReadFile(prog / "TAVEL.PRM"), Tavel("New Sysop"));
  EXPECT_EQ(ReadFile(prog / "AREAS.PRM"), AreasOf(2, "Area "));
  EXPECT_EQ(ReadFile(prog / "TAVEL.BAK"), Tavel("Old Sysop", 19));
  EXPECT_EQ(Temporaries(prog), std::vector<std::string>{});
  Figure("signal held during the writing: " + StatusText(status) + " after both files");
}

// AREAS.PRM cannot be replaced after TAVEL.PRM was (another program puts a
// directory in its place): TAVEL.PRM is put back, its very inode, and the
// error names AREAS.PRM.
TEST_F(PairSafety, AFailureAfterTheFirstFileRollsItBack) {
  WriteFiles();
  Load();
  Params.Set(gp::SysOp, "New Sysop");
  Areas[1].Set(ar::Title, "New");  // both files are to be written
  struct stat before;
  ASSERT_EQ(::stat((prog / "TAVEL.PRM").c_str(), &before), 0);
  SetSavePauseHook([&] {
    fs::remove(prog / "AREAS.PRM");
    fs::create_directory(prog / "AREAS.PRM");
    WriteFile(prog / "AREAS.PRM" / "x", {1});
  });
  try {
    WriteParamFiles();
    ADD_FAILURE() << "the save was reported as done";
  } catch (const dos::IoError& e) {
    EXPECT_EQ(e.file, prog.string() + "\\AREAS.PRM");
    EXPECT_NE(dos::ReasonText(e), "");
  }
  struct stat after;
  ASSERT_EQ(::stat((prog / "TAVEL.PRM").c_str(), &after), 0);
  EXPECT_EQ(ReadFile(prog / "TAVEL.PRM"), Tavel("Old Sysop", 19));
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 1u) << "the backup left as a second name of TAVEL.PRM";
  EXPECT_EQ(Params.Get(gp::SysOp), "New Sysop");
  EXPECT_EQ(Temporaries(prog), std::vector<std::string>{});
}

// ---- Odd files ---------------------------------------------------------------

// A parameter file that is, or links to, a device node is refused at load
// with error 5 and never replaced.
TEST_F(PairSafety, ADeviceNodeIsRefusedAtLoad) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for mknod";
  ASSERT_EQ(::mknod((root / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  for (const char* file : {"TAVEL.PRM", "AREAS.PRM"}) {
    SCOPED_TRACE(file);
    fs::remove(prog / "TAVEL.PRM");
    fs::remove(prog / "AREAS.PRM");
    WriteFiles();
    fs::remove(prog / file);
    fs::create_symlink(root / "null", prog / file);
    TypeSlowly(host, {"x", "{Esc}", "Y"});
    try {
      RunProgram();
      ADD_FAILURE() << "loaded";
    } catch (const dos::IoError& e) {
      EXPECT_EQ(e.code, dos::kAccessDenied);
      EXPECT_NE(e.file.find(file), std::string::npos) << e.file;
    }
    EXPECT_TRUE(fs::is_symlink(prog / file));
    EXPECT_TRUE(fs::is_character_file(root / "null"));
  }
}

// A link is written through to its target (the backup beside the target); a
// dangling link is created at its target; a hard-linked file is rewritten in
// place, so its other name sees the new contents, after a backup that is a
// copy.
TEST_F(PairSafety, LinksAreWrittenThroughAndHardLinksInPlace) {
  const fs::path real = root / "real";
  fs::create_directories(real);
  WriteFile(real / "TAVEL.PRM", Tavel("Old Sysop", 19));
  fs::create_symlink(real / "TAVEL.PRM", prog / "TAVEL.PRM");
  WriteFile(prog / "AREAS.PRM", AreasOf(2, "Area "));
  fs::create_hard_link(prog / "AREAS.PRM", root / "OTHER.PRM");
  Load();
  Params.Set(gp::SysOp, "New Sysop");
  Areas.Clear();
  WriteParamFiles();
  EXPECT_TRUE(fs::is_symlink(prog / "TAVEL.PRM"));
  EXPECT_EQ(ReadFile(real / "TAVEL.PRM"), Tavel("New Sysop"));
  EXPECT_EQ(ReadFile(real / "TAVEL.BAK"), Tavel("Old Sysop", 19));
  EXPECT_FALSE(fs::exists(prog / "TAVEL.BAK"));
  EXPECT_EQ(ReadFile(prog / "AREAS.PRM"), Bytes{});
  EXPECT_EQ(ReadFile(root / "OTHER.PRM"), Bytes{}) << "the other name lost the link";
  EXPECT_EQ(fs::hard_link_count(prog / "AREAS.PRM"), 2u);
  EXPECT_EQ(ReadFile(prog / "AREAS.BAK"), AreasOf(2, "Area "));

  // A dangling link: the file is created where it points.
  fs::remove(prog / "AREAS.PRM");
  fs::create_symlink("../real/AREAS.PRM", prog / "AREAS.PRM");
  TypeSlowly(host, {"x", "Y", "{Esc}", "N"});
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_TRUE(fs::is_symlink(prog / "AREAS.PRM"));
  EXPECT_EQ(fs::file_size(real / "AREAS.PRM"), size_t(ar::kSize));
  EXPECT_EQ(Temporaries(prog), std::vector<std::string>{});
  EXPECT_EQ(Temporaries(real), std::vector<std::string>{});
}

// A sparse TAVEL.PRM of 2 GB costs no memory at the save (nothing of the old
// file is read into memory) and is saved as one record.
TEST_F(PairSafety, ASparseTavelFileCostsNoMemoryAtTheSave) {
  WriteFiles();
  fs::resize_file(prog / "TAVEL.PRM", uint64_t(2) << 30);
  Load();
  const int status = InChild([] {
    struct rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    WriteParamFiles();
    getrusage(RUSAGE_SELF, &after);
    const long grown_mb = (after.ru_maxrss - before.ru_maxrss) / 1024;
    std::printf("[hardening] sparse 2 GB TAVEL.PRM saved, memory grown by %ld MB\n", grown_mb);
    return grown_mb < 64 ? 0 : 1;
  });
  EXPECT_EQ(StatusText(status), "exit 0");
  EXPECT_EQ(fs::file_size(prog / "TAVEL.PRM"), size_t(gp::kSize));
  EXPECT_EQ(fs::file_size(prog / "TAVEL.BAK"), uint64_t(2) << 30);
}

// Owner, group, mode and extended attributes, an ACL among them, are kept;
// a member of the file's group who saves keeps the group.
TEST_F(PairSafety, OwnerGroupModeAndAttributesAreKept) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
  WriteFiles();
  const fs::path tavel = prog / "TAVEL.PRM";
  // An ACL of user::rw- user:1234:r-- group::r-- mask::r-- other::---.
  const std::vector<uint32_t> acl = {2,          0x00060001, 0xFFFFFFFF, 0x00040002,
                                     1234,       0x00040004, 0xFFFFFFFF, 0x00040010,
                                     0xFFFFFFFF, 0x00000020, 0xFFFFFFFF};
  if (::setxattr(tavel.c_str(), "user.tavel", "kept", 4, 0) != 0 ||
      ::setxattr(tavel.c_str(), "system.posix_acl_access", acl.data(), acl.size() * 4, 0) != 0)
    GTEST_SKIP() << "the file system of " << root << " takes no extended attributes or ACLs";
  ASSERT_EQ(::chown(tavel.c_str(), kNobody, 100), 0);
  ASSERT_EQ(::chmod(tavel.c_str(), 0640), 0);
  Load();
  WriteParamFiles();
  struct stat st;
  ASSERT_EQ(::stat(tavel.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, 100u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  char value[16] = {};
  EXPECT_EQ(::getxattr(tavel.c_str(), "user.tavel", value, sizeof value), 4);
  EXPECT_STREQ(value, "kept");
  std::vector<uint32_t> got(acl.size() + 4);
  EXPECT_EQ(::getxattr(tavel.c_str(), "system.posix_acl_access", got.data(), got.size() * 4),
            ssize_t(acl.size() * 4));
  got.resize(acl.size());
  EXPECT_EQ(got, acl);

  // The unprivileged user in group 100 saves a file of root's in that group.
  ASSERT_EQ(::removexattr(tavel.c_str(), "system.posix_acl_access"), 0);
  ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
  ASSERT_EQ(::chown(tavel.c_str(), 0, 100), 0);
  ASSERT_EQ(::chmod(tavel.c_str(), 0664), 0);
  ASSERT_EQ(::chown((prog / "AREAS.PRM").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(prog.c_str(), 0777), 0);
  const int status = InChild([] {
    const gid_t groups[] = {100};
    if (::setgroups(1, groups) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 250;
    ::prctl(PR_SET_DUMPABLE, 1);
    try {
      WriteParamFiles();
    } catch (const dos::IoError&) {
      return 1;
    }
    return 0;
  });
  EXPECT_EQ(StatusText(status), "exit 0");
  ASSERT_EQ(::stat(tavel.c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, 100u) << "the group changed";
  EXPECT_EQ(st.st_mode & 0777, 0664u);
}

}  // namespace
}  // namespace tavel::hardening
