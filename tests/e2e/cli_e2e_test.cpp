// The command line, run as a program without a terminal: the options and
// their exit statuses, --check on damaged files, --dump and --load of any
// bytes, --export against File / Write To, and the directories.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/export_profile.h"
#include "config/records.h"
#include "e2e/cli_support.h"
#include "e2e/default_files.h"
#include "platform/scripted_host.h"
#include "session/state.h"
#include "store/fields.h"
#include "store/profile.h"
#include "support/files.h"
#include "support/screen_test.h"
#include "support/tmux.h"

namespace tavel::test {

// Runs File / Write To inside the test process: loads the pair in dir, then types the file name,
// Enter and the caller's keys into ExportProfile. It returns nothing, so the caller has to judge
// the outcome by reading the file. The host and the program state are process-wide, which is why
// both are set up at the start and put back at the end.
void WriteToInProcess(const fs::path& dir, const fs::path& file, const std::string& keys) {
  ScriptedHost host;
  SetHost(&host);
  ResetState();
  // TAVEL has to be set before LoadParamFiles, which takes the directory to load from this
  // scripted environment and not from that of the test process.
  host.SetEnv("TAVEL", dir.string());
  bool cancelled = true;
  // The flag starts as true, so the check below also fails if the load returns without setting it.
  LoadParamFiles(cancelled);
  EXPECT_FALSE(cancelled);
  host.Keys("{Wait 1}" + file.string() + "{Enter}" + keys);
  // A script that runs out of keys is an accepted way for the export to end. Any other exception
  // still reaches gtest and fails the test.
  try {
    ExportProfile();
  } catch (const ScriptExhausted&) {
  }
  ResetState();
  // The global host pointer must be cleared before host goes out of scope, or it would point at a
  // dead object when the next test runs.
  SetHost(nullptr);
}
namespace {

// Runs the program once per row and compares status, output and errors. Wrong options, operands
// and combinations of options end with status 2 and the hint, while a missing terminal ends with
// status 1 and no hint.
TEST_F(CliE2e, OptionsAndExitStatuses) {
  const std::string try_help = "Try 'tavelsetup --help' for more information.\n";
  struct Case {
    std::string args;
    int status;
    std::string out;  // prefix of stdout
    std::string err;  // the whole of stderr
  } cases[] = {
      {"--version", 0, "tavelsetup " TAVEL_VERSION "\n", ""},
      {"-V", 0, "tavelsetup " TAVEL_VERSION "\n", ""},
      {"--vers", 0, "tavelsetup " TAVEL_VERSION "\n", ""},
      {"--help", 0, "Usage: tavelsetup [OPTION]... [DIRECTORY]\n", ""},
      {"-h", 0, "Usage: tavelsetup [OPTION]... [DIRECTORY]\n", ""},
      {"--bogus", 2, "", "tavelsetup: unrecognized option '--bogus'\n" + try_help},
      {"-x", 2, "", "tavelsetup: invalid option -- 'x'\n" + try_help},
      {"--load", 2, "", "tavelsetup: option '--load' requires an argument\n" + try_help},
      {"--export", 2, "", "tavelsetup: option '--export' requires an argument\n" + try_help},
      {"--check=yes", 2, "", "tavelsetup: option '--check' doesn't allow an argument\n" + try_help},
      {"one two", 2, "", "tavelsetup: extra operand 'two'\n" + try_help},
      {"--check --dump", 2, "",
       "tavelsetup: options '--check' and '--dump' cannot be used together\n" + try_help},
      {"--utf8 --dump", 2, "",
       "tavelsetup: option '--utf8' needs '--export' or '--export-areas'\n" + try_help},
      {"--check", 0, "", ""},
      {"--check -- .", 0, "", ""},
      {"--dump", 0, "{\n  \"format\": 1,\n", ""},
      // Without an option the full-screen program wants its terminal.
      {"", 1, "", "tavelsetup: standard input and output must be a terminal\n"},
      {".", 1, "", "tavelsetup: standard input and output must be a terminal\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = Cli(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
    // Every string starts with the empty prefix, so the comparison above proves nothing for a row
    // without expected output. This check makes such a row demand that stdout is really empty.
    if (c.out.empty()) {
      EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(r.err, c.err);
  }
  // The usage names every option.
  const std::string usage = Cli("--help").out;
  // The trailing part of each name counts too: --load=FILE is found only if the usage shows the
  // argument along with the option.
  for (const char* option :
       {"--help", "--version", "--check", "--dump", "--load=FILE", "--export=FILE", "--utf8",
        "DIRECTORY", "TAVEL", "DROMO", "DOSDRIVE_C"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

// One problem per damaged file, and the line that names it.
TEST_F(CliE2e, CheckReportsEachProblemOfDamagedFiles) {
  // The undamaged bytes of both files, read once before anything is changed. The damage functions
  // work on copies of them, and the loop restores the files from them.
  const Bytes params = Tavel();
  const Bytes areas = AreasFile();
  // Writes AREAS.PRM as a single record with one change applied. The copy needs the fixture's file
  // to be exactly one record long, since it fills the fixed array of AreaRec with the whole file.
  auto set_area = [&](auto change) {
    AreaRec a;
    std::copy(areas.begin(), areas.end(), a.bytes.begin());
    change(a);
    WriteRecord(dir / "AREAS.PRM", a);
  };
  // Returns a change for set_area that turns the area into an EchoMail area with the given tag.
  // The inner function keeps only the pointer, so the tag must outlive it, as a string literal
  // does.
  auto echo = [](const char* tag) {
    return [tag](AreaRec& a) {
      a.Set(ar::Kind, kKindEcho);
      a.Set(ar::Tag, tag);
    };
  };
  // A damage function is only stored here and runs later in the loop, on freshly restored files.
  // The expected lines leave out the leading "./" and the line end, which the loop adds. The
  // status is 1 unless a row gives another, as the clean one does.
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::vector<std::string> lines;
    int status = 1;
  };
  const std::vector<Case> cases = {
      {"clean", [] {}, {}, 0},
      {"no TAVEL.PRM",
       [&] { fs::remove(dir / "TAVEL.PRM"); },
       {"TAVEL.PRM: file: not found in the current directory"}},
      {"no AREAS.PRM",
       [&] { fs::remove(dir / "AREAS.PRM"); },
       {"AREAS.PRM: file: not found in the current directory"}},
      {"short TAVEL.PRM",
       [&] { WriteFile(dir / "TAVEL.PRM", Bytes(params.begin(), params.end() - 1)); },
       {"TAVEL.PRM: file: 7900 bytes, not the 7901 of one record",
        "TAVEL.PRM: file: too short to load; the program stops with error 100 (Disk read error)"}},
      {"long TAVEL.PRM",
       [&] {
         // One byte past the record gives 7902. Unlike the short file it has a single line,
         // because a file that is too long is reported but can still be loaded.
         Bytes b = params;
         b.push_back(0);
         WriteFile(dir / "TAVEL.PRM", b);
       },
       {"TAVEL.PRM: file: 7902 bytes, not the 7901 of one record"}},
      {"incomplete area",
       [&] {
         // One whole record of 361 bytes and 100 bytes of a second make the 461 of the message.
         Bytes b = areas;
         b.insert(b.end(), areas.begin(), areas.begin() + 100);
         WriteFile(dir / "AREAS.PRM", b);
       },
       {"AREAS.PRM: file: 461 bytes; the last record is incomplete (100 of 361 bytes)",
        "AREAS.PRM: file: the program stops loading it with error 100 (Disk read error)"}},
      {"201 areas",
       [&] {
         Bytes b;
         for (int k = 0; k < 201; ++k) b.insert(b.end(), areas.begin(), areas.end());
         WriteFile(dir / "AREAS.PRM", b);
       },
       {"AREAS.PRM: file: 201 areas, more than 200",
        "AREAS.PRM: file: the program refuses to load it (error 201)"}},
      {"format version",
       [&] {
         Bytes b = params;
         // The format version is the first byte of the record, so it can be changed without a
         // field accessor.
         b[0] = 19;
         WriteFile(dir / "TAVEL.PRM", b);
       },
       {"TAVEL.PRM: FormatVersion: 19 is not 20 (a save rewrites it)"}},
      {"length byte",
       [&] {
         Bytes b = params;
         // A string field starts with its length byte and the text follows. Origin 3 has room for
         // 80 characters, so 81 is the smallest length that is too long.
         b[gp::Origin(3).offset] = 81;
         WriteFile(dir / "TAVEL.PRM", b);
       },
       {"TAVEL.PRM: Origins 3: length 81 is beyond the field's 80"}},
      {"area length byte",
       [&] { set_area([](AreaRec& a) { a.bytes[ar::Title.offset] = 255; }); },
       {"AREAS.PRM: area 1: Title: length 255 is beyond the field's 40"}},
      {"kind",
       [&] { set_area([](AreaRec& a) { a.Set(ar::Kind, 9); }); },
       {"AREAS.PRM: area 1: kind 9 is outside 1-4"}},
      {"origin",
       [&] { set_area([](AreaRec& a) { a.Set(ar::OriginNumber, 12); }); },
       {"AREAS.PRM: area 1: origin number 12 is outside 1-10"}},
      {"origin 0",
       [&] { set_area([](AreaRec& a) { a.Set(ar::OriginNumber, 0); }); },
       {"AREAS.PRM: area 1: origin number 0 is outside 1-10"}},
      {"aka",
       [&] { set_area([](AreaRec& a) { a.Set(ar::AkaNumber, 11); }); },
       {"AREAS.PRM: area 1: AKA number 11 is outside 0-10"}},
      {"empty aka",
       [&] { set_area([](AreaRec& a) { a.Set(ar::AkaNumber, 3); }); },
       {"AREAS.PRM: area 1: AKA number 3 names an empty AKA (0:0/0.0)"}},
      {"no tag", [&] { set_area(echo("")); }, {"AREAS.PRM: area 1: EchoMail area without a tag"}},
      {"lower-case tag",
       [&] { set_area(echo("Fido")); },
       {"AREAS.PRM: area 1: tag 'Fido' holds lower-case letters"}},
      {"same tag",
       [&] {
         // Built by hand because set_area writes one record only, and a repeated tag needs two
         // areas.
         AreaRec a;
         std::copy(areas.begin(), areas.end(), a.bytes.begin());
         echo("FIDO")(a);
         Bytes b = RecordBytes(a);
         b.insert(b.end(), b.begin(), b.end());
         WriteFile(dir / "AREAS.PRM", b);
       },
       {"AREAS.PRM: area 2: tag 'FIDO' is also the tag of area 1"}},
      {"missing area directory",
       [&] { set_area([](AreaRec& a) { a.Set(ar::Path, "C:\\MAIL\\"); }); },
       {"AREAS.PRM: area 1: Path: directory 'C:\\MAIL\\' not found"}},
      {"missing user list",
       [&] {
         GlobalParams p;
         std::copy(params.begin(), params.end(), p.bytes.begin());
         p.Set(gp::UserList_1, "NOLIST.TXT");
         WriteRecord(dir / "TAVEL.PRM", p);
       },
       {"TAVEL.PRM: UserList_1: file 'NOLIST.TXT' not found"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are rewritten before each case, so a file that the previous case removed,
    // lengthened or changed doesn't add its own problem to this one.
    WriteFile(dir / "TAVEL.PRM", params);
    WriteFile(dir / "AREAS.PRM", areas);
    c.damage();
    const Result r = Cli("--check");
    // Each line names its file as the path opened, here in the current directory.
    std::string expected;
    for (const std::string& line : c.lines) expected += "./" + line + "\n";
    // The whole output is compared, not searched: a second, unexpected problem fails the case just
    // as a missing line does.
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, c.status);
  }
  // A file that cannot be read at all ends with its run-time error number.
  WriteFile(dir / "TAVEL.PRM", params);
  fs::remove(dir / "AREAS.PRM");
  // A directory under the file's name exists but cannot be read as a file, which makes the read
  // fail whatever rights the user running the test has.
  fs::create_directory(dir / "AREAS.PRM");
  const Result r = Cli("--check");
  // Here the status is the run-time error number itself, not the 1 that stands for problems found
  // in readable files.
  EXPECT_EQ(r.status, 5);
  EXPECT_NE(r.err.find("error 5 (File access denied)"), std::string::npos) << r.err;
}

// Whatever the files hold, --dump and --load give back the same bytes: files
// of random bytes, TAVEL.PRM longer than its record, AREAS.PRM with an
// incomplete last record or no whole record at all.
TEST_F(CliE2e, DumpThenLoadGivesBackRandomFilesByteForByte) {
  // A fixed seed yields the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(12);
  // The plain size is listed twice on purpose. There are five AREAS.PRM sizes, an odd number, so
  // the first pass covers runs 0-4 and the second 5-9, and each AREAS.PRM size meets both the
  // narrow and the full range of values.
  const size_t tavel_sizes[] = {gp::kSize, gp::kSize, gp::kSize + 1, gp::kSize + 500};
  // In order: an empty file, part of one record, one record, three records with 17 bytes left
  // over, and 200 areas, the most that the program accepts.
  const size_t areas_sizes[] = {0, 100, ar::kSize, 3 * ar::kSize + 17, 200 * ar::kSize};
  int run = 0;
  for (size_t tavel_size : tavel_sizes)
    for (size_t areas_size : areas_sizes) {
      SCOPED_TRACE(std::to_string(tavel_size) + " " + std::to_string(areas_size));
      auto random = [&](size_t n) {
        Bytes b(n);
        // Every other run uses few distinct values, so that lengths fit their
        // fields and switches hold 0 and 1 as well.
        const unsigned top = run % 2 ? 255 : 3;
        // Even runs take the remainder by 4 and give 0-3; odd runs take it by 256 and give every
        // byte value.
        for (auto& x : b) x = uint8_t(rng() % (top + 1));
        return b;
      };
      const Bytes t = random(tavel_size), a = random(areas_size);
      WriteFile(dir / "TAVEL.PRM", t);
      WriteFile(dir / "AREAS.PRM", a);
      // The dump has to succeed on random bytes, though --check would report such files: damage is
      // carried over, not refused.
      const Result dump = Cli("--dump");
      ASSERT_EQ(dump.status, 0) << dump.err;
      // The files are replaced, so the load cannot just leave them alone.
      WriteFile(dir / "TAVEL.PRM", random(gp::kSize));
      WriteFile(dir / "AREAS.PRM", random(ar::kSize * 2));
      const Result load = Cli("--load -", dump.out);
      EXPECT_EQ(load.status, 0) << load.err;
      EXPECT_TRUE(Tavel() == t);
      EXPECT_TRUE(AreasFile() == a);
      ++run;
    }
}

// An edit in jq changes exactly the field edited; an area added in jq gets
// the values of a new area.
TEST_F(CliE2e, JqEditChangesExactlyThatField) {
  if (std::system("jq --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "jq is not installed";
  std::mt19937 rng(7);
  Bytes t(gp::kSize), a(2 * ar::kSize);
  for (auto& x : t) x = uint8_t(rng());
  for (auto& x : a) x = uint8_t(rng());
  // Gives SysOp a valid length of 3 and leaves random bytes behind its text. The first area's kind
  // is made valid in the same way below.
  t[gp::SysOp.offset] = 3;
  a[ar::Kind.offset] = 2;
  WriteFile(dir / "TAVEL.PRM", t);
  WriteFile(dir / "AREAS.PRM", a);
  const fs::path json = dir / "config.json";
  const Result dump = Cli("--dump");
  ASSERT_EQ(dump.status, 0);
  WriteFile(json, Bytes(dump.out.begin(), dump.out.end()));

  // Pipes the edited dump into --load. Both variables are removed from the environment so that the
  // load works on the current directory, where config.json is too.
  auto load_edit = [&](const std::string& filter) {
    return Sh("jq " + ShellQuote(filter) + " config.json | env -u TAVEL -u DROMO " + TAVEL_BINARY +
              " --load -");
  };
  Result r = load_edit(".params.SysOp = \"Jane Doe\" | .areas[1].Kind = 9");
  // A kind outside 1-4 is only warned about: the load still succeeds and writes the 9. The message
  // counts areas from 1, so jq's .areas[1] is area 2 there.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("AREAS.PRM: area 2: kind 9 is outside 1-4"), std::string::npos) << r.err;
  Bytes want = t;
  const std::string name = "Jane Doe";
  // Only the length byte and the eight characters after it differ. The random bytes further on in
  // the field must survive, which shows that the dump carries them and the load puts them back.
  want[gp::SysOp.offset] = uint8_t(name.size());
  std::copy(name.begin(), name.end(), want.begin() + gp::SysOp.offset + 1);
  EXPECT_TRUE(Tavel() == want);
  Bytes want_areas = a;
  // Skipping one whole record leads to the Kind of the second area.
  want_areas[ar::kSize + ar::Kind.offset] = 9;
  EXPECT_TRUE(AreasFile() == want_areas);

  // The first edit changed both files, so they are put back. config.json still holds the dump of
  // the original bytes and can be filtered again.
  WriteFile(dir / "TAVEL.PRM", t);
  WriteFile(dir / "AREAS.PRM", a);
  r = load_edit(".areas += [{\"Title\": \"Local chat\", \"Kind\": 1}]");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Tavel() == t);
  const Bytes now = AreasFile();
  // Must hold before the copies below, which take the first two records and then fill one AreaRec
  // with everything after them.
  ASSERT_EQ(now.size(), 3 * ar::kSize);
  EXPECT_TRUE(Bytes(now.begin(), now.begin() + 2 * ar::kSize) == a);
  AreaRec added, expected{};
  std::copy(now.begin() + 2 * ar::kSize, now.end(), added.bytes.begin());
  DefaultArea(expected, "");  // TAVEL unset: the current directory
  // A whole area of its object: nothing of the new area's title after its own.
  std::fill_n(expected.bytes.begin() + ar::Title.offset, ar::Title.size(), uint8_t{0});
  expected.Set(ar::Title, "Local chat");
  expected.Set(ar::Kind, kKindLocal);
  EXPECT_TRUE(added == expected);
}

// --load keeps to the full-screen program's lock: while another copy holds
// the pair it writes nothing and ends with the sharing violation; once the
// pair is free the same load goes through, changing nothing and so writing
// nothing, and a load that changes TAVEL.PRM writes it with its backup.
TEST_F(CliE2e, LoadWhileAnotherCopyHoldsThePairWritesNothing) {
  const Bytes t = Tavel(), a = AreasFile();
  const Result dump = Cli("--dump");
  ASSERT_EQ(dump.status, 0);
  // The lock is held by the test process itself, which is why the message is expected to name the
  // number from getpid().
  const Result r = CliWhileLocked("--load -", dump.out);
  EXPECT_EQ(r.status, 32);
  EXPECT_NE(r.err.find("tavelsetup: ./TAVEL.PRM is in use by another tavelsetup (process " +
                       std::to_string(getpid()) + ")"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(Tavel() == t);
  EXPECT_TRUE(AreasFile() == a);
  // A backup would show that the save had begun before the lock was checked.
  EXPECT_FALSE(fs::exists(dir / "TAVEL.BAK"));

  const Result same = Cli("--load -", dump.out);
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.err, "tavelsetup: nothing to change\n");
  EXPECT_TRUE(Tavel() == t);
  EXPECT_FALSE(fs::exists(dir / "TAVEL.BAK"));
  std::string older = dump.out;
  const std::string current = "\"FormatVersion\": 20";
  const size_t at = older.find(current);
  // Stops the test if the dump spells the field differently, since replace would throw on a
  // position of npos.
  ASSERT_NE(at, std::string::npos);
  older.replace(at, current.size(), "\"FormatVersion\": 19");
  EXPECT_EQ(Cli("--load -", older).status, 0);
  // Version 19 is loaded as given and ends up in the first byte, although --check reports it.
  EXPECT_EQ(Tavel()[0], 19);
  EXPECT_TRUE(ReadFile(dir / "TAVEL.BAK") == t);
  // The two files are judged one by one: AREAS.PRM has no change, so it gets neither a new file
  // nor a backup.
  EXPECT_FALSE(fs::exists(dir / "AREAS.BAK"));
  EXPECT_TRUE(AreasFile() == a);
}

// Input that --load refuses changes nothing, and the message names where the
// first problem is.
TEST_F(CliE2e, LoadRefusesBadInputAndWritesNothing) {
  const Bytes t = Tavel(), a = AreasFile();
  // One area here and 200 from the loop make 201, one more than allowed.
  std::string many = "{\"format\": 1, \"areas\": [{}";
  for (int k = 1; k < 201; ++k) many += ", {}";
  many += "]}";
  // Each message is only the beginning of what is expected after the program name and "standard
  // input: ". Raw bytes are written as two hex digits each, so the last row's 2 * ar::kSize zeros
  // amount to one whole record, which has to be given as an area instead.
  const struct {
    std::string json, message;
  } cases[] = {
      {"", ".: not JSON"},
      {"{\"format\": 1,", ".: not JSON"},
      {"[]", ".: is an array, expected an object"},
      {"{}", ".format: is missing"},
      {"{\"format\": 2}", ".format: 2 is not a known layout"},
      {"{\"format\": 1, \"extra\": 1}", ".extra: is not a key"},
      {"{\"format\": 1, \"params\": {\"SysOp\": 5}}",
       ".params.SysOp: is a number, expected a string"},
      {"{\"format\": 1, \"params\": {\"Sysop\": \"x\"}}", ".params.Sysop: is not a field"},
      {"{\"format\": 1, \"params\": {\"SysOp\": \"" + std::string(36, 'x') + "\"}}",
       ".params.SysOp: is 36 characters long, more than the field's 35"},
      {"{\"format\": 1, \"params\": {\"SysOp\": \"\u20ac\"}}",
       ".params.SysOp: holds a character outside code page 437"},
      {"{\"format\": 1, \"params\": {\"NoSound\": 1}}",
       ".params.NoSound: is a number, expected true or false"},
      {"{\"format\": 1, \"params\": {\"FormatVersion\": 256}}",
       ".params.FormatVersion: 256 does not fit in a byte (0-255)"},
      {"{\"format\": 1, \"params\": {\"Origins\": [\"a\"]}}",
       ".params.Origins: has 1 entries, expected 10"},
      // The forms the addresses editor reads in full load; a part it would
      // read as 0 does not.
      {"{\"format\": 1, \"params\": {\"MainAddress\": \"2:280/1.x\"}}",
       ".params.MainAddress: \"2:280/1.x\" is not"},
      {"{\"format\": 1, \"params\": {\"MainAddress\": \"2:32768/1.0\"}}",
       ".params.MainAddress: \"2:32768/1.0\""},
      {"{\"format\": 1, \"params\": {\"Domains\": [{\"zone\": 2, \"nme\": \"x\"}]}}",
       ".params.Domains: has 1 entries"},
      {"{\"format\": 1, \"params\": {\"raw\": {\"7901\": \"00\"}}}",
       ".params.raw[\"7901\"]: is not a byte offset"},
      {"{\"format\": 1, \"params\": {\"raw\": {\"7900\": \"0000\"}}}",
       ".params.raw[\"7900\"]: runs past the end"},
      {"{\"format\": 1, \"params\": {\"raw\": {\"2\": \"0g\"}}}",
       ".params.raw[\"2\"]: holds a character that is not"},
      {"{\"format\": 1, \"areas\": [{\"Kind\": -1}]}", ".areas[0].Kind: -1 does not fit in a byte"},
      {"{\"format\": 1, \"areas\": [{}, {\"Kind\": 1.5}]}",
       ".areas[1].Kind: is a number with a fraction"},
      {"{\"format\": 1, \"areas\": [{\"Tag\": null}]}",
       ".areas[0].Tag: is null, expected a string"},
      {many, ".areas: has 201 areas, more than 200"},
      {"{\"format\": 1, \"raw\": {\"AREAS.PRM\": \"" + std::string(2 * ar::kSize, '0') + "\"}}",
       ".raw[\"AREAS.PRM\"]: is a whole record or more"},
  };
  for (const auto& c : cases) {
    // Cuts the trace short, because the rows with 201 areas or a whole record are hundreds of
    // characters long.
    SCOPED_TRACE(c.json.substr(0, 80));
    const Result r = Cli("--load -", c.json);
    EXPECT_EQ(r.status, 1);
    const std::string prefix = "tavelsetup: standard input: " + c.message;
    EXPECT_EQ(r.err.substr(0, prefix.size()), prefix) << r.err;
    EXPECT_TRUE(Tavel() == t);
    EXPECT_TRUE(AreasFile() == a);
    // Just the two parameter files may be left, so a stray backup, temporary or lock file fails
    // the case too.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
  }
  const Result r = Cli("--load no-such.json");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tavelsetup: no-such.json: No such file or directory\n");
}

// --export writes what File / Write To writes, byte for byte.
TEST_F(CliE2e, ExportEqualsWriteTo) {
  GlobalParams p;
  DefaultParams(p);
  // The literal is split before the last d because d is a hex digit: in one piece, \x94d would be
  // read as a single escape too large for a char.
  p.Set(gp::SysOp,
        "J\x84rg Sm\x94rebr\x94"
        "d");  // code page 437 letters
  p.SetMainAddress({2, 280, 1, 0});
  p.Set(gp::DomainZone(1), 2);
  p.Set(gp::DomainName(1), "fidonet");
  p.Set(gp::Shell(2), "C:\\DOS\\EDIT.COM");
  p.Set(gp::SwapEnabled, 1);
  WriteRecord(dir / "TAVEL.PRM", p);
  AreaRec a1, a2;
  DefaultArea(a1, "C:\\MAIL\\");
  DefaultArea(a2, "12");
  a2.Set(ar::Kind, kKindEcho);
  a2.Set(ar::Tag, "FIDO.SYSOP");
  Bytes areas = RecordBytes(a1);
  const Bytes second = RecordBytes(a2);
  areas.insert(areas.end(), second.begin(), second.end());
  WriteFile(dir / "AREAS.PRM", areas);

  // Runs after both files are written, since it loads them from dir. Its result is the reference
  // for all the exports below.
  WriteToInProcess(dir, dir / "written.txt");
  const Bytes written = ReadFile(dir / "written.txt");
  // WriteToInProcess accepts a script that runs dry, so an export that wrote nothing would
  // otherwise go unnoticed until the comparisons.
  ASSERT_FALSE(written.empty());

  const Result r = Cli("--export -");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Bytes(r.out.begin(), r.out.end()) == written);

  // To a file, replacing what is there.
  WriteFile(dir / "out.txt", Bytes(100000, 'x'));
  EXPECT_EQ(Cli("--export out.txt").status, 0);
  EXPECT_TRUE(ReadFile(dir / "out.txt") == written);

  // UTF-8 and LF for Linux tools.
  const Result u = Cli("--export=- --utf8");
  EXPECT_EQ(u.status, 0);
  // Byte 84 hex becomes U+00E4 and 94 hex becomes U+00F6. The line end right after the name shows
  // that no carriage return is left before it.
  EXPECT_NE(u.out.find("SysOp J\u00e4rg Sm\u00f6rebr\u00f6d\n"), std::string::npos) << u.out;
  EXPECT_EQ(u.out.find('\r'), std::string::npos);
  EXPECT_NE(u.out.find("; \u2500\u2500\u2500"), std::string::npos);

  // An output file that cannot be created because its directory is missing ends with status 3.
  EXPECT_EQ(Cli("--export " + (dir / "no" / "such" / "dir.txt").string()).status, 3);
}

// DIRECTORY takes the place of TAVEL, as a host path taken byte for byte or a
// DOS name; a name too long for the files is refused.
TEST_F(CliE2e, DirectoryArgumentAndDosNames) {
  const fs::path cafe = dir / "caf\u00e9";
  fs::create_directory(cafe);
  fs::rename(dir / "TAVEL.PRM", cafe / "TAVEL.PRM");
  fs::rename(dir / "AREAS.PRM", cafe / "AREAS.PRM");
  EXPECT_EQ(Cli("--check").status, 1);  // nothing here
  Result r = Cli("--check " + ShellQuote(cafe.string()));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  r = Cli("--check", "", {{"TAVEL", cafe.string()}});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // DIRECTORY wins over TAVEL.
  r = Cli("--check .", "", {{"TAVEL", cafe.string()}});
  // The current directory has lost its files, so status 1 shows that "." was used; the directory
  // in TAVEL would have given 0.
  EXPECT_EQ(r.status, 1);
  // The DOS name is in capitals and the directory is not, so the match must ignore case for the
  // accented letter as well. The single quotes keep the shell from treating the backslash as an
  // escape.
  r = Cli("--check 'D:\\CAF\u00c9'", "", {{"DOSDRIVE_D", dir.string()}});
  EXPECT_EQ(r.status, 0) << r.out << r.err;

  // A slash and 126 letters make 127 characters. With the backslash that is put after a directory
  // that is 128, one over the limit.
  const std::string deep = "/" + std::string(126, 'a');
  for (const auto& [args, env] :
       std::vector<std::pair<std::string, std::map<std::string, std::string>>>{
           {"--check " + deep, {}},
           {"--check", {{"TAVEL", deep}}},
           {"--check", {{"DROMO", deep}}},
           {"", {{"TAVEL", deep}}}}) {
    SCOPED_TRACE(args);
    // The last row has no option and no terminal, yet expects 3 and not 1: the length of the
    // directory is checked before the terminal.
    r = Cli(args, "", env);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("is longer than 127 characters"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // 126 characters and the backslash fit; the directory is not there.
  r = Cli("--check " + deep.substr(0, 126));
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "tavelsetup: " + deep.substr(0, 126) + ": No such file or directory\n");
}

// A new area's path is the DOS name of the directory, through the drive that
// covers it, the longest one winning.
TEST_F(CliE2e, NewAreaPathIsDosName) {
  const fs::path tavel = dir / "bbs" / "tavel";
  fs::create_directories(tavel);
  fs::rename(dir / "TAVEL.PRM", tavel / "TAVEL.PRM");
  fs::remove(dir / "AREAS.PRM");
  // Loads a document with neither params nor areas while AREAS.PRM is missing, which creates the
  // file with one new area, and returns that area's Path. The file is removed on each call, or the
  // area of the previous call would still be there.
  auto new_path = [&](const std::map<std::string, std::string>& env) {
    fs::remove(tavel / "AREAS.PRM");
    const Result r = Cli("--load - " + ShellQuote(tavel.string()), "{\"format\": 1}", env);
    EXPECT_EQ(r.status, 0) << r.err;
    AreaRec a;
    const Bytes b = ReadFile(tavel / "AREAS.PRM");
    EXPECT_EQ(b.size(), ar::kSize);
    // The copy is made only for exactly one record, because an EXPECT that fails lets the function
    // go on and a longer file would run past the array.
    if (b.size() == ar::kSize) std::copy(b.begin(), b.end(), a.bytes.begin());
    return a.Get(ar::Path);
  };
  // Drive C stands for bbs, so only the last directory is left and appears in capitals.
  EXPECT_EQ(new_path({{"DOSDRIVE_C", (dir / "bbs").string()}}), "C:\\TAVEL\\");
  // Both drives cover the directory. C reaches deeper than E and wins, and the slash at the end of
  // its value makes no difference.
  EXPECT_EQ(new_path({{"DOSDRIVE_C", (dir / "bbs").string() + "/"}, {"DOSDRIVE_E", dir.string()}}),
            "C:\\TAVEL\\");
  // The drive is the directory itself, so nothing but the root remains.
  EXPECT_EQ(new_path({{"DOSDRIVE_C", tavel.string()}}), "C:\\");
  // The text "bb" begins "bbs" but is not a whole directory name, so the drive doesn't cover the
  // path. The host path is then kept, with a backslash at its end.
  EXPECT_EQ(new_path({{"DOSDRIVE_C", (dir / "bb").string()}}), tavel.string() + "\\");
  EXPECT_EQ(new_path({}), tavel.string() + "\\");
}

}  // namespace
}  // namespace tavel::test
