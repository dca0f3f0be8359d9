// A session cut off with unsaved edits, the real program in tmux: SIGHUP,
// SIGTERM and a closed terminal keep the edits beside TAVEL.PRM (mode 0600,
// the JSON of --dump) and write neither parameter file; the next start offers
// them, and Y takes them as unsaved edits, N deletes them, Esc keeps them.
// Kept edits go only into a new file of the user's, older ones stay, another
// user's are not offered, and over files changed since only the session's
// own changes are taken.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "config/records.h"
#include "hardening/hardening_support.h"
#include "store/fields.h"
#include "support/ordinary_user.h"
#include "support/tmux.h"

namespace tavel::hardening {
namespace {

class HangUp : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeScratch("hup");
    run = root / "run";
    fs::create_directories(run);
    GlobalParams p;
    DefaultParams(p);
    p.Set(gp::SysOp, "Old Name");
    tavel = Bytes(p.bytes.begin(), p.bytes.end());
    AreaRec a;
    DefaultArea(a, "");
    areas = Bytes(a.bytes.begin(), a.bytes.end());
    WriteFile(run / "TAVEL.PRM", tavel);
    WriteFile(run / "AREAS.PRM", areas);
  }
  void TearDown() override { fs::remove_all(root); }

  std::unique_ptr<test::TmuxSession> Start() {
    auto tv = std::make_unique<test::TmuxSession>(
        std::string(TAVEL_BINARY) + " 2>" + test::ShellQuote((root / "stderr.txt").string()),
        run.string());
    EXPECT_TRUE(tv->WaitFor("Velmor SetUp")) << tv->ScreenText();
    return tv;
  }
  // The user name changed in the Global menu: an unsaved edit. With
  // `title`, the title window is still up.
  void Edit(test::TmuxSession& tv, const std::string& name = "Kept Name", bool title = true) {
    if (title) tv.Keys("x");
    ASSERT_TRUE(tv.WaitFor("Prog. Info")) << tv.ScreenText();
    tv.Keys("Right");
    ASSERT_TRUE(tv.WaitFor(" Your name, used as default in new messages")) << tv.ScreenText();
    tv.Keys("Enter");
    tv.Text(name);
    tv.Keys("Enter");
    ASSERT_TRUE(tv.WaitFor(" User     " + name + " ")) << tv.ScreenText();
  }
  void HangUpNow(test::TmuxSession& tv) {
    ASSERT_EQ(::kill(FirstChild(tv.PanePid()), SIGHUP), 0);
    ASSERT_EQ(tv.WaitExit(), 128 + SIGHUP);
  }
  // A session that changes the user name to `name` and is cut off.
  void CutOff(const std::string& name) {
    auto tv = Start();
    Edit(*tv, name);
    HangUpNow(*tv);
  }
  std::string Kept(const std::string& leaf = "TAVEL.PRM.save") {
    std::ifstream in(run / leaf);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The command line in `dir` (the run directory by default), its output and
  // errors, then "status=N".
  std::string Cli(const std::string& args, const std::string& input = "", fs::path dir = {}) {
    if (dir.empty()) dir = run;
    const fs::path in = root / "input.json";
    std::ofstream(in) << input;
    return test::Capture("cd " + test::ShellQuote(dir.string()) + " && env -u TAVEL -u DROMO " +
                         TAVEL_BINARY + " " + args + " <" + test::ShellQuote(in.string()) +
                         " 2>&1; echo status=$?");
  }
  GlobalParams Params() {
    const Bytes now = ReadFile(run / "TAVEL.PRM");
    GlobalParams p;
    std::copy(now.begin(), now.begin() + long(p.bytes.size()), p.bytes.begin());
    return p;
  }
  // The prompt's window: its rows from the line of the date to the question.
  std::vector<std::string> Offered(test::TmuxSession& tv) {
    tv.Keys("x");
    EXPECT_TRUE(tv.WaitFor("Use them ? (Y/N) : ")) << tv.ScreenText();
    const auto screen = tv.Screen();
    std::vector<std::string> rows;
    for (size_t r = 11; r < screen.size(); ++r) {
      // The box's text: its ASCII characters (the frame and the shade
      // around it are not).
      std::string row;
      for (const char c : screen[r])
        if (uint8_t(c) < 0x80) row += c;
      row.erase(0, row.find_first_not_of(' '));
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
      if (row.find("Use them ?") != std::string::npos) {
        // The frame's bottom right under the question.
        EXPECT_TRUE(r + 1 < screen.size() &&
                    screen[r + 1].find("\u2500\u2500\u2500") != std::string::npos)
            << tv.ScreenText();
        break;
      }
    }
    return rows;
  }
  void ExpectKept(const std::string& how) {
    EXPECT_EQ(ReadFile(run / "TAVEL.PRM"), tavel) << how;
    EXPECT_EQ(ReadFile(run / "AREAS.PRM"), areas) << how;
    EXPECT_EQ(Names(run), (std::vector<std::string>{"AREAS.PRM", "TAVEL.PRM", "TAVEL.PRM.save"}))
        << how;
    struct stat st;
    ASSERT_EQ(::stat((run / "TAVEL.PRM.save").c_str(), &st), 0) << how;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << how;
    const std::string json = Kept();
    EXPECT_EQ(json.rfind("{\n  \"format\": 1,", 0), 0u) << how;
    EXPECT_NE(json.find("\"SysOp\": \"Kept Name\""), std::string::npos) << how;
  }

  fs::path root, run;
  Bytes tavel, areas;
};

TEST_F(HangUp, AHangUpATerminateAndAClosedTerminalKeepTheEdits) {
  for (const int sig : {SIGHUP, SIGTERM, 0}) {
    const std::string how = sig == 0 ? "closed terminal" : strsignal(sig);
    SCOPED_TRACE(how);
    fs::remove(run / "TAVEL.PRM.save");
    auto tv = Start();
    Edit(*tv);
    const pid_t pid = FirstChild(tv->PanePid());
    ASSERT_GT(pid, 0);
    if (sig != 0) {
      ASSERT_EQ(::kill(pid, sig), 0);
      EXPECT_EQ(tv->WaitExit(), 128 + sig);
    } else {
      tv.reset();  // the tmux server goes, and the terminal with it
      for (int k = 0; k < 300 && ::kill(pid, 0) == 0; ++k) ::usleep(10000);
      EXPECT_NE(::kill(pid, 0), 0) << "still running";
    }
    ExpectKept(how);
    if (sig != 0) {
      EXPECT_NE(ReadFile(root / "stderr.txt").size(), 0u) << "no word of the kept edits";
    }
  }
}

// Without unsaved edits a hang-up keeps nothing.
TEST_F(HangUp, NothingIsKeptWithoutEdits) {
  auto tv = Start();
  tv->Keys("x");
  ASSERT_TRUE(tv->WaitFor("Prog. Info")) << tv->ScreenText();
  const pid_t pid = FirstChild(tv->PanePid());
  ASSERT_EQ(::kill(pid, SIGHUP), 0);
  EXPECT_EQ(tv->WaitExit(), 128 + SIGHUP);
  EXPECT_EQ(Names(run), (std::vector<std::string>{"AREAS.PRM", "TAVEL.PRM"}));
}

TEST_F(HangUp, TheNextStartOffersTheKeptEdits) {
  {
    auto tv = Start();
    Edit(*tv);
    ASSERT_EQ(::kill(FirstChild(tv->PanePid()), SIGHUP), 0);
    ASSERT_EQ(tv->WaitExit(), 128 + SIGHUP);
  }
  const std::string kept = Kept();
  ASSERT_FALSE(kept.empty());
  auto offered = [&](test::TmuxSession& tv) {
    tv.Keys("x");
    EXPECT_TRUE(tv.WaitFor("Use them ? (Y/N) : ")) << tv.ScreenText();
    const auto screen = tv.Screen();
    EXPECT_NE(screen[10].find("WARNING!"), std::string::npos) << tv.ScreenText();
    EXPECT_NE(screen[11].find("Unsaved edits of "), std::string::npos) << tv.ScreenText();
    EXPECT_NE(screen[11].find(" were kept."), std::string::npos) << tv.ScreenText();
  };

  // Esc: the files as they are, the edits kept for later.
  {
    auto tv = Start();
    offered(*tv);
    tv->Keys("Escape");
    ASSERT_TRUE(tv->WaitFor("Prog. Info")) << tv->ScreenText();
    tv->Keys("Right");
    ASSERT_TRUE(tv->WaitFor(" User     Old Name ")) << tv->ScreenText();
    tv->Keys("Escape");
    EXPECT_EQ(tv->WaitExit(), 0) << tv->ScreenText();
    EXPECT_EQ(Kept(), kept);
  }
  // Y: the kept edits in memory, saved as usual; the recovery file goes.
  {
    auto tv = Start();
    offered(*tv);
    tv->Text("Y");
    ASSERT_TRUE(tv->WaitFor("Prog. Info")) << tv->ScreenText();
    tv->Keys("Right");
    ASSERT_TRUE(tv->WaitFor(" User     Kept Name ")) << tv->ScreenText();
    tv->Keys("Escape");
    ASSERT_TRUE(tv->WaitFor("Save changes ?")) << tv->ScreenText();
    tv->Text("Y");
    EXPECT_EQ(tv->WaitExit(), 0) << tv->ScreenText();
    const Bytes now = ReadFile(run / "TAVEL.PRM");
    GlobalParams p;
    std::copy(now.begin(), now.end(), p.bytes.begin());
    EXPECT_EQ(p.Get(gp::SysOp), "Kept Name");
    EXPECT_FALSE(fs::exists(run / "TAVEL.PRM.save"));
  }
  // N: the kept edits deleted, the files left alone.
  WriteFile(run / "TAVEL.PRM", tavel);
  WriteFile(run / "TAVEL.PRM.save", Bytes(kept.begin(), kept.end()));
  {
    auto tv = Start();
    offered(*tv);
    tv->Text("N");
    ASSERT_TRUE(tv->WaitFor("Prog. Info")) << tv->ScreenText();
    EXPECT_FALSE(fs::exists(run / "TAVEL.PRM.save"));
    tv->Keys("Escape");
    EXPECT_EQ(tv->WaitExit(), 0) << tv->ScreenText();
    EXPECT_EQ(ReadFile(run / "TAVEL.PRM"), tavel);
  }
}

// Another user's FIFO or hard link under the kept-edits name at a hang-up:
// nothing goes into it; the edits go to a new file of the user's.
TEST_F(HangUp, NothingGoesIntoAnotherUsersFifoOrLinkAtTheKeptName) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, for a second user's files";
  const fs::path save = run / "TAVEL.PRM.save", theirs = root / "theirs";
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "hard link");
    fs::remove(save);
    fs::remove(run / "TAVEL.PRM.save.1");
    int reader = -1;
    if (fifo) {
      ASSERT_EQ(::mkfifo(save.c_str(), 0666), 0);
      ASSERT_EQ(::chown(save.c_str(), test::kNobody, test::kNobody), 0);
      // Its reader waits: whatever were written would be there to read.
      reader = ::open(save.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(reader, 0);
    } else {
      WriteFile(theirs, Bytes{'m', 'i', 'n', 'e'});
      ASSERT_EQ(::chown(theirs.c_str(), test::kNobody, test::kNobody), 0);
      ::chmod(theirs.c_str(), 0644);
      fs::create_hard_link(theirs, save);
    }
    CutOff("Kept Name");
    if (fifo) {
      char buf[64];
      EXPECT_EQ(::read(reader, buf, sizeof buf), 0) << "the FIFO's reader got the edits";
      ::close(reader);
      EXPECT_TRUE(fs::is_fifo(save));
    } else {
      EXPECT_EQ(ReadFile(theirs), (Bytes{'m', 'i', 'n', 'e'}));
    }
    EXPECT_EQ(ReadFile(run / "TAVEL.PRM"), tavel);
    struct stat st;
    ASSERT_EQ(::lstat((run / "TAVEL.PRM.save.1").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(Kept("TAVEL.PRM.save.1").find("\"SysOp\": \"Kept Name\""), std::string::npos);
    // The file under the name, passed over, is named too.
    const Bytes err = ReadFile(root / "stderr.txt");
    EXPECT_EQ(std::string(err.begin(), err.end()),
              std::string("tavelsetup: the unsaved edits are kept in TAVEL.PRM.save.1\n") +
                  "tavelsetup: TAVEL.PRM.save: " +
                  (fifo ? "is a FIFO of user nobody" : "belongs to user nobody") +
                  "; not used, left as it is\n");
  }
}

// Another user's kept edits are not offered: the menus come at once and the
// file is left as it is, named on standard error once the screen is gone and
// by --check. Kept edits of TAVEL.PRM's owner are offered, saying whose.
TEST_F(HangUp, AnotherUsersKeptEditsAreNotOffered) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, for a second user's files";
  std::string json = Cli("--dump");
  json = json.substr(0, json.rfind("status="));
  const std::string name = "\"SysOp\": \"Old Name\"";
  ASSERT_NE(json.find(name), std::string::npos) << json;
  json.replace(json.find(name), name.size(), "\"SysOp\": \"Their Name\"");
  const fs::path save = run / "TAVEL.PRM.save";
  WriteFile(save, Bytes(json.begin(), json.end()));
  ASSERT_EQ(::chown(save.c_str(), test::kNobody, test::kNobody), 0);
  const std::string line =
      std::string("TAVEL.PRM.save") + ": belongs to user nobody; not used, left as it is";
  {
    auto tv = Start();
    tv->Keys("x");
    ASSERT_TRUE(tv->WaitFor("Prog. Info")) << tv->ScreenText();
    EXPECT_EQ(tv->ScreenText().find("Use them"), std::string::npos) << tv->ScreenText();
    tv->Keys("Right");
    ASSERT_TRUE(tv->WaitFor(" User     Old Name ")) << tv->ScreenText();
    tv->Keys("Escape");
    EXPECT_EQ(tv->WaitExit(), 0) << tv->ScreenText();
  }
  EXPECT_EQ(ReadFile(run / "TAVEL.PRM"), tavel);
  EXPECT_EQ(Kept(), json);
  const Bytes err = ReadFile(root / "stderr.txt");
  EXPECT_EQ(std::string(err.begin(), err.end()), "tavelsetup: " + line + "\n");
  EXPECT_NE(Cli("--check").find(line + "\nstatus=1"), std::string::npos);

  // TAVEL.PRM being nobody's too, they are offered as nobody's.
  ASSERT_EQ(::chown((run / "TAVEL.PRM").c_str(), test::kNobody, test::kNobody), 0);
  EXPECT_NE(Cli("--check").find("TAVEL.PRM.save: file: unsaved edits of user nobody of "),
            std::string::npos);
  auto tv = Start();
  const auto rows = Offered(*tv);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].rfind("Unsaved edits of ", 0), 0u);
  EXPECT_EQ(rows[1], "They were kept by user nobody.");
  tv->Keys("Escape");
  ASSERT_TRUE(tv->WaitFor("Prog. Info")) << tv->ScreenText();
  tv->Keys("Escape");
  EXPECT_EQ(tv->WaitExit(), 0) << tv->ScreenText();
}

