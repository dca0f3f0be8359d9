// Placeholder until the real implementation lands.
#include <string>
#include <string_view>
#include "config/profile.h"

namespace tavel {
void RunPlaceholderMenu(uint8_t& position, bool& escaped, int column, std::string_view title);
std::vector<std::string> ProfileLines() { return {}; }
void ExportProfile() {}
}  // namespace tavel
