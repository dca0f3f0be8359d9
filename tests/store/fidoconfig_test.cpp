// The fidoconfig reader from tables of files held in memory: the area
// keywords and their options, the Squish default and EchoAreaDefaults,
// comments and commentChar, quoting, continued lines and CR LF, variables and
// conditions, backquoted commands, includes and their bounds, and the lines it
// cannot use; the AKA matching and the reading of files from the disk.
#include "store/fidoconfig.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace tavel {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;
using Env = std::map<std::string, std::string>;

// Gives the KIND word of the one-line area texts the tests compare. The switch has no default, so
// a compiler that checks enum switches can point at a kind added later; a value outside the enum
// comes out as "?".
const char* KindName(FidoKind k) {
  switch (k) {
    case FidoKind::kEcho:
      return "echo";
    case FidoKind::kNetmail:
      return "net";
    case FidoKind::kLocal:
      return "local";
    case FidoKind::kBad:
      return "bad";
    case FidoKind::kDupe:
      return "dupe";
  }
  return "?";
}
// The word for the base alone; the passthrough flag is printed apart from it by Line. "EchoArea
// D.PT passthrough" therefore reads "squish pass", the default base plus the flag, while "-b
// Passthrough" reads just "pass", the base without the flag.
const char* BaseName(FidoBase b) {
  switch (b) {
    case FidoBase::kMsg:
      return "msg";
    case FidoBase::kSquish:
      return "squish";
    case FidoBase::kJam:
      return "jam";
    case FidoBase::kPassthrough:
      return "pass";
    case FidoBase::kOther:
      return "other";
  }
  return "?";
}

// An area in one line: "FILE:LINE KIND TAG PATH BASE [pass] [aka=A] [d='...']".
std::string Line(const FidoArea& a) {
  // The fields up to the base are put in for every area. What follows appears only when set, so an
  // expected text without it also checks that the area has no flag, AKA or description.
  std::string s = a.file + ":" + std::to_string(a.line) + " " + KindName(a.kind) + " " + a.tag +
                  " " + a.path + " " + BaseName(a.base);
  if (a.passthrough) s += " pass";
  // "-a=" marks an AKA that an option gave, be it the area's own or that of EchoAreaDefaults;
  // "aka=" marks one filled in from the first Address.
  if (!a.aka.empty()) s += std::string(a.aka_given ? " -a=" : " aka=") + a.aka;
  if (!a.description.empty()) s += " d='" + a.description + "'";
  if (a.description_cut) s += " cut";
  return s;
}
std::string Line(const FidoProblem& p) {
  return p.file + ":" + std::to_string(p.line) + ": " + p.what;
}

// The result of one reading as plain texts, so that a failed comparison prints something readable.
// An empty fatal means the reading went through to the end.
struct Got {
  std::vector<std::string> areas, problems;
  std::string fatal;
};

// Runs the reader with lookups into the two maps in place of the real environment and disk, so a
// case sees only what its table holds. Both maps are searched by the exact name the reader asks
// for, case included.
Got Read(const Files& files, const Env& env = {}, std::string first = "config") {
  std::vector<std::string> opened;
  const Fidoconfig r = ReadFidoconfig(
      first,
      [&](const std::string& name) -> std::optional<std::string> {
        const auto it = env.find(name);
        // Not set and set to nothing must stay apart: FIDO_ROOT with an empty value still counts
        // as defined for ifdef.
        if (it == env.end()) return std::nullopt;
        return it->second;
      },
      [&](const std::string& path) {
        FidoFile f;
        const auto it = files.find(path);
        // A path not in the map fails with a fixed text, which the cases expect again at the end
        // of the fatal line. A path that is found serves as its own identity, and the loop case
        // relies on this: "a" included from "b" has the same identity as the "a" still being read.
        if (it == files.end())
          f.error = "No such file or directory";
        else
          f.text = it->second, f.identity = path;
        return f;
      });
  Got g;
  for (const FidoArea& a : r.areas) g.areas.push_back(Line(a));
  for (const FidoProblem& p : r.problems) g.problems.push_back(Line(p));
  // The fatal problem is kept apart from the list of problems, so a case that stops the reading
  // can expect an empty problem list.
  if (r.fatal) g.fatal = Line(*r.fatal);
  return g;
}

