// The field editor and the line editor share one editing engine; they differ
// only in where the field lies and what is drawn around it.
//
// A value longer than its field (read from a file this program did not
// write) is shown and edited within the field: the field holds its first
// `width` characters. As long as no key changes the text, Enter, Esc and Up
// give the whole value back untouched; the first key that changes the text
// cuts the value to what the field shows. So the value never grows beyond
// the longer of its entry length and the field, and nothing is ever written
// outside the field's columns.
#include "screen/editors.h"

#include <algorithm>
#include <string>

#include "screen/kit.h"

namespace tavel {
namespace {

constexpr char kFillChar = static_cast<char>(176);
// The cursor stands one column behind a full field, so a field ends at
// column 79 at the latest.
constexpr int kLastFieldColumn = kScreenCols - 1;

class FieldEngine {
 public:
  enum class Ending { kEnter, kEsc, kUp };

  // A field of `width` columns from screen column `start` of `row`, in the
  // current colours. The whole screen must be the console window.
  FieldEngine(int start, int row, int width, std::string_view value)
      : start_(start), row_(row), width_(width), entry_(value), text_(value.substr(0, width)) {}

  // Draws the text and the fill behind it; the cursor goes just behind the text.
  void Show() {
    GotoXY(start_, row_);
    WriteStored(text_);
    WriteFill(width_ - static_cast<int>(text_.size()));
    pos_ = static_cast<int>(text_.size());
    PlaceCursor();
  }

  // Runs the key loop until Enter, Esc (or the right button) or, when
  // `up_ends`, Up.
  Ending Run(bool up_ends) {
    for (;;) {
      const int key = GetKeyRightIsEsc();
      if (!IsExtended(key) && key >= 32) {
        Type(static_cast<char>(key));
        continue;
      }
      switch (key) {
        case kKeyEnter:
          return Ending::kEnter;
        case kKeyEsc:
          return Ending::kEsc;
        case kKeyUp:
          if (up_ends) return Ending::kUp;
          break;
        case kKeyBackspace:
          if (pos_ > 0) {
            --pos_;
            Erase();
          }
          replace_ = false;
          break;
        case kKeyDel:
          if (pos_ < Length()) {
            Erase();
            replace_ = false;
          }
          break;
        case kKeyCtrlX:
          Clear();
          replace_ = false;
          break;
        case kKeyLeft:
          if (pos_ > 0) --pos_;
          PlaceCursor();
          replace_ = false;
          break;
        case kKeyRight:
          if (pos_ < Length()) ++pos_;
          PlaceCursor();
          replace_ = false;
          break;
        case kKeyHome:
          pos_ = 0;
          PlaceCursor();
          replace_ = false;
          break;
        case kKeyEnd:
          pos_ = Length();
          PlaceCursor();
          replace_ = false;
          break;
        case kKeyIns:
          insert_ = !insert_;
          CursorShape(insert_);
          replace_ = false;
          break;
        default:  // other extended keys and control characters do nothing
          break;
      }
    }
  }

  // The value after Enter: the edited text, or the entry value whole when no
  // key changed the text.
  std::string Edited() const { return changed_ ? text_ : entry_; }
  const std::string& Entry() const { return entry_; }

 private:
  int Length() const { return static_cast<int>(text_.size()); }
  void PlaceCursor() { GotoXY(start_ + pos_, row_); }
  static void WriteFill(int n) {
    if (n > 0) Write(std::string(static_cast<size_t>(n), kFillChar));
  }

  // Empties the text and fills the whole field.
  void Clear() {
    text_.clear();
    changed_ = true;
    pos_ = 0;
    PlaceCursor();
    WriteFill(width_);
    PlaceCursor();
  }

  // Deletes the character at the cursor and closes the gap on the screen.
  void Erase() {
    text_.erase(static_cast<size_t>(pos_), 1);
    changed_ = true;
    PlaceCursor();
    WriteStored(std::string_view(text_).substr(static_cast<size_t>(pos_)));
    WriteFill(1);
    PlaceCursor();
  }

