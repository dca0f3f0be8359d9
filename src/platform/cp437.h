// Code page 437: the character set of the screen image and of the key bytes.
// Maps each byte to the Unicode character it shows (the glyphs of 1-31 and
// 127 included), Unicode back to the byte, and each byte to the nearest
// ASCII character for terminals that cannot show it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavel {

// The Unicode character shown for `byte` (0 is U+0000, shown as a blank).
char32_t Cp437ToUnicode(uint8_t byte);
// The byte that shows `ch`, or -1 when code page 437 has none. A few look-alike
// characters (Greek beta for sharp s, micro sign and Greek mu) share a byte.
int UnicodeToCp437(char32_t ch);
// The nearest printable ASCII character (32-126) for `byte`.
char Cp437ToAscii(uint8_t byte);

// One UTF-8 character at the start of a non-empty text, by the strict rules:
// no overlong forms, no surrogates, nothing past U+10FFFF.
struct Utf8Char {
  enum Status { kOk, kInvalid, kIncomplete };
  Status status;
  char32_t ch;    // kOk: the character
  size_t length;  // kOk: its bytes. kInvalid: the bytes to drop: the lead
                  // byte alone when it leads nothing, the bytes before the one
                  // that breaks the sequence, or the whole of an overlong form,
                  // a surrogate or a code point past U+10FFFF. kIncomplete:
                  // the whole text, a sequence cut off at its end.
};
Utf8Char DecodeUtf8Char(std::string_view s);

// Appends `c` to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t c);
// Code page 437 text as UTF-8, each byte as the character it shows.
std::string Cp437ToUtf8(std::string_view s);

// `s` with a-z as A-Z and every other byte as it is, as DOS compares names
// and mail programs compare echo tags.
std::string AsciiUpper(std::string_view s);
// And A-Z as a-z: the words of options and keywords, in any case.
std::string AsciiLower(std::string_view s);

}  // namespace tavel
