// Kept edits: written only as a new file under the next free name, whatever
// stands under the older names; found only when a regular file of one link of
// the user or of TAVEL.PRM's owner, newest first, the others named; and taken
// whole over the same files, or over changed ones only for what the session
// changed.
#include "store/recovery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/side_file.h"
#include "store/journal.h"
#include "store/store_fixture.h"
#include "support/ordinary_user.h"

namespace tavel {
namespace {

namespace fs = std::filesystem;
using test::ImageOf;
using test::kNobody;
using test::ReadFile;
using test::WriteFile;

class Recovery : public test::StoreTest {
 protected:
  Places Where() { return Locate({}); }
  std::string Write(const PairImage& session) {
    return WriteRecovery(Where(), session, base, SumsOf(base, gp::kSize));
  }
  std::string Text(const fs::path& p) {
    const Bytes b = ReadFile(p);
    return std::string(b.begin(), b.end());
  }
  PairImage base = ImageOf("Base", 2, "A");
};

TEST_F(Recovery, KeptEditsGoUnderTheNextFreeNameAndNothingElseIsTouched) {
  const fs::path save = dir / "TAVEL.PRM.save";
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"nothing there", [] {}, "TAVEL.PRM.save"},
      {"older kept edits", [&] { WriteFile(save, Bytes{'o'}); }, "TAVEL.PRM.save.1"},
      {"past the highest number in use",
       [&] {
         WriteFile(save, Bytes{'o'});
         WriteFile(dir / "TAVEL.PRM.save.3", Bytes{'o'});
       },
       "TAVEL.PRM.save.4"},
      {"the numbers run out",
       [&] {
         WriteFile(save, Bytes{'o'});
         WriteFile(dir / "TAVEL.PRM.save.1", Bytes{'o'});
         WriteFile(dir / "TAVEL.PRM.save.999999", Bytes{'o'});
       },
       "TAVEL.PRM.save.2"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(save.c_str(), 0666), 0); }, "TAVEL.PRM.save.1"},
      {"a link to another file", [&] { fs::create_symlink(dir / "victim", save); },
       "TAVEL.PRM.save.1"},
      {"a hard link of another file", [&] { fs::create_hard_link(dir / "victim", save); },
       "TAVEL.PRM.save.1"},
  };
  PairImage session = base;
  session.params.Set(gp::SysOp, "Mine");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
    WritePair(base);
    WriteFile(dir / "victim", Bytes{'v'});
    c.make();
    auto before = Names();
    const std::string path = Write(session);
    EXPECT_EQ(path, (dir / c.written).string());
    before.push_back(c.written);
    std::sort(before.begin(), before.end());
    EXPECT_EQ(Names(), before) << "a temporary file or another name left";
    EXPECT_EQ(ReadFile(dir / "victim"), Bytes{'v'});
    struct stat st;
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(Text(path).find("\"SysOp\": \"Mine\""), std::string::npos);
  }
}

// Only a regular file of one link of the user's (or of TAVEL.PRM's owner) is
// found; the newest comes first, and the others are named, left as they are.
TEST_F(Recovery, OnlyTheUsersOwnRegularFilesAreFound) {
  WritePair(base);
  WriteFile(dir / "TAVEL.PRM.save", Bytes{'0'});
  WriteFile(dir / "TAVEL.PRM.save.2", Bytes{'2'});
  WriteFile(dir / "victim", Bytes{'v'});
  ASSERT_EQ(::mkfifo((dir / "TAVEL.PRM.save.1").c_str(), 0666), 0);
  fs::create_symlink(dir / "victim", dir / "TAVEL.PRM.save.3");
  fs::create_hard_link(dir / "victim", dir / "TAVEL.PRM.save.4");
  WriteFile(dir / "TAVEL.PRM.save.05", Bytes{'x'});  // not one of the names
  const FoundKept found = FindRecovery(Where());
  ASSERT_EQ(found.usable.size(), 2u);
  EXPECT_EQ(found.usable[0].path, (dir / "TAVEL.PRM.save.2").string());
  EXPECT_EQ(found.usable[0].text, "2");
  EXPECT_EQ(found.usable[1].text, "0");
  const std::string me = dos::UserName(::geteuid());
  EXPECT_EQ(found.refused,
            (std::vector<std::string>{
                (dir / "TAVEL.PRM.save.4").string() + ": has 2 links, of user " + me,
                (dir / "TAVEL.PRM.save.3").string() + ": is a symbolic link of user " + me,
                (dir / "TAVEL.PRM.save.1").string() + ": is a FIFO of user " + me,
            }));
  EXPECT_TRUE(fs::is_fifo(dir / "TAVEL.PRM.save.1"));
  // The newest by when they were kept, not by name.
  fs::last_write_time(dir / "TAVEL.PRM.save",
                      fs::last_write_time(dir / "TAVEL.PRM.save.2") + std::chrono::seconds(5));
  EXPECT_EQ(FindRecovery(Where()).usable[0].text, "0");
}

