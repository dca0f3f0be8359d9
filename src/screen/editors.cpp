// Placeholder until the real implementation lands.
#include <string>
#include <string_view>
#include "screen/editors.h"

namespace tavel {
void RunPlaceholderMenu(uint8_t& position, bool& escaped, int column, std::string_view title);
void EditField(int, int, int, int, int, std::string_view, std::string&, bool& escaped, bool& up_ends) { escaped = true; up_ends = false; }
void LineEditor(std::string_view, std::string&, bool& escaped) { escaped = true; }
}  // namespace tavel
