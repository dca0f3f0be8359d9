// Importing areas from FOLDER.FD and MESSAGES.RA files written byte by byte:
// the field mapping, where the areas go, the full table, and files that are
// missing or cannot be read as whole records.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "areas_fixture.h"
#include "store/fields.h"
#include "support/ordinary_user.h"

namespace tavel::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds records of both formats in memory and checks what the import makes of them, first one
// record at a time through MapFolderFd and MapMessagesRa, then as files through ImportAreasFrom,
// the two prompts and the areas manager. The file tests write into a temporary directory of their
// own and run the import on queued keys. A message box waits for a key, so a failing import is
// often run twice: without a key, to read the box on the screen, and with one, to get the result.
constexpr uint32_t kBoard = 1u << 28, kLocal = 1u << 30, kEcho = 1u << 31;

// The path starts at byte 0, the title at 65, the flags at 107 and the board number at 120. The
// zero filling ends both texts. Lengths are not checked: a path may have 65 characters and a title
// 42, and at those lengths the field is full and has no NUL.
Bytes FolderRecord(const std::string& path, const std::string& title, uint32_t flags,
                   uint16_t board = 0) {
  Bytes r(kFolderFdRecordSize, 0);
  std::copy(path.begin(), path.end(), r.begin());
  std::copy(title.begin(), title.end(), r.begin() + 65);
  // The lowest byte goes first: kBoard, bit 28, becomes 00 00 00 10 in bytes 107 to 110.
  for (int i = 0; i < 4; ++i) r[size_t(107 + i)] = uint8_t(flags >> (8 * i));
  r[120] = uint8_t(board & 0xFF);
  r[121] = uint8_t(board >> 8);
  r[111] = 0xEE;  // fields the import does not read
  return r;
}

// The name is a length byte and up to 40 characters, which end just before the type at byte 41.
// The rest is 0xAA, so a reader that ignores the length picks up visible rubbish instead of zeros.
Bytes RaRecord(const std::string& name, uint8_t type) {
  Bytes r(kMessagesRaRecordSize, 0xAA);
  r[0] = uint8_t(name.size());
  std::copy(name.begin(), name.end(), r.begin() + 1);
  r[41] = type;
  return r;
}

// Nothing separates the records, so a record's place in the list is its position in the file,
// counted from 1.
Bytes Join(const std::vector<Bytes>& records) {
  Bytes all;
  for (const Bytes& r : records) all.insert(all.end(), r.begin(), r.end());
  return all;
}

// With kBoard set the path is the board number in decimal, so board 7 gives "7" and c:\x is
// dropped. kEcho wins over kLocal. With neither the kind is kKindNet, whatever the lower bits
// hold: 0x0FFFFFFF sets all bits below the top four.
TEST(MapFolderFd, TakesTitlePathAndKind) {
  struct Case {
    Bytes record;
    std::string title;
    std::string path;
    uint8_t kind;
  } cases[] = {
      {FolderRecord("c:\\mail\\net", "Netmail", 0), "Netmail", "c:\\mail\\net", kKindNet},
      {FolderRecord("c:\\x", "Board", kBoard, 7), "Board", "7", kKindNet},
      {FolderRecord("", "B", kBoard | kEcho, 65535), "B", "65535", kKindEcho},
      {FolderRecord("l", "Local", kLocal), "Local", "l", kKindLocal},
      {FolderRecord("e", "Echo", kEcho), "Echo", "e", kKindEcho},
      {FolderRecord("e", "Both", kLocal | kEcho), "Both", "e", kKindEcho},
      {FolderRecord("p", "Other bits", 0x0FFFFFFF), "Other bits", "p", kKindNet},
      // Texts without their NUL take the field's full length, then the limit.
      {FolderRecord(std::string(65, 'p'), std::string(42, 't'), 0), std::string(40, 't'),
       std::string(64, 'p'), kKindNet},
  };
  for (const Case& c : cases) {
    ImportedArea a = MapFolderFd(c.record.data());
    EXPECT_FALSE(a.skip);
    EXPECT_EQ(a.title, c.title);
    EXPECT_EQ(a.path, c.path);
    EXPECT_EQ(a.kind, c.kind);
  }
}

