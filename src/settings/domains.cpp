// Placeholder until the real implementation lands.
#include <string>
#include <string_view>
#include "settings/menus.h"

namespace tavel {
void RunPlaceholderMenu(uint8_t& position, bool& escaped, int column, std::string_view title);
void DomainsEditor() {}
}  // namespace tavel
