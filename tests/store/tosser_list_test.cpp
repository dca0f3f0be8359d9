// A fidoconfig as the area exports and the comparison see it: its EchoArea
// lines alone, tag in upper case, the base (-b, EchoAreaDefaults until OFF,
// Squish without either, passthrough) as why the tosser keeps no directory,
// the AKA (-a, the defaults', the first Address), quoted descriptions as
// titles cut to 40, comments, keywords in any case and CR LF; a tag defined
// twice is named and its first definition kept.
#include "store/tosser_list.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tavel {

void PrintTo(const TosserArea& a, std::ostream* os) {
  *os << a.file << ":" << a.line << " " << a.tag << " path=" << a.path.value_or("-")
      << " title=" << a.title.value_or("-") << " aka=" << a.aka.value_or("-")
      << " not_local=" << a.not_local;
}

namespace {

TEST(TosserList, FidoconfigBasesAkasAndDescriptions) {
  const std::string text =
      "# a comment\r\n"
      "Address 2:280/1\r\n"
      "Address 2:280/2\r\n"
      "EchoArea plain /var/plain\r\n"
      "echoAREA Msg.Area /var/msg -b MSG -d \"Two words\" -g A 2:280/5\r\n"
      "EchoAreaDefaults -b Msg -a 2:280/3\r\n"
      "EchoArea DEFAULTED /var/d -d one # -b Squish, a comment\r\n"
      "EchoArea JAMMED /var/j -b Jam -a 2:280/4\r\n"
      "EchoAreaDefaults OFF\r\n"
      "EchoArea PASS1 passthrough\r\n"
      "EchoArea PASS2 /var/p -b Msg -pass\r\n"
      "EchoArea plain /var/again -b Msg\r\n"
      "EchoArea HUDSON /var/h -b Hudson\r\n"
      "EchoArea LONG /var/l -b Msg -d \"" +
      std::string(45, 'x') +
      "\"\r\n"
      "NetmailArea NETMAIL /var/net -b Msg\r\n"
      "LocalArea LOCAL /var/local -b Msg\r\n";
  const TosserList got = ReadTosserList(ListKind::kFidoconfig, text, {"tosser.cfg", {}});
  const std::vector<TosserArea> want = {
      {4, "PLAIN", "/var/plain", {}, "2:280/1", "Squish base"},
      {5, "MSG.AREA", "/var/msg", "Two words", "2:280/1", ""},
      {7, "DEFAULTED", "/var/d", "one", "2:280/3", ""},
      {8, "JAMMED", "/var/j", {}, "2:280/4", "Jam base"},
      {10, "PASS1", "passthrough", {}, "2:280/1", "passthrough area"},
      {11, "PASS2", "/var/p", {}, "2:280/1", "passthrough area"},
      {13, "HUDSON", "/var/h", {}, "2:280/1", "hudson base"},
      {14, "LONG", "/var/l", std::string(40, 'x'), "2:280/1", ""},
  };
  EXPECT_EQ(got.areas, want);
  EXPECT_FALSE(got.fatal);
  EXPECT_EQ(got.problems.problems,
            (std::vector<ListProblem>{
                {12, "", "plain: defined before in tosser.cfg line 4; not taken"}}));
}

}  // namespace
}  // namespace tavel
