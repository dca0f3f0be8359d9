// The Origin and Miscellaneous menus in a real terminal: an origin, a macro
// and the quote line edited in place, the swap switch stepped, the changes
// saved, and TAVEL.PRM checked byte for byte.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/records.h"
#include "e2e/default_files.h"
#include "support/files.h"
#include "support/tmux.h"

namespace tavel::test {
namespace {

using MiscE2e = DefaultFilesTest;

TEST_F(MiscE2e, EditsSwapAndQuoteLineReachTheFile) {
  TmuxSession tv(TAVEL_BINARY, dir.string());
  ASSERT_TRUE(tv.WaitFor("Velmor SetUp")) << tv.ScreenText();
  tv.Keys("Space");
  ASSERT_TRUE(tv.WaitFor(" Display program information")) << tv.ScreenText();

  // Origin 2, edited in place. The editors drop keys typed before they
  // open, so each waits for its field first.
  tv.Keys("Right");
  tv.Keys("Right");
  ASSERT_TRUE(tv.WaitFor("Origins manager")) << tv.ScreenText();
  tv.Keys("Down");
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor("Tavel default origin" + kShade)) << tv.ScreenText();
  tv.Text("Echo of the North");
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" 2 Echo of the North")) << tv.ScreenText();

  // On to Miscellaneous (past the Area menu) and the first macro.
  tv.Keys("Right");
  tv.Keys("Right");
  ASSERT_TRUE(tv.WaitFor(" Editor macros manager")) << tv.ScreenText();
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" Macros ")) << tv.ScreenText();
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" 1 " + kShade + kShade + kShade)) << tv.ScreenText();
  tv.Text("Regards, Ann");
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" 1 Regards, Ann")) << tv.ScreenText();
  tv.Keys("Escape");
  ASSERT_TRUE(tv.WaitFor(" Quote line  ..")) << tv.ScreenText();

  // The swap switch: No, Disk, EMS, No, and once more to Disk.
  tv.Keys("Down");
  tv.Keys("Down");
  ASSERT_TRUE(tv.WaitFor(" Swap code during shells ?")) << tv.ScreenText();
  for (const char* shown : {"Disk", "EMS ", "No  ", "Disk"}) {
    tv.Keys("Enter");
    ASSERT_TRUE(tv.WaitFor(std::string(" Swap        ") + shown + " \xe2\x94\x82"))
        << shown << "\n"
        << tv.ScreenText();
  }

  // The quote line, extended at its end.
  tv.Keys("End");
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" Quote line: ")) << tv.ScreenText();
  ASSERT_TRUE(tv.WaitFor("On <%d  %h> %f writes:" + kShade)) << tv.ScreenText();
  tv.Keys("End");
  tv.Text(" (quoted)");
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" Header line in quoted messages")) << tv.ScreenText();

  tv.Keys("Escape");
  ASSERT_TRUE(tv.WaitFor("Save changes ? (Y/N)")) << tv.ScreenText();
  tv.Text("y");
  ASSERT_EQ(tv.WaitExit(), 0) << tv.ScreenText();

  GlobalParams expected = params;
  expected.Set(gp::Origin(2), "Echo of the North");
  expected.Set(gp::Macro(1), "Regards, Ann");
  expected.Set(gp::SwapEnabled, 1);
  expected.Set(gp::SwapToEms, 0);
  expected.Set(gp::QuoteHeader, "On <%d  %h> %f writes: (quoted)");
  const std::vector<uint8_t> saved = ReadFile(dir / "TAVEL.PRM");
  ASSERT_EQ(saved.size(), gp::kSize);
  // The edited fields at their offsets, then the whole record.
  EXPECT_EQ(saved[gp::Origin(2).offset], 17);
  EXPECT_EQ(std::string(saved.begin() + 144, saved.begin() + 161), "Echo of the North");
  EXPECT_EQ(saved[1281], 12);
  EXPECT_EQ(std::string(saved.begin() + 1282, saved.begin() + 1294), "Regards, Ann");
  EXPECT_EQ(saved[1277], 1);
  EXPECT_EQ(saved[1278], 0);
  EXPECT_EQ(saved[3974], 31);
  EXPECT_EQ(std::string(saved.begin() + 3975, saved.begin() + 4006),
            "On <%d  %h> %f writes: (quoted)");
  for (size_t i = 0; i < gp::kSize; ++i) ASSERT_EQ(saved[i], expected.bytes[i]) << "offset " << i;
}

// A paste of a few thousand characters, into an origin (the field editor) and
// into the quote line (the line editor): taken key by key without lag, it
// stops at the field's maximum and the rest is refused.
TEST_F(MiscE2e, PasteStopsAtTheMaximumWithoutLag) {
  std::string paste;
  for (int i = 0; i < 3000; ++i) paste.push_back("abcdefghijklmnopqrstuvwxyz0123456789"[i % 36]);
  TmuxSession tv(TAVEL_BINARY, dir.string());
  ASSERT_TRUE(tv.WaitFor("Velmor SetUp")) << tv.ScreenText();
  tv.Keys("Space");
  ASSERT_TRUE(tv.WaitFor(" Display program information")) << tv.ScreenText();
  tv.Tmux("set-buffer -b paste " + ShellQuote(paste));

  tv.Keys("Right");
  tv.Keys("Right");
  ASSERT_TRUE(tv.WaitFor("Origins manager")) << tv.ScreenText();
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor("Tavel default origin" + kShade)) << tv.ScreenText();
  auto start = std::chrono::steady_clock::now();
  tv.Tmux("paste-buffer -b paste -t " + tv.Format("#{session_name}"));
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" 1 " + paste.substr(0, 74) + " \xe2\x94\x82")) << tv.ScreenText();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));

  tv.Keys("Right");
  tv.Keys("Right");
  ASSERT_TRUE(tv.WaitFor(" Editor macros manager")) << tv.ScreenText();
  tv.Keys("End");
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor("On <%d  %h> %f writes:" + kShade)) << tv.ScreenText();
  start = std::chrono::steady_clock::now();
  tv.Tmux("paste-buffer -b paste -t " + tv.Format("#{session_name}"));
  ASSERT_TRUE(tv.WaitFor("\xe2\x94\x82 " + paste.substr(0, 70) + "     \xe2\x94\x82"))
      << tv.ScreenText();
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" Header line in quoted messages")) << tv.ScreenText();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));

  tv.Keys("Escape");
  ASSERT_TRUE(tv.WaitFor("Save changes ? (Y/N)")) << tv.ScreenText();
  tv.Text("y");
  ASSERT_EQ(tv.WaitExit(), 0) << tv.ScreenText();
  GlobalParams expected = params;
  expected.Set(gp::Origin(1), paste.substr(0, 74));
  expected.Set(gp::QuoteHeader, paste.substr(0, 70));
  const std::vector<uint8_t> saved = ReadFile(dir / "TAVEL.PRM");
  ASSERT_EQ(saved.size(), gp::kSize);
  EXPECT_EQ(saved[gp::Origin(1).offset], 74);
  EXPECT_EQ(saved[3974], 70);
  for (size_t i = 0; i < gp::kSize; ++i) ASSERT_EQ(saved[i], expected.bytes[i]) << "offset " << i;
}

}  // namespace
}  // namespace tavel::test
