// The whole configuration as one JSON object, and back: every field of both
// records under its own name, and the bytes the program does not interpret
// under "raw", so that any pair of files comes back byte for byte.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/records.h"
#include "store/image.h"

namespace tavel {

// The most JSON a configuration is read from: the largest one is well under
// 1 MB, and input past this is refused unread.
constexpr size_t kMaxJsonBytes = 16u << 20;

// The JSON text of the image (indented, ending in a line end).
std::string DumpJson(const PairImage& image);

// The first problem of a JSON text: where (".areas[3].Kind", jq's notation)
// and what.
struct JsonProblem {
  std::string path;
  std::string what;
};

// Reads the JSON text and applies it to `image`. A field of "params" left out
// keeps the image's value. Each object of "areas" is a whole area: what it
// leaves out is as `new_area` has it, and its uninterpreted bytes are those
// of its "raw" alone; without "areas" the areas stay as they are. The text is checked whole
// first; on a problem `image` is left unchanged and the problem returned.
std::optional<JsonProblem> LoadJson(std::string_view text, PairImage& image,
                                    const std::function<AreaRec()>& new_area);

// Where in `text` a problem of LoadJson stands, line and column from 1: the
// byte where a text that is not JSON stopped being read, else the value at
// the problem's path. nullopt when the text has no such value.
struct TextPlace {
  size_t line = 1;
  size_t column = 1;
};
std::optional<TextPlace> PlaceOf(std::string_view text, const JsonProblem& problem);

}  // namespace tavel
