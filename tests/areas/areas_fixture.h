// Shared pieces of the Area menu tests: a table of named areas and readers of
// the areas list on the screen.
#pragma once

#include <string>
#include <vector>

#include "areas/areas.h"
#include "store/fields.h"
#include "support/screen_test.h"

namespace tavel::test {

class AreasTest : public ScreenTest {
 protected:
  // Appends one area per title (paths and other fields as a new area's).
  void AddAreas(const std::vector<std::string>& titles) {
    for (const std::string& t : titles) {
      AreaRec r{};
      DefaultArea(r, ProgramDir);
      r.Set(ar::Title, t);
      Areas.Append(r);
    }
  }
  void AddAreas(int n) {
    std::vector<std::string> titles;
    for (int i = 1; i <= n; ++i) titles.push_back("Area " + std::to_string(i));
    AddAreas(titles);
  }
  static std::vector<std::string> Titles() {
    std::vector<std::string> t;
    for (int k = 1; k <= Areas.Count(); ++k) t.push_back(Areas[k].Get(ar::Title));
    return t;
  }
  static bool IsNewArea(const AreaRec& a) {
    AreaRec fresh{};
    DefaultArea(fresh, ProgramDir);
    return a == fresh;
  }

  // Runs the manager on `keys`; true when it returned, false when it still
  // waited for a key when they ran out.
  bool RunManager(const std::string& keys, uint8_t* position = nullptr, bool* escaped = nullptr) {
    host.Keys(keys);
    uint8_t p = 4;
    bool e = false;
    const bool returned = Run([&] { AreasManager(p, e); });
    if (position) *position = p;
    if (escaped) *escaped = e;
    return returned;
  }

  // The list: screen row of the bar (0 when no row or more than one shows
  // it), and the area number written on a list row (0 for a blank row).
  static uint8_t BarAttr() { return Attr(kBlue, kLightGrey); }
  static int BarRow() {
    int found = 0;
    for (int row = 3; row <= 20; ++row) {
      if (AttrAt(27, row) != BarAttr()) continue;
      if (found) return 0;
      found = row;
    }
    return found;
  }
  static int NumberOnRow(int row) {
    std::string digits = TextAt(28, row, 3);
    return digits == "   " ? 0 : std::stoi(digits);
  }
  // The track row (4-19) holding the thumb; 0 when not exactly one does.
  static int ThumbRow() {
    int found = 0;
    for (int row = 4; row <= 19; ++row) {
      if (CharAt(73, row) != 219) continue;
      if (found) return 0;
      found = row;
    }
    return found;
  }
};

}  // namespace tavel::test
