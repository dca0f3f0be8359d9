#include "platform/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace tavel {
namespace {

// The C library's own IBM437 converter, an independent table for 32-255.
char32_t SystemCp437(uint8_t byte) {
  iconv_t cd = iconv_open("UTF-32LE", "IBM437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0xFFFFFFFF;
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[4] = {};
  char* ip = in;
  char* op = reinterpret_cast<char*>(out);
  size_t il = 1, ol = 4;
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return 0xFFFFFFFF;
  return out[0] | (out[1] << 8) | (out[2] << 16) | (char32_t(out[3]) << 24);
}

TEST(Cp437, PrintableHalfMatchesTheSystemTable) {
  if (SystemCp437('A') != U'A') GTEST_SKIP() << "no IBM437 converter";
  for (int b = 32; b < 256; ++b) {
    if (b == 127) continue;
    EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(b)), SystemCp437(static_cast<uint8_t>(b)))
        << "byte " << b;
  }
}

TEST(Cp437, ControlCodesShowTheirPcGlyphs) {
  const std::pair<int, char32_t> cases[] = {
      {0, 0},     {1, U'☺'},  {2, U'☻'},  {3, U'♥'},  {4, U'♦'},   {5, U'♣'},  {6, U'♠'},
      {7, U'•'},  {8, U'◘'},  {9, U'○'},  {10, U'◙'}, {11, U'♂'},  {12, U'♀'}, {13, U'♪'},
      {14, U'♫'}, {15, U'☼'}, {16, U'►'}, {17, U'◄'}, {18, U'↕'},  {19, U'‼'}, {20, U'¶'},
      {21, U'§'}, {22, U'▬'}, {23, U'↨'}, {24, U'↑'}, {25, U'↓'},  {26, U'→'}, {27, U'←'},
      {28, U'∟'}, {29, U'↔'}, {30, U'▲'}, {31, U'▼'}, {127, U'⌂'},
  };
  for (auto [b, ch] : cases) EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(b)), ch) << b;
}

TEST(Cp437, EveryByteRoundTrips) {
  for (int b = 1; b < 256; ++b)
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b) << "byte " << b;
}

TEST(Cp437, CharactersWithoutAByte) {
  for (char32_t ch : {U'€', U'Ā', U'\U0001F600', char32_t(0x7F), char32_t(0x85)})
    EXPECT_EQ(UnicodeToCp437(ch), -1) << uint32_t(ch);
}

TEST(Cp437, AsciiFallbackIsPrintableAndNear) {
  for (int b = 0; b < 256; ++b) {
    char a = Cp437ToAscii(static_cast<uint8_t>(b));
    EXPECT_TRUE(a >= 32 && a <= 126) << "byte " << b;
    if (b >= 32 && b < 127) {
      EXPECT_EQ(a, b);
    }
  }
  // Lines become - | = and corners +, shades and blocks #, letters lose
  // their accents.
  const std::pair<int, char> cases[] = {{196, '-'}, {179, '|'}, {186, '|'}, {205, '='},
                                        {218, '+'}, {188, '+'}, {197, '+'}, {176, '#'},
                                        {219, '#'}, {130, 'e'}, {142, 'A'}, {164, 'n'},
                                        {24, '^'},  {25, 'v'},  {255, ' '}, {0, ' '}};
  for (auto [b, a] : cases) EXPECT_EQ(Cp437ToAscii(static_cast<uint8_t>(b)), a) << b;
}

// The one UTF-8 decoder the key decoder and the file names share: each
// sequence, its character or how many bytes go.
TEST(Utf8, DecodesOneCharacterByTheStrictRules) {
  using S = Utf8Char::Status;
  const struct {
    std::string bytes;
    S status;
    char32_t ch;
    size_t length;
  } cases[] = {
      {"A", S::kOk, U'A', 1},
      {"\xC3\xA9x", S::kOk, U'\u00E9', 2},
      {"\xE2\x96\x91", S::kOk, U'\u2591', 3},
      {"\xF0\x9F\x98\x80", S::kOk, U'\U0001F600', 4},
      {"\xF4\x8F\xBF\xBF", S::kOk, U'\U0010FFFF', 4},
      {"\x80", S::kInvalid, 0, 1},              // a continuation byte alone
      {"\xC0\xAF", S::kInvalid, 0, 1},          // C0 and C1 only lead overlong forms
      {"\xF5\x80\x80\x80", S::kInvalid, 0, 1},  // past U+10FFFF by its lead byte
      {"\xE2\x96x", S::kInvalid, 0, 2},         // broken: the bytes before the break go
      {"\xE0\x80\xAF", S::kInvalid, 0, 3},      // overlong
      {"\xF0\x80\x80\xAF", S::kInvalid, 0, 4},  // overlong
      {"\xED\xA0\x80", S::kInvalid, 0, 3},      // a surrogate
      {"\xF4\x90\x80\x80", S::kInvalid, 0, 4},  // past U+10FFFF
      {"\xE2\x96", S::kIncomplete, 0, 2},
      {"\xF0", S::kIncomplete, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const Utf8Char got = DecodeUtf8Char(c.bytes);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.length, c.length);
    if (c.status == S::kOk) {
      EXPECT_EQ(got.ch, c.ch);
    }
  }
}

}  // namespace
}  // namespace tavel
