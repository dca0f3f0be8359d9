// The readers of AREAS.BBS and of echo lists, from tables of texts: comments
// and the origin line, passthru and Squish paths, line ends, long lines,
// lower-case and repeated tags, code page 437 and garbage.
#include "store/area_lists.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tavel {

// Readable failures.
void PrintTo(const ListedArea& a, std::ostream* os) {
  *os << "{line " << a.line << ", " << a.tag << ", " << a.path << "}";
}
// googletest finds these overloads by argument-dependent lookup, so they stand in namespace tavel
// with the types they print; inside the unnamed namespace below they could be missed.
void PrintTo(const ListProblem& p, std::ostream* os) {
  *os << "{line " << p.line << ", " << p.tag << ": " << p.what << "}";
}
// A '?' in the title may come from the source text or stand for a replaced character, so the count
// is printed beside it.
void PrintTo(const EchoTitle& e, std::ostream* os) {
  *os << "{line " << e.line << ", " << e.tag << ", '" << e.title << "', cut " << e.cut
      << ", replaced " << e.replaced << "}";
}

namespace {

using std::string;
using namespace std::string_literals;

// One text and the whole result expected of it. Line numbers count from 1 and include comments and
// blank lines.
struct BbsCase {
  const char* name;
  // A std::string rather than a char pointer, because some texts hold NUL bytes and are built with
  // an explicit length or the s suffix.
  string text;
  std::vector<ListedArea> areas;
  // In the order of the lines. The tag is shown in UTF-8 and as the line spells it, not in upper
  // case as an area's tag is.
  std::vector<ListProblem> problems;
};

// The lists are compared whole, so an area or a problem too many fails a case just as a missing
// one does.
TEST(ReadAreasBbs, TakesTheAreasAndNamesTheLinesItCannotUse) {
  const string origin = "My BBS ! 2:280/1\n";
  const BbsCase cases[] = {
      {"comments, blanks and the origin line",
       "; AREAS.BBS of the system\n\n  ; indented comment\n" + origin +
           "C:\\MAIL\\SYSOP FIDO.SYSOP 2:280/2 2:280/3\n\t\nD:\\ECHO\\TEST  test.echo\n",
       {{5, "FIDO.SYSOP", "C:\\MAIL\\SYSOP"}, {7, "TEST.ECHO", "D:\\ECHO\\TEST"}},
       {}},
      {"only the first line that is not a comment is the origin",
       "C:\\A AREA.ONE\nC:\\B AREA.TWO\n",
       {{2, "AREA.TWO", "C:\\B"}},
       {}},
      {"Squish, JAM and passthru bases are left out; a board number is kept",
       origin +
           "$C:\\SQ\\FIDO FIDO.SQ\n#C:\\PT PASS.ONE 1:1/1\n#$C:\\PT2 PASS.TWO\n$ DOLLAR.ALONE\n"
           "!C:\\JAM\\NET NET.JAM\n$12 SQ.NUMBER\n12 BOARD.12\n  +7  BOARD.7\n",
       {{8, "BOARD.12", "12"}, {9, "BOARD.7", "+7"}},
       {{2, "FIDO.SQ", "Squish base, not a directory of messages"},
        {3, "PASS.ONE", "passthru area"},
        {4, "PASS.TWO", "passthru area"},
        {5, "DOLLAR.ALONE", "Squish base, not a directory of messages"},
        {6, "NET.JAM", "JAM base, not a directory of messages"},
        {7, "SQ.NUMBER", "Squish base, not a directory of messages"}}},
      {"CR LF, a byte-order mark and Ctrl-Z at the end",
       "\xEF\xBB\xBFOrigin\r\nC:\\A A.ONE\r\nC:\\B B.TWO 1:2/3\r\n\x1A\x1A",
       {{2, "A.ONE", "C:\\A"}, {3, "B.TWO", "C:\\B"}},
       {}},
      {"a last line without its line end", origin + "C:\\A LAST", {{2, "LAST", "C:\\A"}}, {}},
      {"repeated tags, in any case: the first stays",
       origin + "C:\\A DUP.TAG\nC:\\B dup.tag\nC:\\C OTHER\n",
       {{2, "DUP.TAG", "C:\\A"}, {4, "OTHER", "C:\\C"}},
       {{3, "dup.tag", "listed before on line 2"}}},
      {"lines that cannot be read",
       origin + "C:\\NOTAG\nC:\\A " + string(41, 'T') + "\nC:\\A T\xC3\xA9ST\nC:\\" +
           string(78, 'p') + " LONG.PATH\nC:\\A NUL\0BYTE\nC:\\A\x01 CONTROL\n"s +
           "C:\\\xE2\x82\xAC EURO\nC:\\OK GOOD\n",
       {{9, "GOOD", "C:\\OK"}},
       {{2, "C:\\NOTAG", "no tag after the path"},
        {3, string(40, 'T') + "...", "tag longer than 40 characters"},
        {4, "T\xC3\xA9ST", "tag holds characters other than printable ASCII"},
        {5, "LONG.PATH", "path longer than 80 characters"},
        {6, string("NUL\0BYTE", 8), "line holds control characters"},
        {7, "CONTROL", "line holds control characters"},
        {8, "EURO", "path holds characters code page 437 lacks"}}},
      {"paths in UTF-8 and in code page 437",
       origin + "C:\\CAF\xC3\x89 UTF8\nC:\\CAF\x90 CP437\n",
       {{2, "UTF8", "C:\\CAF\x90"}, {3, "CP437", "C:\\CAF\x90"}},
       {}},
      {"a path of exactly 80 characters",
       origin + string(80, 'p') + " EIGHTY\n",
       {{2, "EIGHTY", string(80, 'p')}},
       {}},
      {"binary garbage",
       string("\x00\xFF\xFE\n\x7F\x80 \x81\n\xC3 \xC3\xA9\n", 14),
       {},
       {{2, "\xC3\xBC", "line holds control characters"},
        {3, "\xE2\x94\x9C\xE2\x8C\x90", "tag holds characters other than printable ASCII"}}},
      {"an empty text", "", {}, {}},
      {"the origin line alone", origin, {}, {}},
  };
  // The trace puts the case's name into a failure, which would otherwise show only the shared
  // lines of this loop.
  for (const BbsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const AreasBbs got = ReadAreasBbs(c.text);
    EXPECT_EQ(got.areas, c.areas);
    EXPECT_EQ(got.problems.problems, c.problems);
    // No case has enough bad lines to pass the bound on problems, so nothing may be counted as
    // left over.
    EXPECT_EQ(got.problems.more, 0u);
    EXPECT_FALSE(got.too_many);
  }
}

TEST(ReadAreasBbs, ALongLineIsReportedAndSkipped) {
  // 4,096 bytes are a line; one more, or a megabyte, are not.
  const string fits = "C:\\" + string(kMaxListLine - 3 - 5, ' ') + " FITS";
  // The path takes 3 bytes and " FITS" 5, and the blanks fill the rest. This guards that sum: with
  // a line of another length the test would no longer stand at the edge.
  ASSERT_EQ(fits.size(), kMaxListLine);
  const string text = "Origin\n" + fits + "\nC:\\X TOO.LONG" + string(kMaxListLine, ' ') + "x\r\n" +
                      string(1 << 20, 'z') + "\nC:\\Y AFTER\n";
  const AreasBbs got = ReadAreasBbs(text);
  EXPECT_EQ(got.areas, (std::vector<ListedArea>{{2, "FITS", "C:\\"}, {5, "AFTER", "C:\\Y"}}));
  // A line that is too long is named by its first word, here the path and not the tag, and that
  // word is cut to 40 characters and dots when it is longer.
  EXPECT_EQ(
      got.problems.problems,
      (std::vector<ListProblem>{{3, "C:\\X", "line longer than 4096 bytes"},
                                {4, string(40, 'z') + "...", "line longer than 4096 bytes"}}));

  // A long first line stands in the origin line's place.
  const AreasBbs first = ReadAreasBbs(string(5000, 'o') + "\nC:\\A AREA\n");
  // Had the long line been passed over as if absent, the second line would have become the origin
  // and no area would be left.
  EXPECT_EQ(first.areas, (std::vector<ListedArea>{{2, "AREA", "C:\\A"}}));
  EXPECT_EQ(first.problems.problems.size(), 1u);
}

TEST(ReadAreasBbs, TheListsStopAtTheirBounds) {
  string text = "Origin\n";
  // The <= gives one area more than the list holds. The tags must differ, since a repeated tag is
  // reported as a problem and takes no place in the list.
  for (size_t k = 0; k <= kMaxListedAreas; ++k) text += "C:\\A AREA" + std::to_string(k) + "\n";
  AreasBbs got = ReadAreasBbs(text);
  EXPECT_TRUE(got.too_many);
  ASSERT_EQ(got.areas.size(), kMaxListedAreas);
  // The areas that came first are kept. Counting starts at 0, so the last one kept carries the
  // bound less one.
  EXPECT_EQ(got.areas.back().tag, "AREA" + std::to_string(kMaxListedAreas - 1));

  text = "Origin\n";
  // The '#' makes these passthru areas, so a line yields one problem and no area.
  for (size_t k = 0; k < kMaxListProblems + 5; ++k) text += "#C:\\P P" + std::to_string(k) + "\n";
  got = ReadAreasBbs(text + "C:\\A LAST\n");
  // This flag is about areas alone; a full list of problems does not set it.
  EXPECT_FALSE(got.too_many);
  EXPECT_EQ(got.problems.problems.size(), kMaxListProblems);
  // Problems past the bound are counted but not stored, and reading goes on: the area after them
  // is still found.
  EXPECT_EQ(got.problems.more, 5u);
  // The line number is the origin line, the bound plus 5 passthru lines, and the area's own line:
  // 1 + 5 + 1 = 7 more than the bound.
  EXPECT_EQ(got.areas, (std::vector<ListedArea>{{kMaxListProblems + 7, "LAST", "C:\\A"}}));
}

// The counterpart of BbsCase for echo lists. An expected title is in code page 437 bytes, followed
// by whether it was cut and how many characters were replaced.
struct EchoCase {
  const char* name;
  string text;
  std::vector<EchoTitle> echoes;
  std::vector<ListProblem> problems;
};

TEST(ReadEchoList, TakesTheDescriptionsAsTitles) {
  // The longest description that is kept whole.
  const string forty(40, 'd');
  // In AT.BLANK the cut at 40 falls just after a blank, which is trimmed, so 39 letters remain and
  // the title still counts as cut. A tab inside a description becomes a blank and is not counted
  // as replaced. The CTRL literal is split after \x01 because the letter c that follows would be
  // read as part of the hex escape; its length of 12 keeps the NUL.
  const EchoCase cases[] = {
      {"comments, blanks, lower-case tags; no origin line",
       "; FIDONET.NA\nFIDO.SYSOP  Sysops of the zone  \n\n  test.echo\tTests\tand more\n",
       {{2, "FIDO.SYSOP", "Sysops of the zone", false, 0},
        {4, "TEST.ECHO", "Tests and more", false, 0}},
       {}},
      {"CR LF",
       "A.ONE First\r\nB.TWO Second\r\n",
       {{1, "A.ONE", "First", false, 0}, {2, "B.TWO", "Second", false, 0}},
       {}},
      {"40 characters are kept, more are cut",
       "EXACT " + forty + "\nLONGER " + forty + "xyz\nAT.BLANK " + string(39, 'd') + " tail\n",
       {{1, "EXACT", forty, false, 0},
        {2, "LONGER", forty, true, 0},
        {3, "AT.BLANK", string(39, 'd'), true, 0}},
       {}},
      {"UTF-8 into code page 437, '?' for what it lacks",
       "CAFE Caf\xC3\xA9 \xE2\x82\xAC 5\nBOX \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n",
       {{1, "CAFE", "Caf\x82 ? 5", false, 1}, {2, "BOX", "\xC9\xCD\xBB", false, 0}},
       {}},
      {"a line that is not UTF-8 is code page 437 as it stands",
       "CP437 Caf\x82 \xC9\xCD\n",
       {{1, "CP437", "Caf\x82 \xC9\xCD", false, 0}},
       {}},
      {"control characters and NUL bytes become '?'",
       string("CTRL a\0b\x01"
              "c\x7F\n",
              12),
       {{1, "CTRL", "a?b?c?", false, 3}},
       {}},
      {"multi-byte characters cut by characters",
       "ACCENTS " +
           [] {
             string s;
             // 45 characters in 90 bytes. Cutting the bytes at 40 before converting would leave
             // only 20 of them, where 40 are expected.
             for (int i = 0; i < 45; ++i) s += "\xC3\xA9";
             return s;
           }() +
           "\n",
       {{1, "ACCENTS", string(40, '\x82'), true, 0}},
       {}},
      {"repeated tags keep the first description, tags alone give none",
       "DUP First\ndup Second\nALONE\nALONE.TOO   \t\n",
       {{1, "DUP", "First", false, 0}},
       {{2, "dup", "listed before on line 1"},
        {3, "ALONE", "no description"},
        {4, "ALONE.TOO", "no description"}}},
      {"tags it cannot take",
       string(41, 'T') + " long tag\nT\xC3\xA9ST x\n\x01TAG y\n",
       {},
       {{1, string(40, 'T') + "...", "tag longer than 40 characters"},
        {2, "T\xC3\xA9ST", "tag holds characters other than printable ASCII"},
        {3, "\x01TAG", "tag holds characters other than printable ASCII"}}},
      {"a long line",
       "LONG " + string(kMaxListLine, 'x') + "\nNEXT Fine\n",
       {{2, "NEXT", "Fine", false, 0}},
       {{1, "LONG", "line longer than 4096 bytes"}}},
  };
  for (const EchoCase& c : cases) {
    SCOPED_TRACE(c.name);
    const EchoList got = ReadEchoList(c.text);
    EXPECT_EQ(got.echoes, c.echoes);
    EXPECT_EQ(got.problems.problems, c.problems);
    EXPECT_FALSE(got.too_many);
  }
}

TEST(ReadEchoList, StopsAtItsBound) {
  string text;
  // The " d" matters: a tag without a description gives no title, and the list would never fill.
  for (size_t k = 0; k <= kMaxListedEchoes; ++k) text += "E" + std::to_string(k) + " d\n";
  const EchoList got = ReadEchoList(text);
  EXPECT_TRUE(got.too_many);
  EXPECT_EQ(got.echoes.size(), kMaxListedEchoes);
}

}  // namespace
}  // namespace tavel
