#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace tavel::test {
namespace {

TEST(DosNamesTest, EveryCodePage437ByteComesBackFromUtf8) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(dos::Utf8ToCp437(Cp437ToUtf8(byte)), byte) << b;
  }
}

TEST(DosNamesTest, TextThatCodePage437CannotHoldIsRefused) {
  EXPECT_EQ(dos::Utf8ToCp437("caf\xc3\xa9"), "caf\x82");
  for (const char* text : {"\xe2\x82\xac",       // euro sign
                           "\xe6\x97\xa5",       // a CJK character
                           "caf\xe9",            // Latin-1, not UTF-8
                           "\xc3",               // cut short
                           "\xc0\xa0",           // overlong blank
                           "\xed\xa0\x80",       // a surrogate
                           "\xf4\x90\x80\x80"})  // beyond U+10FFFF
    EXPECT_FALSE(dos::Utf8ToCp437(text).has_value()) << text;
}

}  // namespace
}  // namespace tavel::test
