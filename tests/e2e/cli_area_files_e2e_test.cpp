// --export-areas and --compare on the command line: the list to standard
// output and to a new file, the merge into a file behind a link whose mode
// stays, --dry-run writing nothing, --compare's exit statuses, and a
// fidoconfig's includes read by both.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config/records.h"
#include "e2e/cli_support.h"
#include "store/fields.h"
#include "support/files.h"

namespace tavel::test {
namespace {

// Runs the program by command line on a small TAVEL.PRM and a two-area AREAS.PRM, then checks the
// exit status, the text on both output streams and the files left on disk. SetUp builds the
// records each test starts from; a test adds its own area lists through Write, calls Cli and
// compares the text. The expected strings quote the names, paths, titles and area numbers set
// here, so a change in SetUp has to be carried through to them. Commands within a test share one
// directory, and later checks rely on what earlier commands wrote or removed.
class CliAreaFilesE2e : public CliE2e {
 protected:
  void SetUp() override {
    CliE2e::SetUp();
    // These three values surface in the exports: the origin and the sysop form the areas.bbs
    // heading "My BBS ! Joe", and the address becomes "-a 2:280/1", its zero fourth part left out.
    params.Set(gp::SysOp, "Joe");
    params.Set(gp::Origin(1), "My BBS");
    params.SetMainAddress({2, 280, 1, 0});
    WriteRecord(dir / "TAVEL.PRM", params);
    // The order gives the area numbers that --compare reports: FIDO.CHAT is area 1 and LINUX area
    // 2.
    Bytes areas;
    for (const auto& [tag, path, title] :
         std::vector<std::array<std::string, 3>>{{"FIDO.CHAT", "C:\\MAIL\\CHAT\\", "Fido chat"},
                                                 {"LINUX", "C:\\MAIL\\LINUX\\", "Linux"}}) {
      AreaRec a;
      DefaultArea(a, "");
      a.Set(ar::Kind, kKindEcho);
      a.Set(ar::Tag, tag);
      a.Set(ar::Path, path);
      a.Set(ar::Title, title);
      areas.insert(areas.end(), a.bytes.begin(), a.bytes.end());
    }
    WriteFile(dir / "AREAS.PRM", areas);
  }
  // The text is copied by its length, so a NUL byte inside it reaches the file and line ends stay
  // as given.
  void Write(const fs::path& name, const std::string& text) {
    WriteFile(name, Bytes(text.begin(), text.end()));
  }
};

TEST_F(CliAreaFilesE2e, ToStandardOutputAndToANewFile) {
  Result r = Cli("--export-areas=fidoconfig:- --utf8");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "EchoArea FIDO.CHAT C:\\MAIL\\CHAT\\ -b Msg -a 2:280/1 -d \"Fido chat\"\n"
            "EchoArea LINUX C:\\MAIL\\LINUX\\ -b Msg -a 2:280/1 -d \"Linux\"\n");
  r = Cli("--export-areas=areas.bbs:NEW.BBS");
  EXPECT_EQ(r.status, 0) << r.err;
  // A new areas.bbs ends its lines in CR LF and puts the path before the tag.
  EXPECT_EQ(ReadText(dir / "NEW.BBS"),
            "My BBS ! Joe\r\nC:\\MAIL\\CHAT\\ FIDO.CHAT\r\nC:\\MAIL\\LINUX\\ LINUX\r\n");
  // What it wrote agrees with AREAS.PRM.
  for (const char* kind : {"areas.bbs:NEW.BBS", "fidoconfig:NEW.CFG", "na:NEW.NA"}) {
    SCOPED_TRACE(kind);
    // NEW.BBS was created above; exporting to it again would take the merge path instead of
    // creating a file.
    if (std::string(kind) != "areas.bbs:NEW.BBS") {
      ASSERT_EQ(Cli(std::string("--export-areas=") + kind).status, 0);
    }
    r = Cli(std::string("--compare=") + kind);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Without AREAS.PRM there is nothing to write.
  fs::remove(dir / "AREAS.PRM");
  r = Cli("--export-areas=na:OTHER.NA");
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(fs::exists(dir / "OTHER.NA"));
}

TEST_F(CliAreaFilesE2e, TheMergeKeepsTheFileItsLinkAndItsMode) {
  const std::string old_text =
      "Old BBS ! Ann\n; my areas\nC:\\MAIL\\CHAT fido.chat 2:280/5 2:280/6\nC:\\GONE OLD.ECHO\n";
  fs::create_directory(dir / "tosser");
  Write(dir / "tosser" / "AREAS.BBS", old_text);
  ASSERT_EQ(::chmod((dir / "tosser" / "AREAS.BBS").c_str(), 0640), 0);
  // A relative link target is resolved from the directory holding the link, so this reaches
  // dir/tosser/AREAS.BBS.
  fs::create_symlink("tosser/AREAS.BBS", dir / "AREAS.BBS");

  // --dry-run shows the line it would add and writes nothing.
  Result r = Cli("--export-areas=areas.bbs:AREAS.BBS --dry-run");
  EXPECT_EQ(r.status, 1) << r.err;  // something would change
  EXPECT_EQ(r.out, "C:\\MAIL\\LINUX\\ LINUX\n");
  EXPECT_EQ(r.err,
            "tavelsetup: AREAS.BBS line 4: OLD.ECHO: not an EchoMail area of AREAS.PRM; kept\n");
  EXPECT_EQ(ReadText(dir / "tosser" / "AREAS.BBS"), old_text);

  r = Cli("--export-areas=areas.bbs:AREAS.BBS");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tavelsetup: AREAS.BBS line 4: OLD.ECHO: not an EchoMail area of AREAS.PRM; kept\n");
  // Renaming a new file over the link's own name would leave a regular file here and the tosser's
  // copy without the new line.
  EXPECT_TRUE(fs::is_symlink(dir / "AREAS.BBS"));
  EXPECT_EQ(ReadText(dir / "tosser" / "AREAS.BBS"), old_text + "C:\\MAIL\\LINUX\\ LINUX\n");
  struct stat st;
  ASSERT_EQ(::stat((dir / "tosser" / "AREAS.BBS").c_str(), &st), 0);
  // The mask drops the file type bits, which st_mode also carries, and leaves the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir / "tosser"), {}).size(), 1u)
      << "a temporary file was left";

  // Again: nothing to add, nothing written.
  r = Cli("--export-areas=areas.bbs:AREAS.BBS");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("tavelsetup: AREAS.BBS: nothing to change\n"), std::string::npos) << r.err;
}

// Status 0 means the lists agree, 1 that they differ, and 2 that the comparison could not be made
// or the arguments were not accepted.
TEST_F(CliAreaFilesE2e, CompareExitStatuses) {
  Write(dir / "AGREE", "FIDO.CHAT Fido chat\nLINUX Linux\n");
  Write(dir / "DRIFT", "FIDO.CHAT Fido chat\nLINUX Linux talk\nNEW.ECHO New\n");
  // The tag, a space and 5000 characters make a line of 5010 bytes, over the 4096 limit.
  Write(dir / "LONG", "FIDO.CHAT " + std::string(5000, 'x') + "\n");
  const struct {
    const char* args;
    int status;
    std::string out, err;
  } cases[] = {
      {"--compare=na:AGREE", 0, "", ""},
      {"--compare=NA:DRIFT", 1,
       "LINUX: title \"Linux\" in AREAS.PRM (area 2 of AREAS.PRM), \"Linux talk\" in DRIFT "
       "line 2\nNEW.ECHO: only in DRIFT line 3\n",
       ""},
      {"--compare=na:MISSING", 2, "",
       "tavelsetup: MISSING: No such file or directory; not compared\n"},
      // A line the reader cannot take is said, and its area counts as not listed.
      {"--compare=na:LONG", 1,
       "FIDO.CHAT: only in AREAS.PRM (area 1 of AREAS.PRM)\n"
       "LINUX: only in AREAS.PRM (area 2 of AREAS.PRM)\n",
       "tavelsetup: LONG line 1: FIDO.CHAT: line longer than 4096 bytes; not compared\n"},
      {"--compare=na:AGREE nowhere", 2, "", "tavelsetup: nowhere: "},
      {"--compare=tab:AGREE", 2, "",
       "tavelsetup: 'tab:AGREE' is not KIND:FILE, KIND one of areas.bbs, na, fidoconfig\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = Cli(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    // The expected text is matched as a beginning, so the case of "nowhere" fixes the message up
    // to the name and leaves the reason after it open.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
  }
}

// LINUX is defined only in the include, a directory below the top file: its
// areas are the list's, and a drift there is named with its file and line.
TEST_F(CliAreaFilesE2e, AFidoconfigsIncludesAreItsAreas) {
  fs::create_directory(dir / "fido");
  fs::create_directory(dir / "fido" / "inc");
  // The include path is taken from the directory of the file that names it: inc/areas.cfg in
  // fido/config means fido/inc/areas.cfg, though the program runs with dir as the base of its file
  // arguments.
  const std::string top =
      "Address 2:280/1\nEchoArea FIDO.CHAT C:\\MAIL\\CHAT\\ -b Msg -d \"Fido chat\"\n"
      "include inc/areas.cfg\n";
  Write(dir / "fido" / "config", top);
  Write(dir / "fido" / "inc" / "areas.cfg",
        "# more\nEchoArea LINUX C:\\MAIL\\LINUX\\ -b Msg -d Linux\n");
  Result r = Cli("--compare=fidoconfig:fido/config");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  r = Cli("--export-areas=fidoconfig:fido/config");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "tavelsetup: fido/config: nothing to change\n");
  EXPECT_EQ(ReadText(dir / "fido" / "config"), top);
  // Of a file that has only the include, the area it lacks is appended to it.
  Write(dir / "fido" / "only", "include inc/areas.cfg\n");
  r = Cli("--export-areas=fidoconfig:fido/only");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadText(dir / "fido" / "only"),
            "include inc/areas.cfg\nEchoArea FIDO.CHAT C:\\MAIL\\CHAT\\ -b Msg -a 2:280/1 -d "
            "\"Fido chat\"\n");
  EXPECT_EQ(ReadText(dir / "fido" / "inc" / "areas.cfg"),
            "# more\nEchoArea LINUX C:\\MAIL\\LINUX\\ -b Msg -d Linux\n");

