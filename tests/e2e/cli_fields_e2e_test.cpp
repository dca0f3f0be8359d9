// --get, --set, --delete-area and --areas as a program: every kind of field
// by its --diff name, areas by tag and by number, values taken or refused as
// the screen's editors take or refuse them, appended and deleted areas,
// nothing to change, --dry-run; the area list on a terminal and in a pipe;
// and the forms of the editors in --load's JSON.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/records.h"
#include "e2e/cli_support.h"
#include "store/fields.h"
#include "store/image.h"
#include "support/files.h"

namespace tavel::test {
namespace {

// Runs the command-line program on a pair of files built from an in-memory image, then compares
// its exit status, standard output, standard error and the files left behind. The fixture writes
// the sample pair before a test starts, and tests that change files write a pair again for a fresh
// start. Two loops drive --set and --load from tables and read the result back through a second
// run of the program. The expected texts are tied to the sample's area order, tags and defaults,
// so a change to the sample reaches into the tables. Backups are removed with each new pair,
// because a backup that exists afterwards is taken as the sign of a save.
AreaRec Area(const std::string& title, const std::string& path, uint8_t kind,
             const std::string& tag = "") {
  AreaRec a{};
  // The defaults go in first, since the calls below replace some of them. What is not replaced
  // shows up in expected output: the origin 1 and AKA 0 that --areas prints for areas 1, 3 and 4
  // come from here.
  DefaultArea(a, path);
  a.Set(ar::Title, title);
  a.Set(ar::Kind, kind);
  a.Set(ar::Tag, tag);
  return a;
}

// A pair with a set SysOp, main address, AKA 1 and domain 1, and four areas:
// NetMail, EchoMail FIDO.SYSOP (origin 4), a passthru area and EchoMail
// FIDO.NET.
PairImage Sample() {
  PairImage p;
  // Several cases start from these defaults rather than from the values below, among them
  // PutPidLine on, NoSound off, the text of QuoteHeader and that of Origins[9].
  DefaultParams(p.params);
  p.params.Set(gp::SysOp, "Joe Smith");
  p.params.SetMainAddress({2, 280, 1, 0});
  // The setters count from 1 but the field names count from 0, so this is Akas[0], and domain 1
  // below is Domains[0]. AKA 2 stays at 0:0/0.0, which the refused AkaNumber=2 case needs.
  p.params.SetAka(1, {2, 280, 2, 0});
  p.params.Set(gp::DomainZone(1), 2);
  p.params.Set(gp::DomainName(1), "fidonet");
  p.areas.push_back(Area("Netmail", "C:\\MAIL\\NET\\", kKindNet));
  AreaRec sysop = Area("Sysops", "C:\\MAIL\\SYSOP\\", kKindEcho, "FIDO.SYSOP");
  sysop.Set(ar::OriginNumber, 4);
  // 0x40 is 64 and Private is 1, hence the 65 in the tables. The attributes editor does not set
  // bit 64, so a new value has to keep it: 194 (128 + 64 + 2) is taken, while plain 1 would drop
  // it and is refused.
  sysop.Set(ar::DefaultAttributes, 0x40 | kAttrPrivate);
  p.areas.push_back(sysop);
  p.areas.push_back(Area("Passing", "C:\\MAIL\\PASS\\", kKindPassthru, "FIDO.PASS"));
  // Being last, this area is also area[-1], and it is the one left when the first three are
  // erased.
  p.areas.push_back(Area("Fido net", "C:\\MAIL\\FNET\\", kKindEcho, "FIDO.NET"));
  return p;
}

// Adds to the base fixture the sample pair and a way to put any other pair in its place in the
// middle of a test.
class CliFieldsE2e : public CliE2e {
 protected:
  // The base set-up comes first because Write works in the directory the base class holds; Write
  // then replaces the pair there with the sample.
  void SetUp() override {
    CliE2e::SetUp();
    Write(Sample());
  }
  // Puts both files in place and clears the traces of an earlier save. Removing a backup that does
  // not exist is no error, so this also works before the first save. Without the removal, a backup
  // from one table case would make the next one look as if it had saved.
  void Write(const PairImage& p) {
    WriteFile(dir / "TAVEL.PRM", p.TavelBytes());
    WriteFile(dir / "AREAS.PRM", p.AreasBytes());
    fs::remove(dir / "TAVEL.BAK");
    fs::remove(dir / "AREAS.BAK");
  }
};

// Reads fields of the sample without changing it, so one pair serves the whole table. The rows
// cover lookups by tag in either case, by number and by number from the end, and then names and
// areas that must be refused.
TEST_F(CliFieldsE2e, GetPrintsOneFieldByItsDiffName) {
  const struct {
    const char* name;
    int status;
    // Standard output is compared whole, but err holds only the start of the expected message, so
    // a row may leave out the general hint that follows it.
    std::string out, err;
  } cases[] = {
      {"SysOp", 0, "Joe Smith\n", ""},
      {"MainAddress", 0, "2:280/1.0\n", ""},
      {"Akas[0]", 0, "2:280/2.0\n", ""},
      {"Akas[9]", 0, "0:0/0.0\n", ""},
      {"Domains[0].zone", 0, "2\n", ""},
      {"Domains[0].name", 0, "fidonet\n", ""},
      {"NoSound", 0, "false\n", ""},
      {"PutPidLine", 0, "true\n", ""},
      {"Origins[9]", 0, "Tavel default origin\n", ""},
      {"area[FIDO.SYSOP].OriginNumber", 0, "4\n", ""},
      {"area[fido.sysop].Title", 0, "Sysops\n", ""},
      {"area[1].Path", 0, "C:\\MAIL\\NET\\\n", ""},
      {"area[4].Tag", 0, "FIDO.NET\n", ""},
      {"area[-1].Title", 0, "Fido net\n", ""},
      {"area[2].Kind", 0, "2\n", ""},
      {"area[2].DefaultAttributes", 0, "65\n", ""},
      // Names that name no field.
      {"Sysop", 1, "",
       "tavelsetup: Sysop: no such field; a field is named as --diff names it: SysOp, Akas[2], "
       "area[TAG].Title, area[12].Kind\n"},
      {"Akas[10]", 1, "", "tavelsetup: Akas[10]: no such field"},
      {"Akas", 1, "", "tavelsetup: Akas: no such field"},
      {"SysOp[0]", 1, "", "tavelsetup: SysOp[0]: no such field"},
      {"Domains[0]", 1, "", "tavelsetup: Domains[0]: no such field"},
      {"Domains[0].zone.x", 1, "", "tavelsetup: Domains[0].zone.x: no such field"},
      {"Title", 1, "", "tavelsetup: Title: no such field"},
      {"area[1].SysOp", 1, "", "tavelsetup: area[1].SysOp: no such field"},
      {"area[1]", 1, "", "tavelsetup: area[1]: no such field"},
      {"area[5].Title", 1, "", "tavelsetup: area[5].Title: no area 5; AREAS.PRM has 4 areas\n"},
      {"area[0].Title", 1, "", "tavelsetup: area[0].Title: no area 0; AREAS.PRM has 4 areas\n"},
      {"area[-5].Title", 1, "", "tavelsetup: area[-5].Title: no area -5"},
      {"area[FIDO.NONE].Title", 1, "",
       "tavelsetup: area[FIDO.NONE].Title: no area has the tag FIDO.NONE\n"},
      {"area[+].Title", 1, "",
       "tavelsetup: area[+].Title: area[+] appends an area; only --set takes it\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The single quotes keep the shell from reading the brackets as a file name pattern. A name in
    // the table therefore cannot hold a single quote itself.
    const Result r = Cli(std::string("--get='") + c.name + "'");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    // An empty prefix matches any text, so a row that expects silence needs this comparison of its
    // own.
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    }
  }
  // Two areas of one tag: the number names one.
  PairImage twice = Sample();
  // Index 3 is area 4, which now shares its tag with area 2; that is where the \"(2, 4)\" in the
  // message comes from.
  twice.areas[3].Set(ar::Tag, "FIDO.SYSOP");
  Write(twice);
  const Result r = Cli("--get='area[FIDO.SYSOP].Title'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "tavelsetup: area[FIDO.SYSOP].Title: 2 areas have the tag FIDO.SYSOP (2, 4); name the "
            "area by its number\n");
}

// Each case runs on the sample pair: what --set prints, its status, the
// start of what it says on standard error, and then a field as --get gives
// it. A refused value writes nothing.
TEST_F(CliFieldsE2e, SetTakesAndRefusesValuesAsTheEditorsDo) {
  // Ends the refusals of a value. Rows that include it pin the message to its last word; rows that
  // leave it out check only how the message begins.
  const std::string kNothing = "nothing written\n";
  const struct {
    // This goes into a shell command as it stands, so the quotes inside the rows are the shell's.
    // Single quotes keep $10 and $FF from being expanded, and the $(printf ...) row relies on the
    // shell running it to produce a real tab.
    std::string args;
    int status;
    // For a cut text the three parts fit together: 37 characters given to SysOp leave 35 in out
    // and in value, and err reports the 2 left out. The get name is looked up after the change, so
    // in rows that delete or append areas it uses the new numbering: with area 2 gone, area[2] is
    // the former area 3.
    std::string out, err, get, value;
  } cases[] = {
      // Texts: code page 437, cut where the editor's field ends, upper case
      // where the editor keeps it so.
      {"--set=SysOp=Ann", 0, "TAVEL.PRM: SysOp: \"Joe Smith\" -> \"Ann\"\n", "", "SysOp", "Ann"},
      {"--set=SysOp=" + std::string(37, 'x'), 0,
       "TAVEL.PRM: SysOp: \"Joe Smith\" -> \"" + std::string(35, 'x') + "\"\n",
       "tavelsetup: SysOp: cut to the 35 characters its editor takes (2 characters left out)\n",
       "SysOp", std::string(35, 'x')},
      {"--set='SysOp=J\xc3\xb6rg'", 0, "TAVEL.PRM: SysOp: \"Joe Smith\" -> \"J\xc3\xb6rg\"\n", "",
       "SysOp", "J\xc3\xb6rg"},
      {"--set='SysOp=\xe2\x82\xac'", 1, "",
       "tavelsetup: SysOp: holds a character outside code page 437; " + kNothing, "SysOp",
       "Joe Smith"},
      {"--set=\"SysOp=$(printf 'a\\tb')\"", 1, "",
       "tavelsetup: SysOp: holds a control character, which the editor does not take; " + kNothing,
       "SysOp", "Joe Smith"},
      {"--set=\"SysOp=a\xe2\x98\xba\"", 1, "",
       "tavelsetup: SysOp: holds a control character, which the editor does not take; " + kNothing,
       "SysOp", "Joe Smith"},
      {"--set='Shells[9]=" + std::string(80, 'c') + "'", 0,
       "TAVEL.PRM: Shells[9]: \"\" -> \"" + std::string(74, 'c') + "\"\n",
       "tavelsetup: Shells[9]: cut to the 74", "Shells[9]", std::string(74, 'c')},
      {"--set=QuoteHeader=" + std::string(71, 'q'), 0,
       "TAVEL.PRM: QuoteHeader: \"On <%d  %h> %f writes:\" -> \"" + std::string(70, 'q') + "\"\n",
       "tavelsetup: QuoteHeader: cut to the 70", "QuoteHeader", std::string(70, 'q')},
      {"--set=TossLog=" + std::string(67, 'l'), 0,
       "TAVEL.PRM: TossLog: \"\" -> \"" + std::string(66, 'L') + "\"\n",
       "tavelsetup: TossLog: cut to the 66", "TossLog", std::string(66, 'L')},
      {"--set=TossLog=c:/log", 0, "TAVEL.PRM: TossLog: \"\" -> \"C:/LOG\"\n", "", "TossLog",
       "C:/LOG"},
      {"--set=NodelPath=nowhere", 0, "TAVEL.PRM: NodelPath: \"\" -> \"NOWHERE\"\n",
       "tavelsetup: NodelPath: NOWHERE: directory not found; set all the same\n", "NodelPath",
       "NOWHERE"},
      // Addresses: every form the addresses editor reads in full.
      {"--set=MainAddress=2:280/5", 0, "TAVEL.PRM: MainAddress: 2:280/1.0 -> 2:280/5.0\n", "",
       "MainAddress", "2:280/5.0"},
      {"--set=MainAddress=332/10", 0, "TAVEL.PRM: MainAddress: 2:280/1.0 -> 0:332/10.0\n", "",
       "MainAddress", "0:332/10.0"},
      {"--set='Akas[3]=  $10:1/$FF.-1'", 0, "TAVEL.PRM: Akas[3]: 0:0/0.0 -> 16:1/255.-1\n", "",
       "Akas[3]", "16:1/255.-1"},
      {"--set=Akas[0]=", 0, "TAVEL.PRM: Akas[0]: 2:280/2.0 -> 0:0/0.0\n", "", "Akas[0]", "0:0/0.0"},
      {"--set=Akas[0]=2:280/1.x", 1, "",
       "tavelsetup: Akas[0]: \"2:280/1.x\" is not an address zone:net/node.point: its point "
       "\"x\" is not a number; " +
           kNothing,
       "Akas[0]", "2:280/2.0"},
      {"--set=Akas[0]=256:1/1", 1, "",
       "tavelsetup: Akas[0]: \"256:1/1\" is not an address zone:net/node.point: its zone 256 is "
       "outside 0-255; " +
           kNothing,
       "Akas[0]", "2:280/2.0"},
      {"--set=Akas[0]=" + std::string(24, '1'), 1, "",
       "tavelsetup: Akas[0]: is 24 characters long, more than the 23 its editor takes; " + kNothing,
       "Akas[0]", "2:280/2.0"},
      // Domains: the zone read as the domains editor reads it, the name cut.
      {"--set='Domains[0].zone= 7'", 0, "TAVEL.PRM: Domains[0].zone: 2 -> 7\n", "",
       "Domains[0].zone", "7"},
      {"--set='Domains[0].zone=$1F'", 0, "TAVEL.PRM: Domains[0].zone: 2 -> 31\n", "",
       "Domains[0].zone", "31"},
      {"--set='Domains[0].zone=256'", 1, "",
       "tavelsetup: Domains[0].zone: \"256\" is not a zone (0-255); " + kNothing, "Domains[0].zone",
       "2"},
      {"--set=Domains[1].name=" + std::string(31, 'd'), 0,
       "TAVEL.PRM: Domains[1].name: \"\" -> \"" + std::string(30, 'd') + "\"\n",
       "tavelsetup: Domains[1].name: cut to the 30", "Domains[1].name", std::string(30, 'd')},
      // Switches, and what switching one does to the others.
      {"--set=NoSound=yes", 0, "TAVEL.PRM: NoSound: false -> true\n", "", "NoSound", "true"},
      {"--set=ScanArea=TRUE", 0, "TAVEL.PRM: ScanArea: false -> true\n", "", "ScanArea", "true"},
      {"--set=CapitalizeNames=false", 0, "TAVEL.PRM: CapitalizeNames: true -> false\n", "",
       "CapitalizeNames", "false"},
      {"--set=NoSound=1", 1, "",
       "tavelsetup: NoSound: \"1\" is not a switch's value (yes, no, true, false); " + kNothing,
       "NoSound", "false"},
      {"--set=PutPidLine=no", 0,
       "TAVEL.PRM: PutTearLine: false -> true\nTAVEL.PRM: PutPidLine: true -> false\n", "",
       "PutTearLine", "true"},
      {"--set=SwapToEms=yes", 1, "",
       "tavelsetup: SwapToEms: swapping to EMS needs swapping on (SwapEnabled); " + kNothing,
       "SwapToEms", "false"},
      // Swapping switched off takes the EMS swap with it.
      {"--set=SwapEnabled=yes --set=SwapToEms=yes --set=SwapEnabled=no", 0, "",
       "tavelsetup: nothing to change\n", "SwapToEms", "false"},
      {"--set=FormatVersion=19", 1, "",
       "tavelsetup: FormatVersion: no editor sets it; every save writes the current format; " +
           kNothing,
       "FormatVersion", "20"},
      // Areas by tag and number: the kind by its name or number.
      {"--set=area[1].Kind=echomail", 0, "AREAS.PRM: area 1 (\"Netmail\"): Kind: 3 -> 2\n", "",
       "area[1].Kind", "2"},
      {"--set=area[FIDO.NET].Kind=1", 0, "AREAS.PRM: area 4 (FIDO.NET): Kind: 2 -> 1\n", "",
       "area[4].Kind", "1"},
      {"--set=area[1].Kind=Passthru", 1, "",
       "tavelsetup: area 1 (\"Netmail\"): Kind: the area editor makes Local, EchoMail and "
       "NetMail areas; a passthru area is the mail processor's; " +
           kNothing,
       "area[1].Kind", "3"},
      {"--set=area[1].Kind=4", 1, "", "tavelsetup: area 1 (\"Netmail\"): Kind: the area editor",
       "area[1].Kind", "3"},
      {"--set=area[1].Kind=Echo", 1, "",
       "tavelsetup: area 1 (\"Netmail\"): Kind: \"Echo\" is not a kind (Local, EchoMail, "
       "NetMail or 1-3); " +
           kNothing,
       "area[1].Kind", "3"},
      {"--set=area[3].Title=x", 1, "",
       "tavelsetup: area 3 (FIDO.PASS): Title: a passthru area, which the area editor does not "
       "open; " +
           kNothing,
       "area[3].Title", "Passing"},
      {"--set=area[1].Tag=NET", 1, "",
       "tavelsetup: area 1 (\"Netmail\"): Tag: edited only in an EchoMail area; this one is "
       "NetMail; " +
           kNothing,
       "area[1].Tag", ""},
      {"--set=area[1].Kind=EchoMail --set=area[1].Tag=fido.test", 0,
       "AREAS.PRM: area 1 (FIDO.TEST): Kind: 3 -> 2\nAREAS.PRM: area 1 (FIDO.TEST): Tag: \"\" -> "
       "\"FIDO.TEST\"\n",
       "", "area[FIDO.TEST].Title", "Netmail"},
      {"--set=area[FIDO.SYSOP].OriginNumber=10", 0,
       "AREAS.PRM: area 2 (FIDO.SYSOP): OriginNumber: 4 -> 10\n", "", "area[2].OriginNumber", "10"},
      {"--set=area[FIDO.SYSOP].OriginNumber=0", 1, "",
       "tavelsetup: area 2 (FIDO.SYSOP): OriginNumber: \"0\" is not an origin number (1-10); " +
           kNothing,
       "area[2].OriginNumber", "4"},
      {"--set=area[2].AkaNumber=1", 0, "AREAS.PRM: area 2 (FIDO.SYSOP): AkaNumber: 0 -> 1\n", "",
       "area[2].AkaNumber", "1"},
      {"--set=area[2].AkaNumber=2", 1, "",
       "tavelsetup: area 2 (FIDO.SYSOP): AkaNumber: AKA 2 is not set (0:0/0.0)",
       "area[2].AkaNumber", "0"},
      {"--set=area[2].DefaultAttributes=194", 0,
       "AREAS.PRM: area 2 (FIDO.SYSOP): DefaultAttributes: 65 -> 194\n", "",
       "area[2].DefaultAttributes", "194"},
      {"--set=area[2].DefaultAttributes=1", 1, "",
       "tavelsetup: area 2 (FIDO.SYSOP): DefaultAttributes: the attributes editor sets the bits 1 "
       "(Private), 2 (Crash), 16 (File attach) and 128 (Kill/Sent) only; the others keep their "
       "value (64); " +
           kNothing,
       "area[2].DefaultAttributes", "65"},
      {"--set='area[2].Path=c:\\mail\\sys\\'", 0,
       "AREAS.PRM: area 2 (FIDO.SYSOP): Path: \"C:\\MAIL\\SYSOP\\\" -> \"C:\\MAIL\\SYS\\\"\n",
       "tavelsetup: area 2 (FIDO.SYSOP): Path: C:\\MAIL\\SYS\\: directory not found",
       "area[2].Path", "C:\\MAIL\\SYS\\"},
      {"--set=area[2].Path=25", 0,
       "AREAS.PRM: area 2 (FIDO.SYSOP): Path: \"C:\\MAIL\\SYSOP\\\" -> \"25\"\n", "",
       "area[2].Path", "25"},
      // Appended and deleted areas, taken in order with the other changes.
      {"--set='area[+].Title=Local chat' --set=area[-1].Kind=Local", 0,
       "AREAS.PRM: area 5 added: \"Local chat\"\n", "", "area[5].Kind", "1"},
      {"--delete-area=fido.sysop", 0, "AREAS.PRM: area 2 deleted: \"Sysops\" (FIDO.SYSOP)\n", "",
       "area[2].Tag", "FIDO.PASS"},
      {"--delete-area=3 --delete-area=1 --set=SysOp=Ann", 0,
       "TAVEL.PRM: SysOp: \"Joe Smith\" -> \"Ann\"\nAREAS.PRM: area 1 deleted: \"Netmail\"\n"
       "AREAS.PRM: area 3 deleted: \"Passing\" (FIDO.PASS)\n",
       "", "area[1].Tag", "FIDO.SYSOP"},
      {"--set='area[A=B].Title=x'", 1, "", "tavelsetup: area[A=B].Title: no area has the tag A=B\n",
       "area[1].Title", "Netmail"},
      {"--delete-area=FIDO.NONE", 1, "",
       "tavelsetup: --delete-area=FIDO.NONE: no area has the tag FIDO.NONE\n", "area[-1].Tag",
       "FIDO.NET"},
      {"--delete-area=9", 1, "", "tavelsetup: --delete-area=9: no area 9; AREAS.PRM has 4 areas\n",
       "area[-1].Tag", "FIDO.NET"},
      // A refusal after good changes writes none of them.
      {"--set=SysOp=Ann --set=Bogus=1", 1, "", "tavelsetup: Bogus: no such field", "SysOp",
       "Joe Smith"},
      // Nothing to change, also when the changes undo each other.
      {"--set='SysOp=Joe Smith'", 0, "", "tavelsetup: nothing to change\n", "SysOp", "Joe Smith"},
      {"--set=SysOp=Ann --set='SysOp=Joe Smith'", 0, "", "tavelsetup: nothing to change\n", "SysOp",
       "Joe Smith"},
      {"--set=area[-1].Tag=fido.net", 0, "", "tavelsetup: nothing to change\n", "area[4].Tag",
       "FIDO.NET"},
      // --dry-run shows the lines and writes nothing.
      {"--set=SysOp=Ann --dry-run", 1, "TAVEL.PRM: SysOp: \"Joe Smith\" -> \"Ann\"\n", "", "SysOp",
       "Joe Smith"},
      {"--dry-run --set='SysOp=Joe Smith'", 0, "", "tavelsetup: nothing to change\n", "SysOp",
       "Joe Smith"},
  };
  const PairImage sample = Sample();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // Every row starts from the same pair without backups, so rows do not build on each other and
    // can be reordered or removed.
    Write(sample);
    const Result r = Cli(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    // If the program says less than expected, substr simply returns the shorter text and the
    // comparison fails with the whole message shown.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    }
    // Only a change that went through leaves backups.
    const bool saved = c.status == 0 && !c.out.empty();
    // Status 0 alone does not mean a save, as \"nothing to change\" also ends with 0 but prints
    // nothing on standard output. Output alone does not either, as --dry-run prints its change and
    // ends with 1. Either backup counts, since a row may change just one of the files.
    EXPECT_EQ(fs::exists(dir / "TAVEL.BAK") || fs::exists(dir / "AREAS.BAK"), saved);
    if (!saved) {
      // Comparing whole files catches a write to any field, not just the one the row names.
      // EXPECT_TRUE around the comparison keeps a failure from printing the bytes of both files.
      EXPECT_TRUE(Tavel() == sample.TavelBytes());
      EXPECT_TRUE(AreasFile() == sample.AreasBytes());
    }
    // A separate run reads the value, so it comes from the files on disk and not from anything the
    // --set run held in memory. For a refused row it must give the sample's value.
    const Result got = Cli("--get='" + c.get + "'");
    EXPECT_EQ(got.out, c.value + "\n") << got.err;
  }
}

// Deleting the only area leaves a new one in its place, as the areas manager
// does; an appended area past 200 is refused.
TEST_F(CliFieldsE2e, TheOnlyAreaDeletedBecomesANewOneAndTheTableHolds200) {
  PairImage one = Sample();
  // Leaves only FIDO.NET, which thereby becomes area 1, the number that both expected lines name.
  one.areas.erase(one.areas.begin(), one.areas.begin() + 3);
  Write(one);
  const Result r = Cli("--delete-area=FIDO.NET");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "AREAS.PRM: area 1 deleted: \"Fido net\" (FIDO.NET)\n"
            "AREAS.PRM: area 1 added: \"Tavel default area title\"\n");

