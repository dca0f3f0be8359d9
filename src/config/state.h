// The state of a run, in a few objects: the configuration in memory, the
// directories of its files, the run's flags and the remembered menu
// positions. It lives from loading to the end of the run; every editor
// changes it in place. ResetState() puts all of it back in one call.
#pragma once

#include <cstdint>
#include <string>

#include "config/records.h"

namespace tavel {

// The two parameter files as they are being edited.
struct LoadedConfig {
  GlobalParams params;
  std::string main_address_text;  // the main address as last typed
  AreaTable areas;
};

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
  LoadedConfig config;
  ParamPlaces places;
  RunFlags flags;
  MenuStateT menu;
};
extern ProgramState State;

// The names the editors use: each is a part of State.
extern GlobalParams& Params;
extern std::string& MainAddressText;
extern AreaTable& Areas;
extern std::string& ProgramDir;
extern std::string& MailDir;
extern bool& ConfigChanged;
extern bool& Cancelled;
extern MenuStateT& MenuState;

// Back to the state before loading: zeroed record, empty table, flags clear.
void ResetState();

}  // namespace tavel
