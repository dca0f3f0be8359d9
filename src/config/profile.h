// File/Write To: the configuration as a readable text profile.
#pragma once

#include <string>
#include <vector>

namespace tavel {

// The profile lines of the configuration in memory, without line ends.
std::vector<std::string> ProfileLines();

// Asks for a file name, offers Append/Overwrite when it exists, and writes the
// profile. Failures are shown in a box; the program goes on.
void ExportProfile();

}  // namespace tavel
