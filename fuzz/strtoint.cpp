// StrToInt and IsInteger against a reference built on std::from_chars, and
// the round trip of every 32-bit number through its decimal and hexadecimal
// texts.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "config/convert.h"

namespace {

// Peels the text from the left: blanks, at most one sign, an optional "$", then digits up to the
// very end. An empty result means the text is no number, which keeps "abc" apart from "0".
std::optional<int32_t> Reference(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  s.remove_prefix(first);
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Unsigned from_chars takes digits only: no sign, no blank, no prefix.
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // A number over 64 bits sets ec, and an end short of the text refuses trailing characters, as in
  // "12 ".
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  if (base == 16) {
    // Hexadecimal covers all 32-bit patterns, so "$FFFFFFFF" is -1; the unsigned subtraction
    // wraps, making "-$1" -1 as well.
    if (v > 0xFFFFFFFFull) return std::nullopt;
    const uint32_t bits = static_cast<uint32_t>(v);
    return static_cast<int32_t>(negative ? 0u - bits : bits);
  }
  // The negative side reaches one further: "-2147483648" passes, "2147483648" does not. Negating
  // in 64 bits keeps that extreme from overflowing.
  if (v > (negative ? 2147483648ull : 2147483647ull)) return std::nullopt;
  return static_cast<int32_t>(negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
}

// The view has no terminating zero, hence the explicit length; the abort is what the fuzzer
// registers as a failure.
[[noreturn]] void Fail(const char* what, std::string_view text, long long got, long long want) {
  std::fprintf(stderr, "%s: \"%.*s\" gave %lld, expected %lld\n", what, int(text.size()),
               text.data(), got, want);
  std::abort();
}

// StrToInt must give 0 for a refused text, so only IsInteger can show that refusal.
void Check(std::string_view text) {
  const std::optional<int32_t> want = Reference(text);
  const int32_t got = tavel::StrToInt(text);
  if (got != want.value_or(0)) Fail("StrToInt", text, got, want.value_or(0));
  if (tavel::IsInteger(text) != want.has_value())
    Fail("IsInteger", text, tavel::IsInteger(text), want.has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(text);

  // Any 32-bit pattern from the input survives its decimal and "$" texts.
  if (size >= 4) {
    uint32_t bits;
    std::memcpy(&bits, data, 4);
    const int32_t n = static_cast<int32_t>(bits);
    char hex[16];
    std::snprintf(hex, sizeof hex, "$%X", unsigned{bits});
    // For n = -1 these are "-1", "  -1", "$FFFFFFFF" and "+$FFFFFFFF".
    const std::string forms[] = {std::to_string(n), "  " + std::to_string(n), hex,
                                 std::string("+") + hex};
    for (const std::string& form : forms) {
      if (tavel::StrToInt(form) != n) Fail("round trip", form, tavel::StrToInt(form), n);
      if (!tavel::IsInteger(form)) Fail("IsInteger round trip", form, 0, 1);
    }
  }
  return 0;
}
