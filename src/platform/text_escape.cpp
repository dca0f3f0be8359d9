#include "platform/text_escape.h"

#include "platform/cp437.h"

namespace tavel {
namespace {

void PutHex(std::string& out, std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  for (unsigned char c : bytes) {
    out += "\\x";
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
}

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const Utf8Char c = DecodeUtf8Char(text.substr(i));
    if (c.status == Utf8Char::kOk) {
      const std::string_view bytes = text.substr(i, c.length);
      if (c.ch == 0)
        out += "\\0";
      else if (IsControl(c.ch))
        PutHex(out, bytes);
      else
        out.append(bytes);
      i += c.length;
      continue;
    }
    // A byte that is no character: a lone C1 byte could still act as one on
    // a terminal that reads 8-bit controls.
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80 && b <= 0x9F)
      PutHex(out, text.substr(i, 1));
    else
      out.push_back(char(b));
    ++i;
  }
  return out;
}

}  // namespace tavel