// A second cut-off while older kept edits are set aside keeps them: the new
// ones go under the next name, the prompt offers the newest and says how many
// more there are, and --check names each.
TEST_F(HangUp, ASecondCutOffKeepsTheKeptEditsSetAside) {
  CutOff("First Name");
  const std::string first = Kept();
  {
    auto tv = Start();
    Offered(*tv);
    tv->Keys("Escape");
    Edit(*tv, "Second Name", false);
    HangUpNow(*tv);
  }
  EXPECT_EQ(Kept(), first);
  EXPECT_NE(Kept("TAVEL.PRM.save.1").find("\"SysOp\": \"Second Name\""), std::string::npos);
  const std::string check = Cli("--check");
  for (const char* leaf : {"TAVEL.PRM.save", "TAVEL.PRM.save.1"})
    EXPECT_NE(check.find(std::string("/") + leaf + ": file: unsaved edits of "), std::string::npos)
        << check;

  auto tv = Start();
  const auto rows = Offered(*tv);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], "1 more kept edit is older.");
  tv->Text("Y");
  ASSERT_TRUE(tv->WaitFor("Prog. Info")) << tv->ScreenText();
  tv->Keys("Right");
  ASSERT_TRUE(tv->WaitFor(" User     Second Name ")) << tv->ScreenText();
  tv->Keys("Escape");
  ASSERT_TRUE(tv->WaitFor("Save changes ?")) << tv->ScreenText();
  tv->Text("Y");
  EXPECT_EQ(tv->WaitExit(), 0) << tv->ScreenText();
  EXPECT_EQ(Params().Get(gp::SysOp), "Second Name");
  EXPECT_FALSE(fs::exists(run / "TAVEL.PRM.save.1"));
  EXPECT_EQ(Kept(), first);
}

