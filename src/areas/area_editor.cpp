// The area editor: a form of the fields of one area over the lower part of
// the screen. Every change goes straight into the area's record.
#include <array>
#include <string>

#include "areas/areas.h"
#include "config/convert.h"
#include "screen/editors.h"
#include "screen/kit.h"
#include "screen/menu.h"
#include "session/state.h"
#include "settings/directories.h"
#include "settings/menus.h"
#include "store/values.h"

namespace tavel {

namespace {

enum Field : int { kTitle = 1, kPath, kKind, kAttributes, kAka, kOrigin, kTag };

struct FieldInfo {
  int row;  // screen row
  std::string_view label;
  std::string_view help;
};

constexpr std::array<FieldInfo, 7> kFields{{
    {11, " Title     : ", " Area description"},
    {13, " Path/Board: ", " Area path or QuickBBS board"},
    {15, " Kind      : ", " Area kind: Local, EchoMail, NetMail"},
    {15, " Default attributes : ", " Default area attributes"},
    {17, " Aka       : ", " Address to use"},
    {19, " Origin    : ", " Origin to insert in messages"},
    {21, " Tag       : ", " Area echo tag"},
}};
const FieldInfo& Info(int field) {
  return kFields[size_t(field - 1)];
}

// The form's window: clearing a row stops at column 79, short of the frame.
constexpr int kLeft = 1, kTop = 8, kRight = 79, kBottom = 22;
constexpr int kAttributesColumn = 40;
// The widest value a row shows after its label; a longer path (one not typed
// here) shows as much as the field editor takes.
constexpr size_t kShownPath = 64;
constexpr size_t kShownOrigin = 64;

int Y(int row) {
  return row - kTop + 1;
}

std::string_view KindWord(uint8_t kind) {
  // Nothing is shown for a kind this editor does not set.
  return kind == kKindPassthru ? std::string_view() : KindName(kind);
}

// The address and origin a number stands for; a number outside the table
// (from a file this program did not write) shows nothing.
std::string AddressOf(uint8_t aka) {
  if (aka == 0) return MainAddressText;
  if (aka <= 10) return AddressText(Params.Aka(aka));
  return {};
}
std::string OriginOf(uint8_t origin) {
  if (origin < 1 || origin > 10) return {};
  return Params.Get(gp::Origin(origin)).substr(0, kShownOrigin);
}

int LastField(const AreaRec& a) {
  return a.Get(ar::Kind) == kKindEcho ? kTag : kAka;
}

std::string FieldText(const AreaRec& a, int field) {
  std::string text(Info(field).label);
  switch (field) {
    case kTitle:
      return text + a.Get(ar::Title);
    case kPath:
      return text + a.Get(ar::Path).substr(0, kShownPath);
    case kKind:
      return text + std::string(KindWord(a.Get(ar::Kind)));
    case kAttributes:
      return text + AttributesText(a);
    case kAka:
      return text + AddressOf(a.Get(ar::AkaNumber));
    case kOrigin:
      return text + OriginOf(a.Get(ar::OriginNumber));
    default:
      return text + a.Get(ar::Tag);
  }
}

void DrawForm(const AreaRec& a, int number, int current) {
  Window(kLeft, kTop, kRight, kBottom);
  WriteBarLine(3, Y(9), "Area      : " + std::to_string(number), false);
  WriteBarLine(2, Y(Info(kTitle).row), FieldText(a, kTitle), false);
  WriteBarLine(2, Y(Info(kPath).row), FieldText(a, kPath), false);
  // Kind and attributes share a row.
  WriteBarLine(2, Y(Info(kKind).row), FieldText(a, kKind), false);
  WriteBarLine(kAttributesColumn, Y(Info(kAttributes).row), FieldText(a, kAttributes), false);
  WriteBarLine(2, Y(Info(kAka).row), FieldText(a, kAka), false);
  const bool echo = a.Get(ar::Kind) == kKindEcho;
  for (int field : {kOrigin, kTag})
    WriteBarLine(2, Y(Info(field).row), echo ? FieldText(a, field) : std::string(), false);

  if (current == kKind) {
    // The kind's bar stops at column 37 so the attributes keep their colours.
    std::string_view word = KindWord(a.Get(ar::Kind));
    Use(HighlightColours());
    GotoXY(2, Y(Info(kKind).row));
    Write(std::string(Info(kKind).label) + (word.empty() ? std::string() : Fit(word, 23)));
  } else {
    const int column = current == kAttributes ? kAttributesColumn : 2;
    WriteBarLine(column, Y(Info(current).row), FieldText(a, current), true);
  }
  HelpLine(Info(current).help);
}

// Edits a text field from column 15 of its row, as long as the catalogue's
// editor takes it; true when the stored text changed. A field kept in upper
// case is stored so however the edit ended.
bool EditText(AreaRec& a, StrField f, int row) {
  const fields::FieldSpec& entry = fields::FieldAt(fields::kAreaFields, f.offset);
  const std::string before = a.Get(f);
  std::string value =
      EditField({.column = 15, .row = row, .max_length = entry.typed}, before).value;
  if (entry.upper) value = UpperCaseStr(value);
  if (value == before) return false;
  a.Set(f, value);
  return true;
}

void ChangeField(AreaRec& a, int number, int field) {
  switch (field) {
    case kTitle:
      if (EditText(a, ar::Title, Info(kTitle).row)) ConfigChanged = true;
      break;
    case kPath:
      if (EditText(a, ar::Path, Info(kPath).row)) ConfigChanged = true;
      DrawForm(a, number, field);
      CheckPath(fields::FieldAt(fields::kAreaFields, ar::Path.offset).rule, a.Get(ar::Path));
      return;
    case kKind: {
      int kind = a.Get(ar::Kind) + 1;
      a.Set(ar::Kind, static_cast<uint8_t>(kind > kKindNet ? kKindLocal : kind));
      ConfigChanged = true;
      break;
    }
    case kAttributes:
      AttributesEditor(number);
      ConfigChanged = true;
      break;
    case kAka:
      a.Set(ar::AkaNumber, static_cast<uint8_t>(PickAddress(a.Get(ar::AkaNumber))));
      ConfigChanged = true;
      break;
    case kOrigin:
      a.Set(ar::OriginNumber, static_cast<uint8_t>(PickOrigin(a.Get(ar::OriginNumber))));
      ConfigChanged = true;
      break;
    case kTag:
      if (EditText(a, ar::Tag, Info(kTag).row)) ConfigChanged = true;
      break;
  }
  DrawForm(a, number, field);
}

}  // namespace

void AreaEditor(int number) {
  AreaRec& a = Areas[number];
  CopyScreen(kLiveScreen, kWindowSlot);
  DrawFrame(1, 8, 80, 22, kBlack, ListFrameColour());
  FrameTitle(72, 8, " Areas ", WindowTitleColours());
  int& current = MenuState.area_editor;
  if (current < 1) current = 1;
  if (current > LastField(a)) current = LastField(a);
  if (a.Get(ar::OriginNumber) == 0) {
    a.Set(ar::OriginNumber, 1);
    ConfigChanged = true;
  }
  Menu menu;
  menu.left = kLeft, menu.top = kTop, menu.right = kRight, menu.bottom = kBottom;
  menu.count = LastField(a);
  // Kind and attributes share a row.
  menu.place = [](int field) {
    return RowPlace{field == kAttributes ? kAttributesColumn : 2, Y(Info(field).row)};
  };
  menu.draw = [&](int field) { DrawForm(a, number, field); };
  menu.choose = [&](int field) {
    // The change draws the form; a new kind may add or take away the last
    // fields.
    ChangeField(a, number, field);
    menu.count = LastField(a);
    return AfterChoice::kStay;
  };
  menu.beep = KeyBeep;
  RunMenu(menu, current);
  CopyScreen(kWindowSlot, kLiveScreen);
  WholeScreen();
}

}  // namespace tavel
