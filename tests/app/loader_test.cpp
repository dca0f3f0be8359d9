// Loading TAVEL.PRM and AREAS.PRM: where they are looked for, the creation
// prompts, files of odd sizes, the normalisation of the global record, and
// writing both files back.
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app_fixture.h"
#include "store/fields.h"
#include "store/places.h"

namespace tavel::test {
namespace {

// Sets TAVEL and DROMO, puts parameter files in temporary directories, runs LoadParamFiles, and
// compares the globals it fills (ProgramDir, MailDir, Params, Areas) with what the case expects.
// Tests that save go on to WriteParamFiles and compare the files byte by byte, so a stray change
// anywhere in a record shows. Most tests walk a table of cases and call Fresh between them,
// because the globals and the files would otherwise carry over from one case to the next. Failures
// are expected as exceptions, and the files on disk must then be unchanged.
std::vector<std::string> LoadedTitles() {
  std::vector<std::string> titles;
  for (int k = 1; k <= Areas.Count(); ++k) titles.push_back(Areas[k].Get(ar::Title));
  return titles;
}

// Cuts record k, counted from 1 as in Areas, out of the raw file: k = 2 copies the bytes from
// ar::kSize up to 2 * ar::kSize. Nothing here checks the length, so a caller must first make sure
// that the file holds k records.
std::string Title(const Bytes& file, int k) {
  AreaRec rec;
  std::copy(file.begin() + (k - 1) * ar::kSize, file.begin() + k * ar::kSize, rec.bytes.begin());
  return rec.Get(ar::Title);
}

using LoaderTest = AppTest;

// ---- Where the files are ------------------------------------------------------

struct LocationCase {
  const char* name;
  const char* tavel;  // value of TAVEL; nullptr: unset ("@" stands for the root)
  const char* dromo;
  const char* tavel_in;  // directory holding TAVEL.PRM ("" the current one)
  std::vector<std::pair<std::string, std::vector<std::string>>> areas_in;  // AREAS.PRM files
  const char* program_dir;                                                 // expected ProgramDir
  const char* mail_dir;                                                    // expected MailDir
  std::vector<std::string> titles;                                         // the areas loaded
  const char* saved_in;  // where AREAS.PRM is written back
};

// The rows fix the search order. AREAS.PRM in the program directory wins over one in DROMO:
// AreasInBothPlaces loads P1, not M1 and M2. DROMO counts only when the program directory has
// none, and a directory that does not exist is passed over, so TavelMissingDirectory ends in the
// current directory with an empty ProgramDir. The "Here" file in TavelWithoutBackslash is a decoy
// that must not be loaded.
const LocationCase kLocations[] = {
    {"TavelUnset", nullptr, nullptr, "", {{"", {"Here"}}}, "", "", {"Here"}, ""},
    {"TavelEmpty", "", nullptr, "", {{"", {"Here"}}}, "", "", {"Here"}, ""},
    {"TavelWithoutBackslash",
     "@prog",
     nullptr,
     "prog",
     {{"prog", {"P1", "P2"}}, {"", {"Here"}}},
     "@prog\\",
     "@prog\\",
     {"P1", "P2"},
     "prog"},
    {"TavelWithBackslash",
     "@prog\\",
     nullptr,
     "prog",
     {{"prog", {"P1"}}},
     "@prog\\",
     "@prog\\",
     {"P1"},
     "prog"},
    // A Unix-style final slash is not a backslash: one is appended.
    {"TavelWithSlash",
     "@prog/",
     nullptr,
     "prog",
     {{"prog", {"P1"}}},
     "@prog/\\",
     "@prog/\\",
     {"P1"},
     "prog"},
    {"TavelMissingDirectory", "@nowhere", nullptr, "", {{"", {"Here"}}}, "", "", {"Here"}, ""},
    {"DromoHoldsAreas",
     "@prog",
     "@mail",
     "prog",
     {{"mail", {"M1", "M2", "M3"}}},
     "@prog\\",
     "@mail\\",
     {"M1", "M2", "M3"},
     "mail"},
    {"AreasInBothPlaces",
     "@prog",
     "@mail",
     "prog",
     {{"prog", {"P1"}}, {"mail", {"M1", "M2"}}},
     "@prog\\",
     "@prog\\",
     {"P1"},
     "prog"},
    {"DromoMissingDirectory",
     "@prog",
     "@nowhere",
     "prog",
     {{"prog", {"P1"}}},
     "@prog\\",
     "@prog\\",
     {"P1"},
     "prog"},
    {"DromoWithTavelUnset",
     nullptr,
     "@mail",
     "",
     {{"mail", {"M1"}}},
     "",
     "@mail\\",
     {"M1"},
     "mail"},
    {"DromoMissingWithTavelUnset", nullptr, "@nowhere", "", {{"", {"Here"}}}, "", "", {"Here"}, ""},
};

TEST_F(LoaderTest, FindsTheFilesAndSavesThemWhereTheyWereLoaded) {
  for (const auto& c : kLocations) {
    SCOPED_TRACE(c.name);
    Fresh();
    Env("TAVEL", c.tavel);
    Env("DROMO", c.dromo);
    WriteFile(Where(c.tavel_in) / "TAVEL.PRM", TavelFile("Loaded"));
    for (const auto& [dir, titles] : c.areas_in)
      WriteFile(Where(dir) / "AREAS.PRM", AreasFile(titles));

    // Starts as true so that the check below proves the load cleared it.
    bool cancelled = true;
    LoadParamFiles(cancelled);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(ProgramDir, Rooted(c.program_dir));
    EXPECT_EQ(MailDir, Rooted(c.mail_dir));
    EXPECT_EQ(Params.Get(gp::SysOp), "Loaded");
    EXPECT_EQ(LoadedTitles(), c.titles);
    EXPECT_EQ(host.presents, 0) << "no prompt expected";

    // Saved back: TAVEL.PRM where it was read, AREAS.PRM where it was loaded,
    // every other AREAS.PRM untouched.
    Params.Set(gp::SysOp, "Saved");
    // Only the first area is renamed, so the files can be told apart afterwards by the title of
    // their first record.
    Areas[1].Set(ar::Title, "Saved");
    WriteParamFiles();
    GlobalParams saved;
    const Bytes tavel = ReadFile(Where(c.tavel_in) / "TAVEL.PRM");
    // The copy below runs to the end of the file into a record of fixed size, so a longer file
    // would write past it; the test has to stop here.
    ASSERT_EQ(tavel.size(), gp::kSize);
    std::copy(tavel.begin(), tavel.end(), saved.bytes.begin());
    EXPECT_EQ(saved.Get(gp::SysOp), "Saved");
    for (const auto& [dir, titles] : c.areas_in) {
      const Bytes areas = ReadFile(Where(dir) / "AREAS.PRM");
      ASSERT_EQ(areas.size(), titles.size() * ar::kSize) << dir;
      // For TavelWithoutBackslash, prog/AREAS.PRM must now start with "Saved" while the one in the
      // current directory still starts with "Here".
      EXPECT_EQ(Title(areas, 1), dir == c.saved_in ? "Saved" : titles[0]) << dir;
    }
  }
}

// A directory name is cut to 127 characters, the backslash included.
// A name of up to 127 characters with its final backslash is used; a longer
// one is refused, since a shorter name would search another directory.
TEST_F(LoaderTest, DirectoryNamesLongerThan127CharactersAreRefused) {
  struct Case {
    const char* name;
    size_t dir_length;   // length of the directory's host path
    const char* suffix;  // what follows it in TAVEL
    bool used;           // false: refused
  };
  // The limit counts the final backslash, given or appended: 126 + 1 = 127 fits, 127 + 1 = 128
  // does not. LongerAfterTheBackslash is 126 + 14 = 140 characters; cut to 127 it would be exactly
  // the existing directory with its backslash, so a load that merely cut the name would succeed on
  // the wrong directory.
  const Case cases[] = {
      {"126WithoutBackslash", 126, "", true},
      {"126WithBackslash", 126, "\\", true},
      {"LongerAfterTheBackslash", 126, "\\more\\and more", false},
      {"127WithoutBackslash", 127, "", false},
  };
  for (const char* variable : {"TAVEL", "DROMO"})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(variable) + " " + c.name);
      Fresh();
      // The 1 is the separator between root and the new name. With a root of 20 characters, base
      // is 21, and 105 letters d bring the path to 126.
      const size_t base = root.string().size() + 1;
      // Both are unsigned: with a longer root the subtraction below would wrap round to a huge
      // length instead of going negative.
      ASSERT_LT(base, c.dir_length);
      const fs::path dir = Dir(std::string(c.dir_length - base, 'd'));
      ASSERT_EQ(dir.string().size(), c.dir_length);
      WriteFile(dir / "TAVEL.PRM", TavelFile("Long"));
      WriteFile(dir / "AREAS.PRM", AreasFile({"Long"}));
      // Decoys in the current directory: a load that quietly ignored the long name would find
      // these and show "Here" instead of "Long".
      WriteFile(cwd / "TAVEL.PRM", TavelFile("Here"));
      WriteFile(cwd / "AREAS.PRM", AreasFile({"Here"}));
      // In the DROMO round TAVEL holds the plain directory, so for LongerAfterTheBackslash only
      // DROMO can cause the refusal. With 127WithoutBackslash the suffix is empty and both
      // variables hold the same name of 127 characters.
      host.SetEnv("TAVEL",
                  variable == std::string("TAVEL") ? dir.string() + c.suffix : dir.string());
      host.SetEnv("DROMO", dir.string() + c.suffix);

