// Fixture of the end-to-end tests: a scratch directory with a TAVEL.PRM of
// default values and an AREAS.PRM of one default area.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "config/records.h"
#include "store/fields.h"
#include "support/files.h"

namespace tavel::test {

class DefaultFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = "/tmp/tve2eXXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    DefaultParams(params);
    WriteRecord(dir / "TAVEL.PRM", params);
    AreaRec area;
    DefaultArea(area, "");
    WriteRecord(dir / "AREAS.PRM", area);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir;
  GlobalParams params;
};

}  // namespace tavel::test
