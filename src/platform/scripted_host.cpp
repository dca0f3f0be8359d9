/*
 * Plays a scripted sequence of key bytes, mouse events and pauses to the program, on a clock that
 * moves when the program waits or delays. Keys, Bytes and the mouse methods append items to one
 * queue; WaitKey and Delay use up the pauses at its front, and TakeKey removes a byte once it has
 * come to the front. Output calls are recorded in public fields for a test to read.
 */
#include "platform/scripted_host.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/keydecode.h"

namespace tavel {
namespace {

struct NamedKey {
  const char* name;
  bool extended;
  uint8_t code;
};

// Names match exactly, case included. F2 to F9 count up from kF1, so F5 is 59 + 4 = 63.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", false, 13},
    {"Esc", false, 27},
    {"Bs", false, 8},
    {"Tab", false, 9},
    {"CtrlX", false, 24},
    {"CtrlC", false, 3},
    {"Home", true, scan::kHome},
    {"Up", true, scan::kUp},
    {"PgUp", true, scan::kPgUp},
    {"Left", true, scan::kLeft},
    {"Right", true, scan::kRight},
    {"End", true, scan::kEnd},
    {"Down", true, scan::kDown},
    {"PgDn", true, scan::kPgDn},
    {"Ins", true, scan::kIns},
    {"Del", true, scan::kDel},
    {"F1", true, scan::kF1},
    {"F2", true, scan::kF1 + 1},
    {"F3", true, scan::kF1 + 2},
    {"F4", true, scan::kF1 + 3},
    {"F5", true, scan::kF1 + 4},
    {"F6", true, scan::kF1 + 5},
    {"F7", true, scan::kF1 + 6},
    {"F8", true, scan::kF1 + 7},
    {"F9", true, scan::kF1 + 8},
    {"F10", true, scan::kF10},
};

}  // namespace

ScriptedHost::ScriptedHost() = default;

ScriptedHost& ScriptedHost::Bytes(std::initializer_list<uint8_t> bytes) {
  // A wait of 0 is what marks an item as a key byte and not a pause.
  for (uint8_t b : bytes) queue_.push_back({0, b});
  return *this;
}

// Queued as an extended key, 0 and then kMouse, with the event attached to the second byte.
// TakeMouse therefore has something to give only after both bytes have been taken.
ScriptedHost& ScriptedHost::Mouse(MouseEvent ev) {
  queue_.push_back({0, 0});
  queue_.push_back({0, scan::kMouse, ev});
  return *this;
}

ScriptedHost& ScriptedHost::Click(int col, int row) {
  return Mouse({MouseEvent::Button::kLeft, col, row});
}

ScriptedHost& ScriptedHost::RightClick(int col, int row) {
  return Mouse({MouseEvent::Button::kRight, col, row});
}

ScriptedHost& ScriptedHost::Wheel(bool up, int col, int row) {
  return Mouse({up ? MouseEvent::Button::kWheelUp : MouseEvent::Button::kWheelDown, col, row});
}

std::optional<MouseEvent> ScriptedHost::TakeMouse() {
  return std::exchange(taken_mouse_, std::nullopt);
}

// Turns the script into queue items from left to right. "{Down 3}" splits at the space into the
// name "Down" and the count 3, and queues the pair 0, 80 three times, six items in all. Items
// queued before a malformed name throws stay in the queue.
ScriptedHost& ScriptedHost::Keys(std::string_view script) {
  size_t i = 0;
  while (i < script.size()) {
    char c = script[i];
    if (c != '{') {
      queue_.push_back({0, static_cast<uint8_t>(c)});
      ++i;
      continue;
    }
    if (i + 1 < script.size() && script[i + 1] == '{') {
      queue_.push_back({0, '{'});
      i += 2;
      continue;
    }
    size_t close = script.find('}', i);
    if (close == std::string_view::npos) throw std::invalid_argument("unclosed key name in script");
    std::string_view body = script.substr(i + 1, close - i - 1);
    i = close + 1;
    std::string_view name = body;
    int count = 1;
    if (size_t sp = body.find(' '); sp != std::string_view::npos) {
      name = body.substr(0, sp);
      std::string_view num = body.substr(sp + 1);
      auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), count);
      // The number must fill the rest of the braces: "3x" stops short of the end, and an empty
      // number fails to parse, so both are refused.
      if (ec != std::errc() || p != num.data() + num.size())
        throw std::invalid_argument("bad count in script: " + std::string(body));
    }
    // For Wait and Byte the number is a value and not a repeat count, so they are handled before
    // the key names.
    if (name == "Wait") {
      queue_.push_back({count, 0});
      continue;
    }
    if (name == "Byte") {
      queue_.push_back({0, static_cast<uint8_t>(count)});
      continue;
    }
    std::vector<uint8_t> seq;
    if (name == "Null") {
      seq = {0};
    } else if (name.size() == 5 && name.substr(0, 4) == "Alt-" && AltLetterScan(name[4]) != 0) {
      seq = {0, AltLetterScan(name[4])};
    } else {
      auto it = std::find_if(std::begin(kNamedKeys), std::end(kNamedKeys),
                             [&](const NamedKey& k) { return name == k.name; });
      if (it == std::end(kNamedKeys))
        throw std::invalid_argument("unknown key in script: " + std::string(name));
      if (it->extended)
        seq = {0, it->code};
      else
        seq = {it->code};
    }
    // The whole sequence is repeated, so that each code keeps its leading 0.
    for (int n = 0; n < count; ++n)
      for (uint8_t b : seq) queue_.push_back({0, b});
  }
  return *this;
}