// One row of a table. The environment and the fatal text come last and have defaults, so a row may
// end after its problems and then expects a reading that does not stop.
struct Case {
  const char* name;
  Files files;
  std::vector<std::string> areas;
  std::vector<std::string> problems;
  Env env = {};
  std::string fatal = "";
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Names the row in the message of a failure; without it the shared EXPECT lines would not show
    // which case went wrong.
    SCOPED_TRACE(c.name);
    const Got g = Read(c.files, c.env);
    // Whole lists are compared, so order and number count too: one extra area or an unexpected
    // problem fails the row. EXPECT rather than ASSERT lets the later rows still run.
    EXPECT_EQ(g.areas, c.areas);
    EXPECT_EQ(g.problems, c.problems);
    EXPECT_EQ(g.fatal, c.fatal);
  }
}

// Tags are expected in the case they were written, "Local.Chat" for instance, and a link address
// after the options, such as 2:280/2, is passed over without a problem.
TEST(ReadFidoconfig, AreaKeywordsOptionsAndBases) {
  RunCases({
      {"every area keyword, in any case, and the options read",
       {{"config",
         "EchoArea FIDO.SYSOP /fido/sysop -b Msg -a 2:280/1.5 -d \"Sysop chat\" 2:280/2\n"
         "NETMAILAREA NetMail /fido/net -B MSG\n"
         "localArea Local.Chat /fido/local -b msg -d Chat\n"
         "BadArea BAD /fido/bad -b Msg\n"
         "dupearea DUPES /fido/dupes -b Msg\n"}},
       {"config:1 echo FIDO.SYSOP /fido/sysop msg -a=2:280/1.5 d='Sysop chat'",
        "config:2 net NetMail /fido/net msg", "config:3 local Local.Chat /fido/local msg d='Chat'",
        "config:4 bad BAD /fido/bad msg", "config:5 dupe DUPES /fido/dupes msg"},
       {}},
      {"without -b an area is a Squish base; the other bases and passthrough",
       {{"config",
         "EchoArea A.DEFAULT /fido/a\n"
         "EchoArea B.SQUISH /fido/b -b Squish\n"
         "EchoArea C.JAM /fido/c -b Jam\n"
         "EchoArea D.PT passthrough\n"
         "EchoArea E.PASS /fido/e -b Msg -pass\n"
         "EchoArea F.PT /fido/f -b Passthrough\n"
         "EchoArea G.ODD /fido/g -b Hudson\n"
         "NetmailArea NETMAIL /fido/net\n"}},
       {"config:1 echo A.DEFAULT /fido/a squish", "config:2 echo B.SQUISH /fido/b squish",
        "config:3 echo C.JAM /fido/c jam", "config:4 echo D.PT passthrough squish pass",
        "config:5 echo E.PASS /fido/e msg pass", "config:6 echo F.PT /fido/f pass",
        "config:7 echo G.ODD /fido/g other", "config:8 net NETMAIL /fido/net squish"},
       {}},
      {"EchoAreaDefaults until the next one or OFF, echo areas alone, the area's own -b first",
       {{"config",
         "EchoArea A.ONE /a\n"
         "EchoAreaDefaults -b Msg -a 2:280/9\n"
         "EchoArea A.TWO /b\n"
         "EchoArea A.THREE /c -b Jam\n"
         "LocalArea LOCAL /l\n"
         "EchoAreaDefaults -b Jam\n"
         "EchoArea A.FOUR /d\n"
         "echoareadefaults off\n"
         "EchoArea A.FIVE /e\n"}},
       {"config:1 echo A.ONE /a squish", "config:3 echo A.TWO /b msg -a=2:280/9",
        "config:4 echo A.THREE /c jam -a=2:280/9", "config:5 local LOCAL /l squish",
        "config:7 echo A.FOUR /d jam", "config:9 echo A.FIVE /e squish"},
       {}},
      {"the first Address is the AKA of the areas without -a, wherever it stands",
       {{"config",
         "EchoArea EARLY /e -b Msg\nAddress 2:280/1@fidonet\nAddress 2:280/2\n"
         "EchoArea LATE /l -b Msg\nEchoArea OWN /o -b Msg -a 2:280/2\n"}},
       {"config:1 echo EARLY /e msg aka=2:280/1@fidonet",
        "config:4 echo LATE /l msg aka=2:280/1@fidonet", "config:5 echo OWN /o msg -a=2:280/2"},
       {}},
      {"descriptions: quoted with blanks, cut to 40 characters, in code page 437",
       {{"config", "EchoArea A /a -b Msg -d \"  " + std::string(45, 'x') +
                       "\"\nEchoArea B /b -b Msg -d \"Caf\xC3\xA9 # not a comment\"\n"}},
       {"config:1 echo A /a msg d='" + std::string(38, 'x') + "' cut",
        "config:2 echo B /b msg d='Caf\x82 # not a comment'"},
       {}},
  });
}

