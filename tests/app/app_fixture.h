// Fixture for the program-level tests: a scripted host, and a fresh directory
// tree under /tmp that is the current directory while the test runs.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/records.h"
#include "platform/dosfs.h"
#include "platform/file_io.h"
#include "platform/replace.h"
#include "platform/text_file.h"
#include "store/fields.h"
#include "support/files.h"
#include "support/screen_test.h"

namespace tavel::test {

// A TAVEL.PRM of default values with `sysop` as the user name.
inline Bytes TavelFile(const std::string& sysop = "") {
  GlobalParams p;
  DefaultParams(p);
  p.Set(gp::SysOp, sysop);
  return RecordBytes(p);
}

// An AREAS.PRM of default areas with these titles.
inline Bytes AreasFile(const std::vector<std::string>& titles) {
  Bytes data;
  for (const auto& title : titles) {
    AreaRec a;
    DefaultArea(a, "");
    a.Set(ar::Title, title);
    data.insert(data.end(), a.bytes.begin(), a.bytes.end());
  }
  return data;
}

class AppTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    char tmpl[] = "/tmp/tvappXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    cwd = Dir("cwd");
    saved_cwd = fs::current_path();
    fs::current_path(cwd);
    dos::InjectFault(dos::Fault::kNone);
  }
  void TearDown() override {
    dos::InjectFault(dos::Fault::kNone);
    fs::current_path(saved_cwd);
    fs::remove_all(root);
    ScreenTest::TearDown();
  }

  // A new start for the next case of a table: a new host, state and tree.
  void Fresh() {
    TearDown();
    host = ScriptedHost();
    SetUp();
  }

  // A directory under the test's root, created.
  fs::path Dir(const std::string& name) {
    fs::create_directories(root / name);
    return root / name;
  }
  // The host path of a directory named in a test table: "" is the current
  // directory, any other name a directory under the root.
  fs::path Where(const std::string& name) { return name.empty() ? cwd : Dir(name); }
  // A test table's text with a leading "@" standing for the root and a slash.
  std::string Rooted(const std::string& text) {
    return !text.empty() && text[0] == '@' ? root.string() + "/" + text.substr(1) : text;
  }
  // Sets `variable` to `value` (with "@" for the root); nullptr unsets it.
  void Env(const char* variable, const char* value) {
    if (value)
      host.SetEnv(variable, Rooted(value));
    else
      host.UnsetEnv(variable);
  }

  fs::path root, cwd, saved_cwd;
};

}  // namespace tavel::test