TEST_F(Recovery, AnotherUsersKeptEditsAreNotFoundButTheFileOwnersAre) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to a second user";
  WritePair(base);
  WriteFile(dir / "TAVEL.PRM.save", Bytes{'n'});
  ASSERT_EQ(::chown((dir / "TAVEL.PRM.save").c_str(), kNobody, kNobody), 0);
  FoundKept found = FindRecovery(Where());
  EXPECT_TRUE(found.usable.empty());
  EXPECT_EQ(found.refused, std::vector<std::string>{(dir / "TAVEL.PRM.save").string() +
                                                    ": belongs to user " + dos::UserName(kNobody)});
  // The same file, TAVEL.PRM being nobody's: the file's owner is trusted.
  ASSERT_EQ(::chown((dir / "TAVEL.PRM").c_str(), kNobody, kNobody), 0);
  found = FindRecovery(Where());
  ASSERT_EQ(found.usable.size(), 1u);
  EXPECT_EQ(found.usable[0].owner, kNobody);
}

// Over the same files the kept configuration is taken whole; over files
// changed since only what the session changed, a field changed both ways
// keeping the file's value; a plain dump is taken whole as --load takes it.
TEST_F(Recovery, KeptEditsOverChangedFilesBringOnlyTheSessionsChanges) {
  WritePair(base);
  PairImage session = base;
  session.params.Set(gp::SysOp, "Mine");
  session.areas[1].Set(ar::Tag, "MINE");
  const std::string kept_text = Text(Write(session));
  auto apply = [&](const std::string& text, const PairImage& current) {
    KeptText kept;
    AppliedKept applied;
    EXPECT_FALSE(SplitKept(text, kept));
    EXPECT_FALSE(ApplyKept(
        kept, current, SumsOf(current, gp::kSize), [] { return AreaRec{}; }, applied));
    return applied;
  };

  AppliedKept same = apply(kept_text, base);
  EXPECT_FALSE(same.files_changed);
  EXPECT_EQ(same.image.TavelBytes(), session.TavelBytes());
  EXPECT_EQ(same.image.AreasBytes(), session.AreasBytes());

  PairImage other = base;
  other.params.Set(gp::Origin(1), "Theirs");
  other.areas.insert(other.areas.begin(), test::AreasOf(1, "New")[0]);
  AppliedKept merged = apply(kept_text, other);
  EXPECT_TRUE(merged.files_changed);
  EXPECT_EQ(merged.image.params.Get(gp::SysOp), "Mine");
  EXPECT_EQ(merged.image.params.Get(gp::Origin(1)), "Theirs");
  ASSERT_EQ(merged.image.areas.size(), 3u);
  EXPECT_EQ(merged.image.areas[2].Get(ar::Tag), "MINE");
  EXPECT_TRUE(merged.conflicts.empty());

  other.params.Set(gp::SysOp, "Theirs");
  merged = apply(kept_text, other);
  EXPECT_EQ(merged.image.params.Get(gp::SysOp), "Theirs");
  EXPECT_EQ(merged.conflicts, std::vector<std::string>{"TAVEL.PRM: SysOp"});

  // The dump alone, as older kept edits are: the whole configuration.
  std::string plain = DumpJson(session);
  AppliedKept whole = apply(plain, other);
  EXPECT_FALSE(whole.files_changed);
  EXPECT_EQ(whole.image.params.Get(gp::SysOp), "Mine");
  EXPECT_EQ(whole.image.params.Get(gp::Origin(1)), base.params.Get(gp::Origin(1)));
  EXPECT_EQ(whole.image.areas.size(), 2u);
}

TEST_F(Recovery, AKeptObjectNotAsWrittenIsNamed) {
  const std::string dump = DumpJson(base);
  const std::string head = dump.substr(0, dump.rfind('}'));
  const struct {
    const char* kept;
    const char* path;
  } cases[] = {
      {"[]", ".kept"},
      {"{}", ".kept[\"TAVEL.PRM\"]"},
      {R"({"TAVEL.PRM": {"size": -1, "sum": "0000000000000000"}})", ".kept[\"TAVEL.PRM\"].size"},
      {R"({"TAVEL.PRM": {"size": 1, "sum": "00"}})", ".kept[\"TAVEL.PRM\"].sum"},
      {R"({"TAVEL.PRM": {"size": 1, "sum": "000000000000000g"}})", ".kept[\"TAVEL.PRM\"].sum"},
      {R"({"TAVEL.PRM": {"size": 1, "sum": "0000000000000000"},
           "AREAS.PRM": {"size": 1, "sum": "0000000000000000"}})",
       ".kept.loaded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept);
    KeptText kept;
    const auto problem = SplitKept(head + ", \"kept\": " + c.kept + "}", kept);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->path, c.path);
  }
}

// The temporary file of kept edits under a later name that a killed
// process left goes at the next start, as the save's own do.
TEST_F(Recovery, ALeftoverTemporaryFileOfLaterKeptEditsGoes) {
  WritePair(base);
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ASSERT_GT(pid, 0);
  ::waitpid(pid, nullptr, 0);
  const fs::path temp = dir / (".TAVEL.PRM.save.2." + std::to_string(pid) + ".1.tmp");
  WriteFile(temp, Bytes{'t'});
  RecoverPair(Where());
  EXPECT_FALSE(fs::exists(temp));
}

}  // namespace
}  // namespace tavel
