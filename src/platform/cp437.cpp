/*
 * Converts between code page 437 bytes, Unicode characters, UTF-8 and plain ASCII through fixed
 * tables. The reverse table is filled from Cp437ToUnicode itself, so the two directions cannot
 * drift apart when an entry changes. The UTF-8 functions handle one character per call; a caller
 * loops over its text and moves on by the returned length after a good character. Apart from the
 * reverse table, built once and then constant, no state is kept.
 */
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tavel {
namespace {

constexpr char32_t kLow[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Indexed by byte - 128: byte 225 is entry 97, U+00DF.
constexpr char32_t kHigh[128] = {
    // 128
    0x00C7,
    0x00FC,
    0x00E9,
    0x00E2,
    0x00E4,
    0x00E0,
    0x00E5,
    0x00E7,
    0x00EA,
    0x00EB,
    0x00E8,
    0x00EF,
    0x00EE,
    0x00EC,
    0x00C4,
    0x00C5,
    // 144
    0x00C9,
    0x00E6,
    0x00C6,
    0x00F4,
    0x00F6,
    0x00F2,
    0x00FB,
    0x00F9,
    0x00FF,
    0x00D6,
    0x00DC,
    0x00A2,
    0x00A3,
    0x00A5,
    0x20A7,
    0x0192,
    // 160
    0x00E1,
    0x00ED,
    0x00F3,
    0x00FA,
    0x00F1,
    0x00D1,
    0x00AA,
    0x00BA,
    0x00BF,
    0x2310,
    0x00AC,
    0x00BD,
    0x00BC,
    0x00A1,
    0x00AB,
    0x00BB,
    // 176
    0x2591,
    0x2592,
    0x2593,
    0x2502,
    0x2524,
    0x2561,
    0x2562,
    0x2556,
    0x2555,
    0x2563,
    0x2551,
    0x2557,
    0x255D,
    0x255C,
    0x255B,
    0x2510,
    // 192
    0x2514,
    0x2534,
    0x252C,
    0x251C,
    0x2500,
    0x253C,
    0x255E,
    0x255F,
    0x255A,
    0x2554,
    0x2569,
    0x2566,
    0x2560,
    0x2550,
    0x256C,
    0x2567,
    // 208
    0x2568,
    0x2564,
    0x2565,
    0x2559,
    0x2558,
    0x2552,
    0x2553,
    0x256B,
    0x256A,
    0x2518,
    0x250C,
    0x2588,
    0x2584,
    0x258C,
    0x2590,
    0x2580,
    // 224
    0x03B1,
    0x00DF,
    0x0393,
    0x03C0,
    0x03A3,
    0x03C3,
    0x00B5,
    0x03C4,
    0x03A6,
    0x0398,
    0x03A9,
    0x03B4,
    0x221E,
    0x03C6,
    0x03B5,
    0x2229,
    // 240
    0x2261,
    0x00B1,
    0x2265,
    0x2264,
    0x2320,
    0x2321,
    0x00F7,
    0x2248,
    0x00B0,
    0x2219,
    0x00B7,
    0x221A,
    0x207F,
    0x00B2,
    0x25A0,
    0x00A0,
};

// Nearest ASCII for 0-31 and 128-255; 32-126 stand for themselves, 127 (a
// house) becomes '^'.
constexpr char kAsciiLow[] = " oo****.#o#*****><|!PS-|^v><L-^v";
// Same index as kHigh, so both must keep the same order: byte 196, a horizontal line, is entry 68,
// '-'.
constexpr char kAsciiHigh[] =
    "CueaaaaceeeiiiAA"   // 128
    "EaAooouuyOUcLYPf"   // 144
    "aiounNao?--//!<>"   // 160
    "###|++++++|+++++"   // 176
    "++++-++++++++=++"   // 192
    "+++++++++++#####"   // 208
    "aBGpEsutOOOd8oen"   // 224
    "=+><||/~o..vn2# ";  // 240
// The sizes include the closing NUL: 32 + 1 and 128 + 1. A character lost from a row would shift
// the replacement of the bytes after it.
static_assert(sizeof kAsciiLow == 33 && sizeof kAsciiHigh == 129);

// Unicode -> byte, sorted by character for binary search.
struct Reverse {
  // Bytes 1-255 plus three look-alikes; another look-alike needs a larger bound, or the
  // constructor writes past the array.
  std::array<std::pair<char32_t, uint8_t>, 255 + 3> entries{};
  size_t size = 0;
  Reverse() {
    // Byte 0 is left out, so U+0000 has no entry and callers that accept it must handle it
    // themselves.
    for (int b = 1; b < 256; ++b)
      entries[size++] = {Cp437ToUnicode(static_cast<uint8_t>(b)), static_cast<uint8_t>(b)};
    // Look-alikes that keyboards produce for the same glyph.
    entries[size++] = {0x03B2, 225};  // Greek small beta
    entries[size++] = {0x03BC, 230};  // Greek small mu
    entries[size++] = {0x2126, 234};  // ohm sign
    std::sort(entries.begin(), entries.begin() + size);
  }
};

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) {
  if (byte < 32) return kLow[byte];
  // Tested before the ASCII range, which would otherwise return U+007F.
  if (byte == 127) return 0x2302;
  if (byte < 128) return byte;
  return kHigh[byte - 128];
}

// Control characters give -1, as their bytes show glyphs instead: U+000A is not found, while
// U+25D9 gives 10.
int UnicodeToCp437(char32_t ch) {
  if (ch >= 32 && ch < 127) return static_cast<int>(ch);
  static const Reverse reverse;
  auto end = reverse.entries.begin() + reverse.size;
  // With 0 as its second half the probe sorts before any entry for `ch`, so the search lands on
  // that entry if there is one.
  auto it = std::lower_bound(reverse.entries.begin(), end, std::pair<char32_t, uint8_t>{ch, 0});
  if (it == end || it->first != ch) return -1;
  return it->second;
}

char Cp437ToAscii(uint8_t byte) {
  if (byte < 32) return kAsciiLow[byte];
  if (byte == 127) return '^';
  if (byte < 128) return static_cast<char>(byte);
  return kAsciiHigh[byte - 128];
}

// Reads s[0] unchecked, so `s` must not be empty. Example: C3 A9 starts with 3, then (3 << 6) |
// 0x29 gives U+00E9, length 2.
Utf8Char DecodeUtf8Char(std::string_view s) {
  const auto b = static_cast<uint8_t>(s[0]);
  if (b < 0x80) return {Utf8Char::kOk, b, 1};
  size_t len;
  char32_t ch;
  // C0 and C1 could only begin overlong two-byte forms; leaving them out here is why the overlong
  // test below covers just lengths 3 and 4.
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    ch = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    ch = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    ch = b & 0x07;
  } else {
    return {Utf8Char::kInvalid, 0, 1};  // a continuation byte or no lead byte
  }
  for (size_t i = 1; i < len; ++i) {
    if (i >= s.size()) return {Utf8Char::kIncomplete, 0, s.size()};
    const auto c = static_cast<uint8_t>(s[i]);
    // The breaking byte is not counted, so it can start the next character: E2 41 drops one byte
    // and keeps the 'A'.
    if ((c & 0xC0) != 0x80) return {Utf8Char::kInvalid, 0, i};
    ch = (ch << 6) | (c & 0x3F);
  }
  // Examples: E0 80 80 gives 0, overlong; ED A0 80 gives U+D800, a surrogate; F4 90 80 80 gives
  // 0x110000, too large.
  const bool overlong = (len == 3 && ch < 0x800) || (len == 4 && ch < 0x10000);
  const bool invalid = ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF);
  if (overlong || invalid) return {Utf8Char::kInvalid, 0, len};
  return {Utf8Char::kOk, ch, len};
}

// Picks the length by value and does not check for surrogates or the upper limit; that is the
// caller's part. U+2551 becomes E2 95 91.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string Cp437ToUtf8(std::string_view s) {
  std::string out;
  for (char ch : s) AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(ch)));
  return out;
}

// Explicit ranges instead of toupper keep the result independent of the locale.
std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

}  // namespace tavel
