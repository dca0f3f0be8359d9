// The one replace routine, from a table of targets: what a replacement
// leaves on success, and that a failure leaves the old file whole and no
// temporary file behind.
#include "platform/replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/dosfs.h"
#include "platform/file_io.h"
#include "platform/scripted_host.h"
#include "platform/text_files.h"

namespace tavel::dos {
namespace {

bool Temporaries(const fs::path& dir) {
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string().find(".tmp") != std::string::npos) return true;
  return false;
}

class ReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHost(&host);
    char tmpl[] = "/tmp/tvrepXXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ::chmod(dir.c_str(), 0755);
  }
  void TearDown() override {
    InjectFault(Fault::kNone);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
    SetHost(nullptr);
  }
  // Replaces `name` (in the scratch directory) with "new"; the error number,
  // 0 when it went through. As nobody when `as_user` and root runs the tests.
  int Replace(const std::string& name, bool as_user = false) {
    auto op = [&] {
      try {
        ReplaceFile(FileName{(dir / name).string(), name}, Bytes("new"));
      } catch (const IoError& e) {
        return e.code;
      }
      return 0;
    };
    if (!as_user || ::geteuid() != 0) return op();
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(250);
      ::_exit(op());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  ScriptedHost host;
  fs::path dir;
};

TEST_F(ReplaceTest, Targets) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::function<void(const fs::path&)> check;  // after a replacement that went through
  } cases[] = {
      {"a new file", [](const fs::path&) {},
       [](const fs::path& d) {
         EXPECT_EQ(Slurp(d / "f"), "new");
         struct stat st;
         ::stat((d / "f").c_str(), &st);
         EXPECT_EQ(st.st_mode & 0777, 0644u & ~0022u);
       }},
      {"a file and its mode",
       [](const fs::path& d) {
         Put(d / "f", "old");
         ::chmod((d / "f").c_str(), 0640);
       },
       [](const fs::path& d) {
         struct stat st;
         ::stat((d / "f").c_str(), &st);
         EXPECT_EQ(st.st_mode & 0777, 0640u);
         EXPECT_EQ(Slurp(d / "f"), "new");
       }},
      {"a hard-linked file, rewritten in place",
       [](const fs::path& d) {
         Put(d / "f", "old contents");
         fs::create_hard_link(d / "f", d / "other");
       },
       [](const fs::path& d) {
         EXPECT_EQ(Slurp(d / "other"), "new");
         EXPECT_TRUE(fs::equivalent(d / "f", d / "other"));
       }},
      {"a symbolic link, written through",
       [](const fs::path& d) {
         fs::create_directory(d / "real");
         Put(d / "real" / "t", "old");
         fs::create_symlink("real/t", d / "f");
       },
       [](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "f"));
         EXPECT_EQ(Slurp(d / "real" / "t"), "new");
       }},
      {"a dangling link, its target created",
       [](const fs::path& d) { fs::create_symlink("made", d / "f"); },
       [](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "f"));
         EXPECT_EQ(Slurp(d / "made"), "new");
       }},
      {"a FIFO with its reader, written in place",
       [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "f").c_str(), 0644), 0); },
       [](const fs::path&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directory(dir);
    c.make(dir);
    // A FIFO's reader is there first (its buffer holds what is written).
    const int reader =
        fs::is_fifo(dir / "f") ? ::open((dir / "f").c_str(), O_RDONLY | O_NONBLOCK) : -1;
    EXPECT_EQ(Replace("f"), 0);
    if (reader >= 0) {
      char buf[16] = {};
      EXPECT_EQ(::read(reader, buf, sizeof buf), 3);
      EXPECT_EQ(std::string(buf), "new");
      ::close(reader);
      EXPECT_TRUE(fs::is_fifo(dir / "f"));
    }
    c.check(dir);
    EXPECT_FALSE(Temporaries(dir));
  }
}

