/*
 * Holds the run's one shared state object and binds the editors' names to its parts, so a write
 * through either is seen by both.
 */
#include "session/state.h"

#include "screen/kit.h"

namespace tavel {

ProgramState State;

GlobalParams& Params = State.pair.params;
std::string& MainAddressText = State.main_address_text;
namespace {
AreaTable g_areas(State.pair.areas);

// The key beep asks the record's No Sound switch at each beep.
bool NoSoundOn() {
  return Params.Get(gp::NoSound) != 0;
}
// The constant exists for its initialiser, which registers the switch during start-up.
[[maybe_unused]] const bool kSoundSwitchBound = (SetKeyBeepSwitch(NoSoundOn), true);
}  // namespace
AreaTable& Areas = g_areas;
std::string& ProgramDir = State.places.program_dir;
std::string& MailDir = State.places.mail_dir;
bool& ConfigChanged = State.flags.config_changed;
bool& Cancelled = State.flags.cancelled;
MenuStateT& MenuState = State.menu;

// Assigns into the existing members, so the references above stay bound to them.
void ResetState() {
  State.pair = PairImage{};
  State.main_address_text.clear();
  State.places = ParamPlaces{};
  State.flags = RunFlags{};
  State.menu = MenuStateT{};
}

}  // namespace tavel
