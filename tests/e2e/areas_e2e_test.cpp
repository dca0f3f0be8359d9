// A typical edit in a real terminal: to the Area menu, open a NetMail area,
// make it EchoMail, give it a tag and an origin, leave, save; TAVEL.PRM goes
// back to the program directory and AREAS.PRM to the mail directory it came
// from, checked byte for byte.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/records.h"
#include "store/fields.h"
#include "support/files.h"
#include "support/tmux.h"

namespace tavel::test {
namespace {

template <typename Record>
void Append(std::vector<uint8_t>& out, const Record& rec) {
  out.insert(out.end(), rec.bytes.begin(), rec.bytes.end());
}

class AreasE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tvareasXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    for (const char* sub : {"prog", "mail", "work"}) fs::create_directory(dir / sub);
    DefaultParams(params);
    for (int n = 1; n <= 10; ++n) params.Set(gp::Origin(n), "Origin line " + std::to_string(n));
    std::ofstream(dir / "prog" / "TAVEL.PRM", std::ios::binary)
        .write(reinterpret_cast<const char*>(params.bytes.data()), gp::kSize);

    // Two areas whose every byte is known, the unused fields included.
    for (AreaRec* a : {&net, &echo}) {
      for (size_t i = 0; i < ar::kSize; ++i) a->bytes[i] = uint8_t(i * 7 + 3);
      DefaultArea(*a, "");
      a->Set(ar::ReservedText2, "kept as read");
      a->bytes[ar::ReservedTail + 3] = 0x5A;
    }
    net.Set(ar::Title, "Netmail area");
    net.Set(ar::Path, "C:\\MAIL\\NET");
    echo.Set(ar::Title, "Local echo");
    echo.Set(ar::Path, "12");
    echo.Set(ar::Kind, kKindEcho);
    echo.Set(ar::Tag, "LOCAL.ECHO");
    std::vector<uint8_t> file;
    Append(file, net);
    Append(file, echo);
    std::ofstream(dir / "mail" / "AREAS.PRM", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir;
  GlobalParams params;
  AreaRec net, echo;
};

TEST_F(AreasE2e, TypicalEditFromStartToEnd) {
  // TAVEL names the program directory, DROMO the mail directory that holds
  // AREAS.PRM; the program runs elsewhere.
  TmuxSession tv(TAVEL_BINARY, (dir / "work").string(),
                 {{"TAVEL", (dir / "prog").string()}, {"DROMO", (dir / "mail").string()}});
  ASSERT_TRUE(tv.WaitFor("Velmor SetUp")) << tv.ScreenText();
  tv.Keys("Space");
  ASSERT_TRUE(tv.WaitFor(" Display program information")) << tv.ScreenText();

  tv.Keys("Right Right Right");
  ASSERT_TRUE(tv.WaitFor(" Areas manager")) << tv.ScreenText();
  ASSERT_TRUE(tv.WaitFor("   1 Netmail area")) << tv.ScreenText();
  ASSERT_TRUE(tv.WaitFor("   2 Local echo")) << tv.ScreenText();

  // The editor opens on the title; the kind is two fields down.
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor("Area      : 1")) << tv.ScreenText();
  ASSERT_TRUE(tv.WaitFor(" Path/Board: C:\\MAIL\\NET")) << tv.ScreenText();
  tv.Keys("Down Down");
  ASSERT_TRUE(tv.WaitFor(" Area kind: Local, EchoMail, NetMail")) << tv.ScreenText();
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" Kind      : Local ")) << tv.ScreenText();
  EXPECT_EQ(tv.ScreenText().find(" Tag       : "), std::string::npos);
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" Kind      : EchoMail")) << tv.ScreenText();
  ASSERT_TRUE(tv.WaitFor(" Origin    : Origin line 1")) << tv.ScreenText();
  ASSERT_TRUE(tv.WaitFor(" Tag       : ")) << tv.ScreenText();

  // The tag, typed in lower case, edited in place.
  tv.Keys("End");
  ASSERT_TRUE(tv.WaitFor(" Area echo tag")) << tv.ScreenText();
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(Shades(40))) << tv.ScreenText();
  tv.Text("my.echo");
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" Tag       : MY.ECHO")) << tv.ScreenText();

  // The origin, picked from the list.
  tv.Keys("Up");
  ASSERT_TRUE(tv.WaitFor(" Origin to insert in messages")) << tv.ScreenText();
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" Please, select origin for current area: ")) << tv.ScreenText();
  tv.Keys("Down Down");
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" Origin    : Origin line 3")) << tv.ScreenText();

  tv.Keys("Escape");
  ASSERT_TRUE(tv.WaitFor("Ins   : Insert area")) << tv.ScreenText();
  tv.Keys("Escape");
  ASSERT_TRUE(tv.WaitFor("Save changes ? (Y/N) : ")) << tv.ScreenText();
  tv.Text("y");
  ASSERT_EQ(tv.WaitExit(), 0) << tv.ScreenText();

  // TAVEL.PRM back where it was read, unchanged; nothing in the working
  // directory.
  const std::vector<uint8_t> tavel = ReadFile(dir / "prog" / "TAVEL.PRM");
  EXPECT_TRUE(tavel == std::vector<uint8_t>(params.bytes.begin(), params.bytes.end()));
  EXPECT_FALSE(fs::exists(dir / "prog" / "AREAS.PRM"));
  EXPECT_TRUE(fs::is_empty(dir / "work"));

  const std::vector<uint8_t> saved = ReadFile(dir / "mail" / "AREAS.PRM");
  ASSERT_EQ(saved.size(), 2 * ar::kSize);
  // The edited fields at their offsets, then both records whole.
  EXPECT_EQ(saved[122], kKindEcho);
  EXPECT_EQ(saved[123], 3);
  EXPECT_EQ(saved[124], 7);
  EXPECT_EQ(std::string(saved.begin() + 125, saved.begin() + 132), "MY.ECHO");
  AreaRec expected = net;
  expected.Set(ar::Kind, kKindEcho);
  expected.Set(ar::OriginNumber, 3);
  expected.Set(ar::Tag, "MY.ECHO");
  for (size_t i = 0; i < ar::kSize; ++i) {
    ASSERT_EQ(saved[i], expected.bytes[i]) << "area 1, offset " << i;
    ASSERT_EQ(saved[ar::kSize + i], echo.bytes[i]) << "area 2, offset " << i;
  }
}

}  // namespace
}  // namespace tavel::test
