// The pull-down menus of the menu bar besides File. Each takes the menu-bar
// position and an escape flag: it returns after Left or Right with the
// position moved by one (wrapping), or after Esc with the flag set, always
// with the desktop of kDesktopSlot restored and the whole-screen window.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavel {

void GlobalMenu(uint8_t& position, bool& escaped);         // position 2
void OriginsManager(uint8_t& position, bool& escaped);     // position 3
void MiscellaneousMenu(uint8_t& position, bool& escaped);  // position 5

// Global menu windows.
void AddressesEditor();
void DomainsEditor();
void DirectoriesEditor();

// The pickers of the area editor: they return the chosen number, or
// `current` when the operator leaves with Esc.
int PickAddress(int current);  // 0 main address, 1-10 AKAs
int PickOrigin(int current);   // 1-10

// The main address and the ten AKAs, one per row from (column, first_row) of
// the current window: " Main   : " then the main address text, then
// " Aka nn : " and AKA n. The line of `highlighted` (1-11, 0 none) in the
// highlight colours. Each row is cleared to the window's right edge.
void DrawAddressLines(int column, int first_row, int highlighted);

}  // namespace tavel
