/*
 * Reads typed text as a 32-bit integer, and trims and upper-cases text. The three number functions
 * share ParseInteger, so they agree on what a number is and differ only in how they answer for a
 * text that is none.
 */
#include "config/convert.h"

#include <cstdint>

#include "platform/cp437.h"

namespace tavel {

namespace {

// Parses the whole text; false for anything that is not an integer.
bool ParseInteger(std::string_view s, int32_t& out) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  if (i < s.size() && s[i] == '$') {
    ++i;
    if (i >= s.size()) return false;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
      char c = s[i];
      int d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        return false;
      v = v * 16 + uint64_t(d);
      // Tested after each digit, so v stays below 2^36 and cannot wrap, however long the text.
      if (v > 0xFFFFFFFFull) return false;
    }
    // Hexadecimal covers the full 32 bits; the sign applies to the bit pattern.
    uint32_t bits = static_cast<uint32_t>(v);
    // Unsigned negation wraps by definition: "-$1" gives the bits FFFFFFFF, which is -1, the same
    // as "$FFFFFFFF".
    if (negative) bits = 0u - bits;
    out = static_cast<int32_t>(bits);
    return true;
  }
  if (i >= s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    // Lets 2147483648 pass, since with a minus sign it is INT32_MIN; without one the range test
    // below refuses it.
    if (v > int64_t{INT32_MAX} + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

int32_t StrToInt(std::string_view text) {
  int32_t v = 0;
  return ParseInteger(text, v) ? v : 0;
}

bool IsInteger(std::string_view text) {
  int32_t v = 0;
  return ParseInteger(text, v);
}

std::optional<int32_t> ReadInteger(std::string_view text) {
  int32_t v = 0;
  if (!ParseInteger(text, v)) return std::nullopt;
  return v;
}

void TrimLeft(std::string& text) {
  size_t n = 0;
  while (n < text.size() && text[n] == ' ') ++n;
  text.erase(0, n);
}

std::string UpperCaseStr(std::string text) {
  return AsciiUpper(text);
}

}  // namespace tavel