  // The sample's four areas are filled up to 200 with copies of the first one. A vector may be
  // given its own element in push_back, even when it has to grow. The copies have no tag, so they
  // add no duplicate tags.
  PairImage full = Sample();
  while (full.areas.size() < 200) full.areas.push_back(full.areas[0]);
  Write(full);
  const Result refused = Cli("--set='area[+].Title=One more'");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "tavelsetup: area[+].Title: AREAS.PRM has 200 areas, the most it holds\n");
  // The refusal must leave the full table as it was, neither shortened nor with an area replaced.
  EXPECT_TRUE(AreasFile() == full.AreasBytes());
}

// --areas: tab-separated in a pipe, aligned under a heading on a terminal;
// control bytes of a text escaped in both.
TEST_F(CliFieldsE2e, AreasOneALineOnATerminalAndInAPipe) {
  PairImage p = Sample();
  // The bytes ESC [2J would clear a terminal's screen if they were printed raw. ESC is byte 0x1B,
  // shown as its code page 437 glyph, the left arrow, which is the three UTF-8 bytes E2 86 90 in
  // the expected texts.
  p.areas[0].Set(ar::Title, "Net\x1b[2Jmail");
  Write(p);
  // Piping through cat makes the program's standard output a pipe, however the result is captured.
  // The status of a pipeline is that of its last command, so the check below sees cat's, and the
  // exact output is what proves the listing itself.
  const Result pipe = Cli("--areas | cat");
  EXPECT_EQ(pipe.status, 0) << pipe.err;
  // An area without a tag still gets its column, hence the two tabs in a row on the first line;
  // the later columns stay at the same place for tools such as cut.
  EXPECT_EQ(pipe.out,
            "1\tNetMail\t\tNet\xe2\x86\x90[2Jmail\tC:\\MAIL\\NET\\\t1\t0\n"
            "2\tEchoMail\tFIDO.SYSOP\tSysops\tC:\\MAIL\\SYSOP\\\t4\t0\n"
            "3\tPassthru\tFIDO.PASS\tPassing\tC:\\MAIL\\PASS\\\t1\t0\n"
            "4\tEchoMail\tFIDO.NET\tFido net\tC:\\MAIL\\FNET\\\t1\t0\n");

  // On a terminal, through script(1): columns two blanks apart, numbers to
  // the right; the glyph of ESC is one column wide.
  const Result tty = Sh("script -qec " + ShellQuote(Command("--areas")) + " /dev/null");
  EXPECT_EQ(tty.status, 0) << tty.err;
  // The terminal turns each line feed into carriage return and line feed, hence \\r\\n. The Title
  // column is 11 wide, from \"Net\", the arrow and \"[2Jmail\"; counting the arrow's three bytes
  // instead of one column would move the Path column two places.
  EXPECT_EQ(tty.out,
            "No  Kind      Tag         Title        Path            Origin  Aka\r\n"
            " 1  NetMail               Net\xe2\x86\x90[2Jmail  C:\\MAIL\\NET\\         1    0\r\n"
            " 2  EchoMail  FIDO.SYSOP  Sysops       C:\\MAIL\\SYSOP\\       4    0\r\n"
            " 3  Passthru  FIDO.PASS   Passing      C:\\MAIL\\PASS\\        1    0\r\n"
            " 4  EchoMail  FIDO.NET    Fido net     C:\\MAIL\\FNET\\        1    0\r\n");
}