// The path is the record's position as text, since the record itself holds no board number. Types
// 0, 1 and 2 are local, net and echo; type 5 falls back to net.
TEST(MapMessagesRa, TakesNamePositionAndType) {
  struct Case {
    Bytes record;
    size_t position;
    bool skip;
    std::string title;
    const char* path;
    uint8_t kind;
  } cases[] = {
      {RaRecord("Local", 0), 1, false, "Local", "1", kKindLocal},
      {RaRecord("Net", 1), 12, false, "Net", "12", kKindNet},
      {RaRecord("Echo", 2), 3, false, "Echo", "3", kKindEcho},
      {RaRecord("Other", 5), 4, false, "Other", "4", kKindNet},
      {RaRecord("", 2), 2, true, "", "", kKindNet},
      {RaRecord(std::string(40, 'n'), 0), 9, false, std::string(40, 'n'), "9", kKindLocal},
  };
  for (const Case& c : cases) {
    ImportedArea a = MapMessagesRa(c.record.data(), c.position);
    EXPECT_EQ(a.skip, c.skip);
    // Nothing is promised about the other fields of a skipped record.
    if (c.skip) continue;
    EXPECT_EQ(a.title, c.title);
    EXPECT_EQ(a.path, c.path);
    EXPECT_EQ(a.kind, c.kind);
  }
  // A length byte beyond the name's 40 characters never reads the type.
  Bytes r = RaRecord(std::string(40, 'n'), 2);
  // With the length taken as 200 the title would run on into the type byte at 41; it is held to 40
  // instead.
  r[0] = 200;
  EXPECT_EQ(MapMessagesRa(r.data(), 1).title, std::string(40, 'n'));
}

