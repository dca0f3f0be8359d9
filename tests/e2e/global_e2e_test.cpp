// The Global menu in a real terminal: the user name, the main address and an
// AKA, a domain, a directory that exists and one that does not; the changes
// saved and TAVEL.PRM checked byte for byte.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "config/records.h"
#include "e2e/default_files.h"
#include "support/files.h"
#include "support/tmux.h"

namespace tavel::test {
namespace {

// Waits until the screen no longer holds `text`.
bool WaitGone(TmuxSession& tv, const std::string& text, int timeout_ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < until) {
    if (tv.ScreenText().find(text) == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

class GlobalE2e : public DefaultFilesTest {
 protected:
  void SetUp() override {
    DefaultFilesTest::SetUp();
    fs::create_directories(dir / "drive_c" / "Mail" / "qbbs");
  }
};

TEST_F(GlobalE2e, UserAddressesDomainAndDirectoriesReachTheFile) {
  TmuxSession tv(TAVEL_BINARY, dir.string(), {{"DOSDRIVE_C", (dir / "drive_c").string()}});
  ASSERT_TRUE(tv.WaitFor("Velmor SetUp")) << tv.ScreenText();
  tv.Keys("Space");
  ASSERT_TRUE(tv.WaitFor(" Display program information")) << tv.ScreenText();

  // The user name. The editors drop keys typed before they open, so each
  // step waits for its field first.
  tv.Keys("Right");
  ASSERT_TRUE(tv.WaitFor(" Your name, used as default in new messages")) << tv.ScreenText();
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" User     " + Shades(35))) << tv.ScreenText();
  tv.Text("Ann Smith");
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" User     Ann Smith ")) << tv.ScreenText();

  // The main address and AKA 2.
  tv.Keys("Down");
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" Addresses ")) << tv.ScreenText();
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" Main   : 0:0/0.0" + Shades(16))) << tv.ScreenText();
  tv.Text("2:332/10");
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" Main   : 2:332/10.0 ")) << tv.ScreenText();
  tv.Keys("Down");
  tv.Keys("Down");
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" Aka  2 : 0:0/0.0" + Shades(16))) << tv.ScreenText();
  tv.Text("21:-1/100.3");
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" Aka  2 : 21:-1/100.3 ")) << tv.ScreenText();
  tv.Keys("Escape");
  ASSERT_TRUE(tv.WaitFor(" Your 4D main address and Aka's")) << tv.ScreenText();

  // Domain 1: the zone, then the name.
  tv.Keys("Down");
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor("Zone  Domain")) << tv.ScreenText();
  ASSERT_TRUE(tv.WaitFor(" Aka  2 : 21:-1/100.3")) << tv.ScreenText();  // the panel
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor("0" + Shades(2))) << tv.ScreenText();
  tv.Text("2");
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor("   2  " + Shades(30))) << tv.ScreenText();
  tv.Text("fidonet");
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor("   2  fidonet ")) << tv.ScreenText();
  tv.Keys("Escape");
  ASSERT_TRUE(tv.WaitFor(" Domains matching")) << tv.ScreenText();

  // A message base directory typed in lower case that exists in mixed case,
  // then a nodelist directory that does not exist.
  tv.Keys("Down");
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" Where QuickBBS message base files are located")) << tv.ScreenText();
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" Msg Base  " + Shades(66))) << tv.ScreenText();
  tv.Text("c:\\mail\\qbbs");
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" Msg Base  C:\\MAIL\\QBBS ")) << tv.ScreenText();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(tv.ScreenText().find("WARNING !"), std::string::npos) << tv.ScreenText();

  tv.Keys("Down");
  tv.Keys("Down");
  tv.Keys("Down");
  ASSERT_TRUE(tv.WaitFor(" Where Plint nodelist files are located")) << tv.ScreenText();
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor(" Nodelist  " + Shades(66))) << tv.ScreenText();
  tv.Text("c:\\nope");
  tv.Keys("Enter");
  ASSERT_TRUE(tv.WaitFor("Path not found !")) << tv.ScreenText();
  ASSERT_TRUE(tv.WaitFor("WARNING !")) << tv.ScreenText();
  // It closes by itself after about two seconds.
  const auto shown = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitGone(tv, "WARNING !", 5000)) << tv.ScreenText();
  EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::milliseconds(1500));
  ASSERT_TRUE(tv.WaitFor(" Nodelist  C:\\NOPE ")) << tv.ScreenText();
  tv.Keys("Escape");
  ASSERT_TRUE(tv.WaitFor(" Message base, nodelist etc. directories")) << tv.ScreenText();

  tv.Keys("Escape");
  ASSERT_TRUE(tv.WaitFor("Save changes ? (Y/N)")) << tv.ScreenText();
  tv.Text("y");
  ASSERT_EQ(tv.WaitExit(), 0) << tv.ScreenText();

  GlobalParams expected = params;
  expected.Set(gp::SysOp, "Ann Smith");
  expected.SetMainAddress({2, 332, 10, 0});
  expected.SetAka(2, {21, -1, 100, 3});
  expected.Set(gp::DomainZone(1), 2);
  expected.Set(gp::DomainName(1), "fidonet");
  expected.Set(gp::QbbsPath, "C:\\MAIL\\QBBS");
  expected.Set(gp::NodelPath, "C:\\NOPE");
  const std::vector<uint8_t> saved = ReadFile(dir / "TAVEL.PRM");
  ASSERT_EQ(saved.size(), gp::kSize);
  // The edited fields at their offsets, then the whole record.
  EXPECT_EQ(saved[19], 9);
  EXPECT_EQ(std::string(saved.begin() + 20, saved.begin() + 29), "Ann Smith");
  EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 55, saved.begin() + 62),
            (std::vector<uint8_t>{2, 0x4C, 0x01, 10, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 3070, saved.begin() + 3077),
            (std::vector<uint8_t>{21, 0xFF, 0xFF, 100, 0, 3, 0}));
  EXPECT_EQ(saved[3133], 2);
  EXPECT_EQ(saved[3134], 7);
  EXPECT_EQ(std::string(saved.begin() + 3135, saved.begin() + 3142), "fidonet");
  EXPECT_EQ(saved[872], 12);
  EXPECT_EQ(std::string(saved.begin() + 873, saved.begin() + 885), "C:\\MAIL\\QBBS");
  EXPECT_EQ(saved[2982], 7);
  EXPECT_EQ(std::string(saved.begin() + 2983, saved.begin() + 2990), "C:\\NOPE");
  for (size_t i = 0; i < gp::kSize; ++i) ASSERT_EQ(saved[i], expected.bytes[i]) << "offset " << i;
}

}  // namespace
}  // namespace tavel::test