// Counts bytes, not keys: an extended key or a mouse event still queued counts as two.
size_t ScriptedHost::KeysLeft() const {
  return std::count_if(queue_.begin(), queue_.end(),
                       [](const Item& it) { return it.wait_ms == 0; });
}

int ScriptedHost::Beeps() const {
  return static_cast<int>(
      std::count_if(tones.begin(), tones.end(), [](const ToneEvent& t) { return t.hz == 4000; }));
}

void ScriptedHost::Present(const ScreenImage& screen, int col, int row, CursorType c) {
  ++presents;
  presented = screen;
  cursor_col = col;
  cursor_row = row;
  // Compared with the last entry only, so shapes A, A, B, A leave three entries: A, B, A.
  if (cursor_changes.empty() || !(cursor_changes.back() == c)) cursor_changes.push_back(c);
  cursor = c;
}

// Stops at the first key byte or when `ms` is used up. With 500 ms, a pause of 800 keeps 300 at
// the front and 500 is returned; a pause of 300 is removed and, if a key follows, 300 is returned.
int ScriptedHost::ElapsePauses(int ms) {
  int used = 0;
  while (!queue_.empty() && queue_.front().wait_ms > 0 && used < ms) {
    int step = std::min(queue_.front().wait_ms, ms - used);
    queue_.front().wait_ms -= step;
    used += step;
    now_ms_ += step;
    if (queue_.front().wait_ms == 0) queue_.pop_front();
  }
  return used;
}

bool ScriptedHost::KeyWaiting() {
  return !queue_.empty() && queue_.front().wait_ms == 0;
}

// A negative timeout waits until a key comes. Otherwise a pause longer than the timeout is only
// shortened: "{Wait 2500}" with a timeout of 1000 returns false, with 1500 left for the next call.
bool ScriptedHost::WaitKey(int timeout_ms) {
  if (queue_.empty() && on_wait) on_wait();
  if (timeout_ms < 0) {
    // Script pauses pass; an empty script ends the run.
    while (!queue_.empty() && queue_.front().wait_ms > 0) {
      now_ms_ += queue_.front().wait_ms;
      queue_.pop_front();
    }
    if (queue_.empty()) throw ScriptExhausted();
    return true;
  }
  int used = ElapsePauses(timeout_ms);
  if (KeyWaiting()) return true;
  // No key came, so the clock gets the part of the timeout that pauses did not cover. An empty
  // script also ends here and does not throw.
  now_ms_ += timeout_ms - used;
  return false;
}

uint8_t ScriptedHost::TakeKey() {
  if (!KeyWaiting()) throw std::logic_error("TakeKey with no key waiting");
  uint8_t b = queue_.front().byte;
  // Set for every byte, so a plain key clears an event that was not fetched; TakeMouse has to be
  // called before the next TakeKey.
  taken_mouse_ = queue_.front().mouse;
  queue_.pop_front();
  return b;
}

void ScriptedHost::Delay(int ms) {
  delays.push_back(ms);
  // Pauses in the script run alongside the delay.
  int used = ElapsePauses(ms);
  // The clock moves by `ms` in total, even when a key comes to the front partway through.
  now_ms_ += ms - used;
}

std::optional<std::string> ScriptedHost::GetEnv(const std::string& name) {
  auto it = env_.find(name);
  if (it == env_.end()) return std::nullopt;
  return it->second;
}

bool ScriptedHost::RunProgram(const std::string& path) {
  programs_run.push_back(path);
  if (on_run) return on_run(path);
  return true;
}

}  // namespace tavel