  void Type(char c) {
    if (replace_) {
      Clear();
      replace_ = false;
    }
    if (insert_) {
      if (Length() >= width_) {
        ConsoleBell();
        return;
      }
      text_.insert(static_cast<size_t>(pos_), 1, c);
      PlaceCursor();
      WriteStored(std::string_view(text_).substr(static_cast<size_t>(pos_)));
    } else {
      if (pos_ >= width_) {
        ConsoleBell();
        return;
      }
      if (pos_ < Length())
        text_[static_cast<size_t>(pos_)] = c;
      else
        text_.push_back(c);
      PlaceCursor();
      WriteChar(static_cast<uint8_t>(c));
    }
    changed_ = true;
    ++pos_;
    PlaceCursor();
  }

  const int start_;
  const int row_;
  const int width_;
  const std::string entry_;
  std::string text_;
  int pos_ = 0;  // cursor index - 1
  bool insert_ = false;
  bool replace_ = true;
  bool changed_ = false;
};

}  // namespace

FieldEdit EditField(const FieldPlace& place, std::string_view entry, bool up_ends) {
  const int column = place.column, row = place.row;
  const std::string_view label = place.label;
  CursorShape(false);
  CopyScreen(kLiveScreen, kDialogSlot);
  WholeScreen();

  const bool on_screen = row >= 1 && row <= kScreenRows && column >= 1;
  const int label_room = on_screen ? std::max(0, kLastFieldColumn - column + 1) : 0;
  SetColours(place.label_colour, place.label_background);
  if (label_room > 0) {
    GotoXY(column, row);
    Write(label.substr(0, static_cast<size_t>(label_room)));
  }
  Use(FieldColours());
  const int start = column + static_cast<int>(label.size());
  int width = std::clamp(place.max_length, 0, kLastFieldColumn);
  width = on_screen ? std::clamp(width, 0, std::max(0, kLastFieldColumn - start + 1)) : 0;

  FieldEngine field(start, row, width, std::string(entry));
  if (on_screen) field.Show();
  DiscardKeys();

  FieldEdit result;
  switch (field.Run(up_ends)) {
    case FieldEngine::Ending::kEnter:
      result.value = field.Edited();
      break;
    case FieldEngine::Ending::kEsc:
      result.value = field.Entry();
      result.escaped = true;
      break;
    case FieldEngine::Ending::kUp:
      result.value = field.Entry();
      result.escaped = true;
      result.up = true;
      break;
  }

  CopyScreen(kDialogSlot, kLiveScreen);
  CursorOff();
  WholeScreen();
  return result;
}

void LineEditor(std::string_view prompt, std::string& value, bool& escaped) {
  constexpr int kFieldColumn = 4;
  constexpr int kFieldRow = 13;
  constexpr int kFieldWidth = 70;
  constexpr size_t kPromptRoom = 73;  // between the corners with a blank each side

  CursorShape(false);
  CopyScreen(kLiveScreen, kDialogSlot);
  DrawFrame(2, 12, 79, 14, kMagenta, kLightGreen);
  Window(2, 12, 79, 14);
  SetColours(kYellow, kBlack);
  GotoXY(3, 1);
  Write(" ");
  Write(prompt.substr(0, kPromptRoom));
  Write(" ");
  SetColours(kLightCyan, kMagenta);
  WholeScreen();

  FieldEngine field(kFieldColumn, kFieldRow, kFieldWidth, value);
  field.Show();
  DiscardKeys();
  escaped = false;

  if (field.Run(false) == FieldEngine::Ending::kEnter) {
    value = field.Edited();
  } else {
    value = field.Entry();
    escaped = true;
  }

  CopyScreen(kDialogSlot, kLiveScreen);
  CursorOff();
  WholeScreen();
}

}  // namespace tavel
