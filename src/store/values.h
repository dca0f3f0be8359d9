// The rules the screen's editors apply to a value they are given, for every
// front end that sets one: how a typed address reads, the words of the
// kinds of area, and what switching a switch does to its neighbours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/records.h"

namespace tavel {

// Reads a typed address zone:net/node.point into `address`. Leading blanks
// are dropped; a missing ":" or "/" leaves that part empty, a missing "."
// makes the point 0; each part goes through StrToInt and keeps its low 8
// (zone) or 16 bits. `rebuilt` receives the text as the main address keeps
// it: the parts as typed between ":", "/" and ".", with ".0" when there was
// no point.
void ParseAddressText(std::string_view text, Address4D& address, std::string& rebuilt);

// The same reading of a text that must mean what it says: every part empty
// (0) or a number that fits its field (zone 0-255, the others -32768-32767).
// nullopt, and `address` set, when it does; else why not.
std::optional<std::string> ReadAddress(std::string_view text, Address4D& address);

// The word of a kind of area ("Local", "EchoMail", "NetMail", "Passthru"),
// empty for a code that is none of them; and the kind a word names, in any
// case.
std::string_view KindName(uint8_t kind);
std::optional<uint8_t> KindNamed(std::string_view word);

// Switches a switch of the record as the Miscellaneous menu does: the tear
// line and the PID line are never both off (switching one off switches the
// other on); swapping switched off leaves no EMS swap behind, switched on
// it swaps to disk. EMS is only set while swapping is on: nullopt when the
// switch is set, else why not (the record unchanged).
std::optional<std::string> SetSwitch(GlobalParams& params, ByteField field, bool on);

}  // namespace tavel
