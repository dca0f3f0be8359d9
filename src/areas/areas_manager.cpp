// Placeholder until the real implementation lands.
#include <string>
#include <string_view>
#include "areas/areas.h"

namespace tavel {
void RunPlaceholderMenu(uint8_t& position, bool& escaped, int column, std::string_view title);
void AreasManager(uint8_t& p, bool& e) { RunPlaceholderMenu(p, e, 45, " Area "); }
}  // namespace tavel
