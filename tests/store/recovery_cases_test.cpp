// The recovery of a save cut short just before and after each of its two
// renames, with the new file still waiting beside its target whole, torn or
// with one byte changed, and with TAVEL.PRM hard-linked so that the save
// rewrites it in place: the pair comes back as exactly the old one or exactly
// the new one, nothing is left beside it, a shared TAVEL.PRM stays shared, and
// one line says which way the save went.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <utility>

#include "store/journal.h"
#include "store/save.h"
#include "store_fixture.h"

namespace tavel::test {
namespace {

enum class Cut { kBeforeTavel, kBetween, kAfterAreas };
enum class Damage { kNone, kTornTavel, kTornAreas, kByteTavel, kByteAreas };

class RecoveryCases : public StoreTest {
 protected:
  // The old pair again, TAVEL.PRM with a second name LINK.PRM when `linked`.
  void Fresh(bool linked) {
    fs::remove_all(dir);
    fs::create_directory(dir);
    WritePair(old_);
    if (linked) fs::create_hard_link(dir / "TAVEL.PRM", dir / "LINK.PRM");
  }
  // The save of new_ in a child that ends, as a kill would end it, right
  // after step `stop` of its writes; true when the save was done before.
  bool SaveCutAt(int stop) { return StoreTest::SaveCutAt(new_, stop); }
  // The step after which the save is cut at `cut`, found by what each step
  // leaves: the last with TAVEL.PRM old, the first with it new, the first
  // with AREAS.PRM new.
  int StopAt(Cut cut, bool linked) {
    auto& [first_tavel, first_areas] = firsts_[linked];
    if (first_areas != 0) return Pick(cut, first_tavel, first_areas);
    for (int stop = 1; first_areas == 0; ++stop) {
      Fresh(linked);
      if (SaveCutAt(stop)) break;
      if (first_tavel == 0 && ReadFile(dir / "TAVEL.PRM") == new_.TavelBytes()) first_tavel = stop;
      if (ReadFile(dir / "AREAS.PRM") == new_.AreasBytes()) first_areas = stop;
    }
    EXPECT_GT(first_tavel, 1);
    EXPECT_GT(first_areas, first_tavel);
    return Pick(cut, first_tavel, first_areas);
  }
  static int Pick(Cut cut, int first_tavel, int first_areas) {
    return cut == Cut::kBeforeTavel ? first_tavel - 1
           : cut == Cut::kBetween   ? first_tavel
                                    : first_areas;
  }
  // The file beside the pair that holds `bytes`, as a save left it.
  fs::path Waiting(const Bytes& bytes) {
    static const std::set<std::string> pair = {"TAVEL.PRM", "AREAS.PRM", "TAVEL.BAK", "AREAS.BAK",
                                               "LINK.PRM"};
    for (const auto& e : fs::directory_iterator(dir))
      if (!pair.count(e.path().filename()) && ReadFile(e.path()) == bytes) return e.path();
    return {};
  }
  // Tears the waiting file (half of it left) or changes one of its bytes.
  void Harm(Damage damage) {
    if (damage == Damage::kNone) return;
    const bool tavel = damage == Damage::kTornTavel || damage == Damage::kByteTavel;
    const Bytes bytes = tavel ? new_.TavelBytes() : new_.AreasBytes();
    const fs::path file = Waiting(bytes);
    ASSERT_FALSE(file.empty()) << "no new file waiting beside the pair";
    if (damage == Damage::kTornTavel || damage == Damage::kTornAreas) {
      ASSERT_EQ(::truncate(file.c_str(), off_t(bytes.size() / 2)), 0);
      return;
    }
    const int fd = ::open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const uint8_t changed = bytes[bytes.size() / 2] ^ 0x20;
    EXPECT_EQ(::pwrite(fd, &changed, 1, off_t(bytes.size() / 2)), 1);
    ::close(fd);
  }

