// Saving on a failing disk: a full disk, an I/O error and a short write
// injected into every write, and directories and files the program may not
// write to (as an unprivileged user). Each time the old TAVEL.PRM and
// AREAS.PRM stay byte for byte, no temporary file is left, the error box
// names the file and the reason, and the program is back in the menus with
// every edit; leaving again asks again. A place that cannot be saved is
// reported at the start. The profile export on a failing disk shows its error
// box and the program goes on.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "config/records.h"
#include "hardening/hardening_support.h"
#include "platform/dosfs.h"
#include "platform/file_io.h"
#include "platform/replace.h"
#include "platform/scripted_host.h"
#include "platform/text_file.h"
#include "screen/console.h"
#include "session/state.h"
#include "support/tmux.h"

namespace tavel::hardening {
namespace {

// Dismiss the title window; change the first area's kind (so that both files
// are to be written: an unchanged file is not rewritten) and leave the menus;
// answer Y; a key closes the error box; leave again and answer N.
const std::vector<std::string> kSaveKeys = {
    "x", "{Right}{Right}{Right}{Enter}{Down}{Down}{Enter}{Esc}{Esc}", "Y", "k", "{Esc}", "N"};
constexpr size_t kBoxAt = 3;    // keys typed when the error box waits
constexpr size_t kAgainAt = 5;  // ... when the save prompt asks again

// What the operator saw of a failed save, taken at the waits.
struct SeenFailure {
  std::string box11, box13;    // rows 11 and 13 of the error box
  uint8_t box_attr = 0;        // attribute of the box's message cell
  bool asked_again = false;    // the save prompt again, after the menus
  bool edits_kept = false;     // ConfigChanged, both areas and the user name
  std::string warn11, warn12;  // rows 11 and 12 of the read-only warning
};
// Types kSaveKeys, with `first` (the read-only warning's key) after the
// title window's, and notes what was shown.
void WatchFailure(ScriptedHost& host, SeenFailure& seen,
                  const std::vector<std::string>& first = {}) {
  std::vector<std::string> keys = {kSaveKeys[0]};
  keys.insert(keys.end(), first.begin(), first.end());
  keys.insert(keys.end(), kSaveKeys.begin() + 1, kSaveKeys.end());
  const size_t offset = first.size();
  TypeSlowly(host, keys, [&seen, offset](size_t typed) {
    if (offset > 0 && typed == 1) {
      seen.warn11 = ScreenRow(11);
      seen.warn12 = ScreenRow(12);
    }
    if (typed == kBoxAt + offset) {
      seen.box11 = ScreenRow(11);
      seen.box13 = ScreenRow(13);
      seen.box_attr = LiveScreen()[CellOffset(40, 11) + 1];
    }
    if (typed == kAgainAt + offset) {
      seen.asked_again = ScreenRow(13).find("Save changes ? (Y/N) : ") != std::string::npos;
      seen.edits_kept = ConfigChanged && Areas.Count() == 2 && Params.Get(gp::SysOp) == "Old Sysop";
    }
  });
}
void ExpectShown(const SeenFailure& seen, const std::string& file, const std::string& reason) {
  EXPECT_NE(seen.box11.find("ERROR: Can't save "), std::string::npos) << seen.box11;
  EXPECT_NE(seen.box11.find(file + ": " + reason + " "), std::string::npos) << seen.box11;
  EXPECT_NE(seen.box13.find("Press any key to continue: "), std::string::npos) << seen.box13;
  EXPECT_EQ(seen.box_attr, kRed << 4 | kWhite) << "not in the error colours";
  EXPECT_TRUE(seen.asked_again) << "not back in the menus with the save prompt on leaving";
  EXPECT_TRUE(seen.edits_kept) << "the edits in memory were lost";
}

class DiskFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeScratch("disk");
    prog = root / "prog";
    mail = root / "mail";
    fs::create_directories(prog);
    fs::create_directories(mail);
    saved_cwd = fs::current_path();
    SetHost(&host);
    ResetConsole();
    LiveScreen().fill(0);
    ResetState();
    dos::InjectFault(dos::Fault::kNone);
  }
  void TearDown() override {
    dos::InjectFault(dos::Fault::kNone);
    ResetState();
    SetHost(nullptr);
    fs::current_path(saved_cwd);
    fs::permissions(root, fs::perms::all, fs::perm_options::add);
    for (const auto& e : fs::recursive_directory_iterator(root))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root);
  }

  // TAVEL.PRM in `prog`; AREAS.PRM there too, or only in `mail` (DROMO).
  void WriteFiles(bool areas_in_mail) {
    WriteFile(prog / "TAVEL.PRM", OldTavel());
    WriteFile((areas_in_mail ? mail : prog) / "AREAS.PRM", TwoAreas());
    host.SetEnv("TAVEL", prog.string());
    if (areas_in_mail) host.SetEnv("DROMO", mail.string());
    areas_dir = areas_in_mail ? mail : prog;
  }
  void ExpectUntouched(const std::string& what) {
    EXPECT_EQ(ReadFile(prog / "TAVEL.PRM"), OldTavel()) << what;
    EXPECT_EQ(ReadFile(areas_dir / "AREAS.PRM"), TwoAreas()) << what;
    const std::vector<std::string> both = {"AREAS.PRM", "TAVEL.PRM"}, one = {"TAVEL.PRM"},
                                   areas = {"AREAS.PRM"}, none = {};
    EXPECT_EQ(Names(prog), areas_dir == prog ? both : one) << what << ": a file left behind";
    EXPECT_EQ(Names(mail), areas_dir == mail ? areas : none) << what << ": a file left behind";
  }

  ScriptedHost host;
  fs::path root, prog, mail, areas_dir, saved_cwd;
};

