// Inserting and deleting areas: the only places that change the number of
// areas, so the table stays ordered, within 200 areas and never empty.
#include <algorithm>

#include "areas/areas.h"
#include "platform/dos_names.h"
#include "screen/kit.h"
#include "session/state.h"
#include "store/fields.h"

namespace tavel {

namespace {

// A new area from a zeroed record, so no bytes of an earlier area survive.
AreaRec NewArea() {
  AreaRec rec{};
  DefaultArea(rec, dos::NewAreaPath(ProgramDir));
  return rec;
}

// A cyan question box with a black frame; restored by the caller from kDialogSlot.
void QuestionBox(int y1, int y2) {
  CopyScreen(kLiveScreen, kDialogSlot);
  DrawFrame(15, y1, 65, y2, kCyan, kBlack);
}

void WriteAt(int column, int row, int colour, std::string_view text) {
  TextColor(colour);
  GotoXY(column, row);
  Write(text);
}

}  // namespace

void InsertArea(int position, bool ask) {
  if (Areas.Full()) {
    ErrorBox(kDialogSlot, 28, "ERROR: Can't insert area!", Alert::kBeep, Params.Get(gp::NoSound));
    WholeScreen();
    return;
  }
  position = std::clamp(position, 1, Areas.Count() + 1);
  if (ask && position == Areas.Count()) {
    QuestionBox(11, 13);
    constexpr std::string_view kQuestion = "Insert Before or After current area (B/A) ? ";
    WriteAt(19, 12, kWhite, kQuestion);
    const int b = 19 + int(kQuestion.find("(B/A)")) + 1;
    for (;;) {
      int key = GetAnswerKey({{b, 12, 'B'}, {b + 2, 12, 'A'}});
      if (key == 'A' || key == 'a') {
        ++position;
        break;
      }
      if (key == 'B' || key == 'b') break;
      KeyBeep();
    }
    CopyScreen(kDialogSlot, kLiveScreen);
  }
  Areas.Insert(position, NewArea());
}

bool DeleteArea(int position) {
  if (position < 1 || position > Areas.Count()) return true;
  QuestionBox(10, 14);
  WriteAt(36, 11, kYellow, "WARNING !");
  constexpr std::string_view kQuestion = "Delete this area (Y/N) ? ";
  WriteAt(29, 13, kWhite, kQuestion);
  const int y = 29 + int(kQuestion.find("(Y/N)")) + 1;
  bool declined;
  for (;;) {
    int key = GetAnswerKey({{y, 13, 'Y'}, {y + 2, 13, 'N'}});
    if (key == kKeyEnter || key == 'Y' || key == 'y') {
      declined = false;
      break;
    }
    if (key == kKeyEsc || key == 'N' || key == 'n') {
      declined = true;
      break;
    }
    KeyBeep();
  }
  CopyScreen(kDialogSlot, kLiveScreen);
  if (declined) return true;
  if (Areas.Count() == 1)
    Areas[1] = NewArea();
  else
    Areas.Remove(position);
  return false;
}

}  // namespace tavel
