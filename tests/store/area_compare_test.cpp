// Where AREAS.PRM and a tosser's list disagree: a table of drifts, each one
// line, and lists that agree (paths as DOS compares them) giving none.
#include "store/area_compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "area_record.h"
#include "store/fields.h"

namespace tavel {
namespace {

using test::Area;

// The drift messages count areas from 1 over the whole list, NetMail included, so FIDO.CHAT is
// area 2 and LINUX area 3. LINUX uses AKA 1, 2:280/1.7; FIDO.CHAT uses the main address. The
// NetMail area is in none of the lists below and must never be reported as lacking there.
PairImage Ours() {
  PairImage p;
  DefaultParams(p.params);
  p.params.SetMainAddress({2, 280, 1, 0});
  p.params.SetAka(1, {2, 280, 1, 7});
  p.areas = std::vector<AreaRec>{
      Area(kKindNet, "NET", "C:\\NET\\", "Netmail"),
      Area(kKindEcho, "FIDO.CHAT", "C:\\MAIL\\CHAT\\", "Fido chat"),
      Area(kKindEcho, "LINUX", "C:\\MAIL\\LINUX\\", "Linux", 1),
      Area(kKindPassthru, "PASS.ECHO", "", ""),
  };
  return p;
}

// The lines of AREAS.PRM's two echoes (and its passthru area) that agree.
const std::string kAgreeing =
    "EchoArea fido.chat c:\\mail\\chat -b Msg -a 2:280/1.0 -d \"Fido chat\"\n"
    "EchoArea LINUX C:\\MAIL\\LINUX\\ -b msg -a 2:280/1.7@fidonet -d Linux\n"
    "EchoArea PASS.ECHO passthrough\n";

// Areas are paired by tag, whatever its case. Paths agree despite another case or a lacking final
// backslash, and a title or AKA is compared only when the list gives one. A different base or a
// passthru area on one side yields that single line, even when the path differs as well. In
// AREAS.BBS the address after the tag is no AKA, so 2:280/5 there causes no drift. A passthru area
// that the list lacks is not reported either.
TEST(AreaCompare, EachDriftIsOneLine) {
  struct Case {
    const char* name;
    ListKind kind;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"agree", ListKind::kFidoconfig, kAgreeing, {}},
      {"agree, the AKA from the first Address and no title to compare",
       ListKind::kFidoconfig,
       "Address 2:280/1\nEchoArea FIDO.CHAT C:\\MAIL\\CHAT\\ -b Msg\n"
       "EchoArea LINUX C:\\MAIL\\LINUX -b Msg -a 2:280/1.7\n",
       {}},
      {"only in one of them",
       ListKind::kFidoconfig,
       "EchoArea FIDO.CHAT C:\\MAIL\\CHAT\\ -b Msg\nEchoArea NEW.ECHO /x -b Msg\n",
       {"LINUX: only in AREAS.PRM (area 3 of AREAS.PRM)", "NEW.ECHO: only in F line 2"}},
      {"another path",
       ListKind::kAreasBbs,
       "BBS\nC:\\MAIL\\CHAT FIDO.CHAT\nC:\\MAIL\\LINUX2 LINUX 2:280/5\n",
       {"LINUX: path \"C:\\MAIL\\LINUX\\\" in AREAS.PRM (area 3 of AREAS.PRM), "
        "\"C:\\MAIL\\LINUX2\" in F line 3"}},
      {"another title",
       ListKind::kEchoList,
       "FIDO.CHAT Fido chat\nLINUX Linux talk\n",
       {"LINUX: title \"Linux\" in AREAS.PRM (area 3 of AREAS.PRM), \"Linux talk\" in F line 2"}},
      {"another AKA, and one that is no address",
       ListKind::kFidoconfig,
       "EchoArea FIDO.CHAT C:\\MAIL\\CHAT\\ -b Msg -a 2:280/2\n"
       "EchoArea LINUX C:\\MAIL\\LINUX\\ -b Msg -a junk\n",
       {"FIDO.CHAT: AKA 2:280/1 in AREAS.PRM (area 2 of AREAS.PRM), \"2:280/2\" in F line 1",
        "LINUX: AKA 2:280/1.7 in AREAS.PRM (area 3 of AREAS.PRM), \"junk\" in F line 2"}},
      {"a base the editor cannot read, a passthru area either side",
       ListKind::kFidoconfig,
       "EchoArea FIDO.CHAT /var/chat\nEchoArea LINUX C:\\MAIL\\LINUX\\ -b Jam\n"
       "EchoArea PASS.ECHO /var/pass -b Msg\n",
       {"FIDO.CHAT: area 2 of AREAS.PRM, a Squish base in F line 1",
        "LINUX: area 3 of AREAS.PRM, a Jam base in F line 2",
        "PASS.ECHO: a passthru area in AREAS.PRM (area 4 of AREAS.PRM), an area in F line 3"}},
      {"a passthru line of AREAS.BBS",
       ListKind::kAreasBbs,
       "BBS\n#C:\\MAIL\\CHAT FIDO.CHAT\nC:\\MAIL\\LINUX\\ LINUX\n",
       {"FIDO.CHAT: area 2 of AREAS.PRM, a passthru area in F line 2"}},
  };
  const PairImage pair = Ours();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares the whole vector, so an extra line or another order fails too: areas of AREAS.PRM
    // come first, then those found only in the list. "F" is the name the messages give the list,
    // and its line numbers count every line, the system line of AREAS.BBS included.
    EXPECT_EQ(CompareAreaLists(pair, ReadTosserList(c.kind, c.text), "F"), c.lines);
  }
}

// The whole text has to be an address. A lacking point reads as 0 and a domain after '@' is
// dropped, but a dot without a point, a trailing blank or a lacking node gives nullopt, as does
// zone 256, one more than a byte holds.
TEST(AreaCompare, Addresses) {
  struct Case {
    const char* text;
    std::optional<Address4D> address;
  } cases[] = {
      {"2:280/1", Address4D{2, 280, 1, 0}},
      {"2:280/1.7", Address4D{2, 280, 1, 7}},
      {"2:280/1@fidonet", Address4D{2, 280, 1, 0}},
      {"2:280", std::nullopt},
      {"2:280/1.", std::nullopt},
      {"256:1/1", std::nullopt},
      {"2:280/1 ", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseFtnAddress(c.text), c.address);
  }
}

}  // namespace
}  // namespace tavel
