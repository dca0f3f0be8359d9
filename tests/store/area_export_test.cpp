// The EchoMail areas written as a tosser's list and merged into a file that
// has one: the file's bytes stay (comments, links, options, line ends, end-of-
// file marks), the areas it lacks are appended, its own areas that AREAS.PRM
// lacks are kept and named; what cannot be written is noted.
#include "store/area_export.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "area_record.h"
#include "store/fields.h"

namespace tavel {
namespace {

using test::Area;

// The sysop and the first origin are set because a new AREAS.BBS builds its system line from them:
// "My BBS ! Joe". AKA 1 is the only AKA set here, which the tests of the -a option rely on.
PairImage Pair(std::vector<AreaRec> areas) {
  PairImage p;
  DefaultParams(p.params);
  p.params.Set(gp::SysOp, "Joe");
  p.params.Set(gp::Origin(1), "My BBS");
  p.params.SetMainAddress({2, 280, 1, 0});
  p.params.SetAka(1, {2, 280, 1, 7});
  p.areas = std::move(areas);
  return p;
}

// Two echoes, a passthru area of AREAS.PRM and a NetMail area.
PairImage Ours() {
  // Only the two echoes are exported; the NetMail and the passthru area get no line. The \x84 in
  // the last title is an a-umlaut in code page 437: it stays one byte in a DOS list and becomes C3
  // A4 when UTF-8 is asked for.
  return Pair({Area(kKindNet, "", "C:\\NET\\", "Netmail"),
               Area(kKindEcho, "FIDO.CHAT", "C:\\CHAT\\", "Fido chat"),
               Area(kKindPassthru, "PASS.ECHO", ""),
               Area(kKindEcho, "LINUX", "C:\\LINUX\\", "Linux \x84", 1)});
}

// The tag alone, in any case, decides whether the file has an area; its line then stays as it is,
// even with another path or base. Added lines take the line end the file uses and go before its
// end-of-file marks. A new AREAS.BBS gets CR LF, a new echo list LF. A fidoconfig line ending in a
// backslash after a blank or tab continues, so an empty line has to close it first.
TEST(AreaExport, MergeKeepsTheFileAndAppendsWhatItLacks) {
  struct Case {
    const char* name;
    ListKind kind;
    // nullopt means there is no file yet.
    std::optional<std::string> existing;
    bool utf8;
    std::string text;          // the whole file afterwards
    std::vector<size_t> kept;  // lines of the file's areas AREAS.PRM lacks
  } cases[] = {
      {"AREAS.BBS in CR LF: links, comments, passthru and another tag's case kept",
       ListKind::kAreasBbs,
       "Old BBS ! Ann\r\n; my areas\r\nc:\\chat fido.chat 2:280/5 2:280/6\r\n"
       "#PASS PASS.ECHO 2:280/5\r\nC:\\GONE OLD.ECHO\r\n",
       false,
       "Old BBS ! Ann\r\n; my areas\r\nc:\\chat fido.chat 2:280/5 2:280/6\r\n"
       "#PASS PASS.ECHO 2:280/5\r\nC:\\GONE OLD.ECHO\r\nC:\\LINUX\\ LINUX\r\n",
       {5}},
      {"a last line without its end, and DOS end-of-file marks that stay last",
       ListKind::kAreasBbs,
       "BBS\nC:\\CHAT FIDO.CHAT\x1A\x1A",
       false,
       "BBS\nC:\\CHAT FIDO.CHAT\nC:\\LINUX\\ LINUX\n\x1A\x1A",
       {}},
      {"a last line cut off after its CR",
       ListKind::kAreasBbs,
       "BBS\r\nC:\\CHAT FIDO.CHAT\r",
       false,
       "BBS\r\nC:\\CHAT FIDO.CHAT\r\nC:\\LINUX\\ LINUX\r\n",
       {}},
      {"an AREAS.BBS of comments alone gets its system line first",
       ListKind::kAreasBbs,
       "; nothing yet\n",
       false,
       "; nothing yet\nMy BBS ! Joe\nC:\\CHAT\\ FIDO.CHAT\nC:\\LINUX\\ LINUX\n",
       {}},
      {"a new AREAS.BBS",
       ListKind::kAreasBbs,
       std::nullopt,
       false,
       "My BBS ! Joe\r\nC:\\CHAT\\ FIDO.CHAT\r\nC:\\LINUX\\ LINUX\r\n",
       {}},
      {"a new echo list in UTF-8",
       ListKind::kEchoList,
       std::nullopt,
       true,
       "FIDO.CHAT Fido chat\nLINUX Linux \xC3\xA4\n",
       {}},
      {"an echo list with its own description kept",
       ListKind::kEchoList,
       "FIDO.CHAT Chat in the whole zone\nOTHER Another\n",
       false,
       "FIDO.CHAT Chat in the whole zone\nOTHER Another\nLINUX Linux \x84\n",
       {2}},
      {"fidoconfig: options, comments and a Squish base of an exported tag kept",
       ListKind::kFidoconfig,
       "# areas\nAddress 2:280/1\nEchoArea Fido.Chat /var/chat -b Squish -g A -d \"x\" 2:280/5\n"
       "EchoArea Other /var/other -b Msg\n",
       false,
       "# areas\nAddress 2:280/1\nEchoArea Fido.Chat /var/chat -b Squish -g A -d \"x\" 2:280/5\n"
       "EchoArea Other /var/other -b Msg\nEchoArea LINUX C:\\LINUX\\ -b Msg -a 2:280/1.7 -d "
       "\"Linux \x84\"\n",
       {4}},
      // The last line would go on in the first added one: an empty line ends it.
      {"fidoconfig: a continued last line",
       ListKind::kFidoconfig,
       "EchoArea FIDO.CHAT /var/chat -b Msg \\\n",
       false,
       "EchoArea FIDO.CHAT /var/chat -b Msg \\\n\nEchoArea LINUX C:\\LINUX\\ -b Msg -a 2:280/1.7 "
       "-d \"Linux \x84\"\n",
       {}},
      {"fidoconfig: a continued last line after a tab, without its end (CR LF then)",
       ListKind::kFidoconfig,
       "EchoArea FIDO.CHAT /var/chat -b Msg\t\\",
       false,
       "EchoArea FIDO.CHAT /var/chat -b Msg\t\\\r\n\r\nEchoArea LINUX C:\\LINUX\\ -b Msg -a "
       "2:280/1.7 -d \"Linux \x84\"\r\n",
       {}},
      {"fidoconfig: a backslash without a blank before it is no continuation",
       ListKind::kFidoconfig,
       "EchoArea FIDO.CHAT C:\\CHAT\\\r\n",
       false,
       "EchoArea FIDO.CHAT C:\\CHAT\\\r\nEchoArea LINUX C:\\LINUX\\ -b Msg -a 2:280/1.7 "
       "-d \"Linux \x84\"\r\n",
       {}},
  };
  const PairImage pair = Ours();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Exporting and merging are separate steps: the first turns the areas into lines for this kind
    // of list, the second adds those whose tags the existing text lacks.
    const AreaLines lines = ExportLines(pair, c.kind);
    const MergedList merged = MergeAreaLines(c.kind, pair, lines, c.existing, c.utf8);
    EXPECT_EQ(merged.text, c.text);
    std::vector<size_t> kept;
    for (const TosserArea& a : merged.kept) kept.push_back(a.line);
    EXPECT_EQ(kept, c.kept);
  }
}

// Lines appended inside a condition that is false would not be areas of the
// file, and a second export would append them again: the merge stops.
TEST(AreaExport, AFidoconfigEndingInAFalseConditionIsNotMerged) {
  const PairImage pair = Ours();
  const AreaLines lines = ExportLines(pair, ListKind::kFidoconfig);
  for (const auto& [text, stops] : std::vector<std::pair<std::string, bool>>{
           {"ifdef NOTSET\nEchoArea OTHER /o -b Msg\n", true},
           {"ifdef NOTSET\nEchoArea OTHER /o -b Msg\nendif\n", false},
       }) {
    SCOPED_TRACE(text);
    const MergedList merged =
        MergeAreaLines(ListKind::kFidoconfig, pair, lines, text, false, {"tosser.cfg", {}});
    // The first text leaves its ifdef open, so the merge reports a fatal error; the endif of the
    // second closes it and the merge goes through. The added areas are listed in both cases, so a
    // caller has to look at fatal before using the result.
    EXPECT_EQ(merged.fatal.has_value(), stops);
    EXPECT_EQ(merged.added.size(), 2u);  // FIDO.CHAT and LINUX
  }
}

TEST(AreaExport, NothingToAddLeavesTheTextWhole) {
  // "linux" stands for LINUX although its case and its path differ from AREAS.PRM, so neither echo
  // has to be added, and no line of the file is foreign to AREAS.PRM.
  const std::string text = "BBS\r\nC:\\CHAT FIDO.CHAT\r\nC:\\L linux";
  const PairImage pair = Ours();
  const MergedList merged = MergeAreaLines(ListKind::kAreasBbs, pair,
                                           ExportLines(pair, ListKind::kAreasBbs), text, false);
  EXPECT_TRUE(merged.added.empty());
  EXPECT_TRUE(merged.kept.empty());
}

// A note either names an area left out or tells which option its line lacks. Area numbers count
// from 1: "echo" is area 3 and loses to ECHO, area 2, because tags are compared without case and
// the first one wins. An AKA that is not set or a quote in the title costs only that option, while
// a blank in the path costs the whole line.
TEST(AreaExport, WhatCannotBeWrittenIsNoted) {
  PairImage pair =
      Pair({Area(kKindEcho, "", "C:\\A\\"), Area(kKindEcho, "ECHO", "C:\\B\\"),
            Area(kKindEcho, "echo", "C:\\C\\"), Area(kKindEcho, "BLANK", "C:\\MY DIR\\"),
            Area(kKindEcho, "BOARD", "12"), Area(kKindEcho, "NOAKA", "C:\\D\\", "", 2),
            Area(kKindEcho, "QUOTE", "C:\\E\\", "Say \"hi\"")});
  const AreaLines lines = ExportLines(pair, ListKind::kFidoconfig);
  std::vector<std::string> texts;
  for (const ExportedLine& l : lines.lines) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "EchoArea ECHO C:\\B\\ -b Msg -a 2:280/1",
                       "EchoArea NOAKA C:\\D\\ -b Msg",
                       "EchoArea QUOTE C:\\E\\ -b Msg -a 2:280/1",
                   }));
  // In the order of the areas. ECHO, area 2, is missing because it was written in full.
  EXPECT_EQ(lines.notes, (std::vector<std::string>{
                             "area 1: an EchoMail area without a tag; not exported",
                             "area 3: echo: listed before; not exported",
                             "area 4: BLANK: the path holds a blank; not exported",
                             "area 5: BOARD: a QuickBBS board, which fidoconfig cannot name; not "
                             "exported",
                             "area 6: NOAKA: AKA 2 is not set; written without -a",
                             "area 7: QUOTE: the title holds a '\"'; written without -d",
                         }));
  // AREAS.BBS names a board by its number.
  const AreaLines bbs = ExportLines(pair, ListKind::kAreasBbs);
  // ECHO, BOARD, NOAKA and QUOTE; the untagged, repeated and blank-path areas drop out here too.
  // This is an ASSERT because the next line indexes into the vector.
  ASSERT_EQ(bbs.lines.size(), 4u);
  EXPECT_EQ(bbs.lines[1].text, "12 BOARD");
  // An area left out is still AREAS.PRM's: the file's line of it is not named.
  const MergedList merged =
      MergeAreaLines(ListKind::kAreasBbs, pair, bbs, std::string("BBS\nC:\\X BLANK\n"), false);
  EXPECT_TRUE(merged.kept.empty());
}

}  // namespace
}  // namespace tavel