TEST(ReadFidoconfig, CommentsQuotesContinuedLinesAndLineEnds) {
  RunCases({
      {"# comments: a line, the rest of a line after a blank, not inside a word",
       {{"config",
         "# EchoArea GONE /g -b Msg\n  # indented\n"
         "EchoArea KEPT /path#1 -b Msg # EchoArea NOT /x\nEchoArea HASH /h -b Msg #\n"
         "EchoArea TAIL /tail# -b Msg\n"}},
       {"config:3 echo KEPT /path#1 msg", "config:4 echo HASH /h msg",
        "config:5 echo TAIL /tail# msg"},
       {}},
      {"commentChar sets another character for the lines after it",
       {{"config",
         "commentChar ;\n; EchoArea GONE /g -b Msg\n# EchoArea TAKEN /t -b Msg\n"
         "EchoArea HALF /h -b Msg ; -b Jam\ncommentChar ##\n"}},
       {"config:4 echo HALF /h msg"},
       {"config:3: not a keyword: #; line skipped",
        "config:5: commentChar takes one printable character; line skipped"}},
      {"a blank and a backslash at the end go on in the next line",
       {{"config",
         "EchoArea LONG.ONE /fido/long \\\n   -b Msg \\\n   -d \"Long one\"\n"
         "EchoArea NOT.GOING.ON /a\\\nEchoArea NEXT /n -b Msg\n"}},
       {"config:1 echo LONG.ONE /fido/long msg d='Long one'",
        "config:4 echo NOT.GOING.ON /a\\ squish", "config:5 echo NEXT /n msg"},
       {}},
      {"CR LF line ends, a byte-order mark and Ctrl-Z",
       {{"config",
         "\xEF\xBB\xBF"
         "EchoArea A /a -b Msg\r\nEchoArea B /b \\\r\n -b Msg\r\n\x1A"}},
       {"config:1 echo A /a msg", "config:2 echo B /b msg"},
       {}},
      {"a quote that is not closed",
       {{"config", "EchoArea A /a -b Msg -d \"open\nEchoArea B /b -b Msg\n"}},
       {"config:2 echo B /b msg"},
       {"config:1: a quote that is not closed; line skipped"}},
  });
}