// ---- Injected write failures -------------------------------------------------

TEST_F(DiskFaults, SavingOnAFailingDiskKeepsBothFilesAndTheEdits) {
  struct Case {
    const char* name;
    dos::Fault fault;
    bool areas_in_mail;
  } cases[] = {
      {"full disk", dos::Fault::kDiskFull, false},
      {"I/O error", dos::Fault::kIoError, false},
      {"short write", dos::Fault::kShortWrite, false},
      {"full disk, AREAS.PRM in DROMO", dos::Fault::kDiskFull, true},
      {"I/O error, AREAS.PRM in DROMO", dos::Fault::kIoError, true},
      {"short write, AREAS.PRM in DROMO", dos::Fault::kShortWrite, true},
  };
  int faults = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    WriteFiles(c.areas_in_mail);
    SeenFailure seen;
    WatchFailure(host, seen);
    dos::InjectFault(c.fault);
    int status = -1;
    EXPECT_NO_THROW(status = RunProgram());
    EXPECT_EQ(status, 0);
    ++faults;
    ExpectShown(seen, "TAVEL.PRM", c.fault == dos::Fault::kDiskFull ? "Disk full" : "I/O error");
    dos::InjectFault(dos::Fault::kNone);
    ExpectUntouched(c.name);
  }
  Figure("disk faults injected into saving: " + std::to_string(faults) +
         ", files damaged: " + (HasFailure() ? "see failures" : "0"));
}

TEST_F(DiskFaults, WriteToOnAFailingDiskShowsTheErrorBoxAndGoesOn) {
  const dos::Fault faults[] = {dos::Fault::kDiskFull, dos::Fault::kIoError,
                               dos::Fault::kShortWrite};
  int injected = 0;
  for (dos::Fault fault : faults) {
    SCOPED_TRACE(int(fault));
    TearDown();
    SetUp();
    WriteFiles(false);
    fs::current_path(prog);
    // File menu, Write To, a new file name, Enter; a key closes the box;
    // leave the menus and answer N to the save prompt.
    std::vector<std::string> keys = {"x", "{Down}", "{Enter}"};
    for (auto& k : Typing("OUT.TXT")) keys.push_back(k);
    const size_t box_at = keys.size() + 1;
    for (const char* k : {"{Enter}", "{Esc}", "{Esc}", "N"}) keys.push_back(k);
    std::string box_row11, box_row13, after_row25;
    TypeSlowly(host, keys, [&](size_t typed) {
      if (typed == box_at) {
        box_row11 = ScreenRow(11);
        box_row13 = ScreenRow(13);
      }
      if (typed == box_at + 1) after_row25 = ScreenRow(25);
    });
    dos::InjectFault(fault);
    int status = -1;
    EXPECT_NO_THROW(status = RunProgram());
    dos::InjectFault(dos::Fault::kNone);
    fs::current_path(saved_cwd);
    ++injected;
    EXPECT_EQ(status, 0);
    EXPECT_NE(box_row11.find("ERROR: Can't write file"), std::string::npos) << box_row11;
    EXPECT_NE(box_row13.find("Press any key to continue: "), std::string::npos) << box_row13;
    EXPECT_EQ(after_row25.rfind(" Export configuration to a text file", 0), 0u)
        << "not back in the File menu: " << after_row25;
    EXPECT_EQ(ReadFile(prog / "TAVEL.PRM"), OldTavel());
    EXPECT_EQ(ReadFile(prog / "AREAS.PRM"), TwoAreas());
  }
  Figure("disk faults injected into Write To: " + std::to_string(injected));
}

