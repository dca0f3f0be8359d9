// The JSON of the pair: the dump names every field and loads back to the
// same bytes; a load applies what it gives over the image and keeps the rest;
// any input it refuses, numbers past every range included, leaves the image
// as it was and names where the problem is.
#include "store/json.h"

#include <gtest/gtest.h>

#include "store/fields.h"
#include "store_fixture.h"

namespace tavel::test {
namespace {

AreaRec NewArea() {
  AreaRec a;
  DefaultArea(a, "C:\\TAVEL\\");
  return a;
}

TEST(JsonTest, ADumpLoadsBackToTheSameBytes) {
  PairImage image = ImageOf("J\x94rg", 2, "Area ");  // code page 437 text
  image.params.bytes[gp::ReservedBlock] = 0x5A;
  image.params.bytes[gp::NoSound.offset] = 2;  // on, but not 1
  image.areas[1].bytes[ar::Title.offset] = 200;
  image.tavel_tail = {1, 2, 3};
  image.areas_tail = {9};
  const std::string dump = DumpJson(image);
  EXPECT_NE(dump.find("\"SysOp\": \"J\u00f6rg\""), std::string::npos) << dump.substr(0, 300);
  PairImage back;
  ASSERT_FALSE(LoadJson(dump, back, NewArea));
  EXPECT_EQ(back.TavelBytes(), image.TavelBytes());
  EXPECT_EQ(back.AreasBytes(), image.AreasBytes());
}

TEST(JsonTest, ALoadKeepsWhatItDoesNotGive) {
  PairImage image = ImageOf("Joe", 2, "Area ");
  ASSERT_FALSE(LoadJson(R"({"format": 1, "params": {"SysOp": "Ann"},
                           "areas": [{}, {"Kind": 3}, {"Title": "Third"}]})",
                        image, NewArea));
  EXPECT_EQ(image.params.Get(gp::SysOp), "Ann");
  EXPECT_EQ(image.params.Get(gp::Origin(1)), ParamsOf("").Get(gp::Origin(1)));
  ASSERT_EQ(image.areas.size(), 3u);
  EXPECT_EQ(image.areas[0].Get(ar::Title), "Area 1");
  EXPECT_EQ(image.areas[1].Get(ar::Kind), 3);
  EXPECT_EQ(image.areas[2].Get(ar::Title), "Third");
  EXPECT_EQ(image.areas[2].Get(ar::Path), "C:\\TAVEL\\") << "a new area's values";
}

TEST(JsonTest, RefusedInputChangesNothingAndSaysWhere) {
  struct Case {
    const char* text;
    std::string path, what;  // what: the start of it
  } cases[] = {
      {"{\"format\": 1e400}", ".", "not JSON: number overflow"},
      {"{\"format\": -1e400}", ".", "not JSON: number overflow"},
      {"{\"format\": 1, \"params\": {\"FormatVersion\": 1e400}}", ".", "not JSON: number overflow"},
      {"{\"format\": 1, \"areas\": [{\"Kind\": 1e999}]}", ".", "not JSON: number overflow"},
      {"{\"format\": 1, \"params\": {\"FormatVersion\": 256}}", ".params.FormatVersion",
       "256 does not fit in a byte"},
      {"{\"format\": 1, \"params\": {\"FormatVersion\": 18446744073709551616}}",
       ".params.FormatVersion", "is a number with a fraction"},
      {"{\"format\": 1, \"params\": {\"MainAddress\": \"256:1/1.0\"}}", ".params.MainAddress",
       "\"256:1/1.0\" is not an address"},
      {"{\"format\": 1, \"params\": {\"SysOp\": \"\u4e2d\"}}", ".params.SysOp",
       "holds a character outside code page 437"},
      {"{\"format\": 1, \"areas\": [{\"Colour\": 1}]}", ".areas[0].Colour",
       "is not a field of this record"},
      {"{\"format\": 2}", ".format", "2 is not a known layout"},
      {"[", ".", "not JSON: parse error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    PairImage image = ImageOf("Joe", 2, "Area ");
    const PairImage before = image;
    const auto problem = LoadJson(c.text, image, NewArea);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->path, c.path);
    EXPECT_EQ(problem->what.rfind(c.what, 0), 0u) << problem->what;
    EXPECT_EQ(image.TavelBytes(), before.TavelBytes());
    EXPECT_EQ(image.AreasBytes(), before.AreasBytes());
  }
  // A number of a million digits.
  PairImage image;
  const std::string digits = "{\"format\": " + std::string(1000000, '9') + "}";
  const auto problem = LoadJson(digits, image, NewArea);
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->what.rfind("not JSON", 0), 0u) << problem->what;
}

}  // namespace
}  // namespace tavel::test
