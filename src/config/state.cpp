/*
 * Defines the single State object and binds the editors' short names to its parts, so both reach
 * the same storage.
 */
#include "config/state.h"

namespace tavel {

ProgramState State;

GlobalParams& Params = State.config.params;
std::string& MainAddressText = State.config.main_address_text;
AreaTable& Areas = State.config.areas;
std::string& ProgramDir = State.places.program_dir;
std::string& MailDir = State.places.mail_dir;
bool& ConfigChanged = State.flags.config_changed;
bool& Cancelled = State.flags.cancelled;
MenuStateT& MenuState = State.menu;

void ResetState() {
  // Assigning in place keeps the references above bound.
  State.config = LoadedConfig{};
  State.places = ParamPlaces{};
  State.flags = RunFlags{};
  State.menu = MenuStateT{};
}

}  // namespace tavel