// Covers what the reader works out by itself: the values of variables, which branch of a condition
// is read, and the commands it refuses to run.
TEST(ReadFidoconfig, VariablesConditionsAndCommands) {
  // Only the first true branch is read: [OS]==UNIX holds as well, yet B.FOUR is left out after
  // B.THREE. In a block not taken, inner conditions are still counted, so the inner else does not
  // open D and the inner endif does not close the outer block. A condition that cannot be used
  // counts as false instead of having its line skipped; otherwise its endif would be reported as
  // one without an if. An unset name gives nothing, so [nothing]/e becomes /e.
  RunCases({
      {"set and the environment's variables, set first, names in any case",
       {{"config",
         "set base=/fido\nset Quoted=\"/with blank\"\n"
         "EchoArea A [BASE]/a -b Msg\nEchoArea B [home]/b -b Msg\nEchoArea C [base] -b Msg\n"
         "set HOME=/set\nEchoArea D [home]/d -b Msg\nEchoArea E [nothing]/e -b Msg\n"
         "EchoArea F [not-a-name]/f -b Msg\nset novalue\n"}},
       {"config:3 echo A /fido/a msg", "config:4 echo B /env/home/b msg",
        "config:5 echo C /fido msg", "config:7 echo D /set/d msg", "config:8 echo E /e msg",
        "config:9 echo F [not-a-name]/f msg"},
       {"config:8: [nothing] is not set; taken as empty",
        "config:10: set takes NAME=VALUE; line skipped"},
       {{"home", "/env/home"}}},
      {"if, elseif, else and endif, nested; OS is UNIX",
       {{"config",
         "if [OS]==UNIX\n EchoArea A.UNIX /a -b Msg\nelse\n EchoArea A.OTHER /a -b Msg\nendif\n"
         "set module=hpt\n"
         "IF \"[module]\" == \"HTICK\"\n EchoArea B.ONE /b -b Msg\n"
         "ElseIf [module]!=hpt\n EchoArea B.TWO /b -b Msg\n"
         "elseif [module]==hpt\n EchoArea B.THREE /b -b Msg\n"
         "  if [OS]!=UNIX\n  EchoArea B.INNER /b -b Msg\n  endif\n"
         "elseif [OS]==UNIX\n EchoArea B.FOUR /b -b Msg\n"
         "else\n EchoArea B.FIVE /b -b Msg\nendif\n"}},
       {"config:2 echo A.UNIX /a msg", "config:12 echo B.THREE /b msg"},
       {}},
      {"ifdef and ifndef: set and the environment; nothing of a block not taken is read",
       {{"config",
         "ifdef FIDO_ROOT\nEchoArea A /a -b Msg\nendif\n"
         "ifndef FIDO_ROOT\nEchoArea B /b -b Msg\nendif\n"
         "ifdef GONE\nEchoArea C [undefined] -b Msg\ninclude missing\n`date`\nbogus line\n"
         "  if [x]==y\n  else\n  EchoArea D /d -b Msg\n  endif\nendif\n"
         "set Mine=1\nifndef mine\nEchoArea E /e -b Msg\nelse\nEchoArea F /f -b Msg\nendif\n"}},
       {"config:2 echo A /a msg", "config:21 echo F /f msg"},
       {},
       {{"FIDO_ROOT", ""}}},
      {"conditions that do not hold together",
       {{"config",
         "else\nendif\nelseif [OS]==UNIX\nif [OS]\nEchoArea A /a -b Msg\nelse\n"
         "EchoArea B /b -b Msg\nelse\nelseif x==x\nendif\nifdef\nendif\nif [OS]==UNIX\n"}},
       {"config:7 echo B /b msg"},
       {"config:1: else without if; skipped", "config:2: endif without if; skipped",
        "config:3: elseif without if; skipped",
        "config:4: condition not understood: UNIX; taken as false",
        "config:8: else after else; skipped", "config:9: elseif after else; skipped",
        "config:11: ifdef needs the name of a variable; taken as false",
        "config:13: if without endif in this file"}},
      {"a backquoted command is never run: its line is named and skipped",
       {{"config",
         "EchoArea A `touch /tmp/x` -b Msg\nif `uname`==Linux\nEchoArea B /b -b Msg\nendif\n"
         "set v=`id`\nEchoArea C /c -b Msg\n"}},
       {"config:6 echo C /c msg"},
       {"config:1: a command in backquotes, which is not run; line skipped",
        "config:2: a command in backquotes, which is not run; taken as false",
        "config:5: a command in backquotes, which is not run; line skipped"}},
  });
}

