// The configuration as a readable text profile (File / Write To and
// --export write it).
#pragma once

#include <string>
#include <vector>

#include "store/image.h"

namespace tavel {

// The profile lines of `pair`, without line ends; the main address is
// written as `main_address_text` gives it (the text last typed).
std::vector<std::string> ProfileLines(const PairImage& pair, const std::string& main_address_text);

}  // namespace tavel
