/*
 * Turns typed text into stored values and back for addresses and area kinds, and applies the side
 * effects of switches. Both address readers split the text the same way. The strict one checks the
 * parts first, then hands the same text to the lenient one, which does the conversion. Nothing is
 * kept between calls; results go into the caller's address, string or record.
 */
#include "store/values.h"

#include <array>

#include "config/convert.h"
#include "platform/cp437.h"

namespace tavel {
namespace {

constexpr size_t kMaxMainText = 255;

// The part of `rest` before the first `sep`; `rest` loses it and the
// separator. Empty, and `rest` untouched, when there is no `sep`.
std::string TakePart(std::string& rest, char sep) {
  const size_t pos = rest.find(sep);
  if (pos == std::string::npos) return {};
  std::string part = rest.substr(0, pos);
  rest.erase(0, pos + 1);
  return part;
}

// Wraps instead of clamping: 40000 becomes -25536.
int16_t LowWord(int32_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(v));
}

// The four parts of a typed address, as the editor splits it.
struct AddressParts {
  std::string zone, net, node, point;
  bool has_point = false;
};

AddressParts SplitAddress(std::string_view text) {
  std::string rest(text);
  TrimLeft(rest);
  AddressParts p;
  // The order matters, as each call consumes the front of `rest`: "2:341/14.9" gives 2, 341, 14
  // and 9, while "341/14" leaves the zone empty and still finds the net.
  p.zone = TakePart(rest, ':');
  p.net = TakePart(rest, '/');
  const size_t dot = rest.find('.');
  p.has_point = dot != std::string::npos;
  p.node = p.has_point ? rest.substr(0, dot) : rest;
  if (p.has_point) p.point = rest.substr(dot + 1);
  return p;
}

// Position is the code less one, so "NetMail" at index 2 is kind 3; reordering the words would
// change what stored codes mean.
constexpr std::array<std::string_view, 4> kKindNames{"Local", "EchoMail", "NetMail", "Passthru"};

bool SameWord(std::string_view a, std::string_view b) {
  return AsciiLower(a) == AsciiLower(b);
}

}  // namespace

void ParseAddressText(std::string_view text, Address4D& address, std::string& rebuilt) {
  const AddressParts p = SplitAddress(text);
  address.zone = static_cast<uint8_t>(StrToInt(p.zone));
  address.net = LowWord(StrToInt(p.net));
  address.node = LowWord(StrToInt(p.node));
  address.point = p.has_point ? LowWord(StrToInt(p.point)) : int16_t{0};

  // Built from the typed parts, not the converted numbers, so a zone that wrapped still reads as
  // typed. A bare trailing dot stays and gets no 0.
  rebuilt = p.zone + ":" + p.net + "/" + p.node + (p.has_point ? "." + p.point : std::string(".0"));
  if (rebuilt.size() > kMaxMainText) rebuilt.resize(kMaxMainText);
}

std::optional<std::string> ReadAddress(std::string_view text, Address4D& address) {
  const AddressParts p = SplitAddress(text);
  struct Part {
    const char* name;
    const std::string& text;
    int32_t low, high;
  };
  const Part parts[] = {{"zone", p.zone, 0, 255},
                        {"net", p.net, -32768, 32767},
                        {"node", p.node, -32768, 32767},
                        {"point", p.point, -32768, 32767}};
  for (const Part& part : parts) {
    // Also covers an address without a point.
    if (part.text.empty()) continue;
    const auto v = ReadInteger(part.text);
    if (!v) return std::string("its ") + part.name + " \"" + part.text + "\" is not a number";
    if (*v < part.low || *v > part.high)
      return std::string("its ") + part.name + " " + part.text + " is outside " +
             std::to_string(part.low) + "-" + std::to_string(part.high);
  }
  std::string rebuilt;
  // Reached only once every part has passed, so a refusal leaves `address` untouched.
  ParseAddressText(text, address, rebuilt);
  return std::nullopt;
}

std::string_view KindName(uint8_t kind) {
  return kind >= kKindLocal && kind <= kKindPassthru ? kKindNames[kind - 1] : std::string_view();
}

std::optional<uint8_t> KindNamed(std::string_view word) {
  for (size_t k = 0; k < kKindNames.size(); ++k)
    if (SameWord(word, kKindNames[k])) return static_cast<uint8_t>(k + 1);
  return std::nullopt;
}

std::optional<std::string> SetSwitch(GlobalParams& p, ByteField f, bool on) {
  // Tested before any write, so a refusal changes nothing.
  if (f.offset == gp::SwapToEms.offset && on && p.Get(gp::SwapEnabled) == 0)
    return std::string("swapping to EMS needs swapping on (SwapEnabled)");
  if (f.offset == gp::SwapEnabled.offset) {
    if (!on) p.Set(gp::SwapToEms, 0);
    if (on && p.Get(gp::SwapEnabled) == 0) p.Set(gp::SwapToEms, 0);
    // Already on: returning here keeps an existing EMS choice, which only a change from off to on
    // clears.
    if (on && p.Get(gp::SwapEnabled) != 0) return std::nullopt;
  }
  p.Set(f, on ? 1 : 0);
  if (f.offset == gp::PutTearLine.offset && !on) p.Set(gp::PutPidLine, 1);
  if (f.offset == gp::PutPidLine.offset && !on) p.Set(gp::PutTearLine, 1);
  return std::nullopt;
}

}  // namespace tavel