// Includes are tested in two ways: small tables for order, paths and failures, and a generated
// chain for the limit on nesting.
TEST(ReadFidoconfig, IncludesAndTheirBounds) {
  Files chain;
  for (int k = 0; k <= 17; ++k)
    chain["c" + std::to_string(k)] =
        "include c" + std::to_string(k + 1) + "\nEchoArea T" + std::to_string(k) + " /t -b Msg\n";
  Files sixteen = chain;
  sixteen["c16"] = "EchoArea T16 /t -b Msg\n";
  std::vector<std::string> all;
  // Counts down because the include comes before the area in each file: the deepest file finishes
  // first, so T16 is the first area and T0 the last.
  for (int k = 16; k >= 0; --k)
    all.push_back("c" + std::to_string(k) + ":" + (k == 16 ? "1" : "2") + " echo T" +
                  std::to_string(k) + " /t msg");
  // Distinct tags: each file has its own.
  RunCases({
      {"includes in place, relative to the including file, and absolute",
       {{"config", "EchoArea A /a -b Msg\ninclude etc/areas\nEchoArea D /d -b Msg\n"},
        {"etc/areas", "EchoArea B /b -b Msg\nINCLUDE more\ninclude /abs/last\n"},
        {"etc/more", "EchoArea C /c -b Msg\n"},
        {"/abs/last", "EchoArea E /e -b Msg\n"}},
       {"config:1 echo A /a msg", "etc/areas:1 echo B /b msg", "etc/more:1 echo C /c msg",
        "/abs/last:1 echo E /e msg", "config:3 echo D /d msg"},
       {}},
      {"the variables, defaults and commentChar of an include go on after it; a file may be "
       "included twice",
       {{"config",
         "include vars\nEchoArea A [base]/a\n; comment\ninclude vars\nEchoArea B [base]/b\n"},
        {"vars", "set base=/fido\nEchoAreaDefaults -b Msg\ninclude cc\n"},
        {"cc", "commentChar ;\n"}},
       {"config:2 echo A /fido/a msg", "config:5 echo B /fido/b msg"},
       {}},
      {"a missing include stops the reading",
       {{"config", "EchoArea A /a -b Msg\ninclude gone\nEchoArea B /b -b Msg\n"}},
       {"config:1 echo A /a msg"},
       {},
       {},
       "config:2: include gone: No such file or directory"},
      {"an include loop stops the reading",
       {{"config", "include a\n"},
        {"a", "include b\n"},
        {"b", "EchoArea X /x -b Msg\ninclude a\n"}},
       {"b:1 echo X /x msg"},
       {},
       {},
       "b:2: include a: already being read: an include loop"},
      {"includes without a file, or with two",
       {{"config", "include\ninclude a b\n"}},
       {},
       {"config:1: include takes one file; line skipped",
        "config:2: include takes one file; line skipped"}},
  });
  // 16 includes deep are read; one more stops the reading.
  Got g = Read(sixteen, {}, "c0");
  // The limit itself is still allowed; the chain read next goes just one include further.
  EXPECT_EQ(g.fatal, "");
  EXPECT_EQ(g.areas, all);
  g = Read(chain, {}, "c0");
  EXPECT_EQ(g.fatal, "c16:1: include c17: includes nested more than 16 deep");
  // The first file itself missing.
  g = Read({}, {}, "nowhere");
  EXPECT_EQ(g.fatal, "nowhere:0: No such file or directory");
}

