// The checks as data, from a table of damaged records: which file, where,
// what; and nothing for records at the edges of what is allowed.
#include "store/check.h"

#include <gtest/gtest.h>

#include <functional>

#include "store_fixture.h"

namespace tavel::test {
namespace {

// The records are damaged one way at a time and the complete list of problems is compared, so a
// check that also complains about something else fails the case.
TEST(CheckTest, DamagedRecords) {
  const PairFile t = PairFile::kTavel, a = PairFile::kAreas;
  // Sets kind and tag together, as the tag cases are about EchoMail areas.
  auto echo = [](AreaRec& r, const std::string& tag) {
    r.Set(ar::Kind, kKindEcho);
    r.Set(ar::Tag, tag);
  };
  struct Case {
    const char* name;
    // Gets both records, as some problems, such as an AKA number naming an empty AKA, lie between
    // them.
    std::function<void(GlobalParams&, std::vector<AreaRec>&)> damage;
    // Problems of TAVEL.PRM come before those of AREAS.PRM, and the latter follow the order of the
    // areas.
    std::vector<Problem> expected;
  } cases[] = {
      {"clean", [](GlobalParams&, std::vector<AreaRec>&) {}, {}},
      {"old format",
       [](GlobalParams& p, std::vector<AreaRec>&) { p.Set(gp::FormatVersion, 19); },
       {{t, "FormatVersion", "19 is not 20 (a save rewrites it)"}}},
      {"a length byte past its field",
       [](GlobalParams& p, std::vector<AreaRec>&) { p.bytes[gp::Macro(4).offset] = 81; },
       {{t, "Macros 4", "length 81 is beyond the field's 80"}}},
      {"texts of exactly their maximum",
       [](GlobalParams& p, std::vector<AreaRec>& areas) {
         // Together with the length byte of 81 above, this fixes both sides of the edge: a text as
         // long as its field passes, one byte more is reported.
         p.Set(gp::SysOp, std::string(gp::SysOp.max, 'S'));
         p.Set(gp::Origin(10), std::string(80, 'O'));
         areas[0].Set(ar::Title, std::string(ar::Title.max, 'T'));
       },
       {}},
      {"kind 5 and kind 0",
       [](GlobalParams&, std::vector<AreaRec>& areas) {
         // 5 and 0 are the nearest values on either side of the range 1-4.
         areas[0].Set(ar::Kind, 5);
         areas[1].Set(ar::Kind, 0);
       },
       {{a, "area 1", "kind 5 is outside 1-4"}, {a, "area 2", "kind 0 is outside 1-4"}}},
      {"tags that differ in case",
       [&](GlobalParams&, std::vector<AreaRec>& areas) {
         // Only the case of the letters differs. The later area is the one reported, and twice:
         // for its lower-case letters and for repeating the tag of area 1.
         echo(areas[0], "FIDO.SYSOP");
         echo(areas[1], "Fido.Sysop");
       },
       {{a, "area 2", "tag 'Fido.Sysop' holds lower-case letters"},
        {a, "area 2", "tag 'Fido.Sysop' is also the tag of area 1"}}},
      {"an AKA number that names an empty AKA",
       [](GlobalParams& p, std::vector<AreaRec>& areas) {
         // AKA 2 is filled and AKA 3 stays empty, so area 1 passes and only area 2 is reported.
         p.SetAka(2, {2, 280, 1, 0});
         areas[0].Set(ar::AkaNumber, 2);
         areas[1].Set(ar::AkaNumber, 3);
       },
       {{a, "area 2", "AKA number 3 names an empty AKA (0:0/0.0)"}}},
      {"an origin of 0 and an AKA of 11",
       [](GlobalParams&, std::vector<AreaRec>& areas) {
         // Zero is out of range for an origin but allowed for an AKA number. Both faults are in
         // one area, so the check must go on after the first.
         areas[0].Set(ar::OriginNumber, 0);
         areas[0].Set(ar::AkaNumber, 11);
       },
       {{a, "area 1", "origin number 0 is outside 1-10"},
        {a, "area 1", "AKA number 11 is outside 0-10"}}},
      {"an EchoMail area without a tag",
       [&](GlobalParams&, std::vector<AreaRec>& areas) { echo(areas[1], ""); },
       {{a, "area 2", "EchoMail area without a tag"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so that no damage carries over to the next.
    GlobalParams p = ParamsOf("Joe");
    std::vector<AreaRec> areas = AreasOf(2, "Area ");
    c.damage(p, areas);
    std::vector<Problem> got = ParamProblems(p);
    // The parameters are passed along because an AKA number can be judged only against the AKAs
    // they hold.
    const auto more = AreaProblems(areas, &p);
    got.insert(got.end(), more.begin(), more.end());
    EXPECT_EQ(got, c.expected);
  }
}

// Each path of TAVEL.PRM is looked up as a directory or a file, or not at
// all, as the directories editor does after an edit.
TEST(CheckTest, PathsAreLookedUpAsTheirFieldsAsk) {
  // Must not exist where the checks look, or the expected "not found" problems would not come.
  const char* const missing = "NO_SUCH.TVL";
  struct Case {
    StrField field;
    const char* value;
    std::vector<Problem> expected;
  };
  // The problem expected of a field that names a directory; the lambda below does the same for a
  // file. They differ in one word of the text.
  auto dir = [&](const char* name) {
    return std::vector<Problem>{
        {PairFile::kTavel, name, std::string("directory '") + missing + "' not found"}};
  };
  auto file = [&](const char* name) {
    return std::vector<Problem>{
        {PairFile::kTavel, name, std::string("file '") + missing + "' not found"}};
  };
  // An empty UserList_2 or EchoFile is no problem, and TossLog may name a file that is not there.
  const Case cases[] = {
      {gp::QbbsPath, missing, dir("QbbsPath")},
      {gp::NodelPath, missing, dir("NodelPath")},
      {gp::Swap, missing, dir("Swap")},
      {gp::UserList_1, missing, file("UserList_1")},
      {gp::UserList_2, missing, file("UserList_2")},
      {gp::EchoFile, missing, file("EchoFile")},
      {gp::UserList_2, "", {}},
      {gp::EchoFile, "", {}},
      {gp::TossLog, missing, {}},
  };
  for (const Case& c : cases) {
    // The field's offset identifies it here, because most of the cases share one value.
    SCOPED_TRACE(std::to_string(c.field.offset) + " '" + c.value + "'");
    GlobalParams p = ParamsOf("Joe");
    p.Set(c.field, c.value);
    // The list is compared whole, so the other paths that ParamsOf sets must pass the checks as
    // well.
    EXPECT_EQ(ParamProblems(p), c.expected);
  }
}

// A pair not found names where it was looked for: the program directory,
// and the mail directory when it is another.
TEST(CheckTest, FilesNotFoundNameWhereTheyWereLookedFor) {
  ScriptedHost host;
  // SetHost keeps a pointer to a local object, so it must be taken back before the test returns.
  SetHost(&host);
  Places where;
  where.program_dir = where.mail_dir = "C:\\PROG\\";
  where.tavel = "C:\\PROG\\TAVEL.PRM";
  where.areas = "C:\\PROG\\AREAS.PRM";
  where.dromo_dir = "C:\\MAIL\\";
  // As if neither file had been read.
  const PairRead none;
  // With the two directories different, only the line for AREAS.PRM names the second one,
  // dromo_dir.
  EXPECT_EQ(PairProblems(where, none),
            (std::vector<Problem>{
                {PairFile::kTavel, "file", "not found in C:\\PROG\\"},
                {PairFile::kAreas, "file", "not found in C:\\PROG\\ nor in C:\\MAIL\\"}}));
  where.dromo_dir = where.program_dir;
  // When dromo_dir is the program directory, the place is named once.
  EXPECT_EQ(PairProblems(where, none)[1].what, "not found in C:\\PROG\\");
  // The expectations above do not leave the test when they fail, so this line is still reached.
  SetHost(nullptr);
}

}  // namespace
}  // namespace tavel::test
