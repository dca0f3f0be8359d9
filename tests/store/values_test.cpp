// The editors' rules on a given value: an address read in full, the words of
// the kinds, and what a switch switched does to its neighbours.
#include "store/values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "store/fields.h"

namespace tavel {
namespace {

TEST(ReadAddress, TakesTheEditorsFormsWhoseEveryPartIsANumber) {
  const struct {
    const char* text;
    std::optional<Address4D> address;  // nullopt: refused
  } cases[] = {
      {"2:280/1", Address4D{2, 280, 1, 0}},
      {"2:280/1.5", Address4D{2, 280, 1, 5}},
      {"  332/10", Address4D{0, 332, 10, 0}},
      {"2:332", Address4D{2, 0, 332, 0}},
      {"", Address4D{0, 0, 0, 0}},
      {"$10:1/$FF.-1", Address4D{16, 1, 255, -1}},
      {"2: 280/1", Address4D{2, 280, 1, 0}},  // a part's leading blanks, as StrToInt reads them
      {"255:-32768/32767.-32768", Address4D{255, -32768, 32767, -32768}},
      // What the editor would read as 0, or as the low bits of a larger number.
      {"2 :280/1", std::nullopt},
      {"2:280/1.x", std::nullopt},
      {"1:2/3.4.5", std::nullopt},
      {"1/2:3", std::nullopt},
      {"256:1/1", std::nullopt},
      {"-1:1/1", std::nullopt},
      {"1:32768/1", std::nullopt},
      {"1:1/1.-32769", std::nullopt},
      {"99999999999:1/1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Address4D a{9, 9, 9, 9};
    const auto why = ReadAddress(c.text, a);
    EXPECT_EQ(!why, c.address.has_value()) << why.value_or("");
    if (c.address) {
      EXPECT_EQ(a, *c.address) << AddressText(a);
    }
  }
  Address4D a;
  EXPECT_EQ(ReadAddress("256:1/1", a), "its zone 256 is outside 0-255");
  EXPECT_EQ(ReadAddress("1:1/x", a), "its node \"x\" is not a number");
}

TEST(KindNames, AWordForEachKindInAnyCase) {
  EXPECT_EQ(KindName(kKindLocal), "Local");
  EXPECT_EQ(KindName(kKindEcho), "EchoMail");
  EXPECT_EQ(KindName(kKindNet), "NetMail");
  EXPECT_EQ(KindName(kKindPassthru), "Passthru");
  EXPECT_EQ(KindName(0), "");
  EXPECT_EQ(KindName(5), "");
  EXPECT_EQ(KindNamed("echomail"), kKindEcho);
  EXPECT_EQ(KindNamed("NETMAIL"), kKindNet);
  EXPECT_EQ(KindNamed("Passthru"), kKindPassthru);
  EXPECT_EQ(KindNamed("Echo"), std::nullopt);
  EXPECT_EQ(KindNamed("2"), std::nullopt);
}

// The switches as the Miscellaneous menu leaves them: the tear line and the
// PID line never both off, no EMS swap while swapping is off.
TEST(SetSwitch, KeepsTheMenusRules) {
  const struct {
    const char* what;
    ByteField field;
    bool on;
    uint8_t tear, pid, swap, ems;  // before
    uint8_t tear_after, pid_after, swap_after, ems_after;
    bool refused;
  } cases[] = {
      {"tear off, PID off", gp::PutTearLine, false, 1, 0, 0, 0, 0, 1, 0, 0, false},
      {"PID off, tear off", gp::PutPidLine, false, 0, 1, 0, 0, 1, 0, 0, 0, false},
      {"PID off, tear on", gp::PutPidLine, false, 1, 1, 0, 0, 1, 0, 0, 0, false},
      {"tear on", gp::PutTearLine, true, 0, 1, 0, 0, 1, 1, 0, 0, false},
      {"swap off from EMS", gp::SwapEnabled, false, 0, 1, 1, 1, 0, 1, 0, 0, false},
      {"swap on: disk", gp::SwapEnabled, true, 0, 1, 0, 1, 0, 1, 1, 0, false},
      {"swap on, already EMS", gp::SwapEnabled, true, 0, 1, 1, 1, 0, 1, 1, 1, false},
      {"EMS on", gp::SwapToEms, true, 0, 1, 1, 0, 0, 1, 1, 1, false},
      {"EMS off", gp::SwapToEms, false, 0, 1, 1, 1, 0, 1, 1, 0, false},
      {"EMS without swapping", gp::SwapToEms, true, 0, 1, 0, 0, 0, 1, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GlobalParams p;
    DefaultParams(p);
    p.Set(gp::PutTearLine, c.tear);
    p.Set(gp::PutPidLine, c.pid);
    p.Set(gp::SwapEnabled, c.swap);
    p.Set(gp::SwapToEms, c.ems);
    EXPECT_EQ(SetSwitch(p, c.field, c.on).has_value(), c.refused);
    EXPECT_EQ(p.Get(gp::PutTearLine), c.tear_after);
    EXPECT_EQ(p.Get(gp::PutPidLine), c.pid_after);
    EXPECT_EQ(p.Get(gp::SwapEnabled), c.swap_after);
    EXPECT_EQ(p.Get(gp::SwapToEms), c.ems_after);
  }
}

}  // namespace
}  // namespace tavel
