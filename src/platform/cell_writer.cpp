#include "platform/cell_writer.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/cp437.h"

namespace tavel {
namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// the terminal's (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int kTermColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A look packs what a cell's attribute shows as: foreground and background
// in terminal order (16 for the terminal's default), bold, blink, reverse.
constexpr int kDefault = 16;
constexpr int kBold = 1 << 10, kBlink = 1 << 11, kReverse = 1 << 12;
int LookFg(int look) {
  return look & 31;
}
int LookBg(int look) {
  return (look >> 5) & 31;
}

// The line-drawing character (terminfo ACS letter) for a code page 437 byte
// in a locale without UTF-8; 0 where there is none.
char AcsLetter(uint8_t b) {
  // Box drawing 179-218, single and double lines alike.
  static constexpr char kBox[] = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
  static_assert(sizeof kBox == 218 - 179 + 2);
  if (b >= 179 && b <= 218) return kBox[b - 179];
  switch (b) {
    case 176:
    case 177:
    case 178:
      return 'a';  // shades: checker board
    case 219:
      return '0';  // full block
    case 24:
    case 30:
      return '-';  // up arrow
    case 25:
    case 31:
      return '.';  // down arrow
    case 26:
    case 16:
      return '+';  // right arrow
    case 27:
    case 17:
      return ',';  // left arrow
    case 4:
      return '`';  // diamond
    case 248:
      return 'f';  // degree
    case 241:
      return 'g';  // plus-minus
    case 7:
    case 249:
    case 250:
      return '~';  // bullet
    case 243:
      return 'y';  // less-or-equal
    case 242:
      return 'z';  // greater-or-equal
    case 227:
      return '{';  // pi
    case 156:
      return '}';  // pound sign
    default:
      return 0;
  }
}

}  // namespace

int CellWriter::LookOf(uint8_t ch, uint8_t attr) const {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  int look = (attr & 0x80) && !caps_.blink.empty() ? kBlink : 0;
  if (caps_.mono) {
    // Normal, bold and reverse, as a monochrome adapter shows them.
    (void)ch;
    if (bg != 0) look |= kReverse;
    if ((fg & 8) && !caps_.bold.empty()) look |= kBold;
    return look | kDefault | kDefault << 5;
  }
  int tf = kTermColour[fg & 7];
  if (fg & 8) {
    if (caps_.colour16)
      tf += 8;
    else if (!caps_.bold.empty())
      look |= kBold;
  }
  return look | tf | kTermColour[bg] << 5;
}

// The bytes that show `ch` and whether they need the line-drawing set.
void CellWriter::Glyph(uint8_t ch, uint8_t attr, std::string& bytes, int& need_acs) const {
  need_acs = 0;
  if (caps_.mono) {
    const int fg = attr & 0x0F;
    if ((fg & 7) == ((attr >> 4) & 0x07) && !(fg & 8)) ch = ' ';  // invisible text
  }
  if (ch == 0) ch = ' ';
  if (ch >= 32 && ch < 127) {
    bytes.push_back(static_cast<char>(ch));
    return;
  }
  if (caps_.utf8) {
    AppendUtf8(bytes, Cp437ToUnicode(ch));
    return;
  }
  if (char letter = AcsLetter(ch)) {
    const char mapped = caps_.acs_map[static_cast<unsigned char>(letter)];
    if (mapped != 0 && !caps_.smacs.empty()) {
      need_acs = 1;
      bytes.push_back(mapped);
      return;
    }
  } else if (!caps_.local[ch].empty()) {
    // Shown as itself when the locale's character set has it.
    bytes += caps_.local[ch];
    return;
  }
  bytes.push_back(Cp437ToAscii(ch));
}