// A cut-off, then a script changes the pair from the shell: the next start
// says so, and Y (or --load of the kept edits from the shell) keeps both
// changes.
TEST_F(HangUp, KeptEditsOverFilesChangedSinceKeepBothChanges) {
  CutOff("Kept Name");
  ASSERT_NE(Cli("--load=-", R"({"format": 1, "params": {"QuoteHeader": "Their header"}})")
                .find("status=0"),
            std::string::npos);
  EXPECT_NE(Cli("--check").find("TAVEL.PRM.save: file: the files were changed after these edits "
                                "were kept; only what the session changed would be applied"),
            std::string::npos);

  // A dry run of their --load shows what it would change, and --diff the
  // other way, from them to the files; --fields lists them.
  EXPECT_NE(Cli("--diff=TAVEL.PRM.save").find("TAVEL.PRM: SysOp: \"Kept Name\" -> \"Old Name\"\n"),
            std::string::npos);
  const std::string diff = Cli("--load=TAVEL.PRM.save --dry-run");
  EXPECT_NE(diff.find("TAVEL.PRM: SysOp: \"Old Name\" -> \"Kept Name\"\n"), std::string::npos)
      << diff;
  EXPECT_EQ(diff.find("QuoteHeader"), std::string::npos) << diff;
  EXPECT_NE(Cli("--fields TAVEL.PRM.save").find("TAVEL.PRM: SysOp: \"Kept Name\"\n"),
            std::string::npos);

  // From the shell, in a copy of the pair.
  const fs::path copy = root / "copy";
  fs::create_directories(copy);
  for (const char* leaf : {"TAVEL.PRM", "AREAS.PRM", "TAVEL.PRM.save"})
    fs::copy_file(run / leaf, copy / leaf);
  const std::string loaded = Cli("--load=TAVEL.PRM.save", "", copy);
  EXPECT_NE(loaded.find("TAVEL.PRM.save: the files were changed after these edits were kept; "
                        "only what the session changed is applied\nstatus=0"),
            std::string::npos)
      << loaded;
  const std::string shown = Cli("--dump", "", copy);
  EXPECT_NE(shown.find("\"SysOp\": \"Kept Name\""), std::string::npos);
  EXPECT_NE(shown.find("\"QuoteHeader\": \"Their header\""), std::string::npos);

  auto tv = Start();
  const auto rows = Offered(*tv);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].rfind("The files were changed on ", 0), 0u) << rows[1];
  EXPECT_EQ(rows[2], "after these edits were kept.");
  tv->Text("Y");
  ASSERT_TRUE(tv->WaitFor("Prog. Info")) << tv->ScreenText();
  tv->Keys("Escape");
  ASSERT_TRUE(tv->WaitFor("Save changes ?")) << tv->ScreenText();
  tv->Text("Y");
  EXPECT_EQ(tv->WaitExit(), 0) << tv->ScreenText();
  EXPECT_EQ(Params().Get(gp::SysOp), "Kept Name");
  EXPECT_EQ(Params().Get(gp::QuoteHeader), "Their header");
  EXPECT_FALSE(fs::exists(run / "TAVEL.PRM.save"));
}

