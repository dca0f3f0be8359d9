// The text-to-integer conversion used wherever a typed text is read as a number.
#include "config/convert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tavel {
namespace {

struct Case {
  std::string text;
  bool valid;
  int32_t value;  // what StrToInt gives (0 when not valid)
};

TEST(StrToInt, ReadsWholeTextAsDecimalOrHexadecimal) {
  const Case cases[] = {
      // Decimal, signs and leading blanks.
      {"0", true, 0},
      {"332", true, 332},
      {"007", true, 7},
      {"   10", true, 10},
      {"+5", true, 5},
      {"-1", true, -1},
      {"  -32768", true, -32768},
      {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      // Hexadecimal after "$", either case, with a sign.
      {"$10", true, 16},
      {"$1F", true, 31},
      {"$ff", true, 255},
      {" $7FFFFFFF", true, INT32_MAX},
      {"$FFFFFFFF", true, -1},
      {"-$10", true, -16},
      {"$000000010", true, 16},
      // Nothing else may follow or come between.
      {"", false, 0},
      {"   ", false, 0},
      {"7 ", false, 0},
      {"x", false, 0},
      {"10.5", false, 0},
      {"1x", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"+-1", false, 0},
      {"- 1", false, 0},
      {"$", false, 0},
      {"-$", false, 0},
      {"$ 1", false, 0},
      {"$G", false, 0},
      {"1$0", false, 0},
      {"\t1", false, 0},
      {"\xB2", false, 0},  // a code page 437 byte above 127
      // Beyond 32 bits: signed range for decimal, 32 bits for hexadecimal.
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"$100000000", false, 0},
      {"$FFFFFFFFFFFFFFFFF", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(StrToInt(c.text), c.value);
    EXPECT_EQ(IsInteger(c.text), c.valid);
  }
}

}  // namespace
}  // namespace tavel
