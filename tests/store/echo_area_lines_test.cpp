// The EchoArea lines of a fidoconfig text: the base (-b, EchoAreaDefaults
// until OFF, Squish without either, passthrough), the AKA (-a, the defaults',
// the first Address), quoted descriptions, comments, keywords in any case and
// CR LF.
#include "store/echo_area_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavel {
namespace {

TEST(EchoAreaLines, BasesAkasAndDescriptions) {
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
      "EchoArea LONELY\r\n"
      "NetmailArea NETMAIL /var/net -b Msg\r\n";
  const EchoAreaLines got = ReadEchoAreaLines(text);
  const std::vector<EchoAreaLine> want = {
      {4, "PLAIN", "/var/plain", "squish", "2:280/1", {}},
      {5, "MSG.AREA", "/var/msg", "msg", "2:280/1", "Two words"},
      {7, "DEFAULTED", "/var/d", "msg", "2:280/3", "one"},
      {8, "JAMMED", "/var/j", "jam", "2:280/4", {}},
      {10, "PASS1", "passthrough", "passthrough", "2:280/1", {}},
      {11, "PASS2", "/var/p", "passthrough", "2:280/1", {}},
  };
  EXPECT_EQ(got.areas, want);
  ASSERT_EQ(got.problems.problems.size(), 2u);
  EXPECT_EQ(got.problems.problems[0], (ListProblem{12, "plain", "listed before on line 4"}));
  EXPECT_EQ(got.problems.problems[1], (ListProblem{13, "LONELY", "no path after the tag"}));
}

}  // namespace
}  // namespace tavel
