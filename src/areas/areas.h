// The Area menu: the areas manager and its dialogs.
#pragma once

#include <cstdint>

namespace tavel {

void AreasManager(uint8_t& position, bool& escaped);  // position 4

}  // namespace tavel
