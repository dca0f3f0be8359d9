// The area editor: the form and its highlight, the field walk, what each
// field's change stores and when it sets ConfigChanged, and values from a
// file this program did not write.
#include <string>
#include <vector>

#include "areas_fixture.h"

namespace tavel::test {
namespace {

class AreaEditorTest : public AreasTest {
 protected:
  void SetUp() override {
    AreasTest::SetUp();
    ProgramDir = "C:\\TAVEL\\";
    AddAreas({"Net area", "Echo area"});
    Areas[2].Set(ar::Kind, kKindEcho);
    Areas[2].Set(ar::Tag, "ECHO.TAG");
    MainAddressText = "2:332/10.0";
    Params.SetAka(3, {2, 332, 13, 0});
    for (int n = 1; n <= 10; ++n) Params.Set(gp::Origin(n), "Origin " + std::to_string(n));
  }
  // Opens area `area` on `keys`; true when the editor closed.
  bool Edit(int area, const std::string& keys) {
    host.Keys(keys);
    return Run([area] { AreaEditor(area); });
  }
  static bool Highlighted(int col, int row) { return AttrAt(col, row) == Attr(kBlue, kLightGrey); }
};

TEST_F(AreaEditorTest, FormOfAnEchoMailArea) {
  Areas[2].Set(ar::DefaultAttributes, kAttrPrivate);
  Areas[2].Set(ar::AkaNumber, 3);
  Areas[2].Set(ar::OriginNumber, 4);
  MenuState.area_editor = 3;
  ASSERT_FALSE(Edit(2, ""));
  EXPECT_EQ(TextAt(72, 8, 7), " Areas ");
  EXPECT_EQ(AttrAt(72, 8), Attr(kYellow, kBlue));
  EXPECT_EQ(TextAt(3, 9, 13), "Area      : 2");
  EXPECT_EQ(TextAt(2, 11, 22), " Title     : Echo area");
  EXPECT_EQ(TextAt(2, 13, 22), " Path/Board: C:\\TAVEL\\");
  EXPECT_EQ(TextAt(2, 15, 21), " Kind      : EchoMail");
  EXPECT_EQ(TextAt(40, 15, 26), " Default attributes : Pvt ");
  EXPECT_EQ(TextAt(2, 17, 23), " Aka       : 2:332/13.0");
  EXPECT_EQ(TextAt(2, 19, 21), " Origin    : Origin 4");
  EXPECT_EQ(TextAt(2, 21, 21), " Tag       : ECHO.TAG");
  EXPECT_EQ(CharAt(80, 15), 179);
  // The kind's bar covers columns 2-37 only; the attributes keep their colours.
  EXPECT_TRUE(Highlighted(2, 15));
  EXPECT_TRUE(Highlighted(37, 15));
  EXPECT_FALSE(Highlighted(38, 15));
  EXPECT_FALSE(Highlighted(40, 15));
  EXPECT_EQ(RowText(25), Fit(" Area kind: Local, EchoMail, NetMail", 80));

  ASSERT_FALSE(Edit(2, "{Down}"));
  EXPECT_FALSE(Highlighted(37, 15));
  EXPECT_FALSE(Highlighted(39, 15));
  EXPECT_TRUE(Highlighted(40, 15));
  EXPECT_TRUE(Highlighted(79, 15));
  EXPECT_EQ(RowText(25), Fit(" Default area attributes", 80));
}

TEST_F(AreaEditorTest, ANetMailAreaHasNoOriginOrTag) {
  Areas[1].Set(ar::AkaNumber, 0);
  ASSERT_FALSE(Edit(1, "{End}"));
  EXPECT_EQ(TextAt(2, 17, 23), " Aka       : 2:332/10.0");
  EXPECT_TRUE(Highlighted(2, 17));
  EXPECT_TRUE(Highlighted(79, 17));
  EXPECT_EQ(TextAt(2, 19, 78), std::string(78, ' '));
  EXPECT_EQ(TextAt(2, 21, 78), std::string(78, ' '));
}

TEST_F(AreaEditorTest, FieldWalk) {
  struct Case {
    int area;  // 1 NetMail, 2 EchoMail
    uint8_t start;
    const char* keys;
    int field;
  } cases[] = {
      {1, 1, "{Up}", 5},         {2, 1, "{Up}", 7},  {1, 1, "{Down 5}", 1}, {2, 1, "{Down 7}", 1},
      {2, 1, "{Down 6}", 7},     {1, 1, "{End}", 5}, {2, 1, "{End}", 7},    {2, 4, "{Home}", 1},
      {1, 1, "{Down 2}{Up}", 2}, {1, 7, "", 5},      {2, 7, "", 7},         {1, 1, "x{F1}", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.area) + c.keys);
    MenuState.area_editor = c.start;
    ASSERT_TRUE(Edit(c.area, std::string(c.keys) + "{Esc}"));
    EXPECT_EQ(MenuState.area_editor, c.field);
  }
}

TEST_F(AreaEditorTest, TheCurrentFieldCarriesOverToTheNextOpening) {
  ASSERT_TRUE(Edit(2, "{End}{Esc}"));
  EXPECT_EQ(MenuState.area_editor, 7);
  ASSERT_FALSE(Edit(1, ""));
  EXPECT_TRUE(Highlighted(2, 17));  // a NetMail area starts on field 5
  ASSERT_TRUE(Edit(1, "{Esc}"));
  ASSERT_FALSE(Edit(2, ""));
  EXPECT_TRUE(Highlighted(2, 17));  // and so does the EchoMail area after it
  EXPECT_EQ(RowText(25), Fit(" Address to use", 80));
}

TEST_F(AreaEditorTest, EnterOnTheKindCyclesLocalEchoMailNetMail) {
  MenuState.area_editor = 3;
  const uint8_t kinds[] = {kKindLocal, kKindEcho, kKindNet, kKindLocal};
  for (uint8_t kind : kinds) {
    ConfigChanged = false;
    ASSERT_TRUE(Edit(1, "{Enter}{Esc}"));
    EXPECT_EQ(Areas[1].Get(ar::Kind), kind);
    EXPECT_TRUE(ConfigChanged);
  }
  ASSERT_FALSE(Edit(1, "{Enter}"));  // now EchoMail: the rows appear
  EXPECT_EQ(TextAt(2, 19, 13), " Origin    : ");
  EXPECT_EQ(TextAt(2, 21, 13), " Tag       : ");
  ASSERT_FALSE(Edit(1, "{Enter}"));  // NetMail again: cleared
  EXPECT_EQ(TextAt(2, 19, 78), std::string(78, ' '));
}

TEST_F(AreaEditorTest, TextFieldsAndConfigChanged) {
  struct Case {
    int area;
    uint8_t field;
    const char* stored;
    const char* keys;  // typed into the field
    const char* result;
    bool changed;
  } cases[] = {
      {1, 1, "Old title", "xyz{Esc}", "Old title", false},
      {1, 1, "Old title", "{Enter}", "Old title", false},
      {1, 1, "Old title", "New title{Enter}", "New title", true},
      // Path and tag are stored in upper case however the edit ended.
      {1, 2, "c:\\mail\\in", "{Esc}", "C:\\MAIL\\IN", true},
      {1, 2, "C:\\MAIL\\IN", "c:\\mail\\in{Enter}", "C:\\MAIL\\IN", false},
      {1, 2, "12", "{End}3{Enter}", "123", true},
      {2, 7, "tag", "{Esc}", "TAG", true},
      {2, 7, "TAG", "x{Esc}", "TAG", false},
      {2, 7, "TAG", "new.tag{Enter}", "NEW.TAG", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " " + c.keys);
    const StrField f = c.field == 1 ? ar::Title : c.field == 2 ? ar::Path : ar::Tag;
    Areas[c.area].Set(f, c.stored);
    MenuState.area_editor = c.field;
    ConfigChanged = false;
    // Path warnings close by themselves after about two seconds.
    ASSERT_TRUE(Edit(c.area, std::string("{Enter}{Wait 1}") + c.keys + "{Wait 2500}{Esc}"));
    EXPECT_EQ(Areas[c.area].Get(f), c.result);
    EXPECT_EQ(ConfigChanged, c.changed);
  }
}

// Keeps every screen presented, to see what a box showed while it waited.
struct RecordingHost : ScriptedHost {
  std::vector<ScreenImage> shots;
  void Present(const ScreenImage& screen, int col, int row, CursorType cursor) override {
    ScriptedHost::Present(screen, col, row, cursor);
    shots.push_back(screen);
  }
};

std::string ShotText(const ScreenImage& shot, int col, int row, size_t len) {
  std::string s;
  for (size_t i = 0; i < len; ++i) s.push_back(char(shot[CellOffset(col + int(i), row)]));
  return s;
}

TEST_F(AreaEditorTest, OnlyADirectoryPathIsLookedUp) {
  struct Case {
    const char* path;
    bool warned;
  } cases[] = {
      {"25", false},  // a board number
      {" +$1F", false},
      {"/tmp", false},  // a directory that exists, whatever the case
      {"x:\\no\\such\\dir", true},
      {"25 ", true},  // a trailing blank makes it a directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RecordingHost recorder;
    SetHost(&recorder);
    MenuState.area_editor = 2;
    Areas[1].Set(ar::Path, c.path);
    recorder.Keys("{Enter}{Wait 1}{Enter}");
    ASSERT_FALSE(Run([] { AreaEditor(1); }));
    SetHost(&host);
    const std::string upper = UpperCaseStr(c.path);
    EXPECT_EQ(Areas[1].Get(ar::Path), upper);
    int warnings = 0;
    for (const ScreenImage& shot : recorder.shots) {
      if (ShotText(shot, 33, 13, 16) != "Path not found !") continue;
      ++warnings;
      // The form under the warning already shows the stored path.
      EXPECT_EQ(ShotText(shot, 15, 13, upper.size()), upper);
    }
    EXPECT_EQ(warnings > 0, c.warned);
  }
}

TEST_F(AreaEditorTest, PickersAndAttributesAlwaysSetConfigChanged) {
  struct Case {
    int area;
    uint8_t field;
    const char* keys;  // inside the picker or window
    uint8_t aka, origin, attributes;
  } cases[] = {
      {1, 4, "{Esc}", 0, 1, 0},         {1, 4, "{Enter}{Esc}", 0, 1, kAttrPrivate},
      {1, 5, "{Esc}", 0, 1, 0},         {1, 5, "{Down 3}{Enter}", 3, 1, 0},
      {1, 5, "{Down}{Enter}", 0, 1, 0},  // AKA 1 is not set
      {2, 6, "{Esc}", 0, 1, 0},         {2, 6, "{Up}{Enter}", 0, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + c.keys);
    SetUp();
    MenuState.area_editor = c.field;
    ASSERT_TRUE(Edit(c.area, std::string("{Enter}") + c.keys + "{Esc}"));
    EXPECT_TRUE(ConfigChanged);
    EXPECT_EQ(Areas[c.area].Get(ar::AkaNumber), c.aka);
    EXPECT_EQ(Areas[c.area].Get(ar::OriginNumber), c.origin);
    EXPECT_EQ(Areas[c.area].Get(ar::DefaultAttributes), c.attributes);
  }
}

TEST_F(AreaEditorTest, OriginZeroBecomesOneOnOpening) {
  Areas[2].Set(ar::OriginNumber, 0);
  ASSERT_TRUE(Edit(2, "{Esc}"));
  EXPECT_EQ(Areas[2].Get(ar::OriginNumber), 1);
  EXPECT_TRUE(ConfigChanged);
}

TEST_F(AreaEditorTest, LongOriginShowsItsFirst64Characters) {
  Params.Set(gp::Origin(1), std::string(64, 'o') + "123456");
  ASSERT_FALSE(Edit(2, ""));
  EXPECT_EQ(TextAt(2, 19, 79), Fit(" Origin    : " + std::string(64, 'o'), 78) + "\xB3");
}

TEST_F(AreaEditorTest, ForeignValuesAreShownSafelyAndNotWrittenBack) {
  // A record from another program: numbers beyond the tables, an unknown
  // kind and length bytes beyond their fields' maximum.
  AreaRec& a = Areas[1];
  a.Set(ar::Kind, 9);
  a.Set(ar::AkaNumber, 200);
  a.Set(ar::OriginNumber, 99);
  for (size_t i = 0; i < 80; ++i) a.bytes[ar::Path.offset + 1 + i] = 'p';
  a.bytes[ar::Title.offset] = 255;
  a.bytes[ar::Path.offset] = 255;
  const AreaRec before = a;
  for (uint8_t field = 1; field <= 5; ++field) {
    MenuState.area_editor = field;
    ASSERT_FALSE(Edit(1, ""));
    EXPECT_EQ(TextAt(2, 15, 14), " Kind      :  ");
    EXPECT_EQ(TextAt(2, 17, 14), " Aka       :  ");
    EXPECT_EQ(TextAt(2, 13, 78), " Path/Board: " + std::string(64, 'p') + " ");
    EXPECT_EQ(CharAt(80, 13), 179);
  }
  MenuState.area_editor = 1;
  ASSERT_TRUE(Edit(1, "{Down}{Up}{End}{Esc}"));
  EXPECT_TRUE(a == before);
  EXPECT_FALSE(ConfigChanged);
  // Esc in the pickers gives the stored numbers back unchanged.
  MenuState.area_editor = 5;
  ASSERT_TRUE(Edit(1, "{Enter}{Esc}{Esc}"));
  EXPECT_EQ(a.Get(ar::AkaNumber), 200);
  // Enter on the kind makes it one the editor knows.
  MenuState.area_editor = 3;
  ASSERT_TRUE(Edit(1, "{Enter}{Esc}"));
  EXPECT_EQ(a.Get(ar::Kind), kKindLocal);
}

TEST_F(AreaEditorTest, AForeignOriginNumberShowsNoOriginAndSurvivesEsc) {
  AreaRec& a = Areas[2];
  a.Set(ar::OriginNumber, 11);
  a.bytes[ar::Tag.offset] = 200;  // a tag length beyond its 40 characters
  for (size_t i = 0; i < 40; ++i) a.bytes[ar::Tag.offset + 1 + i] = 'T';
  const AreaRec before = a;
  MenuState.area_editor = 1;
  ASSERT_FALSE(Edit(2, ""));
  EXPECT_EQ(TextAt(2, 19, 78), Fit(" Origin    : ", 78));
  EXPECT_EQ(TextAt(2, 21, 78), Fit(" Tag       : " + std::string(40, 'T'), 78));
  MenuState.area_editor = 6;
  ASSERT_TRUE(Edit(2, "{Enter}{Esc}{Down}{Enter}{Wait 1}{Esc}{Esc}"));
  EXPECT_TRUE(a == before);  // the picker gave 11 back, the tag was not rewritten
}

TEST_F(AreaEditorTest, ControlCodesInStoredTextsShowAsGlyphs) {
  const std::string odd = "\x0D\x0A\x08\x07" + std::string(36, '\n');
  Areas[2].Set(ar::Title, odd);
  Areas[2].Set(ar::Tag, odd);
  Params.Set(gp::Origin(1), std::string(64, '\n'));
  for (uint8_t field : {1, 7, 6}) {  // highlighted in turn
    SCOPED_TRACE(int(field));
    MenuState.area_editor = field;
    ASSERT_FALSE(Edit(2, ""));
    EXPECT_EQ(TextAt(15, 11, 40), odd);
    EXPECT_EQ(TextAt(15, 21, 40), odd);
    EXPECT_EQ(TextAt(15, 19, 64), std::string(64, '\n'));
    EXPECT_EQ(TextAt(2, 13, 13), " Path/Board: ");
    EXPECT_EQ(TextAt(72, 8, 7), " Areas ");  // nothing scrolled
    EXPECT_EQ(CharAt(1, 22), 192);
    EXPECT_EQ(host.bells, 0);
  }
}

TEST_F(AreaEditorTest, MonochromeColours) {
  host.SetColours(false);
  MenuState.area_editor = 3;
  ASSERT_FALSE(Edit(2, ""));
  EXPECT_EQ(AttrAt(1, 8), Attr(kWhite, kBlack));  // the frame
  EXPECT_EQ(AttrAt(72, 8), Attr(kBlack, kLightGrey));
  EXPECT_EQ(AttrAt(2, 11), Attr(kLightGrey, kBlack));
  EXPECT_EQ(AttrAt(2, 15), Attr(kBlack, kLightGrey));  // the kind's short bar
  EXPECT_EQ(AttrAt(37, 15), Attr(kBlack, kLightGrey));
  EXPECT_EQ(AttrAt(40, 15), Attr(kLightGrey, kBlack));
  EXPECT_EQ(AttrAt(1, 25), Attr(kLightGrey, kBlack));
}

}  // namespace
}  // namespace tavel::test
