// The full-screen program's run state: the configuration being edited (the
// store's PairImage, the one form of it both front ends share), the main
// address as typed, the directories of its files, the run's flags and the
// remembered menu positions. It lives from loading to the end of the run;
// every editor changes it in place. ResetState() puts all of it back in one
// call. Only the full-screen program's menus and its main loop include it.
#pragma once

#include <cstdint>
#include <string>

#include "config/records.h"
#include "store/image.h"

namespace tavel {

// Where the two files are.
struct ParamPlaces {
  std::string program_dir;  // directory of TAVEL.PRM: empty or ending in a backslash
  std::string mail_dir;     // directory of AREAS.PRM: empty or ending in a backslash
};

struct RunFlags {
  bool config_changed = false;  // the configuration differs from the files
  bool cancelled = false;       // the loading or the leaving was called off
};

struct MenuStateT {
  uint8_t bar = 1;      // a BarPosition: 1 File, 2 Global, 3 Origin, 4 Area, 5 Miscellaneous
  int file = 1;         // current item of the File menu
  int global = 1;       // of the Global menu
  int origins = 1;      // of the origins list
  int area_editor = 1;  // of the area editor
  int misc = 1;         // of the Miscellaneous menu
  void Reset() { *this = MenuStateT{}; }
};

struct ProgramState {
  PairImage pair;                 // the two files as they are being edited
  std::string main_address_text;  // the main address as last typed
  ParamPlaces places;
  RunFlags flags;
  MenuStateT menu;
};
extern ProgramState State;

// The names the editors use: each is a part of State (Areas the table of
// State.pair's areas).
extern GlobalParams& Params;
extern std::string& MainAddressText;
extern AreaTable& Areas;
extern std::string& ProgramDir;
extern std::string& MailDir;
extern bool& ConfigChanged;
extern bool& Cancelled;
extern MenuStateT& MenuState;

// Back to the state before loading: zeroed record, no areas, flags clear.
void ResetState();

}  // namespace tavel