// When the changed cells from (row, col) on start with a run of blanks that
// an erase writes in fewer bytes, the erase into `seq` and the number of
// cells it covers; else 0.
int CellWriter::EraseRun(int row, int col, std::string& seq) const {
  const ScreenImage& image = *image_;
  const size_t at = static_cast<size_t>((row * kScreenCols + col) * 2);
  const int want = LookOf(image[at], image[at + 1]);
  // Erased cells take the colours only; reverse and blink are not kept
  // alike by every terminal.
  if ((want & (kReverse | kBlink)) || (!caps_.bce && LookBg(want) != kDefault)) return 0;
  int end = col, last = -1;
  std::string glyph;
  for (; end < kScreenCols; ++end) {
    const size_t off = static_cast<size_t>((row * kScreenCols + end) * 2);
    int need;
    glyph.clear();
    Glyph(image[off], image[off + 1], glyph, need);
    if (glyph != " " || LookOf(image[off], image[off + 1]) != want) break;
    if (!shown_valid_ || shown_[off] != image[off] || shown_[off + 1] != image[off + 1]) last = end;
  }
  if (last < 0) return 0;
  int n = last - col + 1;
  if (end == kScreenCols && cols_ == kScreenCols && !caps_.el.empty()) {
    seq = caps_.el;
    n = end - col;
  } else {
    seq = caps_.ech.At(n);
  }
  // The move past the run that writing blanks would have saved.
  return !seq.empty() && seq.size() + 3 < static_cast<size_t>(last - col + 1) ? n : 0;
}

void CellWriter::SetLook(int want) {
  if (want == look_) return;
  const int fg = LookFg(want), bg = LookBg(want);
  if (!caps_.ansi_sgr) {
    out_ += caps_.sgr0;
    if (want & kBold) out_ += caps_.bold;
    if (want & kBlink) out_ += caps_.blink;
    if (want & kReverse) out_ += caps_.rev;
    if (fg != kDefault) out_ += caps_.setaf.At(fg);
    if (bg != kDefault) out_ += caps_.setab.At(bg);
    look_ = want;
    acs_ = -1;  // sgr0 may also select the normal character set
    return;
  }
  // Attributes that go off need a reset; otherwise only what changes.
  const int flags = kBold | kBlink | kReverse;
  const bool reset = look_ < 0 || (look_ & flags & ~want) != 0;
  std::string sgr = "\033[";
  bool first = true;
  auto add = [&](int code) {
    if (!first) sgr += ';';
    sgr += std::to_string(code);
    first = false;
  };
  if (reset) add(0);
  const int had = reset ? (kDefault | kDefault << 5) : look_;
  if ((want & kBold) && (reset || !(look_ & kBold))) add(1);
  if ((want & kBlink) && (reset || !(look_ & kBlink))) add(5);
  if ((want & kReverse) && (reset || !(look_ & kReverse))) add(7);
  if (fg != LookFg(had)) add(fg == kDefault ? 39 : fg < 8 ? 30 + fg : 90 + fg - 8);
  if (bg != LookBg(had)) add(bg == kDefault ? 49 : bg < 8 ? 40 + bg : 100 + bg - 8);
  out_ += sgr + "m";
  look_ = want;
}

void CellWriter::SetAcs(int want) {
  if (want == acs_) return;
  out_ += want ? caps_.smacs : caps_.rmacs;
  acs_ = want;
}

std::optional<std::string> CellWriter::Horizontal(int row, int from, int to) const {
  if (from == to) return std::string();
  std::optional<std::string> best;
  auto consider = [&](std::string s) {
    if (!s.empty() && (!best || s.size() < best->size())) best = std::move(s);
  };
  const int n = std::abs(to - from);
  const std::string& one = to > from ? caps_.cuf1 : caps_.cub1;
  if (!one.empty() && n <= 4) {
    std::string s;
    for (int i = 0; i < n; ++i) s += one;
    consider(s);
  }
  consider(std::string((to > from ? caps_.cuf : caps_.cub).At(n)));
  consider(std::string(caps_.hpa.At(to)));
  // Writing the cells in between again, when they show in the look and
  // character set now set.
  const int srow = ScreenRow(row);
  if (to > from && n <= 8 && look_ >= 0 && acs_ >= 0 && srow < kScreenRows && srow != hidden_row_) {
    std::string s;
    bool ok = true;
    for (int c = from; c < to && ok; ++c) {
      const size_t off = static_cast<size_t>((srow * kScreenCols + c) * 2);
      int need;
      if (LookOf(shown_[off], shown_[off + 1]) != look_) ok = false;
      Glyph(shown_[off], shown_[off + 1], s, need);
      if (need != acs_) ok = false;
    }
    if (ok) consider(s);
  }
  return best;
}

