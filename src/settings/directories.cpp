// The directories editor: the seven directory and file names of the
// installation, edited in place, stored in upper case and looked up on the
// disk at once; and the path check it shares with the area editor.
#include "settings/directories.h"

#include <iterator>
#include <string>
#include <string_view>

#include "platform/dosfs.h"
#include "screen/editors.h"
#include "screen/kit.h"
#include "screen/menu.h"
#include "session/state.h"
#include "settings/menus.h"
#include "store/check.h"
#include "store/fields.h"

namespace tavel {

namespace {

// Each row; what the path must be is the field's rule in the catalogue.
struct Entry {
  const char* label;
  StrField field;
  const char* help;
};

const Entry kEntries[] = {
    {" Msg Base  ", gp::QbbsPath, " Where QuickBBS message base files are located"},
    {" UserList  ", gp::UserList_1, " Primary userlist (ParseLst format)"},
    {" UserList  ", gp::UserList_2, " Secondary userlist (ParseLst format)"},
    {" Nodelist  ", gp::NodelPath, " Where Plint nodelist files are located"},
    {" Swap      ", gp::Swap, " Path for the swap file"},
    {" TossLog   ", gp::TossLog, " File containing the tags of area with new inserted messages"},
    {" Areas     ", gp::EchoFile, " Areas file containing areas definition"},
};
constexpr int kCount = static_cast<int>(std::size(kEntries));

void EditEntry(int k);

// Values longer than the row (only from a file) show their first 67
// characters, up to the window's edge.
const Menu& DirectoriesWindow() {
  static const Menu menu = [] {
    Menu m;
    m.left = 1, m.top = 8, m.right = 79, m.bottom = 16;
    m.count = kCount;
    m.text = [](int k) { return kEntries[k - 1].label + Params.Get(kEntries[k - 1].field); };
    m.help = [](int k) { return std::string(kEntries[k - 1].help); };
    m.choose = [](int k) {
      EditEntry(k);
      // An edit leaves the list drawn; drawing it again changes nothing.
      return AfterChoice::kRedraw;
    };
    m.beep = KeyBeep;
    return m;
  }();
  return menu;
}

void EditEntry(int k) {
  const Entry& e = kEntries[k - 1];
  const std::string before = Params.Get(e.field);
  const fields::FieldSpec& entry = fields::FieldAt(fields::kParamFields, e.field.offset);
  const std::string value =
      EditField({.column = 13, .row = 8 + k, .max_length = entry.typed}, before).value;
  Params.Set(e.field, entry.upper ? UpperCaseStr(value) : value);
  const std::string stored = Params.Get(e.field);
  if (stored != before) ConfigChanged = true;
  DrawMenu(DirectoriesWindow(), k);

  CheckPath(entry.rule, stored);
}

}  // namespace

void CheckPath(fields::Rule rule, std::string_view path) {
  const PathLookup lookup = LookupFor(rule, path);
  if (lookup != PathLookup::kNone) CheckPath(path, lookup == PathLookup::kFile);
}

void CheckPath(std::string_view path, bool is_file) {
  if (PathFound(path, is_file)) return;

  CopyScreen(kLiveScreen, kDialogSlot);
  const bool mono = MonoDisplay();
  if (mono)
    DrawFrame(30, 10, 50, 14, kLightGrey, kBlack);
  else
    DrawFrame(30, 10, 50, 14, kRed, kYellow);
  if (mono)
    SetColours(kBlack, kLightGrey);
  else
    SetColours(kWhite, kRed);
  GotoXY(36, 11);
  Write("WARNING !");
  GotoXY(33, 13);
  Write(is_file ? "File not found !" : "Path not found !");
  // Advice only: it goes after a key, which is swallowed, or about two seconds.
  WaitKeyOrTimeout(2001);
  WholeScreen();
  CopyScreen(kDialogSlot, kLiveScreen);
}

void DirectoriesEditor() {
  CopyScreen(kLiveScreen, kWindowSlot);
  int current = 1;
  DrawFrame(1, 8, 80, 16, kBlack, ListFrameColour());
  FrameTitle(65, 8, " Directories ", WindowTitleColours());
  RunMenu(DirectoriesWindow(), current);
  CopyScreen(kWindowSlot, kLiveScreen);
  WholeScreen();
}

}  // namespace tavel