  Write(dir / "fido" / "inc" / "areas.cfg",
        "# more\nEchoArea LINUX /elsewhere -b Msg -d Linux\nEchoArea NEW.ECHO /new -b Msg\n");
  r = Cli("--compare=fidoconfig:fido/config");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.out,
      "LINUX: path \"C:\\MAIL\\LINUX\\\" in AREAS.PRM (area 2 of AREAS.PRM), \"/elsewhere\" in "
      "fido/inc/areas.cfg line 2\nNEW.ECHO: only in fido/inc/areas.cfg line 3\n");
  // The export adds areas that are missing and does not correct listed ones: LINUX is found by its
  // tag, so its differing path, which --compare reports, leaves nothing to change.
  r = Cli("--export-areas=fidoconfig:fido/config");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "tavelsetup: fido/inc/areas.cfg line 3: NEW.ECHO: not an EchoMail area of AREAS.PRM; "
            "kept\ntavelsetup: fido/config: nothing to change\n");

  // An include that cannot be read stops both; nothing is written.
  fs::remove(dir / "fido" / "inc" / "areas.cfg");
  r = Cli("--compare=fidoconfig:fido/config");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("fido/inc/areas.cfg"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("; not compared\n"), std::string::npos) << r.err;
  r = Cli("--export-areas=fidoconfig:fido/config");
  // The same unreadable include gives 1 here and 2 from --compare.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("fido/inc/areas.cfg"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("; nothing written\n"), std::string::npos) << r.err;
  EXPECT_EQ(ReadText(dir / "fido" / "config"), top);
}

