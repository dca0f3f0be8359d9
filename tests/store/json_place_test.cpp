// Where a problem of the JSON stands in the text: the line and column of the
// value at the problem's path, through nested objects and arrays, keys that
// need quoting and strings holding brackets, quotes and commas; the byte
// where a text that is not JSON stopped being read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/json.h"

namespace tavel::test {
namespace {

TEST(JsonPlaceTest, TheLineAndColumnOfTheValueAtAPath) {
  const std::string text =
      "{\n"
      "  \"format\": 1,\n"
      "  \"params\": {\"SysOp\": \"a \\\"]}, b\", \"Akas\": [\"1:1/1\", [], {}, \"2:2/2\"]},\n"
      "  \"odd key\": {\"x\": [[0, 1], [2, 3]]},\n"
      "  \"areas\": [\n"
      "    {\"Kind\": 300}\n"
      "  ]\n"
      "}\n";
  struct Case {
    std::string path;
    size_t line, column;  // 0: no such value
  };
  const std::vector<Case> cases = {
      {".", 1, 1},
      {".format", 2, 13},
      {".params.SysOp", 3, 23},
      {".params.Akas[0]", 3, 45},
      {".params.Akas[3]", 3, 62},
      {".params.Akas[4]", 0, 0},
      {"[\"odd key\"].x[1][0]", 4, 30},
      {".areas[0].Kind", 6, 14},
      {".areas[0]", 6, 5},
      {".areas[1]", 0, 0},
      {".missing", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto place = PlaceOf(text, {c.path, "what"});
    if (c.line == 0) {
      EXPECT_FALSE(place);
      continue;
    }
    ASSERT_TRUE(place);
    EXPECT_EQ(place->line, c.line);
    EXPECT_EQ(place->column, c.column);
  }
}

TEST(JsonPlaceTest, TextThatIsNotJsonIsPlacedWhereReadingStopped) {
  const auto place = PlaceOf("{\n  \"format\": 1,\n  oops\n}\n", {".", "not JSON"});
  ASSERT_TRUE(place);
  EXPECT_EQ(place->line, 3u);
  EXPECT_EQ(place->column, 3u);
}

}  // namespace
}  // namespace tavel::test
