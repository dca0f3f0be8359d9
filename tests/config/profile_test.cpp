// The profile of the configuration in memory, line by line.
#include "config/profile.h"

#include <gtest/gtest.h>

#include <string>

#include "config/profile_configs.h"
#include "config/state.h"

namespace tavel::test {
namespace {

TEST(ProfileLines, AreTheGoldenProfiles) {
  for (const GoldenCase& c : kGoldenCases) {
    SCOPED_TRACE(c.golden);
    ResetState();
    c.configure();
    const std::string expected = Golden(c.golden);
    ASSERT_FALSE(expected.empty());
    std::string joined;
    for (const std::string& line : ProfileLines()) joined += line + "\r\n";
    EXPECT_EQ(joined, expected);
  }
  ResetState();
}

}  // namespace
}  // namespace tavel::test
