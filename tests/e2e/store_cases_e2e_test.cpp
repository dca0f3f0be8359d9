// What a new user tried on both front ends, now that they share one store: a
// huge sparse file is told at once, an export keeps a hard link, a mistyped
// DIRECTORY is refused, a load that changes nothing writes nothing, and
// --export gives what File / Write To gives when the start-up rules change
// the record.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

#include "app/app.h"
#include "app/export_profile.h"
#include "e2e/cli_support.h"
#include "platform/scripted_host.h"
#include "session/state.h"

namespace tavel::test {
namespace {

class StoreCases : public CliE2e {
 protected:
  void Sparse(const char* leaf) {
    const int fd = ::open((dir / leaf).c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(1) << 30), 0);
    ::close(fd);
  }
  static size_t Lines(const std::string& s) { return size_t(std::count(s.begin(), s.end(), '\n')); }
};

// A 1 GB sparse AREAS.PRM or TAVEL.PRM: --check and --dump end at once, in
// little memory, with a few lines.
TEST_F(StoreCases, AGigabyteFileIsToldAtOnce) {
  for (const char* leaf : {"AREAS.PRM", "TAVEL.PRM"}) {
    SCOPED_TRACE(leaf);
    TearDown();
    SetUp();
    Sparse(leaf);
    for (const char* option : {"--check", "--dump"}) {
      SCOPED_TRACE(option);
      struct rusage before;
      ::getrusage(RUSAGE_CHILDREN, &before);
      const auto start = std::chrono::steady_clock::now();
      const Result r = Cli(option);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      EXPECT_EQ(r.status, std::string(option) == "--check" ? 1 : leaf[0] == 'A' ? 201 : 1) << r.err;
      EXPECT_LE(Lines(r.out) + Lines(r.err), 3u) << r.out << r.err;
      // Generous bounds for a sanitized build on a busy machine; the file
      // itself would take seconds and gigabytes.
      EXPECT_LT(seconds, 2.0);
      struct rusage after;
      ::getrusage(RUSAGE_CHILDREN, &after);
      EXPECT_LT(after.ru_maxrss, 200 * 1024) << "KB";
    }
  }
}

// --export and Write To's Overwrite write through a hard link: every name
// sees the new profile.
TEST_F(StoreCases, ExportAndWriteToKeepAHardLink) {
  WriteFile(dir / "prof.txt", Bytes{'o', 'l', 'd'});
  fs::create_hard_link(dir / "prof.txt", dir / "keep.txt");
  ASSERT_EQ(Cli("--export=prof.txt").status, 0);
  EXPECT_TRUE(fs::equivalent(dir / "prof.txt", dir / "keep.txt"));
  const Bytes exported = ReadFile(dir / "keep.txt");
  ASSERT_GT(exported.size(), 100u);

  WriteFile(dir / "keep.txt", Bytes{'o', 'l', 'd'});
  WriteToInProcess(dir, dir / "prof.txt", "O");
  EXPECT_TRUE(fs::equivalent(dir / "prof.txt", dir / "keep.txt"));
  EXPECT_EQ(ReadFile(dir / "keep.txt"), exported);
}

// A DIRECTORY that names no directory is refused by every form, before
// anything is created; the command line refuses TAVEL and DROMO the same way.
TEST_F(StoreCases, AMistypedDirectoryIsRefused) {
  fs::create_directory(dir / "cwd");
  const std::string missing = (dir / "tavle").string();
  const std::string line = "tavelsetup: " + missing + ": No such file or directory\n";
  for (const std::string& args : {"--load - " + missing, "--check " + missing, "--dump " + missing,
                                  "--export - " + missing, missing}) {
    SCOPED_TRACE(args);
    const Result r = Sh(
        "cd cwd && env -u TAVEL -u DROMO " + std::string(TAVEL_BINARY) + " " + args + " </dev/null",
        "{\"format\": 1}");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, line);
    EXPECT_TRUE(fs::is_empty(dir / "cwd")) << "something was created";
    EXPECT_FALSE(fs::exists(missing));
  }
  const Result t = Cli("--check", "", {{"TAVEL", missing}});
  EXPECT_EQ(t.status, 3);
  EXPECT_EQ(t.err, "tavelsetup: " + missing + ": No such file or directory (TAVEL)\n");
  const Result d = Cli("--check", "", {{"DROMO", missing}});
  EXPECT_EQ(d.status, 3);
  EXPECT_EQ(d.err, "tavelsetup: " + missing + ": No such file or directory (DROMO)\n");
}