// A line that cannot be used costs no more than itself: in each table, good areas after the bad
// lines are still expected.
TEST(ReadFidoconfig, LinesItCannotUse) {
  RunCases({
      {"tags defined twice in any case, bad tags and paths; only a *.MSG area's path counts",
       {{"config",
         "EchoArea DUP /a -b Msg\ninclude more\nLocalArea dup /c -b Msg\n"
         "EchoArea " +
             std::string(41, 'T') + " /d -b Msg\nEchoArea SQ /" + std::string(90, 'p') +
             "\nEchoArea LONG /" + std::string(80, 'p') +
             " -b Msg\n"
             "EchoArea EURO /\xE2\x82\xAC -b Msg\nEchoArea UTF8 /caf\xC3\xA9 -b Msg\n"},
        {"more", "EchoArea Dup /b -b Msg\n"}},
       {"config:1 echo DUP /a msg", "config:5 echo SQ /" + std::string(90, 'p') + " squish",
        "config:8 echo UTF8 /caf\x82 msg"},
       {"more:1: Dup: defined before in config line 1; not taken",
        "config:3: dup: defined before in config line 1; not taken",
        "config:4: " + std::string(40, 'T') + "...: tag longer than 40 characters; not taken",
        "config:6: LONG: path longer than 80 characters; not taken",
        "config:7: EURO: path holds characters code page 437 lacks; not taken"}},
      {"options: unknown ones reported, values missing, words that are no option",
       {{"config",
         "EchoArea A /a -b Msg -g B -p 30 -$m 500 -dupeCheck move -lr 0 -manual 2:1/1 -def "
         "-frobnicate 2:1/2\nEchoArea B /b -b Msg -d\nNetmailArea N /n -b Msg stray\n"
         "EchoAreaDefaults -b Msg word -weird\nEchoArea C\nEchoArea\nEchoArea \"\" /p\n"
         "LocalArea L \"\"\n"}},
       {"config:1 echo A /a msg", "config:3 net N /n msg"},
       {"config:1: unknown option -frobnicate; ignored",
        "config:2: option -d without its value; line skipped",
        "config:3: not an option: stray; ignored", "config:4: not an option: word; ignored",
        "config:4: unknown option -weird; ignored",
        "config:5: an area needs a name and a path; line skipped",
        "config:6: an area needs a name and a path; line skipped",
        "config:7: an area needs a name and a path; line skipped",
        "config:8: an area needs a name and a path; line skipped"}},
      {"junk: control characters, words that are no keyword, a line too long; other keywords "
       "passed over",
       {{"config",
         "Sysop Joe\nInbound /in\n\x01\x02\xff\xfe\n\xC3\xA9"
         "chec x\n{}\n"
         "EchoArea A /a -b Msg " +
             std::string(kMaxFidoLine, 'x') + "\nEchoArea B /b \\\n" +
             std::string(kMaxFidoLine, 'y') + "\nEchoArea C /c -b Msg\n"}},
       {"config:9 echo C /c msg"},
       {"config:3: line holds control characters; skipped",
        "config:4: not a keyword: \xC3\xA9"
        "chec; line skipped",
        "config:5: not a keyword: {}; line skipped",
        "config:6: line longer than 16384 bytes; skipped",
        "config:7: line longer than 16384 bytes; skipped"}},
  });
}

