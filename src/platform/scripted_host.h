// A host for tests: keys come from a script, time is virtual (a delay moves the
// clock at once), and bells, tones, delays, cursor shapes and programs run are
// recorded for inspection.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace tavel {

// Thrown when the program waits for a key and the script has none left: the
// test then inspects the screen the program left.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("key script exhausted") {}
};

class ScriptedHost : public Host {
 public:
  ScriptedHost();

  // Appends keys. Plain characters are typed as their byte; names in braces
  // are keys: {Enter} {Esc} {Bs} {Tab} {CtrlX} {CtrlC} {Home} {Up} {PgUp}
  // {Left} {Right} {End} {Down} {PgDn} {Ins} {Del} {F1}..{F10} {Alt-A}..{Alt-Z}
  // {Null} (a lone 0), {Byte 123}, {Wait 2500} (time passes with no key).
  // A count repeats a key: {Down 3}. "{{" types a brace.
  ScriptedHost& Keys(std::string_view script);
  // Appends raw key bytes.
  ScriptedHost& Bytes(std::initializer_list<uint8_t> bytes);
  // Appends mouse events at (col, row) of the screen: a left click, a press
  // of the right button, a step of the wheel up or down.
  ScriptedHost& Click(int col, int row);
  ScriptedHost& RightClick(int col, int row);
  ScriptedHost& Wheel(bool up, int col, int row);
  ScriptedHost& Mouse(MouseEvent ev);
  bool ScriptEmpty() const { return queue_.empty(); }
  size_t KeysLeft() const;

  // Settings.
  void SetEnv(const std::string& name, const std::string& value) { env_[name] = value; }
  void UnsetEnv(const std::string& name) { env_.erase(name); }
  void SetColours(bool colours) { colours_ = colours; }
  void SetFreeMemory(uint32_t bytes) { free_memory_ = bytes; }
  // Called instead of running a program; its result is RunProgram's.
  std::function<bool(const std::string&)> on_run;
  // Called when the program waits for a key (WaitKey) and the script is
  // empty: a test can inspect the state the last key left and append the
  // next keys. Appending none ends the run as an exhausted script does.
  std::function<void()> on_wait;

  // What happened.
  struct ToneEvent {
    uint64_t at_ms;
    int hz;  // 0: tone off
  };
  int bells = 0;
  std::vector<ToneEvent> tones;
  std::vector<int> delays;
  std::vector<CursorType> cursor_changes;  // every distinct cursor type presented
  std::vector<std::string> programs_run;
  int presents = 0;
  ScreenImage presented{};
  int cursor_col = 0, cursor_row = 0;
  CursorType cursor{};
  int Beeps() const;  // tones of 4,000 Hz started

  // Host.
  void Present(const ScreenImage& screen, int col, int row, CursorType cursor) override;
  bool KeyWaiting() override;
  bool WaitKey(int timeout_ms) override;
  uint8_t TakeKey() override;
  void Delay(int ms) override;
  uint64_t NowMs() override { return now_ms_; }
  void Bell() override { ++bells; }
  void ToneOn(int hz) override { tones.push_back({now_ms_, hz}); }
  void ToneOff() override { tones.push_back({now_ms_, 0}); }
  bool HasColours() override { return colours_; }
  std::optional<MouseEvent> TakeMouse() override;
  std::optional<std::string> GetEnv(const std::string& name) override;
  uint32_t FreeMemory() override { return free_memory_; }
  bool RunProgram(const std::string& path) override;

 private:
  struct Item {
    int wait_ms;  // > 0: a pause in the script
    uint8_t byte;
    std::optional<MouseEvent> mouse = {};  // with its scan::kMouse byte
  };
  // Lets script pauses elapse up to `ms` of virtual time; returns the time used.
  int ElapsePauses(int ms);

  std::deque<Item> queue_;
  std::map<std::string, std::string> env_;
  bool colours_ = true;
  uint32_t free_memory_ = 1u << 20;
  uint64_t now_ms_ = 0;
  std::optional<MouseEvent> taken_mouse_;
};

}  // namespace tavel