// --help lists the four options, each within 79 columns.
TEST_F(CliFieldsE2e, HelpListsTheOptionsWithin79Columns) {
  const Result help = Cli("--help");
  ASSERT_EQ(help.status, 0);
  std::istringstream lines(help.out);
  // Holds the option whose entry is being read, so that the continuation lines under an option are
  // measured along with its first line.
  std::string line, option;
  std::set<std::string> seen;
  while (std::getline(lines, line)) {
    // An entry begins with six blanks and two dashes, and the name runs to the first '=', '[' or
    // blank. In \"      --get=NAME\" the '=' is at 11, so 11 - 6 = 5 characters give \"--get\".
    // With none of the three found, the length is huge and substr takes the rest of the line.
    if (line.rfind("      --", 0) == 0) option = line.substr(6, line.find_first_of("=[ ", 6) - 6);
    // A blank line ends an entry, so text after it is not counted as belonging to the last option.
    if (line.empty()) option.clear();
    if (option != "--get" && option != "--set" && option != "--delete-area" && option != "--areas")
      continue;
    seen.insert(option);
    // This counts bytes, which are columns as long as the text is plain ASCII.
    EXPECT_LE(line.size(), 79u) << line;
  }
  // Without this, help text that lists none of the options would pass, as the loop would have
  // measured nothing.
  EXPECT_EQ(seen, (std::set<std::string>{"--get", "--set", "--delete-area", "--areas"}));

  // The manual page has an entry of its own for each.
  const std::string manual = ReadText(fs::path(TAVEL_SOURCE_DIR) / "docs" / "tavelsetup.1");
  // Each text starts at the .TP that opens an entry, so a mere mention of the option elsewhere in
  // the page does not satisfy it. The doubled backslashes are one each in the page, where \\- is
  // roff's minus sign.
  for (const char* entry :
       {".TP\n.BI \\-\\-get= NAME\n", ".TP\n.BI \\-\\-set= NAME = VALUE\n",
        ".TP\n.BI \\-\\-delete\\-area= TAG\\fR|\\fPN\n", ".TP\n.B \\-\\-areas\n"})
    EXPECT_NE(manual.find(entry), std::string::npos) << entry;
}

