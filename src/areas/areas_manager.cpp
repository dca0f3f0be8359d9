// The areas manager: the scrolling list of all areas with its bar, scroll bar
// and side panel, from which areas are edited, inserted, deleted, moved and
// imported.
#include <algorithm>
#include <string>

#include "areas/areas.h"
#include "screen/kit.h"
#include "screen/menu.h"
#include "session/state.h"

namespace tavel {

namespace {

constexpr int kRows = 18;        // list rows, on screen rows 3-20
constexpr int kListColumn = 27;  // the list spans columns 27-72
constexpr int kListWidth = 46;
constexpr int kScrollColumn = 73;  // the list frame's right side
constexpr int kTrackRows = 16;     // the track between the arrows, rows 4-19

Colours EntryColours() {
  return {kWhite, kBlack};
}
Colours TrackColours() {
  return MonoDisplay() ? Colours{kLightGrey, kBlack} : Colours{kYellow, kMagenta};
}
Colours ArrowColours() {
  return MonoDisplay() ? Colours{kBlack, kLightGrey} : Colours{kYellow, kMagenta};
}

void PutAt(int column, int row, Colours colours, std::string_view text) {
  Use(colours);
  GotoXY(column, row);
  Write(text);
}

std::string EntryText(int number) {
  const AreaRec& a = Areas[number];
  std::string text = " ";
  text += RightAlign(number, 3);
  if (a.Get(ar::Kind) == kKindPassthru) {
    text += " Dromo Passthru area";
  } else {
    text += ' ';
    text += a.Get(ar::Title);
  }
  return Fit(text, kListWidth);
}

void DrawSidePanel() {
  DrawFrame(2, 9, 24, 17, kBlack, ListFrameColour());
  const Colours c = ItemColours();
  PutAt(4, 10, c, "Ins   : Insert area");
  PutAt(4, 11, c, "Del   : Delete area");
  PutAt(4, 12, c, "Alt-F : Import from");
  PutAt(4, 13, c, "        FOLDER.FD");
  PutAt(4, 14, c, "Alt-M : Move area");
  PutAt(4, 15, c, "Alt-R : Import from");
  PutAt(4, 16, c, "        MESSAGES.RA");
}

void DrawMovePanel() {
  const bool mono = MonoDisplay();
  DrawFrame(2, 9, 24, 17, mono ? kLightGrey : kRed, mono ? kBlack : kYellow);
  const Colours c = mono ? Colours{kBlack, kLightGrey} : Colours{kWhite, kRed};
  PutAt(4, 10, c, "Move bar to desired");
  PutAt(4, 11, c, "position and press:");
  PutAt(4, 13, c, "Enter to move");
  PutAt(4, 14, c, "Esc   to abort");
}

class Manager {
 public:
  // Returns when the operator leaves; `position` and `escaped` as the menu
  // loop wants them.
  void Run(uint8_t& position, bool& escaped);

 private:
  int Count() const { return Areas.Count(); }
  // Keeps the current area and bar row inside the table: an empty table has
  // no current area (0), and the bar row never passes the current area.
  void Normalise();
  void DrawEntry(int number, int list_row, bool highlighted);
  void DrawList();
  void DrawBar();
  void Redraw() {
    DrawList();
    DrawBar();
  }
  void Moved(int key);
  AfterChoice Choose();
  void StartMove();
  void EndMove();
  void FinishMove();
  void Delete();

