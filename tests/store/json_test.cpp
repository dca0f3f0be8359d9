// The JSON of the pair: the dump names every field and loads back to the
// same bytes; a load applies what it gives over the record of TAVEL.PRM and
// keeps the rest, and takes each area object as a whole new area;
// any input it refuses, numbers past every range included, leaves the image
// as it was and names where the problem is.
#include "store/json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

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
  EXPECT_EQ(image.areas[0].Get(ar::Title), "Tavel default area title") << "a new area's values";
  EXPECT_EQ(image.areas[1].Get(ar::Kind), 3);
  EXPECT_EQ(image.areas[2].Get(ar::Title), "Third");
  EXPECT_EQ(image.areas[2].Get(ar::Path), "C:\\TAVEL\\") << "a new area's values";
}

// The text put whole into its field: the bytes after it zero.
void SetWhole(AreaRec& a, StrField f, const std::string& text) {
  std::fill_n(a.bytes.begin() + long(f.offset), f.size(), uint8_t{0});
  a.Set(f, text);
}

// An area object is a whole area wherever it stands: what it leaves out is
// as a new area has it, and its uninterpreted bytes are its own "raw" alone,
// never those of the area that stood at its place before.
TEST(JsonTest, AnAreaObjectIsAWholeArea) {
  // Three areas with tags; the first and the last with bytes no field
  // interprets, the second with none.
  PairImage image = ImageOf("Joe", 0, "");
  for (const char* tag : {"ONE", "TWO", "THREE"}) {
    AreaRec a = NewArea();
    SetWhole(a, ar::Title, std::string("Area ") + tag);
    a.Set(ar::Kind, kKindEcho);
    a.Set(ar::Tag, tag);
    a.Set(ar::OriginNumber, 4);
    image.areas.push_back(a);
  }
  image.areas[0].bytes[ar::ReservedTail] = 0x11;
  image.areas[2].bytes[ar::ReservedBytes] = 0x33;
  const AreaRec one = image.areas[0], two = image.areas[1], three = image.areas[2];
  const nlohmann::ordered_json dumped = nlohmann::ordered_json::parse(DumpJson(image))["areas"];
  ASSERT_TRUE(dumped[0].contains("raw"));
  ASSERT_FALSE(dumped[1].contains("raw"));

  AreaRec net = NewArea();
  SetWhole(net, ar::Title, "Net mail");
  AreaRec echo = NewArea();
  echo.Set(ar::Kind, kKindEcho);
  echo.Set(ar::Tag, "NEW.ECHO");
  AreaRec three_untagged = three;
  SetWhole(three_untagged, ar::Tag, "");
  nlohmann::ordered_json three_without_tag = dumped[2];
  three_without_tag.erase("Tag");

  const nlohmann::ordered_json title = {{"Title", "Net mail"}};
  const nlohmann::ordered_json tag = {{"Kind", 2}, {"Tag", "NEW.ECHO"}};
  struct Case {
    const char* name;
    nlohmann::ordered_json areas;
    std::vector<AreaRec> expected;
  } cases[] = {
      {"left out at the front", {title, dumped[0], dumped[1], dumped[2]}, {net, one, two, three}},
      {"left out in the middle", {dumped[0], tag, dumped[1], dumped[2]}, {one, echo, two, three}},
      {"left out at the end",
       {dumped[0], dumped[1], dumped[2], nlohmann::ordered_json::object()},
       {one, two, three, NewArea()}},
      {"a field left out of a dumped area",
       {dumped[0], dumped[1], three_without_tag},
       {one, two, three_untagged}},
      {"after the first area's deletion", {dumped[1], dumped[2]}, {two, three}},
      {"after a move to the end", {dumped[1], dumped[2], dumped[0]}, {two, three, one}},
      {"after a move to the front", {dumped[1], dumped[0], dumped[2]}, {two, one, three}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PairImage loaded = image;
    const nlohmann::ordered_json doc = {{"format", 1}, {"areas", c.areas}};
    ASSERT_FALSE(LoadJson(doc.dump(), loaded, NewArea));
    ASSERT_EQ(loaded.areas.size(), c.expected.size());
    for (size_t k = 0; k < c.expected.size(); ++k)
      EXPECT_EQ(fields::Hex(loaded.areas[k].bytes), fields::Hex(c.expected[k].bytes))
          << "area " << k;
    EXPECT_EQ(loaded.TavelBytes(), image.TavelBytes());
  }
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
