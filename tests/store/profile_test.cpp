// The profile of a configuration, line by line, and the catalogue's account
// of every field in it.
#include "store/profile.h"

#include <gtest/gtest.h>

#include <string>

#include "store/profile_configs.h"

namespace tavel::test {
namespace {

TEST(ProfileLines, AreTheGoldenProfiles) {
  for (const GoldenCase& c : kGoldenCases) {
    SCOPED_TRACE(c.golden);
    PairImage pair;
    std::string main_address_text;
    c.configure(pair, main_address_text);
    const std::string expected = Golden(c.golden);
    ASSERT_FALSE(expected.empty());
    std::string joined;
    for (const std::string& line : ProfileLines(pair, main_address_text)) joined += line + "\r\n";
    EXPECT_EQ(joined, expected);
  }
}

}  // namespace
}  // namespace tavel::test
