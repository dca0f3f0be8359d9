// What another user leaves beside the pair steers no run: a save journal, a
// temporary file it names or a lock file of theirs, a link, a FIFO or a file
// of two names under those names refuses every start (the command line's
// actions and the full-screen program alike) with one line that names the
// file, what it is and whose, status 33, and nothing changed: not the pair,
// not the file refused. A journal naming a file outside the directory is not
// one of the program's. A reader during a save that stalls waits for it and
// reads the new pair, or gives up past its bound and reads nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "config/records.h"
#include "e2e/cli_support.h"
#include "platform/file_io.h"
#include "platform/file_lock.h"
#include "platform/scripted_host.h"
#include "store/journal.h"
#include "store/save.h"
#include "support/files.h"
#include "support/ordinary_user.h"

namespace tavel::test {
namespace {

class SideFilesE2e : public CliE2e {
 protected:
  std::string At(const std::string& leaf) const { return (dir / leaf).string(); }
  void Own(const std::string& leaf, uid_t uid) {
    ASSERT_EQ(::lchown(At(leaf).c_str(), uid, uid), 0) << leaf;
  }
  // Every entry of the directory: its kind, owner, links and contents.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::directory_iterator(dir)) {
      struct stat st;
      ::lstat(e.path().c_str(), &st);
      std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " +
                         std::to_string(st.st_nlink) + " ";
      if (S_ISREG(st.st_mode)) what += ReadText(e.path());
      if (S_ISLNK(st.st_mode)) what += fs::read_symlink(e.path()).string();
      all[e.path().filename()] = what;
    }
    return all;
  }
  // A TAVEL.PRM other than the one in the directory.
  Bytes Intruder() const {
    GlobalParams p = params;
    p.Set(gp::SysOp, "Intruder");
    return Bytes(p.bytes.begin(), p.bytes.end());
  }
  // The journal of a save of `bytes` as TAVEL.PRM from `temp`, by a process
  // that ended.
  std::string JournalOf(const Bytes& bytes, const std::string& temp) const {
    JournalText j;
    j.pid = 4000000;
    j.start_time = 1;
    j.files = {{0, "TAVEL.PRM", temp, "TAVEL.BAK", bytes.size(),
                dos::Fnv1a(bytes.data(), bytes.size()), false}};
    return FormatJournal(j);
  }
  void Write(const std::string& leaf, const std::string& text) {
    WriteFile(dir / leaf, Bytes(text.begin(), text.end()));
  }

  // The starts on the directory that take the lock (--load, the full
  // screen) and, with `readers`, those that only read: each is refused with
  // `line` (in time: a start that waits is cut off), and nothing in the
  // directory changed.
  void ExpectStartsRefused(const std::string& line, bool readers) {
    const auto before = Snapshot();
    const std::string d = ShellQuote(dir.string());
    const struct {
      const char* name;
      std::string args, input;
      bool reads;
    } starts[] = {
        {"--check", "--check " + d, "", true},     {"--dump", "--dump " + d, "", true},
        {"--export", "--export=- " + d, "", true}, {"--load", "--load=- " + d, kJson, false},
        {"the full screen", d, "", false},
    };
    for (const auto& s : starts) {
      if (s.reads && !readers) continue;
      SCOPED_TRACE(s.name);
      const Result r = Cli("timeout 10 " + ShellQuote(binary) + " " + s.args, s.input);
      EXPECT_EQ(r.status, 33);
      EXPECT_EQ(r.err, line + "\n");
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(Snapshot(), before) << "the directory changed";
    }
  }
  // `command` as it stands (its own program first), in `dir`.
  Result Cli(const std::string& command, const std::string& input) {
    return Sh("env -u TAVEL -u DROMO -u COMSPEC " + command, input);
  }
  Result Tavelsetup(const std::string& args, const std::string& input = "") {
    return CliE2e::Cli(args, input);
  }
  static constexpr const char* kJson = "{\"format\": 1, \"params\": {\"SysOp\": \"Jane\"}}";
  std::string Line(const std::string& leaf, const std::string& what) const {
    return "tavelsetup: " + At(leaf) + ": " + what + ", not used; nothing was changed";
  }
};

const std::string kTemp = ".TAVEL.PRM.4000000.1.tmp";