  int current_ = 1;
  int bar_ = 1;
  int last_area_ = 0;
  int last_bar_ = 1;
  int thumb_ = 1;
  bool moving_ = false;
  int move_from_ = 0;
};

void Manager::Normalise() {
  const int n = Count();
  if (n == 0) {
    current_ = 0;
    bar_ = 1;
    return;
  }
  current_ = std::clamp(current_, 1, n);
  bar_ = std::clamp(bar_, 1, std::min(kRows, current_));
}

void Manager::DrawEntry(int number, int list_row, bool highlighted) {
  if (number < 1 || number > Count()) return;
  Use(highlighted ? HighlightColours() : EntryColours());
  GotoXY(kListColumn, list_row + 2);
  WriteStored(EntryText(number));
}

void Manager::DrawList() {
  Normalise();
  WholeScreen();
  const int first = current_ - bar_ + 1;
  const int last = std::min(Count(), first + kRows - 1);
  int row = 1;
  for (int number = first; number <= last; ++number, ++row) DrawEntry(number, row, false);
  for (; row <= kRows; ++row) PutAt(kListColumn, row + 2, EntryColours(), Fit("", kListWidth));
  PutAt(kScrollColumn, 3, ArrowColours(), "\x18");
  for (int r = 0; r < kTrackRows; ++r) PutAt(kScrollColumn, 4 + r, TrackColours(), "\xB0");
  PutAt(kScrollColumn, 20, ArrowColours(), "\x19");
  last_area_ = current_;
  last_bar_ = bar_;
}

void Manager::DrawBar() {
  WholeScreen();
  DrawEntry(last_area_, last_bar_, false);
  DrawEntry(current_, bar_, true);
  last_area_ = current_;
  last_bar_ = bar_;
  const int t = current_ <= 1 ? 0 : 15 * current_ / Count();
  PutAt(kScrollColumn, 4 + thumb_, TrackColours(), "\xB0");
  PutAt(kScrollColumn, 4 + t, TrackColours(), "\xDB");
  thumb_ = t;
}

// The bar has moved to another area after `key` (the menu engine moves the
// current area): the bar's row follows, and the list scrolls when
// the bar would leave it.
void Manager::Moved(int key) {
  const int n = Count();
  bool whole = true;
  switch (key) {
    case kKeyDown:
      whole = bar_ == kRows;
      bar_ = std::min(bar_ + 1, kRows);
      break;
    case kKeyUp:
      whole = bar_ == 1;
      bar_ = std::max(bar_ - 1, 1);
      break;
    case kKeyPgDn:
    case kKeyEnd:
      bar_ = std::min(n, kRows);
      break;
    default:  // PgUp, Home
      bar_ = 1;
      break;
  }
  if (whole) DrawList();
  DrawBar();
}

void Manager::StartMove() {
  moving_ = true;
  move_from_ = current_;
  CopyScreen(kLiveScreen, kWindowSlot);
  DrawMovePanel();
}

void Manager::EndMove() {
  moving_ = false;
  CopyScreen(kWindowSlot, kLiveScreen);
  Redraw();
}

// The area to move is copied over a new area inserted before the bar, then
// the original is deleted (the operator may decline and keep both).
void Manager::FinishMove() {
  const int before = Count();
  InsertArea(current_, false);
  if (Count() == before) {
    EndMove();
    return;
  }
  if (current_ <= move_from_) ++move_from_;
  Areas[current_] = Areas[move_from_];
  CopyScreen(kWindowSlot, kLiveScreen);
  DeleteArea(move_from_);
  moving_ = false;
  Redraw();
  ConfigChanged = true;
}

void Manager::Delete() {
  if (DeleteArea(current_)) return;
  if (current_ > Count()) {
    current_ = Count();
    bar_ = std::max(bar_ - 1, 1);
  }
  Redraw();
  ConfigChanged = true;
}

AfterChoice Manager::Choose() {
  if (moving_) {
    FinishMove();
  } else if (Count() == 0) {
    KeyBeep();
  } else if (Areas[current_].Get(ar::Kind) != kKindPassthru) {
    AreaEditor(current_);
    Redraw();
  }
  return AfterChoice::kStay;
}

void Manager::Run(uint8_t& position, bool& escaped) {
  escaped = false;
  CopyScreen(kDesktopSlot, kLiveScreen);
  WholeScreen();
  MenuTitle(45, " Area ");
  HelpLine(" Areas manager");
  DrawSidePanel();
  DrawFrame(26, 2, 73, 21, kBlack, MenuFrameColour());
  Menu menu;
  menu.left = kListColumn, menu.top = 3, menu.right = kListColumn + kListWidth - 1;
  menu.bottom = 3 + kRows - 1;
  menu.count = Count();
  // Only the areas in view have a place: the bar's row and those around it.
  menu.place = [this](int number) { return RowPlace{1, bar_ + number - current_}; };
  menu.wrap = false;
  menu.page = kRows;
  menu.menu_keys = true;
  menu.bar = BarPosition::kArea;
  menu.pass_keys = true;
  menu.draw = [this](int) { Redraw(); };
  menu.moved = [this](int key, int, int) { Moved(key); };
  menu.choose = [this, &menu](int) {
    const AfterChoice after = Choose();
    menu.count = Count();  // a move the operator declined keeps both areas
    return after;
  };
  menu.beep = KeyBeep;
  MenuStart start = MenuStart::kDraw;
  for (;; start = MenuStart::kResume) {
    menu.count = Count();
    const MenuResult result = RunMenu(menu, current_, start);
    const int key = result.key;
    switch (result.end) {
      case MenuEnd::kChosen:
        continue;  // not reached: Enter stays in the list
      case MenuEnd::kEsc:
        if (moving_) {
          EndMove();
          continue;
        }
        CopyScreen(kDesktopSlot, kLiveScreen);
        WholeScreen();
        escaped = true;
        return;
      case MenuEnd::kLeft:
      case MenuEnd::kRight:
      case MenuEnd::kBar:
        position = BarAfter(position, result);
        CopyScreen(kDesktopSlot, kLiveScreen);
        WholeScreen();
        return;
      case MenuEnd::kKey:
        break;
    }
    // While an area waits to be moved, nothing may shift the table under it.
    if (moving_ && (key == kKeyIns || key == kKeyDel || key == kKeyAltF || key == kKeyAltR ||
                    key == kKeyAltM)) {
      KeyBeep();
      continue;
    }
    switch (key) {
      case kKeyIns:
        InsertArea(std::max(current_, 1), true);
        Redraw();
        ConfigChanged = true;
        break;
      case kKeyDel:
        if (Count() == 0)
          KeyBeep();
        else
          Delete();
        break;
      case kKeyAltM:
        if (Count() == 0)
          KeyBeep();
        else
          StartMove();
        break;
      case kKeyAltR:
      case kKeyAltF:
        if (key == kKeyAltR ? ImportMessagesRa(current_) : ImportFolderFd(current_)) {
          Redraw();
          ConfigChanged = true;
        }
        break;
      default:
        KeyBeep();
        break;
    }
  }
}

}  // namespace

void AreasManager(uint8_t& position, bool& escaped) {
  Manager manager;
  manager.Run(position, escaped);
}

}  // namespace tavel