// --load takes what the screen takes: an address in the editor's forms, a
// kind by its name or code; --dump writes them as before.
TEST_F(CliFieldsE2e, JsonTakesTheEditorsForms) {
  const struct {
    std::string json;
    int status;
    // dumped is a piece that must occur somewhere in a later --dump, and err is again just the
    // start of the message. In the Akas row, \"$10:1/$FF.3\" is hexadecimal and comes back as
    // 16:1/255.3, and the empty text as 0:0/0.0.
    std::string dumped, err;
  } cases[] = {
      {R"({"format": 1, "params": {"MainAddress": "2:280/1"}})", 0,
       "\"MainAddress\": \"2:280/1.0\"", ""},
      {R"({"format": 1, "params": {"Akas": ["  332/10", "$10:1/$FF.3", "", "0:0/0.0",
          "1:2/3", "1:2/3", "1:2/3", "1:2/3", "1:2/3", "1:2/3"]}})",
       0, "\"Akas\": [\n      \"0:332/10.0\",\n      \"16:1/255.3\",\n      \"0:0/0.0\"", ""},
      {R"({"format": 1, "areas": [{"Kind": "EchoMail"}, {"Kind": "netmail"}, {"Kind": 1},
          {"Kind": "Passthru"}]})",
       0, "\"Kind\": 2", ""},
      {R"({"format": 1, "params": {"NoSound": true, "PutPidLine": false}})", 0, "\"NoSound\": true",
       ""},
      {R"({"format": 1, "areas": [{"Kind": "Echo"}]})", 1, "",
       "tavelsetup: standard input: .areas[0].Kind: \"Echo\" is not a kind (Local, EchoMail, "
       "NetMail, Passthru or 1-4)\n"},
      {R"({"format": 1, "params": {"MainAddress": "2:280/one"}})", 1, "",
       "tavelsetup: standard input: .params.MainAddress: \"2:280/one\" is not an address"},
      {R"({"format": 1, "params": {"NoSound": "yes"}})", 1, "",
       "tavelsetup: standard input: .params.NoSound: is a string, expected true or false\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    Write(Sample());
    // The lone dash makes --load read standard input, which gets the row's JSON; error messages
    // therefore name \"standard input\" in place of a file.
    const Result r = Cli("--load -", c.json);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
    // A refused load must leave TAVEL.PRM as the sample has it. There is no dumped text to look
    // for in such a row, so the loop moves on.
    if (c.status != 0) {
      EXPECT_TRUE(Tavel() == Sample().TavelBytes());
      continue;
    }
    const std::string dump = Cli("--dump").out;
    EXPECT_NE(dump.find(c.dumped), std::string::npos) << dump;
  }
  // The kinds by name, in order.
  Write(Sample());
  // The index picks the row with the four kinds, so a row inserted before it in the table has to
  // be matched here.
  EXPECT_EQ(Cli("--load -", cases[2].json).status, 0);
  // Field 2 of the piped list is the kind. The sample's own kinds are NetMail, EchoMail, Passthru,
  // EchoMail, different on every line, so this output can only come from the loaded areas. It also
  // shows that --load takes Passthru, which --set refuses.
  EXPECT_EQ(Cli("--areas | cut -f2").out, "EchoMail\nNetMail\nLocal\nPassthru\n");
}

}  // namespace
}  // namespace tavel::test
