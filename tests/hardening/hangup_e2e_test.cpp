// A session cut off with unsaved edits, the real program in tmux: SIGHUP,
// SIGTERM and a closed terminal keep the edits beside TAVEL.PRM (mode 0600,
// the JSON of --dump) and write neither parameter file; the next start offers
// them, and Y takes them as unsaved edits, N deletes them, Esc keeps them.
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
  // The user name changed in the Global menu: an unsaved edit.
  void Edit(test::TmuxSession& tv) {
    tv.Keys("x");
    ASSERT_TRUE(tv.WaitFor("Prog. Info")) << tv.ScreenText();
    tv.Keys("Right");
    ASSERT_TRUE(tv.WaitFor(" Your name, used as default in new messages")) << tv.ScreenText();
    tv.Keys("Enter");
    tv.Text("Kept Name");
    tv.Keys("Enter");
    ASSERT_TRUE(tv.WaitFor(" User     Kept Name ")) << tv.ScreenText();
  }
  std::string Kept() {
    std::ifstream in(run / "TAVEL.PRM.save");
    return {std::istreambuf_iterator<char>(in), {}};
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

}  // namespace
}  // namespace tavel::hardening
