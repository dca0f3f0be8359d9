// The parser of a typed address. Whatever the text, parsing the text it
// rebuilds gives the same numbers and the same text again, and the canonical
// text of any address parses back to that address.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "config/records.h"
#include "settings/addresses.h"

namespace {

std::string Show(const tavel::Address4D& a) {
  return tavel::AddressText(a);
}

[[noreturn]] void Fail(const char* what, std::string_view text, const std::string& detail) {
  std::fprintf(stderr, "%s: \"%.*s\": %s\n", what, int(text.size()), text.data(), detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The field editor gives at most 23 characters; the parser takes any text.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tavel::Address4D first;
  std::string rebuilt;
  tavel::ParseAddressText(text, first, rebuilt);
  // The main address text is a string[255].
  if (rebuilt.size() > std::min<size_t>(size + 4, 255)) Fail("rebuilt text grew", text, rebuilt);
  if (!rebuilt.empty() && rebuilt.front() == ' ') Fail("leading blank kept", text, rebuilt);

  // A text cut at 255 characters may have lost a separator; below that the
  // rebuilt text is a fixed point.
  if (rebuilt.size() < 255) {
    tavel::Address4D second;
    std::string again;
    tavel::ParseAddressText(rebuilt, second, again);
    if (!(second == first))
      Fail("reparse changed numbers", text, Show(first) + " vs " + Show(second));
    if (again != rebuilt) Fail("reparse changed text", text, rebuilt + " vs " + again);
  }

  if (size >= 7) {
    tavel::Address4D a;
    a.zone = data[0];
    std::memcpy(&a.net, data + 1, 2);
    std::memcpy(&a.node, data + 3, 2);
    std::memcpy(&a.point, data + 5, 2);
    tavel::Address4D b;
    std::string canonical;
    tavel::ParseAddressText(Show(a), b, canonical);
    if (!(a == b) || canonical != Show(a)) Fail("canonical round trip", Show(a), Show(b));
  }
  return 0;
}
