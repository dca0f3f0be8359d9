// Typed text: read as a number, its leading blanks dropped, upper-cased.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavel {

// Text to integer: leading blanks, an optional sign, then decimal digits or
// "$" and hexadecimal digits, and nothing after. Anything else, the empty
// text, or a number beyond 32 bits gives 0.
int32_t StrToInt(std::string_view text);
// Whether the text reads as an integer by the same rules (a board number).
bool IsInteger(std::string_view text);
// The integer the text reads as by the same rules; nullopt when it reads as
// none.
std::optional<int32_t> ReadInteger(std::string_view text);

void TrimLeft(std::string& text);            // removes leading blanks (code 32 only)
std::string UpperCaseStr(std::string text);  // a-z to A-Z, nothing else

}  // namespace tavel