// A journal, and the file it names as the new TAVEL.PRM, that another user
// wrote, or that are no plain files: refused wherever the run starts.
TEST_F(SideFilesE2e, AJournalOrItsFileThatIsNotOursRefusesEveryStart) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to leave files of another user";
  const fs::path outside = dir.string() + ".outside";
  WriteFile(outside, Intruder());
  const struct {
    const char* name;
    std::function<void()> plant;
    std::string leaf, what;
  } cases[] = {
      {"another user's journal",
       [&] {
         Write(".TAVEL.PRM.journal", JournalOf(Intruder(), kTemp));
         Own(".TAVEL.PRM.journal", kNobody);
         WriteFile(dir / kTemp, Intruder());
         Own(kTemp, kNobody);
       },
       ".TAVEL.PRM.journal", "belongs to user nobody"},
      {"our journal naming another user's file as the new one",
       [&] {
         Write(".TAVEL.PRM.journal", JournalOf(Intruder(), kTemp));
         WriteFile(dir / kTemp, Intruder());
         Own(kTemp, kNobody);
       },
       kTemp, "belongs to user nobody"},
      {"our journal naming a link to a file outside",
       [&] {
         Write(".TAVEL.PRM.journal", JournalOf(Intruder(), kTemp));
         fs::create_symlink(outside, dir / kTemp);
       },
       kTemp, "is a symbolic link of user root"},
      {"a FIFO as the journal",
       [&] { ASSERT_EQ(::mkfifo(At(".TAVEL.PRM.journal").c_str(), 0644), 0); },
       ".TAVEL.PRM.journal", "is a FIFO of user root"},
      {"another user's FIFO as the journal",
       [&] {
         ASSERT_EQ(::mkfifo(At(".TAVEL.PRM.journal").c_str(), 0644), 0);
         Own(".TAVEL.PRM.journal", kNobody);
       },
       ".TAVEL.PRM.journal", "is a FIFO of user nobody"},
      {"a journal of two names",
       [&] {
         Write(".TAVEL.PRM.journal", JournalOf(Intruder(), kTemp));
         WriteFile(dir / kTemp, Intruder());
         fs::create_hard_link(dir / ".TAVEL.PRM.journal", dir / "journal.copy");
       },
       ".TAVEL.PRM.journal", "has 2 links, of user root"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string leaf : {".TAVEL.PRM.journal", kTemp.c_str(), "journal.copy"})
      fs::remove(dir / leaf);
    c.plant();
    ExpectStartsRefused(Line(c.leaf, c.what), true);
    EXPECT_EQ(ReadFile(outside), Intruder());
  }
  fs::remove(outside);
}

// A journal of the running user that names a file outside the directory, as
// a path, or a file in it that is not of the pair, is no journal of the
// program: it is removed as damaged, and neither the file it names nor the
// pair is touched.
TEST_F(SideFilesE2e, AJournalNamingAnythingButThePairIsRemovedAndActsOnNothing) {
  const fs::path outside = dir.string() + ".victim";
  const Bytes victim = {'v', 'i', 'c', 't', 'i', 'm'};
  WriteFile(outside, victim);
  WriteFile(dir / "VICTIM.DAT", victim);
  const Bytes tavel = Tavel();
  const std::string outside_leaf = "../" + outside.filename().string();
  for (const std::string& named : {outside.string(), outside_leaf, std::string("VICTIM.DAT")}) {
    SCOPED_TRACE(named);
    // A whole new file for it, waiting in its temporary file.
    const Bytes bytes = Intruder();
    JournalText j;
    j.pid = 4000000;
    j.start_time = 1;
    j.files = {{0, named, "." + named + ".4000000.1.tmp", "", bytes.size(),
                dos::Fnv1a(bytes.data(), bytes.size()), false}};
    Write(".TAVEL.PRM.journal", FormatJournal(j));
    if (named == "VICTIM.DAT") WriteFile(dir / j.files[0].temp, bytes);
    const Result r = Tavelsetup("--check " + ShellQuote(dir.string()));
    EXPECT_EQ(r.err,
              "tavelsetup: removed the damaged save journal " + At(".TAVEL.PRM.journal") + "\n");
    EXPECT_EQ(ReadFile(outside), victim);
    EXPECT_EQ(ReadFile(dir / "VICTIM.DAT"), victim);
    EXPECT_EQ(Tavel(), tavel);
    EXPECT_FALSE(fs::exists(dir / ".TAVEL.PRM.journal"));
  }
  fs::remove(outside);
}