// Whatever the files hold, the reading keeps within its bounds: files read,
// bytes in all, areas kept (past them the reading stops) and problems kept
// (past them only counted).
TEST(ReadFidoconfig, TheReadingStaysWithinItsBounds) {
  std::string config;
  for (size_t k = 0; k < kMaxFidoFiles; ++k) config += "include small\n";
  Got g = Read({{"config", config}, {"small", "# nothing\n"}});
  EXPECT_EQ(g.fatal, "config:1000: include small: more than 1000 files");

  // A file of exactly the largest size, 4 MB, filled with comment characters so that it defines no
  // areas.
  const std::string big(kMaxFidoFile, '#');
  config.clear();
  for (int k = 0; k < 4; ++k) config += "include big\n";
  g = Read({{"config", config}, {"big", big}});
  EXPECT_EQ(g.fatal, "config:4: include big: more than 16 MB read in all");

  std::string areas;
  // Runs to one past the bound. The tags must differ, because a repeated tag is not taken and
  // would never fill the list.
  for (size_t k = 0; k <= kMaxFidoAreas; ++k) areas += "EchoArea A" + std::to_string(k) + " /a\n";
  g = Read({{"config", areas}});
  EXPECT_EQ(g.fatal, "config:20001: more than 20000 areas");
  // The areas read before the stop are kept, exactly as many as the bound allows.
  EXPECT_EQ(g.areas.size(), kMaxFidoAreas);

  std::string junk;
  // Each "{}" is not a keyword and gives one problem, so this makes one problem more than is kept.
  for (size_t k = 0; k <= kMaxFidoProblems; ++k) junk += "{}\n";
  // Calls the reader directly because Got does not carry more_problems. A null function for the
  // environment is accepted here; the text uses no variables.
  const Fidoconfig r = ReadFidoconfig("config", nullptr, [&](const std::string&) {
    return FidoFile{junk, "config", {}};
  });
  EXPECT_EQ(r.problems.size(), kMaxFidoProblems);
  EXPECT_EQ(r.more_problems, 1u);
  // Unlike the bounds above, too many problems do not stop the reading.
  EXPECT_FALSE(r.fatal);
}

// Only *.MSG areas of the echo, netmail and local kinds are taken; each other row expects the
// exact text of its reason.
TEST(ReadFidoconfig, SkipReasons) {
  // base_text is the word as written after -b. It is what separates the two Squish rows: an empty
  // one means that no -b was given, which changes the reason.
  const struct {
    FidoKind kind;
    FidoBase base;
    const char* base_text;
    bool passthrough;
    const char* reason;  // nullptr: imported
  } cases[] = {
      {FidoKind::kEcho, FidoBase::kMsg, "Msg", false, nullptr},
      {FidoKind::kNetmail, FidoBase::kMsg, "msg", false, nullptr},
      {FidoKind::kLocal, FidoBase::kMsg, "MSG", false, nullptr},
      {FidoKind::kEcho, FidoBase::kSquish, "", false, "Squish base (no -b, the format's default)"},
      {FidoKind::kEcho, FidoBase::kSquish, "Squish", false, "Squish base"},
      {FidoKind::kEcho, FidoBase::kJam, "Jam", false, "JAM base"},
      {FidoKind::kEcho, FidoBase::kPassthrough, "Passthrough", false, "passthrough area"},
      {FidoKind::kEcho, FidoBase::kMsg, "Msg", true, "passthrough area"},
      {FidoKind::kEcho, FidoBase::kOther, "Hudson", false,
       "a message base of a type the editor does not read"},
      {FidoKind::kBad, FidoBase::kMsg, "Msg", false, "bad area"},
      {FidoKind::kDupe, FidoBase::kMsg, "Msg", false, "dupe area"},
  };
  for (const auto& c : cases) {
    FidoArea a;
    a.kind = c.kind;
    a.base = c.base;
    a.base_text = c.base_text;
    // The flag decides even when the base is one that could be read: the row with Msg and true
    // expects "passthrough area".
    a.passthrough = c.passthrough;
    const char* got = FidoSkipReason(a);
    // Null means taken, and a std::string must not be made from a null pointer, so both sides are
    // turned into "(taken)" first. Comparing strings also compares the texts rather than the
    // addresses of two char pointers.
    EXPECT_EQ(got ? std::string(got) : "(taken)", c.reason ? std::string(c.reason) : "(taken)")
        << KindName(c.kind) << " " << c.base_text;
  }
}

