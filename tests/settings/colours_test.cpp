// The colours of the Global windows and the pickers on both kinds of display:
// frames, titles over them, list lines and the highlight bar.
#include <functional>
#include <string>

#include "settings/menus.h"
#include "support/screen_test.h"

namespace tavel::test {
namespace {

struct Cell {
  int col, row;
};

struct WindowCase {
  const char* name;
  std::function<void()> open;
  Cell frame, title, highlight, line;
  bool pick;  // a pick window: its title is yellow on red on a colour display
};

class WindowColoursTest : public ScreenTest {};

TEST_F(WindowColoursTest, FramesTitlesLinesAndHighlight) {
  const WindowCase cases[] = {
      {"addresses", [] { AddressesEditor(); }, {1, 6}, {67, 6}, {2, 7}, {2, 8}, false},
      {"domains", [] { DomainsEditor(); }, {42, 2}, {69, 2}, {43, 4}, {43, 5}, false},
      {"domains panel", [] { DomainsEditor(); }, {1, 7}, {27, 7}, {0, 0}, {2, 8}, false},
      {"directories", [] { DirectoriesEditor(); }, {1, 8}, {65, 8}, {2, 9}, {2, 10}, false},
      {"address picker", [] { PickAddress(0); }, {1, 6}, {3, 6}, {2, 7}, {2, 8}, true},
      {"origin picker", [] { PickOrigin(1); }, {1, 6}, {3, 6}, {2, 7}, {2, 8}, true},
  };
  for (bool mono : {false, true}) {
    for (const WindowCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (mono ? " mono" : " colour"));
      host = ScriptedHost();
      SetHost(&host);
      host.SetColours(!mono);
      LiveScreen().fill(0);
      ASSERT_FALSE(Run(c.open));
      EXPECT_EQ(CharAt(c.frame.col, c.frame.row), 218);
      EXPECT_EQ(AttrAt(c.frame.col, c.frame.row), Attr(mono ? kWhite : kLightBlue, kBlack));
      const uint8_t title =
          mono ? Attr(kBlack, kLightGrey) : (c.pick ? Attr(kYellow, kRed) : Attr(kYellow, kBlue));
      EXPECT_EQ(AttrAt(c.title.col, c.title.row), title);
      if (c.highlight.col != 0) {
        EXPECT_EQ(AttrAt(c.highlight.col, c.highlight.row),
                  mono ? Attr(kBlack, kLightGrey) : Attr(kBlue, kLightGrey));
      }
      EXPECT_EQ(AttrAt(c.line.col, c.line.row), Attr(kLightGrey, kBlack));
    }
  }
}

}  // namespace
}  // namespace tavel::test