// Another user's file, a FIFO or a link under a lock's name, in a sticky
// directory that everyone may write and in a group-writable one: the run is
// refused, never run without the lock, and the file stays as it was. Another
// user's lock file that a process of theirs holds is that process's lock.
TEST_F(SideFilesE2e, ALockNameTakenByWhatIsNotOursRefusesTheRun) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to leave files of another user";
  const struct {
    const char* name;
    std::function<void()> plant;
    std::string leaf, what;
  } cases[] = {
      {"another user's files at both names",
       [&] {
         Write(".TAVEL.PRM.lock", "");
         Write(".AREAS.PRM.lock", "");
         Own(".TAVEL.PRM.lock", kNobody);
         Own(".AREAS.PRM.lock", kNobody);
       },
       ".TAVEL.PRM.lock", "belongs to user nobody"},
      {"another user's file at the second name",
       [&] {
         Write(".AREAS.PRM.lock", "");
         Own(".AREAS.PRM.lock", kNobody);
       },
       ".AREAS.PRM.lock", "belongs to user nobody"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(At(".TAVEL.PRM.lock").c_str(), 0600), 0); },
       ".TAVEL.PRM.lock", "is a FIFO of user root"},
      {"another user's link to our file",
       [&] {
         fs::create_symlink(dir / "TAVEL.PRM", dir / ".TAVEL.PRM.lock");
         Own(".TAVEL.PRM.lock", kNobody);
       },
       ".TAVEL.PRM.lock", "is a symbolic link of user nobody"},
  };
  for (const mode_t mode : {mode_t(01777), mode_t(0775)}) {
    ASSERT_EQ(::chmod(dir.c_str(), mode), 0);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (mode == 01777 ? ", sticky" : ", group-writable"));
      for (const char* leaf : {".TAVEL.PRM.lock", ".AREAS.PRM.lock"}) fs::remove(dir / leaf);
      c.plant();
      ExpectStartsRefused(Line(c.leaf, c.what), false);
    }
  }
  for (const char* leaf : {".TAVEL.PRM.lock", ".AREAS.PRM.lock"}) fs::remove(dir / leaf);

  // Held by a process of another user: the usual second copy's refusal.
  ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);

  // A user other than root, who cannot open another user's lock file: it is
  // still what it is, and refused.
  constexpr uid_t kSysop = 4242;
  for (const char* f : {"TAVEL.PRM", "AREAS.PRM"})
    ASSERT_EQ(::chown(At(f).c_str(), kSysop, kSysop), 0);
  Write(".TAVEL.PRM.lock", "");
  ASSERT_EQ(::chmod(At(".TAVEL.PRM.lock").c_str(), 0600), 0);
  Own(".TAVEL.PRM.lock", kNobody);
  const auto before = Snapshot();
  const Result sysop = Cli("setpriv --reuid=4242 --regid=4242 --clear-groups " +
                               ShellQuote(binary) + " --load=- " + ShellQuote(dir.string()),
                           kJson);
  EXPECT_EQ(sysop.status, 33);
  EXPECT_EQ(sysop.err, Line(".TAVEL.PRM.lock", "belongs to user nobody") + "\n");
  EXPECT_EQ(Snapshot(), before);
  fs::remove(dir / ".TAVEL.PRM.lock");

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) _exit(250);
    dos::FileLock lock;
    const bool ok = !lock.Acquire(At("TAVEL.PRM"));
    (void)!::write(ready[1], ok ? "y" : "n", 1);
    ::pause();
    _exit(0);
  }
  char got = 0;
  ASSERT_EQ(::read(ready[0], &got, 1), 1);
  EXPECT_EQ(got, 'y') << "nobody could not take the lock";
  const Result r = Tavelsetup("--load=- " + ShellQuote(dir.string()), kJson);
  EXPECT_EQ(r.status, 32);
  EXPECT_EQ(r.err, "tavelsetup: " + At("TAVEL.PRM") + " is in use by another tavelsetup (process " +
                       std::to_string(holder) + ")\n");
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

// A reader while a save stalls between its two renames: it waits, says for
// which process after a second, and reads the new pair whole; a save that
// stalls past the bound ends the reader with nothing read.
TEST_F(SideFilesE2e, AReaderWaitsForAStalledSaveAndNeverReadsAMix) {
  const auto stalled_save = [&](const std::string& sysop, int pause_ms, int ready_fd) {
    const pid_t saver = ::fork();
    if (saver == 0) {
      ScriptedHost host;
      host.SetEnv("TAVEL", dir.string());
      SetHost(&host);
      SetSavePauseHook([&] {
        (void)!::write(ready_fd, "y", 1);
        ::usleep(useconds_t(pause_ms) * 1000);
      });
      PairImage image;
      image.params = params;
      image.params.Set(gp::SysOp, sysop);
      AreaRec a, b;
      DefaultArea(a, "");
      DefaultArea(b, "");
      image.areas = {a, b};
      SavePair(Locate(), image);
      _exit(0);
    }
    char got;
    EXPECT_EQ(::read(ready_fd - 1, &got, 1), 1);
    return saver;
  };
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(ready[1], ready[0] + 1);

  pid_t saver = stalled_save("Saved", 2500, ready[1]);
  Result r = Tavelsetup("--dump " + ShellQuote(dir.string()));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "tavelsetup: waiting for the save of process " + std::to_string(saver) + "\n");
  // Both files of the new pair: its TAVEL.PRM and its two areas.
  const auto dump = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_FALSE(dump.is_discarded()) << r.out;
  EXPECT_EQ(dump["params"]["SysOp"], "Saved");
  EXPECT_EQ(dump["areas"].size(), 2u);
  ::waitpid(saver, nullptr, 0);

  saver = stalled_save("Stalled", 60000, ready[1]);
  r = Tavelsetup("--check " + ShellQuote(dir.string()));
  EXPECT_EQ(r.status, 32);
  EXPECT_EQ(r.err, "tavelsetup: waiting for the save of process " + std::to_string(saver) +
                       "\ntavelsetup: the save of process " + std::to_string(saver) +
                       " still runs after 10 seconds; nothing was read\n");
  EXPECT_EQ(r.out, "");
  ::kill(saver, SIGKILL);
  ::waitpid(saver, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace tavel::test
