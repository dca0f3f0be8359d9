// Placeholder Area menu until the areas manager lands.
#include "areas/areas.h"

#include <string_view>

namespace tavel {

void RunPlaceholderMenu(uint8_t& position, bool& escaped, int column, std::string_view title);

void AreasManager(uint8_t& position, bool& escaped) {
  RunPlaceholderMenu(position, escaped, 45, " Area ");
}

}  // namespace tavel
