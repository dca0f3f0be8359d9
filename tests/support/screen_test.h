// Shared test support: a fixture that runs code on a fresh scripted host and
// helpers that read the live screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/scripted_host.h"
#include "screen/console.h"
#include "screen/kit.h"
#include "session/state.h"

namespace tavel::test {

// Text of `len` cells from (col, row) of the live screen (code page 437 bytes).
inline std::string TextAt(int col, int row, int len) {
  std::string s;
  const ScreenImage& img = LiveScreen();
  for (int i = 0; i < len && col + i <= kScreenCols; ++i)
    s.push_back(static_cast<char>(img[CellOffset(col + i, row)]));
  return s;
}
inline std::string RowText(int row) {
  return TextAt(1, row, kScreenCols);
}
inline uint8_t CharAt(int col, int row) {
  return LiveScreen()[CellOffset(col, row)];
}
inline uint8_t AttrAt(int col, int row) {
  return LiveScreen()[CellOffset(col, row) + 1];
}
inline uint8_t Fg(int col, int row) {
  return AttrAt(col, row) & 0x0F;
}
inline uint8_t Bg(int col, int row) {
  return (AttrAt(col, row) >> 4) & 0x07;
}
inline uint8_t Attr(int fg, int bg) {
  return static_cast<uint8_t>(((bg & 7) << 4) | (fg & 15));
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHost(&host);
    ResetConsole();
    LiveScreen().fill(0);
    ResetState();
  }
  void TearDown() override { SetHost(nullptr); }

  // Runs `body` until it returns or the key script runs out; true when it
  // returned by itself.
  bool Run(const std::function<void()>& body) {
    try {
      body();
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }

  ScriptedHost host;
};

}  // namespace tavel::test
