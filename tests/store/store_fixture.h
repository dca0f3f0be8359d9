// A scratch directory holding a pair, on a scripted host whose TAVEL names
// it: the fixture of the store's tests.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "config/records.h"
#include "platform/file_io.h"
#include "platform/scripted_host.h"
#include "store/fields.h"
#include "store/image.h"
#include "store/places.h"
#include "store/save.h"
#include "support/files.h"

namespace tavel::test {

// A TAVEL.PRM of default values with `sysop` as the user name.
inline GlobalParams ParamsOf(const std::string& sysop) {
  GlobalParams p;
  DefaultParams(p);
  p.Set(gp::SysOp, sysop);
  return p;
}
// `count` default areas titled `prefix` and their number.
inline std::vector<AreaRec> AreasOf(int count, const std::string& prefix) {
  std::vector<AreaRec> areas;
  for (int k = 1; k <= count; ++k) {
    AreaRec a;
    DefaultArea(a, "");
    a.Set(ar::Title, prefix + std::to_string(k));
    areas.push_back(a);
  }
  return areas;
}
inline PairImage ImageOf(const std::string& sysop, int areas, const std::string& prefix) {
  PairImage image;
  image.params = ParamsOf(sysop);
  image.areas = AreasOf(areas, prefix);
  return image;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tvstoreXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    SetHost(&host);
    host.SetEnv("TAVEL", dir.string());
    dos::InjectFault(dos::Fault::kNone);
    dos::SetStepHook(nullptr);
  }
  void TearDown() override {
    dos::InjectFault(dos::Fault::kNone);
    dos::SetStepHook(nullptr);
    SetHost(nullptr);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
  }
  void WritePair(const PairImage& image) {
    WriteFile(dir / "TAVEL.PRM", image.TavelBytes());
    WriteFile(dir / "AREAS.PRM", image.AreasBytes());
  }
  // Runs the save of `image` in a child that ends (as a kill would end it)
  // right after step `stop` of the save's writes; true when the save was
  // done before that step.
  bool SaveCutAt(const PairImage& image, int stop) {
    const pid_t child = fork();
    if (child == 0) {
      int step = 0;
      dos::SetStepHook([&](dos::FileStep, const std::string&) {
        if (++step == stop) _exit(77);
      });
      try {
        SavePair(Locate(), image);
      } catch (...) {
        _exit(78);
      }
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 77))
        << status;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  ScriptedHost host;
  fs::path dir;
};

}  // namespace tavel::test