// The same with the user name changed by both: the file's value stays, the
// kept edits stay, and --check names the field.
TEST_F(HangUp, AFieldChangedBothWaysKeepsTheFilesValue) {
  CutOff("Kept Name");
  const std::string kept = Kept();
  ASSERT_NE(Cli("--load=-", R"({"format": 1, "params": {"SysOp": "Their Name",
                                 "QuoteHeader": "Their header"}})")
                .find("status=0"),
            std::string::npos);
  EXPECT_NE(Cli("--check").find("TAVEL.PRM.save: TAVEL.PRM: SysOp: changed by the session and in "
                                "the file since; the file's value would be kept\n"),
            std::string::npos);

  auto tv = Start();
  Offered(*tv);
  tv->Text("Y");
  ASSERT_TRUE(tv->WaitFor("1 field was changed in the files too;")) << tv->ScreenText();
  tv->Keys("Enter");
  ASSERT_TRUE(tv->WaitFor("Prog. Info")) << tv->ScreenText();
  tv->Keys("Right");
  ASSERT_TRUE(tv->WaitFor(" User     Their Name ")) << tv->ScreenText();
  tv->Keys("Escape");
  ASSERT_TRUE(tv->WaitFor("Save changes ?")) << tv->ScreenText();
  tv->Text("Y");
  EXPECT_EQ(tv->WaitExit(), 0) << tv->ScreenText();
  EXPECT_EQ(Params().Get(gp::SysOp), "Their Name");
  EXPECT_EQ(Params().Get(gp::QuoteHeader), "Their header");
  EXPECT_EQ(Kept(), kept);
}

}  // namespace
}  // namespace tavel::hardening
