// Pieces of the Global windows that other windows share: the text of an
// address line (a typed address is read by the store's ParseAddressText).
#pragma once

#include <string>
#include <string_view>

#include "config/records.h"
#include "store/values.h"

namespace tavel {

// The text of line `line` of the address list: 1 is " Main   : " and the main
// address text, 2-11 are " Aka nn : " and the numbers of AKA line - 1.
std::string AddressLineText(int line);

}  // namespace tavel