      bool cancelled = true;
      if (!c.used) {
        EXPECT_THROW(LoadParamFiles(cancelled), DirRefused);
        continue;
      }
      LoadParamFiles(cancelled);
      EXPECT_FALSE(cancelled);
      EXPECT_EQ(ProgramDir, dir.string() + "\\");
      // DROMO names the same directory here, and AREAS.PRM is found there as the program
      // directory's own.
      EXPECT_EQ(MailDir, ProgramDir);
      EXPECT_EQ(Params.Get(gp::SysOp), "Long");
      EXPECT_EQ(LoadedTitles(), std::vector<std::string>{"Long"});
    }
}

// ---- The creation prompts -----------------------------------------------------

TEST_F(LoaderTest, CreationPromptsCreateOrDecline) {
  struct Case {
    const char* name;
    const char* tavel;  // TAVEL
    const char* keys;
    bool tavel_created, areas_created, cancelled;
    int beeps;
    size_t keys_left;  // keys the loader did not read
  };
  // A trailing q shows that the loader stops reading at a refusal: it stays in the queue and is
  // counted in keys_left. Refusing the second prompt does not undo the first, so YesNo keeps the
  // new TAVEL.PRM. In OtherKeys the five beeps come from x, Enter, F1, Down and the space; F1 and
  // Down beep once each although they are extended keys.
  const Case cases[] = {
      {"YesYes", nullptr, "yy", true, true, false, 0, 0},
      {"UpperYesYes", nullptr, "YY", true, true, false, 0, 0},
      {"YesYesInTavelDir", "@prog", "yy", true, true, false, 0, 0},
      {"No", nullptr, "nq", false, false, true, 0, 1},
      {"UpperNo", nullptr, "Nq", false, false, true, 0, 1},
      {"Esc", nullptr, "{Esc}q", false, false, true, 0, 1},
      {"YesNo", nullptr, "ynq", true, false, true, 0, 1},
      {"YesUpperNo", "@prog", "yN", true, false, true, 0, 0},
      {"YesEsc", nullptr, "y{Esc}", true, false, true, 0, 0},
      // Other keys beep and change nothing; a lone 0 is ignored.
      {"OtherKeys", nullptr, "x{Enter}{F1}{Null}{Wait 5}y{Down} y", true, true, false, 5, 0},
      {"OtherKeysThenNo", nullptr, "yj{Left}n", true, false, true, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Env("TAVEL", c.tavel);
    // The directory has to exist before the load, since a TAVEL that names a missing one falls
    // back to the current directory.
    const fs::path dir = c.tavel ? Dir("prog") : cwd;
    host.Keys(c.keys);

    // Starts as the opposite of the expected value, so a loader that never sets it fails in the
    // yes rows and the no rows alike.
    bool cancelled = !c.cancelled;
    ASSERT_TRUE(Run([&] { LoadParamFiles(cancelled); }));
    EXPECT_EQ(cancelled, c.cancelled);
    EXPECT_EQ(host.Beeps(), c.beeps);
    EXPECT_EQ(host.KeysLeft(), c.keys_left);
    EXPECT_EQ(MailDir, ProgramDir);

    GlobalParams defaults;
    DefaultParams(defaults);
    EXPECT_EQ(fs::exists(dir / "TAVEL.PRM"), c.tavel_created);
    if (c.tavel_created) {
      EXPECT_EQ(ReadFile(dir / "TAVEL.PRM"), RecordBytes(defaults));
    }
    EXPECT_EQ(fs::exists(dir / "AREAS.PRM"), c.areas_created);
    if (c.areas_created) {
      // One default area, whose path is the program's directory.
      AreaRec area;
      DefaultArea(area, ProgramDir);
      // The file is the bare record, with no header or count in front; the number of areas follows
      // from the file size alone.
      EXPECT_EQ(ReadFile(dir / "AREAS.PRM"), RecordBytes(area));
      ASSERT_EQ(Areas.Count(), 1);
      EXPECT_EQ(Areas[1].bytes, area.bytes);
      EXPECT_EQ(Areas[1].Get(ar::Path), c.tavel ? dir.string() + "\\" : "");
      EXPECT_EQ(MainAddressText, AddressText(defaults.MainAddress()));
    } else {
      // Refusing either prompt leaves the table empty, also when TAVEL.PRM has already been
      // created.
      EXPECT_EQ(Areas.Count(), 0);
    }
    // No file other than the parameter files, and no screen left behind.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
    // Each flag counts as 0 or 1: YesNo expects 1 + 0 = 1 file. A temporary file left by the
    // writing would make the count too high.
    EXPECT_EQ(files, size_t(c.tavel_created) + size_t(c.areas_created));
    EXPECT_EQ(GetCursorType().start, 0x20) << "cursor hidden again";
  }
}

// An AREAS.PRM missing in both places is created in ProgramDir, not in the
// DROMO directory.
TEST_F(LoaderTest, MissingAreasFileIsCreatedInTheProgramDirectory) {
  Env("TAVEL", "@prog");
  Env("DROMO", "@mail");
  WriteFile(Dir("prog") / "TAVEL.PRM", TavelFile());
  // The DROMO directory must exist but be empty; if it were missing, the test would only show the
  // fallback for a bad directory.
  Dir("mail");
  // One key is enough, as TAVEL.PRM is there and only AREAS.PRM is asked about.
  host.Keys("y");
  bool cancelled = true;
  LoadParamFiles(cancelled);
  EXPECT_FALSE(cancelled);
  // MailDir follows the file that was created, so a later save goes there and not to the DROMO
  // directory.
  EXPECT_EQ(MailDir, Rooted("@prog\\"));
  EXPECT_TRUE(fs::exists(root / "prog" / "AREAS.PRM"));
  EXPECT_TRUE(fs::is_empty(root / "mail"));
  EXPECT_EQ(Areas.Count(), 1);
}

// ---- Files of odd sizes -------------------------------------------------------

TEST_F(LoaderTest, EmptyAreasFileLoadsAsEmptyTableAndIsSavedEmpty) {
  // Zero bytes are zero whole records, so this is neither a missing file, which would bring the
  // prompt, nor a short one. TAVEL.PRM differs: it needs one full record, and
  // ShortFilesStopTheLoad has it fail at size 0.
  WriteFile(cwd / "TAVEL.PRM", TavelFile());
  WriteFile(cwd / "AREAS.PRM", {});
  bool cancelled = true;
  LoadParamFiles(cancelled);
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(Areas.Count(), 0);
  WriteParamFiles();
  EXPECT_TRUE(fs::exists(cwd / "AREAS.PRM"));
  EXPECT_EQ(fs::file_size(cwd / "AREAS.PRM"), 0u);
}

TEST_F(LoaderTest, LongTavelFileUsesItsFirstRecordAndIsSavedAsOne) {
  Bytes data = TavelFile("First record");
  // Copied before the file is lengthened, so it stays the exact record expected both in memory and
  // after the save.
  const Bytes record = data;
  data.resize(gp::kSize + 500, 0xAA);
  WriteFile(cwd / "TAVEL.PRM", data);
  WriteFile(cwd / "AREAS.PRM", AreasFile({"One"}));
  bool cancelled = true;
  LoadParamFiles(cancelled);
  EXPECT_EQ(RecordBytes(Params), record);
  WriteParamFiles();
  EXPECT_EQ(ReadFile(cwd / "TAVEL.PRM"), record);
}

// A file whose last record is incomplete stops the load with a read error;
// TAVEL.PRM failing leaves AREAS.PRM unread.
TEST_F(LoaderTest, ShortFilesStopTheLoad) {
  struct Case {
    size_t tavel_size, areas_size;
    const char* file;
  };
  // The first three rows pair a bad TAVEL.PRM with an AREAS.PRM of one whole record, the others
  // the reverse, so the file named in the error shows which read failed. The sizes of one byte too
  // few or too many catch a check that rounds to whole records.
  const Case cases[] = {
      {100, ar::kSize, "TAVEL.PRM"},
      {0, ar::kSize, "TAVEL.PRM"},
      {gp::kSize - 1, ar::kSize, "TAVEL.PRM"},
      {gp::kSize, 100, "AREAS.PRM"},
      {gp::kSize, 3 * ar::kSize + 1, "AREAS.PRM"},
      {gp::kSize, 2 * ar::kSize - 1, "AREAS.PRM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.tavel_size) + " " + std::to_string(c.areas_size));
    Fresh();
    Bytes tavel = TavelFile();
    tavel.resize(c.tavel_size);
    // Four areas are made so that the longest case, three records and one byte, cuts into real
    // data rather than adding zeros.
    Bytes areas = AreasFile({"1", "2", "3", "4"});
    areas.resize(c.areas_size);
    WriteFile(cwd / "TAVEL.PRM", tavel);
    WriteFile(cwd / "AREAS.PRM", areas);
    bool cancelled = false;
    try {
      LoadParamFiles(cancelled);
      ADD_FAILURE() << "loaded";
    } catch (const dos::IoError& e) {
      EXPECT_EQ(e.code, dos::kDiskReadError);
      EXPECT_EQ(e.file, c.file);
      EXPECT_EQ(FatalMessage(e), std::string("tavelsetup: error 100 (Disk read error): ") + c.file);
    }
    // No part of the table is kept: with 3 * ar::kSize + 1 bytes the three whole records before
    // the broken one are dropped too.
    EXPECT_EQ(Areas.Count(), 0);
    EXPECT_EQ(ReadFile(cwd / "TAVEL.PRM"), tavel);
    EXPECT_EQ(ReadFile(cwd / "AREAS.PRM"), areas);
  }
}

TEST_F(LoaderTest, MoreThan200AreasAreRefusedWithTheirCount) {
  // 200 is the last count accepted and 201 the first refused; 260 shows that the error carries the
  // real number of areas, not the limit or the limit plus one.
  for (size_t count : {200u, 201u, 260u}) {
    SCOPED_TRACE(count);
    Fresh();
    Env("TAVEL", "@prog");
    const Bytes areas = AreasFile(std::vector<std::string>(count, "Area"));
    WriteFile(Dir("prog") / "TAVEL.PRM", TavelFile());
    WriteFile(Dir("prog") / "AREAS.PRM", areas);
    bool cancelled = false;
    if (count <= 200) {
      LoadParamFiles(cancelled);
      EXPECT_EQ(Areas.Count(), int(count));
      continue;
    }
    try {
      LoadParamFiles(cancelled);
      ADD_FAILURE() << "loaded";
    } catch (const TooManyAreas& e) {
      EXPECT_EQ(e.count, count);
      EXPECT_EQ(e.file, Rooted("@prog\\AREAS.PRM"));
      const std::string message = FatalMessage(e);
      EXPECT_NE(message.find(e.file), std::string::npos) << message;
      EXPECT_NE(message.find(std::to_string(count) + " areas"), std::string::npos) << message;
    }
    // The refused file must not leave its first 200 areas loaded, since a save from such a table
    // would lose the rest.
    EXPECT_EQ(Areas.Count(), 0);
    EXPECT_EQ(ReadFile(root / "prog" / "AREAS.PRM"), areas);
  }
}

// ---- The global record per pass -----------------------------------------------

TEST_F(LoaderTest, NormaliseParamsFlagsOldFormatsAndKeepsOneSignatureLine) {
  struct Case {
    uint8_t version, revision, tear, pid;
    bool changed;
    uint8_t pid_after;
  };
  // Two things set the changed flag: a format other than 20.0, newer ones included (21.20), and
  // tear line and PID line both off, in which case PID is turned on. So {20, 0, 0, 0} gives
  // changed and pid 1, while {20, 1, 1, 0} is changed by its revision alone and keeps pid 0. Both
  // lines on at once is accepted as it is.
  const Case cases[] = {
      {20, 0, 0, 1, false, 1}, {20, 0, 1, 0, false, 0}, {20, 0, 1, 1, false, 1},
      {20, 0, 0, 0, true, 1},  {19, 0, 0, 1, true, 1},  {20, 1, 1, 0, true, 0},
      {0, 0, 0, 0, true, 1},   {21, 20, 0, 1, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.version) << "." << int(c.revision) << " tear "
                                    << int(c.tear) << " pid " << int(c.pid));
    // This loop does not call Fresh, so the shared record and the flag are reset by hand;
    // otherwise a true left by one row could pass for the result of the next.
    DefaultParams(Params);
    Params.Set(gp::FormatVersion, c.version);
    Params.Set(gp::FormatRevision, c.revision);
    Params.Set(gp::PutTearLine, c.tear);
    Params.Set(gp::PutPidLine, c.pid);
    ConfigChanged = false;
    NormaliseParams();
    EXPECT_EQ(ConfigChanged, c.changed);
    EXPECT_EQ(Params.Get(gp::PutPidLine), c.pid_after);
    EXPECT_EQ(Params.Get(gp::PutTearLine), c.tear);
    // The version bytes change only when the file is written.
    EXPECT_EQ(Params.Get(gp::FormatVersion), c.version);
    EXPECT_EQ(Params.Get(gp::FormatRevision), c.revision);
  }
}

// ---- Writing ------------------------------------------------------------------

TEST_F(LoaderTest, SavingAnOldFormatChangesOnlyTheVersionBytes) {
  Bytes old = TavelFile("Old timer");
  // The first two bytes of the file are the version and the revision; 17.3 must come back as 20.0
  // with the rest of the record unchanged.
  old[0] = 17;
  old[1] = 3;
  const Bytes areas = AreasFile({"A", "B"});
  WriteFile(cwd / "TAVEL.PRM", old);
  WriteFile(cwd / "AREAS.PRM", areas);
  bool cancelled = true;
  LoadParamFiles(cancelled);
  WriteParamFiles();
  Bytes expected = old;
  expected[0] = 20;
  expected[1] = 0;
  EXPECT_EQ(ReadFile(cwd / "TAVEL.PRM"), expected);
  EXPECT_EQ(ReadFile(cwd / "AREAS.PRM"), areas);
}

// When AREAS.PRM cannot be written, the TAVEL.PRM just written is put back, so
// the pair on disk still belongs together.
TEST_F(LoaderTest, FailedAreasWriteLeavesBothFilesAsTheyWere) {
  // With TAVEL unset the two files lie in different directories, so the second write can be made
  // to fail while the first succeeds.
  Env("DROMO", "@mail");
  Bytes old = TavelFile("Before");
  // An old version byte tells a true restore from a second save: writing the record again would
  // leave 20 here, and only the original bytes have 19.
  old[0] = 19;
  const Bytes areas = AreasFile({"Mail"});
  WriteFile(cwd / "TAVEL.PRM", old);
  WriteFile(Dir("mail") / "AREAS.PRM", areas);
  bool cancelled = true;
  LoadParamFiles(cancelled);
  // If MailDir were elsewhere, removing the mail directory would not make the write fail and the
  // rest would test nothing.
  ASSERT_EQ(MailDir, Rooted("@mail\\"));
  Params.Set(gp::SysOp, "After");
  fs::remove_all(root / "mail");

  try {
    WriteParamFiles();
    ADD_FAILURE() << "written";
  } catch (const dos::IoError& e) {
    EXPECT_EQ(e.file, Rooted("@mail\\AREAS.PRM"));
    EXPECT_EQ(e.code, dos::kPathNotFound);
  }
  EXPECT_EQ(ReadFile(cwd / "TAVEL.PRM"), old);
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(cwd)) ++files;
  EXPECT_EQ(files, 1u) << "no temporary file left";
}

// A failed write of TAVEL.PRM itself leaves both files alone.
TEST_F(LoaderTest, FailedTavelWriteLeavesBothFilesAsTheyWere) {
  const Bytes tavel = TavelFile("Before");
  const Bytes areas = AreasFile({"One"});
  WriteFile(cwd / "TAVEL.PRM", tavel);
  WriteFile(cwd / "AREAS.PRM", areas);
  bool cancelled = true;
  LoadParamFiles(cancelled);
  Params.Set(gp::SysOp, "After");
  // Both records are changed in memory, so a write of either file would show in the comparisons
  // below.
  Areas[1].Set(ar::Title, "After");
  dos::InjectFault(dos::Fault::kDiskFull);
  EXPECT_THROW(WriteParamFiles(), dos::IoError);
  // EXPECT_THROW does not end the test when it fails, so this line is reached either way and the
  // fault does not stay set for what follows.
  dos::InjectFault(dos::Fault::kNone);
  EXPECT_EQ(ReadFile(cwd / "TAVEL.PRM"), tavel);
  EXPECT_EQ(ReadFile(cwd / "AREAS.PRM"), areas);
}

}  // namespace
}  // namespace tavel::test
