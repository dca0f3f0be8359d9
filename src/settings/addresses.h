// Pieces of the Global windows that other windows share: the text of an
// address line and the parser of a typed address.
#pragma once

#include <string>
#include <string_view>

#include "config/records.h"

namespace tavel {

// The text of line `line` of the address list: 1 is " Main   : " and the main
// address text, 2-11 are " Aka nn : " and the numbers of AKA line - 1.
std::string AddressLineText(int line);

// Reads a typed address zone:net/node.point into `address`. Leading blanks
// are dropped; a missing ":" or "/" leaves that part empty, a missing "."
// makes the point 0; each part goes through StrToInt and keeps its low 8
// (zone) or 16 bits. `rebuilt` receives the text as the main address keeps
// it: the parts as typed between ":", "/" and ".", with ".0" when there was
// no point.
void ParseAddressText(std::string_view text, Address4D& address, std::string& rebuilt);

}  // namespace tavel
