// What a side file may be: only a regular file with one link, of the running
// user or of the file's owner; a link, a FIFO (which must not block the open),
// a hard-linked file or another user's file is refused and left as it was.
#include "platform/side_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/ordinary_user.h"

namespace tavel::dos {
namespace {

namespace fs = std::filesystem;

class SideFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tvsideXXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ::chmod(dir.c_str(), 01777);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string At(const std::string& leaf) { return (dir / leaf).string(); }
  void Write(const std::string& leaf) { std::ofstream(At(leaf)) << "x"; }
  fs::path dir;
};

TEST_F(SideFileTest, OnlyAPlainFileOfTheUserIsOpened) {
  Write("plain");
  Write("target");
  fs::create_symlink(At("target"), At("link"));
  ASSERT_EQ(::mkfifo(At("fifo").c_str(), 0600), 0);
  Write("linked");
  fs::create_hard_link(At("linked"), At("linked2"));
  ASSERT_EQ(::mkdir(At("dir").c_str(), 0700), 0);

  const struct {
    const char* leaf;
    SideCheck::Fault fault;
    const char* what;
  } cases[] = {
      {"plain", SideCheck::kNone, "usable"},
      {"missing", SideCheck::kMissing, "not there"},
      {"link", SideCheck::kNotRegular, "is a symbolic link of user "},
      {"fifo", SideCheck::kNotRegular, "is a FIFO of user "},
      {"linked", SideCheck::kLinked, "has 2 links, of user "},
      {"dir", SideCheck::kNotRegular, "is a directory of user "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leaf);
    SideCheck check;
    const int fd = OpenSideFile(At(c.leaf), O_RDONLY, ::geteuid(), check);
    EXPECT_EQ(fd >= 0, c.fault == SideCheck::kNone);
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(check.fault, c.fault);
    EXPECT_EQ(check.What().rfind(c.what, 0), 0u) << check.What();
    EXPECT_EQ(CheckSideName(At(c.leaf), ::geteuid()).fault, c.fault);
  }
  EXPECT_TRUE(fs::is_fifo(At("fifo"))) << "left as it was";
}

TEST_F(SideFileTest, AnotherUsersFileIsRefusedUnlessItsOwnerIsTrusted) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  Write("theirs");
  ASSERT_EQ(::chown(At("theirs").c_str(), test::kNobody, test::kNobody), 0);
  SideCheck check;
  EXPECT_EQ(OpenSideFile(At("theirs"), O_RDONLY, 0, check), -1);
  EXPECT_EQ(check.fault, SideCheck::kForeign);
  EXPECT_EQ(check.What(), "belongs to user " + UserName(test::kNobody));
  const int fd = OpenSideFile(At("theirs"), O_RDONLY, test::kNobody, check);
  EXPECT_GE(fd, 0) << "the owner of the file it serves";
  if (fd >= 0) ::close(fd);
}

// A file removed after it was opened (a journal that its save has just taken
// away) is no longer under its name: missing, not a file of no links.
TEST_F(SideFileTest, AFileRemovedSinceItWasOpenedIsMissing) {
  Write("gone");
  const int fd = ::open(At("gone").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::unlink(At("gone").c_str()), 0);
  const SideCheck check = CheckSideFd(fd, ::geteuid());
  ::close(fd);
  EXPECT_EQ(check.fault, SideCheck::kMissing) << check.What();
  EXPECT_FALSE(check.refused());
}

}  // namespace
}  // namespace tavel::dos
