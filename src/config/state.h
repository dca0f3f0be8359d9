// The configuration in memory and the flags the editors share. It lives from
// loading to the end of the run; every editor changes it in place.
#pragma once

#include <cstdint>
#include <string>

#include "config/records.h"

namespace tavel {

struct MenuStateT {
  uint8_t bar = 1;      // a BarPosition: 1 File, 2 Global, 3 Origin, 4 Area, 5 Miscellaneous
  int file = 1;         // current item of the File menu
  int global = 1;       // of the Global menu
  int origins = 1;      // of the origins list
  int area_editor = 1;  // of the area editor
  int misc = 1;         // of the Miscellaneous menu
  void Reset() { *this = MenuStateT{}; }
};

extern GlobalParams Params;
extern std::string MainAddressText;  // the main address as last typed
extern AreaTable Areas;
extern std::string ProgramDir;  // directory of TAVEL.PRM: empty or ending in a backslash
extern std::string MailDir;     // directory of AREAS.PRM: empty or ending in a backslash
extern bool ConfigChanged;
extern bool Cancelled;
extern MenuStateT MenuState;

// Back to the state before loading: zeroed record, empty table, flags clear.
void ResetState();

// Beep, silenced by the NoSound switch: the answer to a key without meaning.
void KeyBeep();

// Text to integer: leading blanks, an optional sign, then decimal digits or
// "$" and hexadecimal digits, and nothing after. Anything else, the empty
// text, or a number beyond 32 bits gives 0.
int32_t StrToInt(std::string_view text);
// Whether the text reads as an integer by the same rules (a board number).
bool IsInteger(std::string_view text);

}  // namespace tavel