// The main address is number 0 and an AKA has the number it was set under. A domain after "@"
// plays no part in the match, and a point of 0 is the same as no point.
TEST(AkaNumberOf, MatchesTheMainAddressAndTheAkas) {
  GlobalParams p{};
  p.SetMainAddress({2, 280, 1, 0});
  // Differs from the main address in the point alone, so 2:280/1.5 must give 1 and not 0. Number 2
  // is left unset on purpose of the numbering: the next AKA must still be found as 3, not as the
  // second one in use.
  p.SetAka(1, {2, 280, 1, 5});
  p.SetAka(3, {1, 100, 200, 0});
  p.SetAka(4, {21, 1, 999, 0});
  const struct {
    const char* text;
    std::optional<int> number;
  } cases[] = {
      {"2:280/1", 0},
      {"2:280/1.0", 0},
      {"2:280/1@fidonet", 0},
      {"2:280/1.5", 1},
      {"2:280/1.5@fidonet", 1},
      {"1:100/200", 3},
      {"21:1/999@fsxnet", 4},
      {"2:280/2", std::nullopt},
      {"0:0/0", std::nullopt},
      {"2:280", std::nullopt},
      {"2:280/1.", std::nullopt},
      {"2:280/1x", std::nullopt},
      {"256:1/1", std::nullopt},
      {"2:99999/1", std::nullopt},
      {"", std::nullopt},
      {"-2:280/1", std::nullopt},
  };
  // The optionals are compared as a whole because 0 is a real match here, the main address, and
  // must not be confused with no match. Incomplete addresses, trailing characters and numbers out
  // of range must all give nullopt.
  for (const auto& c : cases) EXPECT_EQ(AkaNumberOf(p, c.text), c.number) << c.text;
}

// The files of the disk: a regular file is read; a directory, a FIFO, a
// device, a missing file and one past the bound are refused without a read
// that could wait.
TEST(ReadFidoFileFromDisk, TakesRegularFilesAlone) {
  // Must be a writable array, since mkdtemp puts the name it chose in place of the X characters.
  char templ[] = "/tmp/fidoconfig_test.XXXXXX";
  // ASSERT, because all the paths below are built on this directory.
  ASSERT_NE(mkdtemp(templ), nullptr);
  const fs::path dir = templ;
  // The stream is a temporary and is closed at the end of this statement, so the text is on the
  // disk before the file is read.
  std::ofstream(dir / "config") << "EchoArea A /a -b Msg\n";
  // Nobody ever writes to this FIFO. An ordinary blocking open for reading would wait for a writer
  // and hang the test instead of failing it.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir / "sub");
  { std::ofstream big(dir / "big"); }
  // Sets the length without writing the data, one byte past the bound. The stream that created the
  // file is closed by then, through the block around it.
  fs::resize_file(dir / "big", kMaxFidoFile + 1);

  const FidoFile f = ReadFidoFileFromDisk((dir / "config").string());
  EXPECT_FALSE(f.error);
  EXPECT_EQ(f.text, "EchoArea A /a -b Msg\n");
  EXPECT_FALSE(f.identity.empty());
  const struct {
    std::string path;
    const char* error;
  } refused[] = {{(dir / "fifo").string(), "not a regular file"},
                 {"/dev/zero", "not a regular file"},
                 {(dir / "sub").string(), "Is a directory"},
                 {(dir / "gone").string(), "No such file or directory"},
                 {(dir / "big").string(), "more than 4 MB, far more than a fidoconfig"}};
  for (const auto& r : refused) {
    const FidoFile g = ReadFidoFileFromDisk(r.path);
    // A file that should have been refused but was read shows up as "(read)" in the failure
    // message.
    EXPECT_EQ(g.error.value_or("(read)"), r.error) << r.path;
    // A refused file must not hand over part of its contents along with the error.
    EXPECT_EQ(g.text, "");
  }
  // Two names of one file are one file: a loop through a link is seen.
  fs::create_symlink(dir / "config", dir / "link");
  // The path differs but the identity is the same, so the identity cannot be just the path that
  // was asked for, as it is in the map used by Read.
  EXPECT_EQ(ReadFidoFileFromDisk((dir / "link").string()).identity, f.identity);
  // Removes the symbolic link itself and does not follow it.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tavel