TEST_F(ReplaceTest, FailuresLeaveTheOldFileWhole) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool as_user;
    int code;
  } cases[] = {
      {"a full disk", [](const fs::path&) { InjectFault(Fault::kDiskFull); }, false,
       kDiskWriteError},
      {"a short write", [](const fs::path&) { InjectFault(Fault::kShortWrite); }, false,
       kDiskWriteError},
      {"a read-only directory", [](const fs::path& d) { ::chmod(d.c_str(), 0555); }, true,
       kAccessDenied},
      {"a read-only file", [](const fs::path& d) { ::chmod((d / "f").c_str(), 0444); }, true,
       kAccessDenied},
      {"a directory in its place",
       [](const fs::path& d) {
         fs::remove(d / "f");
         fs::create_directory(d / "f");
       },
       false, kAccessDenied},
      {"a FIFO without a reader",
       [](const fs::path& d) {
         fs::remove(d / "f");
         ::mkfifo((d / "f").c_str(), 0644);
       },
       false, kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::chmod(dir.c_str(), 0777);
    fs::remove_all(dir / "f");
    Put(dir / "f", "old");
    c.make(dir);
    EXPECT_EQ(Replace("f", c.as_user), c.code);
    InjectFault(Fault::kNone);
    ::chmod(dir.c_str(), 0777);
    if (fs::is_regular_file(dir / "f")) {
      EXPECT_EQ(Slurp(dir / "f"), "old");
    }
    EXPECT_FALSE(Temporaries(dir));
  }
}

// The file vanished between the new version's writing and its commit: the
// new version takes its place all the same.
TEST_F(ReplaceTest, AFileThatVanishedIsWrittenAnew) {
  Put(dir / "f", "old");
  Replacement r(FileName{(dir / "f").string(), "f"}, Bytes("new"));
  fs::remove(dir / "f");
  r.Commit();
  EXPECT_EQ(Slurp(dir / "f"), "new");
  EXPECT_FALSE(Temporaries(dir));
}

// In a sticky directory that everyone may write, a link of another user is
// not followed, for writing nor for reading; one of the directory's owner or
// of the user is.
TEST_F(ReplaceTest, AnotherUsersLinkInAStickyDirectoryIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  const fs::path shared = dir / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  Put(dir / "elsewhere", "precious");
  fs::create_symlink(dir / "elsewhere", shared / "f");
  ASSERT_EQ(::lchown((shared / "f").c_str(), kNobody, kNobody), 0);
  try {
    ReplaceFile(FileName{(shared / "f").string(), "f"}, Bytes("new"));
    ADD_FAILURE() << "followed";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code, kAccessDenied);
    EXPECT_EQ(ReasonText(e), "Link of another user");
  }
  EXPECT_EQ(Slurp(dir / "elsewhere"), "precious");
  EXPECT_THROW(InFile((shared / "f").string()), IoError);
  // The user's own link is followed.
  ASSERT_EQ(::lchown((shared / "f").c_str(), 0, 0), 0);
  ReplaceFile(FileName{(shared / "f").string(), "f"}, Bytes("new"));
  EXPECT_EQ(Slurp(dir / "elsewhere"), "new");
}

// A new file only: whatever stands under the name (a file, a link, a FIFO)
// is left alone and refused, and so is one that appears there before the
// commit; nothing is written through it and no temporary file stays.
TEST_F(ReplaceTest, ANewFileOnlyNeverTakesAnExistingName) {
  ReplaceOptions only_new;
  only_new.new_only = true;
  const FileName f{(dir / "f").string(), "f"};
  struct Case {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"a file", [&] { Put(dir / "f", "old"); }},
      {"a symbolic link", [&] { fs::create_symlink("victim", dir / "f"); }},
      {"a dangling link", [&] { fs::create_symlink("nothing", dir / "f"); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo((dir / "f").c_str(), 0644), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directory(dir);
    Put(dir / "victim", "victim's");
    c.make();
    const auto type = fs::symlink_status(dir / "f").type();
    try {
      ReplaceFile(f, Bytes("new"), only_new);
      ADD_FAILURE() << "written";
    } catch (const IoError& e) {
      EXPECT_EQ(e.host_errno, EEXIST);
    }
    EXPECT_EQ(fs::symlink_status(dir / "f").type(), type);
    EXPECT_EQ(Slurp(dir / "victim"), "victim's");
    if (type == fs::file_type::regular) {
      EXPECT_EQ(Slurp(dir / "f"), "old");
    }
    EXPECT_FALSE(fs::exists(dir / "nothing"));
    EXPECT_FALSE(Temporaries(dir));
  }
  // A name taken between the check and the commit.
  fs::remove_all(dir);
  fs::create_directory(dir);
  {
    Replacement r(f, Bytes("new"), only_new);
    Put(dir / "f", "theirs");
    EXPECT_THROW(r.Commit(), IoError);
  }
  EXPECT_EQ(Slurp(dir / "f"), "theirs");
  EXPECT_FALSE(Temporaries(dir));
  // A free name is created.
  fs::remove(dir / "f");
  ReplaceFile(f, Bytes("new"), only_new);
  EXPECT_EQ(Slurp(dir / "f"), "new");
}

}  // namespace
}  // namespace tavel::dos
