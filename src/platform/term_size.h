// The terminal's size as the terminal layer takes it. The screen needs only
// 80 x 25 cells; sizes past what the layer holds (ncurses counts in 16 bits and
// keeps three copies of the screen) are too large to matter and are cut.
#pragma once

namespace tavel {

constexpr int kMaxTermRows = 500;
constexpr int kMaxTermCols = 1000;

inline int ClampTermRows(int rows) {
  return rows > kMaxTermRows ? kMaxTermRows : rows;
}
inline int ClampTermCols(int cols) {
  return cols > kMaxTermCols ? kMaxTermCols : cols;
}

}  // namespace tavel
