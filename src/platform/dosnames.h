// What a DOS name can stand for besides a file: a pattern, or a device.
#pragma once

#include <string_view>

namespace tavel::dos {

// Whether the last part of `dos_path` is a DOS device (CON, PRN, AUX, NUL,
// COM1-COM4, LPT1-LPT3) as DOS recognises one: in any directory, in any case,
// with any extension ("NUL.TXT") and with a trailing colon ("PRN:").
bool NamesDevice(std::string_view dos_path);

// Whether `dos_path` can name a file to create: its last part is not empty,
// holds no "*" or "?", and is not a device.
bool NamesPlainFile(std::string_view dos_path);

}  // namespace tavel::dos