TEST_F(CliAreaFilesE2e, AFileThatCannotBeMergedIsLeftAlone) {
  // The NUL is added as a single character because a literal converted to a string would end at
  // it.
  const std::string junk = std::string("BBS\n") + '\0' + "junk\n";
  Write(dir / "JUNK.BBS", junk);
  Write(dir / "LONG.BBS", "BBS\n" + std::string(5000, 'x') + "\n");
  Result r = Cli("--export-areas=areas.bbs:JUNK.BBS");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tavelsetup: JUNK.BBS: holds NUL bytes, not a list of lines; nothing written\n");
  EXPECT_EQ(ReadText(dir / "JUNK.BBS"), junk);
  r = Cli("--export-areas=areas.bbs:LONG.BBS");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tavelsetup: LONG.BBS: line 2 is longer than 4096 bytes; nothing written\n");
  // This is 4194305 bytes, one over the limit. The overlong second line is still there and the
  // extension fills with NUL bytes, so the expected message also shows that size is judged before
  // content.
  fs::resize_file(dir / "LONG.BBS", (4u << 20) + 1);
  r = Cli("--export-areas=areas.bbs:LONG.BBS");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "tavelsetup: LONG.BBS: more than 4 MB, far more than an area list; nothing written\n");
  EXPECT_EQ(fs::file_size(dir / "LONG.BBS"), (4u << 20) + 1);
  r = Cli("--export-areas=areas.bbs:.");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tavelsetup: .: Is a directory; nothing written\n");
}

}  // namespace
}  // namespace tavel::test
