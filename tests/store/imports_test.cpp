// Reading FOLDER.FD and MESSAGES.RA record by record: how many areas are
// kept and counted, where the reading stops, an incomplete last record and a
// file that cannot be opened.
#include "store/imports.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tavel {
namespace {

namespace fs = std::filesystem;

std::string RaRecord(const std::string& name) {
  std::string r(kMessagesRaRecordSize, '\0');
  r[0] = char(name.size());
  r.replace(1, name.size(), name);
  r[41] = 2;
  return r;
}

class ReadImportFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tvimportXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& data) {
    std::ofstream(dir_ / name, std::ios::binary) << data;
    return (dir_ / name).string();
  }
  fs::path dir_;
};

TEST_F(ReadImportFileTest, KeepsCountsAndStops) {
  // Five named records with an empty one between the second and the third.
  const std::string ra = Write("MESSAGES.RA", RaRecord("A") + RaRecord("B") + RaRecord("") +
                                                  RaRecord("C") + RaRecord("D") + RaRecord("E"));
  const std::string cut = Write("CUT.RA", RaRecord("A") + RaRecord("B") + "short");
  struct Case {
    std::string file;
    size_t keep;
    bool to_end;
    std::vector<std::string> paths;  // of the areas kept
    size_t given;
    bool short_tail;
  } cases[] = {
      {ra, 10, false, {"1", "2", "4", "5", "6"}, 5, false},
      {ra, 3, false, {"1", "2", "4"}, 3, false},  // stops at the third area
      {ra, 3, true, {"1", "2", "4"}, 5, false},   // reads on to count
      {ra, 1, true, {"1"}, 5, false},
      {cut, 10, false, {"1", "2"}, 2, true},
      {cut, 2, false, {"1", "2"}, 2, false},  // stopped before the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " keep " + std::to_string(c.keep) + (c.to_end ? " to the end" : ""));
    const RecordImport got = ReadImportFile(ImportSource::kMessagesRa, c.file, c.keep, c.to_end);
    std::vector<std::string> paths;
    for (const ImportedArea& a : got.areas) paths.push_back(a.path);
    EXPECT_EQ(paths, c.paths);
    EXPECT_EQ(got.given, c.given);
    EXPECT_EQ(got.short_tail, c.short_tail);
    EXPECT_FALSE(got.error);
  }

  const RecordImport missing =
      ReadImportFile(ImportSource::kFolderFd, (dir_ / "NONE.FD").string(), 10, true);
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(missing.error->code, 2);
  EXPECT_TRUE(missing.areas.empty());
}

}  // namespace
}  // namespace tavel
