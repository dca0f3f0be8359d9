// What the recovery trusts: a journal names only DOS names in the pair's two
// directories, with numbers in range, or it is no journal of the program; a
// save counts as running only while its process lives (a zombie or a later
// process of the same id has ended); temporary files of ended processes go,
// another user's stay; the lock file names its holder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/file_lock.h"
#include "platform/process.h"
#include "store/journal.h"
#include "store/lock.h"
#include "store/save.h"
#include "store_fixture.h"
#include "support/ordinary_user.h"

namespace tavel::test {
namespace {

JournalText GoodJournal() {
  JournalText j;
  j.pid = 1234;
  j.start_time = 98765;
  j.files = {
      {0, "TAVEL.PRM", ".TAVEL.PRM.1234.7.tmp", "TAVEL.BAK", 7901, 0x0123456789abcdefu, false},
      {1, "AREAS.PRM", ".AREAS.PRM.1234.8.tmp", "", 722, 42, true}};
  return j;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(JournalParser, TakesOnlyDosNamesOfItsOwnFilesAndNumbersInRange) {
  const JournalText good = GoodJournal();
  const std::string text = FormatJournal(good);
  ASSERT_EQ(ParseJournal(text), good) << text;

  // A file of the journal with its leaf (and the temporary name that goes
  // with it) changed.
  auto leaf = [](std::string leaf) {
    return [leaf](JournalText& j) {
      j.files[0].leaf = leaf;
      j.files[0].temp = "." + leaf + ".1234.7.tmp";
    };
  };
  using Change = std::function<void(JournalText&)>;
  const struct {
    const char* name;
    Change change;
  } refused[] = {
      {"an absolute name", leaf("/TAVEL.PRM")},
      {"a name with a slash", leaf("A/TAVEL.PRM")},
      {"a way up", leaf("../TAVEL.PRM")},
      {"..", leaf("..")},
      {".", leaf(".")},
      {"an empty name", leaf("")},
      {"a NUL", leaf(std::string("TAV\0L.PRM", 9))},
      {"a control byte", leaf("TAV\tL.PRM")},
      {"a backslash", leaf("TAVEL\\PRM")},
      {"a base of nine", leaf("TAVELPRMX.PRM")},
      {"an extension of four", leaf("TAVEL.PRMX")},
      {"two dots", leaf("TAVEL.P.RM")},
      {"an empty extension", leaf("TAVEL.")},
      {"a temporary file of the other file",
       [](JournalText& j) { j.files[0].temp = ".AREAS.PRM.1234.7.tmp"; }},
      {"a temporary file of another process",
       [](JournalText& j) { j.files[0].temp = ".TAVEL.PRM.1235.7.tmp"; }},
      {"a temporary file elsewhere",
       [](JournalText& j) { j.files[0].temp = "../.TAVEL.PRM.1234.7.tmp"; }},
      {"a temporary file without its number",
       [](JournalText& j) { j.files[0].temp = ".TAVEL.PRM.1234..tmp"; }},
      {"a temporary number past 32 bits",
       [](JournalText& j) { j.files[0].temp = ".TAVEL.PRM.1234.4294967296.tmp"; }},
      {"a backup elsewhere", [](JournalText& j) { j.files[0].backup = "../TAVEL.BAK"; }},
      {"a backup of a long name", [](JournalText& j) { j.files[0].backup = "TAVEL.BAKUP"; }},
      {"process 0",
       [](JournalText& j) {
         j.pid = 0;
         j.files[0].temp = ".TAVEL.PRM.0.7.tmp";
         j.files[1].temp = ".AREAS.PRM.0.8.tmp";
       }},
      {"a process id past the largest",
       [](JournalText& j) {
         j.pid = 4194305;
         j.files[0].temp = ".TAVEL.PRM.4194305.7.tmp";
         j.files[1].temp = ".AREAS.PRM.4194305.8.tmp";
       }},
      {"a size past 16 MB", [](JournalText& j) { j.files[0].size = (16u << 20) + 1; }},
      {"a third directory", [](JournalText& j) { j.files[0].dir = 2; }},
      {"two files in one directory", [](JournalText& j) { j.files[1].dir = 0; }},
      {"no file", [](JournalText& j) { j.files.clear(); }},
      {"three files", [](JournalText& j) { j.files.push_back(j.files[0]); }},
  };
  for (const auto& c : refused) {
    JournalText j = good;
    c.change(j);
    EXPECT_EQ(ParseJournal(FormatJournal(j)), std::nullopt) << c.name;
  }

  // What the text itself can hold and the writer never writes.
  const struct {
    const char* name;
    std::string from, to;
  } edits[] = {
      {"a negative process", "process 1234", "process -1234"},
      {"a process of a leading zero", "process 1234", "process 01234"},
      {"a start time past 64 bits", " 98765\n", " 18446744073709551616\n"},
      {"a checksum of 15 digits", "0123456789abcdef", "123456789abcdef"},
      {"a checksum in capitals", "0123456789abcdef", "0123456789ABCDEF"},
      {"a sign before a size", " 7901 ", " +7901 "},
      {"another mode", " rename\n", " copy\n"},
      {"two blanks", "file 0 ", "file  0 "},
      {"no end", "end\n", ""},
      {"no last newline", "end\n", "end"},
      {"more after the end", "end\n", "end\nfile\n"},
      {"the journal of before", "tavelsetup journal 2", "tavelsetup journal 1"},
  };
  for (const auto& e : edits)
    EXPECT_EQ(ParseJournal(Replaced(text, e.from, e.to)), std::nullopt) << e.name;

  // The edges that are still in range.
  const struct {
    const char* name;
    Change change;
  } taken[] = {
      {"the largest process id",
       [](JournalText& j) {
         j.pid = 4194304;
         j.files[0].temp = ".TAVEL.PRM.4194304.7.tmp";
         j.files[1].temp = ".AREAS.PRM.4194304.8.tmp";
       }},
      {"the largest start time", [](JournalText& j) { j.start_time = UINT64_MAX; }},
      {"16 MB", [](JournalText& j) { j.files[0].size = 16u << 20; }},
      {"a name of twelve", leaf("ABCDEFGH.XYZ")},
      {"a name without extension", leaf("TAVEL")},
      {"one file", [](JournalText& j) { j.files.pop_back(); }},
      {"the largest temporary number",
       [](JournalText& j) { j.files[0].temp = ".TAVEL.PRM.1234.4294967295.tmp"; }},
  };
  for (const auto& c : taken) {
    JournalText j = good;
    c.change(j);
    EXPECT_EQ(ParseJournal(FormatJournal(j)), j) << c.name;
  }
}

class JournalGuard : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    WritePair(ImageOf("Old", 2, "Old "));
  }
  // A journal of a save of TAVEL.PRM by process `pid` of `start_time`.
  void PlantJournal(long pid, uint64_t start_time) {
    JournalText j;
    j.pid = pid;
    j.start_time = start_time;
    j.files = {
        {0, "TAVEL.PRM", ".TAVEL.PRM." + std::to_string(pid) + ".1.tmp", "TAVEL.BAK", 1, 1, false}};
    const std::string text = FormatJournal(j);
    WriteFile(dir / ".TAVEL.PRM.journal", Bytes(text.begin(), text.end()));
  }
};

// A process that ended but was not reaped, and a later process with the id
// of the one that wrote the journal, run no save: the journal is of an ended
// process, and the recovery settles it.
TEST_F(JournalGuard, AZombieOrAReusedIdRunsNoSave) {
  const pid_t child = fork();
  if (child == 0) {
    // Ends once the journal is in place, before any file of the pair is.
    dos::SetStepHook([&](dos::FileStep s, const std::string& path) {
      if (s == dos::FileStep::kRename && path.find(".journal") != std::string::npos) _exit(77);
    });
    SavePair(Locate(), ImageOf("New", 3, "New "));
    _exit(0);
  }
  // Not reaped: a zombie once it has ended.
  for (int k = 0; k < 500; ++k) {
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), {});
    if (text.find(") Z ") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(dir / ".TAVEL.PRM.journal"));
  EXPECT_FALSE(dos::ProcessRuns(child, 0));
  EXPECT_EQ(CheckJournal(Locate()).state, JournalState::kEnded);
  const auto lines = RecoverPair(Locate());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("tavelsetup: finished the save of ", 0), 0u) << lines[0];
  EXPECT_FALSE(fs::exists(dir / ".TAVEL.PRM.journal"));
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 77);

  // This process's id with another start time: a later process.
  const uint64_t start = dos::ProcessStartTime(getpid());
  ASSERT_NE(start, 0u);
  PlantJournal(getpid(), start + 1);
  EXPECT_EQ(CheckJournal(Locate()).state, JournalState::kEnded);
  PlantJournal(getpid(), start);
  const JournalStatus live = CheckJournal(Locate());
  EXPECT_EQ(live.state, JournalState::kLive);
  EXPECT_EQ(live.pid, getpid());
  fs::remove(dir / ".TAVEL.PRM.journal");
}