std::optional<std::string> CellWriter::Vertical(int from, int to) const {
  if (from == to) return std::string();
  const int n = std::abs(to - from);
  const std::string& one = to > from ? caps_.cud1 : caps_.cuu1;
  std::string best((to > from ? caps_.cud : caps_.cuu).At(n));
  if (!one.empty() && one.size() * static_cast<size_t>(n) <= (best.empty() ? 64 : best.size())) {
    best.clear();
    for (int i = 0; i < n; ++i) best += one;
  }
  if (best.empty()) return std::nullopt;
  return best;
}

void CellWriter::MoveTo(int row, int col) {
  if (row == at_row_ && col == at_col_) return;
  std::string best(caps_.cup.At(row, col));
  if (at_row_ >= 0 && at_col_ >= 0) {
    auto consider = [&](const std::optional<std::string>& v, const std::optional<std::string>& h) {
      if (!v || !h) return;
      if (v->size() + h->size() < best.size()) best = *v + *h;
    };
    const std::optional<std::string> v = Vertical(at_row_, row);
    consider(v, Horizontal(row, at_col_, col));
    if (!caps_.cr.empty() && col < at_col_ && v) consider(*v + caps_.cr, Horizontal(row, 0, col));
  }
  out_ += best;
  at_row_ = row;
  at_col_ = col;
}

bool CellWriter::UseBrightColours() {
  if (caps_.mono || caps_.colour16 || !caps_.ansi_sgr) return false;
  caps_.colour16 = true;
  shown_valid_ = false;
  return true;
}

std::string CellWriter::HandOver() {
  look_ = -1;
  acs_ = -1;
  at_row_ = at_col_ = -1;
  std::string bytes = caps_.sgr0;
  if (!caps_.rmacs.empty() && caps_.sgr0.find(caps_.rmacs) == std::string::npos)
    bytes += caps_.rmacs;
  return bytes;
}

std::string CellWriter::Update(const ScreenImage& image, int col, int row, bool cursor_hidden,
                               int term_rows, int term_cols) {
  image_ = &image;
  rows_ = term_rows;
  cols_ = term_cols;
  if (term_rows == kScreenRows - 1) {
    const int want = !cursor_hidden && row == kScreenRows - 1 ? kScreenRows - 1 : kScreenRows - 2;
    if (want != hidden_row_) shown_valid_ = false;  // another row on the last line
    hidden_row_ = want;
  } else {
    hidden_row_ = -1;
  }
  std::string glyph;
  for (int r = 0; r < kScreenRows; ++r) {
    if (r == hidden_row_) continue;
    const int t = TermRow(r);
    for (int c = 0; c < kScreenCols; ++c) {
      const int off = (r * kScreenCols + c) * 2;
      if (shown_valid_ && shown_[off] == image[off] && shown_[off + 1] == image[off + 1]) continue;
      std::string erase;
      if (const int n = EraseRun(r, c, erase)) {
        MoveTo(t, c);
        SetLook(LookOf(image[off], image[off + 1]));
        out_ += erase;
        std::copy_n(image.begin() + off, n * 2, shown_.begin() + off);
        c += n - 1;
        continue;
      }
      shown_[off] = image[off];
      shown_[off + 1] = image[off + 1];
      // On a terminal without the delayed wrap the last cell would scroll.
      if (caps_.skip_corner && t == rows_ - 1 && c == cols_ - 1) continue;
      MoveTo(t, c);
      int need;
      glyph.clear();
      Glyph(image[off], image[off + 1], glyph, need);
      SetLook(LookOf(image[off], image[off + 1]));
      SetAcs(need);
      out_ += glyph;
      ++at_col_;
      if (at_col_ >= cols_) at_row_ = at_col_ = -1;  // wrap pending: not known
    }
  }
  shown_valid_ = true;
  // A hidden cursor is left where the last change was: no move to send.
  if (!cursor_hidden) MoveTo(TermRow(row - 1), col - 1);
  image_ = nullptr;
  return std::exchange(out_, std::string());
}

}  // namespace tavel
