// File / Write To: the dialogs around the profile writer.
#pragma once

namespace tavel {

// Asks for a file name, offers Append/Overwrite when it exists, and writes the
// profile. Failures are shown in a box; the program goes on.
void ExportProfile();

}  // namespace tavel