// --dump piped into --load changes nothing: nothing is written, the backups of
// the last real change stay.
TEST_F(StoreCases, ALoadThatChangesNothingWritesNothing) {
  WriteFile(dir / "TAVEL.BAK", Bytes{'l', 'a', 's', 't'});
  WriteFile(dir / "AREAS.BAK", Bytes{'l', 'a', 's', 't'});
  struct stat before;
  ASSERT_EQ(::stat((dir / "TAVEL.PRM").c_str(), &before), 0);
  const Result r = Sh(std::string(TAVEL_BINARY) + " --dump . | " + TAVEL_BINARY + " --load - .");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "tavelsetup: nothing to change\n");
  struct stat after;
  ASSERT_EQ(::stat((dir / "TAVEL.PRM").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadFile(dir / "TAVEL.BAK"), Bytes({'l', 'a', 's', 't'}));
  EXPECT_EQ(ReadFile(dir / "AREAS.BAK"), Bytes({'l', 'a', 's', 't'}));
}

// With the tear line and the PID line both off, the full-screen program
// switches the PID line on before its menus; --export writes what Write To
// then writes, the "Put PID Line" line included.
TEST_F(StoreCases, ExportGivesWriteTosBytesAfterTheStartUpRules) {
  GlobalParams p = params;
  p.Set(gp::PutTearLine, 0);
  p.Set(gp::PutPidLine, 0);
  WriteRecord(dir / "TAVEL.PRM", p);
  TmuxSession tv(std::string(TAVEL_BINARY), dir.string());
  ASSERT_TRUE(tv.WaitFor("Velmor SetUp")) << tv.ScreenText();
  tv.Keys("Space");
  ASSERT_TRUE(tv.WaitFor(" Display program information")) << tv.ScreenText();
  tv.Keys("Down Enter");
  ASSERT_TRUE(tv.WaitFor("File to export to:")) << tv.ScreenText();
  tv.Text("written.txt");
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" Export configuration to a text file")) << tv.ScreenText();
  tv.Keys("Escape");
  ASSERT_TRUE(tv.WaitFor("Save changes ?")) << tv.ScreenText();
  tv.Text("N");
  ASSERT_EQ(tv.WaitExit(), 0) << tv.ScreenText();
  const Bytes written = ReadFile(dir / "written.txt");
  const std::string text(written.begin(), written.end());
  EXPECT_NE(text.find(";\r\nPut PID Line\r\n"), std::string::npos);
  const Result r = Cli("--export -");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, text);
  EXPECT_EQ(ReadFile(dir / "TAVEL.PRM"), RecordBytes(p)) << "the files were written";
}

// Edits a cut-off session kept are named by --check, with the way to save
// them from the shell, which works.
TEST_F(StoreCases, CheckNamesKeptEdits) {
  const Result dump = Cli("--dump");
  std::string kept = dump.out;
  const std::string sysop = "\"SysOp\": \"\"";
  ASSERT_NE(kept.find(sysop), std::string::npos);
  kept.replace(kept.find(sysop), sysop.size(), "\"SysOp\": \"Kept\"");
  WriteFile(dir / "TAVEL.PRM.save", Bytes(kept.begin(), kept.end()));
  const Result r = Cli("--check");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("./TAVEL.PRM.save: file: unsaved edits of ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("'tavelsetup --load=./TAVEL.PRM.save' saves them"), std::string::npos)
      << r.out;
  EXPECT_EQ(Cli("--load=./TAVEL.PRM.save").status, 0);
  GlobalParams p;
  const Bytes now = Tavel();
  std::copy(now.begin(), now.end(), p.bytes.begin());
  EXPECT_EQ(p.Get(gp::SysOp), "Kept");
}

}  // namespace
}  // namespace tavel::test