// A temporary file whose process id is now another process's, one that
// started after the file was written, is of an ended process; another user's
// temporary files, and links under such names, are left as they are.
TEST_F(JournalGuard, LeftoversOfEndedProcessesGoAndOtherUsersStay) {
  const std::string mine = ".TAVEL.PRM." + std::to_string(getpid()) + ".1.tmp";
  WriteFile(dir / mine, {1});
  const int64_t started = dos::ProcessStartedAt(getpid());
  ASSERT_NE(started, 0);
  const struct timespec before[2] = {{started - 3600, 0}, {started - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / mine).c_str(), before, 0), 0);
  EXPECT_TRUE(NeedsRecovery(Locate()));
  EXPECT_EQ(RecoverPair(Locate()),
            std::vector<std::string>{
                "tavelsetup: removed 1 temporary file of saves that did not finish"});
  EXPECT_FALSE(fs::exists(dir / mine));

  if (geteuid() != 0) GTEST_SKIP() << "needs root to leave files of another user";
  const std::string theirs = ".AREAS.PRM.999999999.1.tmp", link = ".AREAS.PRM.999999999.2.tmp";
  WriteFile(dir / theirs, {1});
  ASSERT_EQ(::chown((dir / theirs).c_str(), kNobody, kNobody), 0);
  fs::create_symlink(dir / "TAVEL.PRM", dir / link);
  EXPECT_FALSE(NeedsRecovery(Locate()));
  EXPECT_EQ(RecoverPair(Locate()), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(dir / theirs));
  EXPECT_TRUE(fs::is_symlink(dir / link));
  EXPECT_EQ(ReadFile(dir / "TAVEL.PRM"), ImageOf("Old", 2, "Old ").TavelBytes());
}