  const PairImage old_ = ImageOf("Old", 3, "Old "), new_ = ImageOf("New", 5, "New ");
  std::pair<int, int> firsts_[2];  // by linked: the first stops with each file new
};

TEST_F(RecoveryCases, ACutSaveIsFinishedOrUndoneWhole) {
  struct Case {
    const char* name;
    Cut cut;
    bool linked;
    Damage damage;
    bool finished;  // else undone
  } cases[] = {
      {"before TAVEL.PRM's rename, both new files whole", Cut::kBeforeTavel, false, Damage::kNone,
       true},
      {"before TAVEL.PRM's rename, its new file torn", Cut::kBeforeTavel, false, Damage::kTornTavel,
       false},
      {"before TAVEL.PRM's rename, AREAS.PRM's new file torn", Cut::kBeforeTavel, false,
       Damage::kTornAreas, false},
      {"before TAVEL.PRM's rename, a byte of its new file changed", Cut::kBeforeTavel, false,
       Damage::kByteTavel, false},
      {"before TAVEL.PRM's rename, a byte of AREAS.PRM's new file changed", Cut::kBeforeTavel,
       false, Damage::kByteAreas, false},
      {"between the renames, AREAS.PRM's new file whole", Cut::kBetween, false, Damage::kNone,
       true},
      {"between the renames, AREAS.PRM's new file torn", Cut::kBetween, false, Damage::kTornAreas,
       false},
      {"between the renames, a byte of AREAS.PRM's new file changed", Cut::kBetween, false,
       Damage::kByteAreas, false},
      {"after AREAS.PRM's rename", Cut::kAfterAreas, false, Damage::kNone, true},
      {"linked, before TAVEL.PRM's rewrite, both new files whole", Cut::kBeforeTavel, true,
       Damage::kNone, true},
      {"linked, before TAVEL.PRM's rewrite, its new file torn", Cut::kBeforeTavel, true,
       Damage::kTornTavel, false},
      {"linked, between the two, AREAS.PRM's new file whole", Cut::kBetween, true, Damage::kNone,
       true},
      {"linked, between the two, AREAS.PRM's new file torn", Cut::kBetween, true,
       Damage::kTornAreas, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int stop = StopAt(c.cut, c.linked);
    Fresh(c.linked);
    ASSERT_FALSE(SaveCutAt(stop));
    Harm(c.damage);
    const std::vector<std::string> lines = RecoverPair(Locate());

    const PairImage& want = c.finished ? new_ : old_;
    EXPECT_EQ(ReadFile(dir / "TAVEL.PRM"), want.TavelBytes());
    EXPECT_EQ(ReadFile(dir / "AREAS.PRM"), want.AreasBytes());
    EXPECT_EQ(ReadFile(dir / "TAVEL.BAK"), old_.TavelBytes());
    EXPECT_EQ(ReadFile(dir / "AREAS.BAK"), old_.AreasBytes());
    std::vector<std::string> names = {"AREAS.BAK", "AREAS.PRM", "TAVEL.BAK", "TAVEL.PRM"};
    if (c.linked) names.insert(names.begin() + 2, "LINK.PRM");
    EXPECT_EQ(Names(), names);
    if (c.linked) {
      struct stat tavel, link;
      ASSERT_EQ(::stat((dir / "TAVEL.PRM").c_str(), &tavel), 0);
      ASSERT_EQ(::stat((dir / "LINK.PRM").c_str(), &link), 0);
      EXPECT_EQ(tavel.st_ino, link.st_ino) << "TAVEL.PRM's second name no longer shares it";
    }
    const std::string kind =
        c.finished ? "tavelsetup: finished the save of " : "tavelsetup: undid the save of ";
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind(kind, 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("TAVEL.PRM"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("AREAS.PRM"), std::string::npos) << lines[0];
    EXPECT_EQ(RecoverPair(Locate()), std::vector<std::string>{}) << "something left to do";
  }
}

}  // namespace
}  // namespace tavel::test
