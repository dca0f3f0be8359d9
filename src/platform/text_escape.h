// Texts from files shown on a terminal: control bytes escaped, so that a
// byte of a record can neither move the cursor nor switch the terminal's
// modes.
#pragma once

#include <string>
#include <string_view>

namespace tavel {

// `text` with every control character written as an escape: "\0" for NUL,
// "\xHH" for the other C0 codes, DEL and the C1 codes (whether raw or as
// UTF-8). Everything else stays as it is.
std::string EscapeControls(std::string_view text);

}  // namespace tavel