class ImportsTest : public AreasTest {
 protected:
  void SetUp() override {
    AreasTest::SetUp();
    char tmpl[] = "/tmp/tavel_imports_XXXXXX";
    // mkdtemp replaces the X's in the array itself, so the name is copied to dir_ only afterwards.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // Gives back the rights that the permission test takes away. In the other tests the file does
    // not exist, and the error code keeps that from throwing.
    std::filesystem::permissions(dir_ + "/LOCKED.FD", std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
    AreasTest::TearDown();
  }
  std::string Write(const std::string& name, const Bytes& data) {
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete when its name is returned.
    std::ofstream(dir_ + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return dir_ + "/" + name;
  }
  // Runs the import on `keys` (for the boxes); true when it returned.
  bool Import(ImportSource source, const std::string& file, int current, bool* read = nullptr,
              const std::string& keys = "") {
    host.Keys(keys);
    // Stays false when the import is still waiting for a key at the end of the run, so `read` has
    // a meaning only when Import returned true.
    bool result = false;
    bool returned = Run([&] { result = ImportAreasFrom(source, file, current); });
    if (read) *read = result;
    return returned;
  }
  std::string dir_;
};

// New areas go in behind the current one in file order: with area 3 current they take slots 4 and
// 5, and the old areas 4 and 5 move to 6 and 7.
TEST_F(ImportsTest, FolderAreasFollowTheCurrentArea) {
  AddAreas(5);
  const std::string file =
      Write("FOLDER.FD", Join({FolderRecord("c:\\a", "New A", kEcho),
                               FolderRecord("c:\\b", "New B", kBoard | kLocal, 12)}));
  bool read = false;
  ASSERT_TRUE(Import(ImportSource::kFolderFd, file, 3, &read));
  EXPECT_TRUE(read);
  EXPECT_EQ(Titles(), std::vector<std::string>(
                          {"Area 1", "Area 2", "Area 3", "New A", "New B", "Area 4", "Area 5"}));
  AreaRec expected{};
  // The expected record is built on a default area because the comparison takes in the whole
  // record, not just the three imported fields.
  DefaultArea(expected, ProgramDir);
  expected.Set(ar::Title, "New A");
  expected.Set(ar::Path, "c:\\a");
  expected.Set(ar::Kind, kKindEcho);
  EXPECT_TRUE(Areas[4] == expected);  // every other field as in a new area
  EXPECT_EQ(Areas[5].Get(ar::Path), "12");
  EXPECT_EQ(Areas[5].Get(ar::Kind), kKindLocal);
}

// The current area is the last, so the first free slot is one past the end of the table.
TEST_F(ImportsTest, OnTheLastAreaTheImportAppends) {
  AddAreas(2);
  const std::string file =
      Write("MESSAGES.RA", Join({RaRecord("One", 0), RaRecord("", 1), RaRecord("Three", 2)}));
  ASSERT_TRUE(Import(ImportSource::kMessagesRa, file, 2));
  EXPECT_EQ(Titles(), std::vector<std::string>({"Area 1", "Area 2", "One", "Three"}));
  EXPECT_EQ(Areas[3].Get(ar::Path), "1");
  EXPECT_EQ(Areas[4].Get(ar::Path), "3");  // the empty record still counts
}

// A current area of 0 stands for the empty table, and the first record goes to slot 1.
TEST_F(ImportsTest, AnEmptyTableTakesTheAreasFromTheTop) {
  const std::string file = Write("MESSAGES.RA", Join({RaRecord("A", 0), RaRecord("B", 0)}));
  ASSERT_TRUE(Import(ImportSource::kMessagesRa, file, 0));
  EXPECT_EQ(Titles(), std::vector<std::string>({"A", "B"}));
}

// One slot is free for five records. The first takes slot 11 and pushes the old area 11 to 12; the
// rest are dropped without a box or a beep, because something was imported.
TEST_F(ImportsTest, TheImportStopsWhenTheTableIsFull) {
  std::vector<Bytes> five;
  for (int i = 1; i <= 5; ++i) five.push_back(FolderRecord("p", "New " + std::to_string(i), 0));
  const std::string file = Write("FOLDER.FD", Join(five));
  AddAreas(199);
  bool read = false;
  ASSERT_TRUE(Import(ImportSource::kFolderFd, file, 10, &read));
  EXPECT_TRUE(read);
  EXPECT_EQ(Areas.Count(), 200);
  EXPECT_EQ(Areas[11].Get(ar::Title), "New 1");
  EXPECT_EQ(Areas[12].Get(ar::Title), "Area 11");
  EXPECT_EQ(host.Beeps(), 0);

  // Full before the first record: the refusal box, and no change.
  ASSERT_FALSE(Import(ImportSource::kFolderFd, file, 10));
  EXPECT_EQ(TextAt(28, 11, 25), "ERROR: Can't insert area!");
  const std::vector<std::string> before = Titles();
  ASSERT_TRUE(Import(ImportSource::kFolderFd, file, 10, &read, "x"));
  // The result says that the file could be read, not that an area went in.
  EXPECT_TRUE(read);
  EXPECT_EQ(Titles(), before);
}

TEST_F(ImportsTest, AFileWithoutRecordsIsReadAndChangesNothing) {
  AddAreas(2);
  const std::string file = Write("FOLDER.FD", {});
  bool read = false;
  ASSERT_TRUE(Import(ImportSource::kFolderFd, file, 1, &read));
  EXPECT_TRUE(read);
  EXPECT_EQ(Areas.Count(), 2);
}

TEST_F(ImportsTest, FilesThatCannotBeReadShowABoxAndChangeNothing) {
  AddAreas(2);
  mkdir((dir_ + "/FOLDERS").c_str(), 0755);
  // Gives the pattern F*.FD a file to match, so that the last case passes the search and fails at
  // the open, whose message spells "found" with a small f.
  Write("FOLDER.FD", FolderRecord("p", "t", 0));
  struct Case {
    std::string file;
    const char* message;
    int column;
  } cases[] = {
      {dir_ + "/MISSING.FD", "ERROR: File not Found!", 30},
      {dir_ + "/FOLDERS", "ERROR: This is a directory!", 28},
      {dir_ + "/*.XYZ", "ERROR: File not Found!", 30},
      // A pattern the search accepts does not name a file to open.
      {dir_ + "/F*.FD", "ERROR: File not found!", 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_FALSE(Import(ImportSource::kFolderFd, c.file, 1));
    EXPECT_EQ(TextAt(c.column, 11, int(strlen(c.message))), c.message);
    EXPECT_EQ(TextAt(28, 13, 27), "Press any key to continue: ");
    EXPECT_EQ(AttrAt(c.column, 11), Attr(kWhite, kRed));
    // Fills the screen anew, since the run above left its box there; the second run has to restore
    // this filling.
    LiveScreen().fill(7);
    const ScreenImage before = LiveScreen();
    // Starts as true, so the check below proves that the import reported false.
    bool read = true;
    ASSERT_TRUE(Import(ImportSource::kFolderFd, c.file, 1, &read, "x"));
    EXPECT_FALSE(read);
    EXPECT_EQ(Areas.Count(), 2);
    EXPECT_TRUE(LiveScreen() == before);
  }
}

TEST_F(ImportsTest, AFileWithoutReadPermissionShowsABox) {
  AddAreas(2);
  const std::string file = Write("LOCKED.FD", FolderRecord("p", "t", 0));
  chmod(file.c_str(), 0);
  // mkdtemp makes the directory for its owner alone. Another user could not even reach the file,
  // and the test would meet a different error.
  chmod(std::filesystem::path(file).parent_path().c_str(), 0755);  // only the file is locked
  // The superuser can read a file whatever its mode, so the import has to run without those
  // rights. An ASSERT that fails in here leaves the lambda, not the test.
  AsOrdinaryUser([&] {
    ASSERT_FALSE(Import(ImportSource::kFolderFd, file, 1));
    EXPECT_EQ(TextAt(28, 11, 26), "ERROR: File access denied!");
    bool read = true;
    ASSERT_TRUE(Import(ImportSource::kFolderFd, file, 1, &read, "x"));
    EXPECT_FALSE(read);
    EXPECT_EQ(Areas.Count(), 2);
  });
}

TEST_F(ImportsTest, AShortLastRecordIsReportedAfterTheWholeOnes) {
  AddAreas(1);
  Bytes data = Join({RaRecord("A", 0), RaRecord("B", 2)});
  // The 50 bytes are less than a record. The two whole records are already in the table when the
  // box appears.
  data.resize(data.size() + 50, 0x11);  // a record cut short
  const std::string file = Write("MESSAGES.RA", data);
  ASSERT_FALSE(Import(ImportSource::kMessagesRa, file, 1));
  EXPECT_EQ(TextAt(26, 11, 30), "ERROR: Last record incomplete!");
  EXPECT_EQ(Titles(), std::vector<std::string>({"Area 1", "A", "B"}));

  // The run above has already added its areas; starting over makes the count of 3 this run's own.
  ResetState();
  AddAreas(1);
  bool read = false;
  ASSERT_TRUE(Import(ImportSource::kMessagesRa, file, 1, &read, "x"));
  EXPECT_TRUE(read);
  EXPECT_EQ(Areas.Count(), 3);

  // A file shorter than one record.
  ResetState();
  AddAreas(1);
  // No whole record here: the box still comes up, the result is still true, and no area is added.
  const std::string tiny = Write("TINY.RA", Bytes(10, 1));
  ASSERT_TRUE(Import(ImportSource::kMessagesRa, tiny, 1, &read, "x"));
  EXPECT_TRUE(read);
  EXPECT_EQ(Areas.Count(), 1);
}

// A sparse file of a terabyte: records are read one at a time, never the
// whole file, and no further than board number 65,535.
TEST_F(ImportsTest, ATerabyteFileIsReadRecordByRecordUpToTheLastBoardNumber) {
  constexpr uintmax_t kTerabyte = uintmax_t{1} << 40;
  // All other records are zero, so their names are empty and they are skipped. The two named ones
  // stand at positions 65535 and 65536, on either side of the limit.
  Bytes ra(65536 * kMessagesRaRecordSize, 0);
  const Bytes last = RaRecord("Last board", 2), beyond = RaRecord("Beyond", 2);
  std::copy(last.begin(), last.end(), ra.end() - 2 * kMessagesRaRecordSize);
  std::copy(beyond.begin(), beyond.end(), ra.end() - kMessagesRaRecordSize);
  const std::string ra_file = Write("MESSAGES.RA", ra);
  const std::string fd_file = Write("FOLDER.FD", {});
  std::error_code ec;
  // The added length is a hole that takes no disk space and reads as zeros, so both files go on
  // with empty records for a terabyte.
  for (const std::string& f : {ra_file, fd_file}) std::filesystem::resize_file(f, kTerabyte, ec);
  if (ec) GTEST_SKIP() << "no sparse file of 1 TB here: " << ec.message();

  rusage before{};
  // Read after the record image above was built, so that its memory does not count as the
  // import's.
  getrusage(RUSAGE_SELF, &before);
  AddAreas(1);
  bool read = false;
  ASSERT_TRUE(Import(ImportSource::kMessagesRa, ra_file, 1, &read));
  EXPECT_TRUE(read);
  EXPECT_EQ(Titles(), std::vector<std::string>({"Area 1", "Last board"}));
  EXPECT_EQ(Areas[2].Get(ar::Path), "65535");
  // Empty folder records are areas too: the table fills and the reading stops.
  ASSERT_TRUE(Import(ImportSource::kFolderFd, fd_file, 2, &read));
  EXPECT_TRUE(read);
  // Two areas were there, so 198 empty folder records fill the table. Unlike an empty name in
  // MESSAGES.RA, an empty title does not skip the record.
  EXPECT_EQ(Areas.Count(), AreaTable::kMaxAreas);
  EXPECT_EQ(Areas[AreaTable::kMaxAreas].Get(ar::Title), "");
  EXPECT_EQ(host.Beeps(), 0);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is the highest use so far and never falls, so the difference shows a peak even after
  // the memory is freed. Linux gives it in kB, which makes the limit 64 MB.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kB more at the peak";
}

TEST_F(ImportsTest, ThePromptNamesTheFileAndEscChangesNothing) {
  AddAreas(1);
  ASSERT_FALSE(Run([] { ImportFolderFd(1); }));
  EXPECT_NE(RowText(12).find("Please enter correct FOLDER.FD path & filename:"), std::string::npos);
  // The shading character right behind the name shows that the suggested text ends there.
  EXPECT_EQ(TextAt(4, 13, 10), "FOLDER.FD\xB0");
  ASSERT_FALSE(Run([] { ImportMessagesRa(1); }));
  EXPECT_NE(RowText(12).find("Please enter correct MESSAGES.RA path & filename:"),
            std::string::npos);
  EXPECT_EQ(TextAt(4, 13, 12), "MESSAGES.RA\xB0");

  host.Keys("{Wait 1}{Esc}");
  bool read = true;
  ASSERT_TRUE(Run([&] { read = ImportMessagesRa(1); }));
  EXPECT_FALSE(read);
  EXPECT_EQ(Areas.Count(), 1);
}

TEST_F(ImportsTest, TheManagerImportsThroughThePrompt) {
  AddAreas(3);
  const std::string file = Write("FOLDER.FD", FolderRecord("c:\\lower\\case", "Imported", 0));
  ASSERT_FALSE(RunManager("{Down}{Alt-F}{Wait 1}" + file + "{Enter}"));
  EXPECT_EQ(Titles(), std::vector<std::string>({"Area 1", "Area 2", "Imported", "Area 3"}));
  EXPECT_EQ(Areas[3].Get(ar::Path), "c:\\lower\\case");  // stored as the file gives it
  EXPECT_TRUE(ConfigChanged);
  // The list starts on row 3, so row 4 is area 2: the bar stays on the current area, and the
  // import appears below it.
  EXPECT_EQ(BarRow(), 4);
  EXPECT_EQ(TextAt(27, 5, 13), "   3 Imported");

  // Not found or Esc: nothing changes and ConfigChanged stays clear.
  ResetState();
  AddAreas(3);
  ASSERT_FALSE(
      RunManager("{Alt-R}{Wait 1}{Esc}{Alt-R}{Wait 1}" + dir_ + "/NONE.RA{Enter}x{Alt-R}"));
  // The keys make two attempts: one ended by {Esc}, one with a missing file whose box takes the x.
  // The last {Alt-R} opens the prompt again, so the manager still takes keys after both.
  EXPECT_EQ(Areas.Count(), 3);
  EXPECT_FALSE(ConfigChanged);
  EXPECT_NE(RowText(12).find("MESSAGES.RA path & filename:"), std::string::npos);
}

}  // namespace
}  // namespace tavel::test