// A file of the pair whose real name (a link followed) no journal can hold:
// the save is refused before anything is written.
TEST_F(JournalGuard, ASaveOfAFileNoJournalCanNameIsRefused) {
  fs::create_directory(dir / "real");
  fs::rename(dir / "TAVEL.PRM", dir / "real" / "tavel-main.prm");
  fs::create_symlink("real/tavel-main.prm", dir / "TAVEL.PRM");
  const Bytes before = ReadFile(dir / "real" / "tavel-main.prm");
  try {
    SavePair(Locate(), ImageOf("New", 2, "Old "));
    ADD_FAILURE() << "saved";
  } catch (const dos::IoError& e) {
    EXPECT_EQ(e.code, dos::kAccessDenied);
    EXPECT_EQ(dos::ReasonText(e), "a file's name is not a DOS name");
  }
  EXPECT_EQ(ReadFile(dir / "real" / "tavel-main.prm"), before);
  EXPECT_EQ(Names(), (std::vector<std::string>{"AREAS.PRM", "TAVEL.PRM", "real"}));
  EXPECT_EQ(fs::directory_iterator(dir / "real")->path().filename(), "tavel-main.prm");
}

// The lock file names its holder and the holder's start time.
TEST_F(JournalGuard, TheLockFileNamesItsHolder) {
  PairLock lock;
  ASSERT_FALSE(lock.Acquire(Locate()));
  const Bytes text = ReadFile(dir / ".TAVEL.PRM.lock");
  EXPECT_EQ(
      std::string(text.begin(), text.end()),
      std::to_string(getpid()) + " " + std::to_string(dos::ProcessStartTime(getpid())) + "\n");
  lock.Release();
}

}  // namespace
}  // namespace tavel::test
