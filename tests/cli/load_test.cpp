// --load in the process: another program's write between the load's read of
// the pair and its save is noticed, and nothing is written.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "cli/commands.h"
#include "config/records.h"
#include "platform/scripted_host.h"
#include "store/fields.h"
#include "store/read.h"
#include "support/files.h"

namespace tavel::test {
namespace {

// Runs the load inside the test process on a pair of files in a temporary directory, with a read
// hook playing the other program. When AREAS.PRM is read, the hook rewrites TAVEL.PRM, so the load
// must refuse, report it on stderr and leave the other program's bytes in place. The same load is
// then repeated without the hook and succeeds.
TEST(CliLoad, AWriteByAnotherProgramBetweenReadAndSaveIsRefused) {
  char tmpl[] = "/tmp/tvcliXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  ScriptedHost host;
  SetHost(&host);
  GlobalParams p;
  DefaultParams(p);
  p.Set(gp::SysOp, "Joe");
  AreaRec a;
  DefaultArea(a, "");
  WriteRecord(dir / "TAVEL.PRM", p);
  WriteRecord(dir / "AREAS.PRM", a);
  const std::string json = (dir / "in.json").string();
  const std::string text = R"({"format": 1, "params": {"SysOp": "Ann"}})";
  WriteFile(json, Bytes(text.begin(), text.end()));
  GlobalParams other = p;
  other.Set(gp::SysOp, "Bob");
  SetReadHook([&](const std::string& name) {
    // Waiting for AREAS.PRM puts the write late in the reading of the pair; the name test leaves
    // other reads alone.
    if (name.find("AREAS.PRM") != std::string::npos) WriteRecord(dir / "TAVEL.PRM", other);
  });
  testing::internal::CaptureStderr();
  const int status = cli::Load({dir.string(), json, false});
  const std::string err = testing::internal::GetCapturedStderr();
  // The hook would write "Bob" again during the second load, and it refers to locals of this test.
  SetReadHook(nullptr);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err, "tavelsetup: " + dir.string() +
                     "/TAVEL.PRM was changed by another program; "
                     "nothing written\n");
  EXPECT_EQ(ReadFile(dir / "TAVEL.PRM"), RecordBytes(other));
  // A refused load stops before it makes a backup.
  EXPECT_FALSE(fs::exists(dir / "TAVEL.BAK"));

  // Without the other program, the same load goes through.
  testing::internal::CaptureStderr();
  EXPECT_EQ(cli::Load({dir.string(), json, false}), 0);
  testing::internal::GetCapturedStderr();
  GlobalParams saved;
  const Bytes now = ReadFile(dir / "TAVEL.PRM");
  std::copy(now.begin(), now.end(), saved.bytes.begin());
  EXPECT_EQ(saved.Get(gp::SysOp), "Ann");
  // The host is a local object, so the global pointer is cleared before it goes.
  SetHost(nullptr);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tavel::test