// ---- Places the program may not write ----------------------------------------

enum class Lock { kProgDir, kTavelFile, kMailDir, kAreasFile };

struct LockCase {
  const char* name;
  Lock lock;
  bool areas_in_mail;
  const char* failing;  // the file the error names
};
constexpr LockCase kLockCases[] = {
    {"read-only directory", Lock::kProgDir, false, "TAVEL.PRM"},
    {"read-only TAVEL.PRM", Lock::kTavelFile, false, "TAVEL.PRM"},
    {"read-only DROMO directory", Lock::kMailDir, true, "AREAS.PRM"},
    {"read-only AREAS.PRM", Lock::kAreasFile, false, "AREAS.PRM"},
};

// Everything belongs to the unprivileged user, writable, except the one
// place the case locks (root's, or no write permission).
void Lock(const fs::path& prog, const fs::path& mail, const fs::path& areas_dir, Lock lock) {
  auto give = [](const fs::path& p, mode_t mode) {
    ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0) << p;
    ASSERT_EQ(::chmod(p.c_str(), mode), 0) << p;
  };
  ASSERT_EQ(::chmod(prog.parent_path().c_str(), 0755), 0);
  give(prog, lock == Lock::kProgDir ? 0555 : 0755);
  give(mail, lock == Lock::kMailDir ? 0555 : 0755);
  give(prog / "TAVEL.PRM", lock == Lock::kTavelFile ? 0444 : 0644);
  give(areas_dir / "AREAS.PRM", lock == Lock::kAreasFile ? 0444 : 0644);
}

// Runs `body` in a forked child as the unprivileged user. The child's text
// comes back through a pipe; its exit status is the code `body` returns.
struct AsNobodyResult {
  int status;
  std::string text;
};
AsNobodyResult AsNobody(const std::function<int(std::string&)>& body) {
  int fds[2];
  if (pipe(fds) != 0) return {-1, "pipe failed"};
  const int status = InChild([&]() -> int {
    close(fds[0]);
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 250;
    ::prctl(PR_SET_DUMPABLE, 1);  // the leak check at exit reads /proc/self
    std::string text;
    const int code = body(text);
    if (write(fds[1], text.data(), text.size()) < 0) return 251;
    close(fds[1]);
    ResetState();
    return code;
  });
  close(fds[1]);
  char buf[600] = {};
  const ssize_t n = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  return {status, std::string(buf, n > 0 ? size_t(n) : 0)};
}

TEST_F(DiskFaults, SavingWhereTheUserMayNotWriteKeepsBothFiles) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the files to another user";
  int refused = 0;
  for (const LockCase& c : kLockCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    WriteFiles(c.areas_in_mail);
    Lock(prog, mail, areas_dir, c.lock);
    const fs::perms tavel_mode = fs::status(prog / "TAVEL.PRM").permissions();
    SeenFailure seen;
    WatchFailure(host, seen, {"w"});
    const auto [status, message] = AsNobody([&](std::string& text) {
      text = "no error";
      try {
        RunProgram();
      } catch (const dos::IoError& e) {
        text = FatalMessage(e);
        return e.code;
      }
      // What the operator saw, for the parent.
      text = seen.box11 + "\n" + seen.box13 + "\n" + seen.warn11 + "\n" + seen.warn12 + "\n" +
             std::to_string(seen.box_attr) + "\n" + (seen.asked_again ? "1" : "0") +
             (seen.edits_kept ? "1" : "0") + "\n";
      return 0;
    });
    ASSERT_TRUE(WIFEXITED(status)) << StatusText(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << message;
    std::vector<std::string> lines;
    {
      std::istringstream in(message);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 6u) << message;
    SeenFailure got;
    got.box11 = lines[0];
    got.box13 = lines[1];
    got.box_attr = uint8_t(std::stoi(lines[4]));
    got.asked_again = lines[5][0] == '1';
    got.edits_kept = lines[5][1] == '1';
    EXPECT_NE(lines[2].find(std::string(c.failing) + " is read-only!"), std::string::npos)
        << lines[2];
    EXPECT_NE(lines[2].find("WARNING! "), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("Changes cannot be saved."), std::string::npos) << lines[3];
    ExpectShown(got, c.failing, "Access denied");
    if (!HasFailure()) ++refused;
    ExpectUntouched(c.name);
    EXPECT_EQ(fs::status(prog / "TAVEL.PRM").permissions(), tavel_mode);
  }
  Figure("saves refused by permissions: " + std::to_string(refused));
}

