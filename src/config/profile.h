// The configuration as a readable text profile (File / Write To and
// --export write it).
#pragma once

#include <string>
#include <vector>

namespace tavel {

// The profile lines of the configuration in memory, without line ends.
std::vector<std::string> ProfileLines();

}  // namespace tavel
