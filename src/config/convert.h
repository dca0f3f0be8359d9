// Typed text read as a number.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavel {

// Text to integer: leading blanks, an optional sign, then decimal digits or
// "$" and hexadecimal digits, and nothing after. Anything else, the empty
// text, or a number beyond 32 bits gives 0.
int32_t StrToInt(std::string_view text);
// Whether the text reads as an integer by the same rules (a board number).
bool IsInteger(std::string_view text);

}  // namespace tavel