// Write To a file the user may not create: the open fails, the box says
// so, and the program goes on to end normally.
TEST_F(DiskFaults, WriteToWhereTheUserMayNotWriteShowsTheErrorBoxAndGoesOn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the files to another user";
  WriteFiles(false);
  Lock(prog, mail, areas_dir, Lock::kProgDir);
  // The title window's key, the read-only warning's, then Write To.
  std::vector<std::string> keys = {"x", "w", "{Down}", "{Enter}"};
  for (auto& k : Typing("OUT.TXT")) keys.push_back(k);
  const size_t box_at = keys.size() + 1;
  for (const char* k : {"{Enter}", "{Esc}", "{Esc}", "N"}) keys.push_back(k);
  const auto [status, box] = AsNobody([&](std::string& text) {
    fs::current_path(prog);
    text = "no box";
    TypeSlowly(host, keys, [&](size_t typed) {
      if (typed == box_at) text = ScreenRow(11);
    });
    try {
      return RunProgram();
    } catch (const dos::IoError& e) {
      text = FatalMessage(e);
      return e.code;
    }
  });
  ASSERT_TRUE(WIFEXITED(status)) << StatusText(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << box;
  EXPECT_NE(box.find("ERROR: Can't open file"), std::string::npos) << box;
  EXPECT_FALSE(fs::exists(prog / "OUT.TXT"));
  ExpectUntouched("Write To in a read-only directory");
}

// The real program in a terminal, as the unprivileged user: the warning at
// the start, the error box at the save, back in the menus, and an ordinary
// end with nothing on standard error and the terminal given back.
TEST_F(DiskFaults, TheProgramInATerminalKeepsTheEditsAfterAFailedSave) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the files to another user";
  for (const LockCase& c : {kLockCases[0], kLockCases[2]}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    WriteFiles(c.areas_in_mail);
    Lock(prog, mail, areas_dir, c.lock);
    const fs::path errors = root / "stderr.txt";
    std::map<std::string, std::string> env = {{"TAVEL", prog.string()}};
    if (c.areas_in_mail) env["DROMO"] = mail.string();
    test::TmuxSession tv("setpriv --reuid=65534 --regid=65534 --clear-groups " +
                             std::string(TAVEL_BINARY) + " 2>" + test::ShellQuote(errors.string()),
                         root.string(), env);
    ASSERT_TRUE(tv.WaitFor("Velmor SetUp")) << tv.ScreenText();
    tv.Keys("x");
    ASSERT_TRUE(tv.WaitFor(std::string(c.failing) + " is read-only!")) << tv.ScreenText();
    EXPECT_TRUE(tv.WaitFor("Changes cannot be saved.")) << tv.ScreenText();
    tv.Keys("x");
    ASSERT_TRUE(tv.WaitFor("Prog. Info")) << tv.ScreenText();
    // The first area's kind changes, so that both files are to be written.
    tv.Keys("Right Right Right");
    ASSERT_TRUE(tv.WaitFor("Second")) << tv.ScreenText();
    tv.Keys("Enter");
    ASSERT_TRUE(tv.WaitFor("Path/Board")) << tv.ScreenText();
    tv.Keys("Down Down Enter");
    ASSERT_TRUE(tv.WaitFor("EchoMail")) << tv.ScreenText();
    tv.Keys("Escape");
    ASSERT_TRUE(tv.WaitFor("Second")) << tv.ScreenText();
    tv.Keys("Escape");
    ASSERT_TRUE(tv.WaitFor("Save changes ?")) << tv.ScreenText();
    tv.Keys("Y");
    ASSERT_TRUE(tv.WaitFor(std::string(c.failing) + ": Access denied")) << tv.ScreenText();
    EXPECT_TRUE(tv.WaitFor("ERROR: Can't save ")) << tv.ScreenText();
    Figure("terminal save failure: " + tv.Screen()[10]);
    tv.Keys("x");
    ASSERT_TRUE(tv.WaitFor("Prog. Info")) << tv.ScreenText();
    tv.Keys("Escape");
    ASSERT_TRUE(tv.WaitFor("Save changes ?")) << tv.ScreenText();
    tv.Keys("N");
    EXPECT_EQ(tv.WaitExit(), 0);
    EXPECT_EQ(tv.Format("#{alternate_on}"), "0");
    EXPECT_EQ(tv.Format("#{cursor_flag}"), "1");
    EXPECT_EQ(test::ReadFile(errors), Bytes{});
    fs::remove(errors);
    ExpectUntouched(c.name);
  }
}

}  // namespace
}  // namespace tavel::hardening
