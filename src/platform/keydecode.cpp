#include "platform/keydecode.h"

#include <algorithm>

#include "platform/cp437.h"

namespace tavel {
namespace {

constexpr uint8_t kEsc = 0x1B;

bool IsLetter(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void Extended(std::vector<uint8_t>& out, uint8_t code) {
  out.push_back(0);
  out.push_back(code);
}

// A typed character: its code page 437 byte, or nothing when it has none.
// Characters whose byte is a control code (the glyphs of 1-31 and 127) are
// dropped too: as key bytes they would read as Enter, Esc, Backspace ...
void Typed(std::vector<uint8_t>& out, char32_t ch) {
  int b = UnicodeToCp437(ch);
  if (b >= 32 && b != 127) out.push_back(static_cast<uint8_t>(b));
}

// A control byte or an ASCII character.
void Plain(std::vector<uint8_t>& out, uint8_t b) {
  if (b == 0)
    Extended(out, scan::kCtrlAt);  // never a lone 0, which would swallow the next key
  else if (b == 127)
    out.push_back(8);  // DEL is what most terminals send for Backspace
  else
    out.push_back(b);
}

// Final letter of a cursor-key sequence (CSI or SS3) to its scan code.
uint8_t CursorFinal(uint8_t f) {
  switch (f) {
    case 'A':
    case 'a':
      return scan::kUp;
    case 'B':
    case 'b':
      return scan::kDown;
    case 'C':
    case 'c':
      return scan::kRight;
    case 'D':
    case 'd':
      return scan::kLeft;
    case 'H':
      return scan::kHome;
    case 'F':
      return scan::kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<uint8_t>(scan::kF1 + (f - 'P'));
    default:
      return 0;
  }
}

// The number of a "CSI n ~" key to its scan code.
uint8_t TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return scan::kHome;
    case 2:
      return scan::kIns;
    case 3:
      return scan::kDel;
    case 4:
    case 8:
      return scan::kEnd;
    case 5:
      return scan::kPgUp;
    case 6:
      return scan::kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<uint8_t>(scan::kF1 + (n - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<uint8_t>(scan::kF1 + 5 + (n - 17));
    case 23:
      return scan::kF11;
    case 24:
      return scan::kF12;
    default:
      return 0;
  }
}

// Sub-parameter `sub` of parameter `index` in "a:b;c:d"; -1 when absent.
int Param(std::string_view params, int index, int sub) {
  size_t at = 0;
  for (int i = 0; i < index; ++i) {
    at = params.find(';', at);
    if (at == std::string_view::npos) return -1;
    ++at;
  }
  std::string_view field = params.substr(at, params.find(';', at) - at);
  for (int i = 0; i < sub; ++i) {
    const size_t colon = field.find(':');
    if (colon == std::string_view::npos) return -1;
    field.remove_prefix(colon + 1);
  }
  int v = -1;
  for (char c : field) {
    if (c < '0' || c > '9') break;
    v = (v < 0 ? 0 : v) * 10 + (c - '0');
    if (v > 10000000) return -1;
  }
  return v;
}

// The kitty protocol's numbers of the keypad keys, from KP_0.
constexpr int kKeypadFirst = 57399;
constexpr int kKeypadLast = 57426;

}  // namespace

void KittyKey(int code, int modifiers, std::vector<uint8_t>& out) {
  const int m = modifiers > 1 ? modifiers - 1 : 0;
  const bool shift = m & 1, alt = m & 2, ctrl = m & 4;
  if (code >= kKeypadFirst && code <= kKeypadLast) {
    // The keypad as the main keys it stands for.
    static constexpr char kText[] = "0123456789./*-+\r=,";
    static constexpr uint8_t kScan[] = {scan::kLeft, scan::kRight, scan::kUp,   scan::kDown,
                                        scan::kPgUp, scan::kPgDn,  scan::kHome, scan::kEnd,
                                        scan::kIns,  scan::kDel};
    const int i = code - kKeypadFirst;
    if (i < 18)
      out.push_back(static_cast<uint8_t>(kText[i]));  // KP_0 to KP_SEPARATOR
    else
      Extended(out, kScan[i - 18]);  // KP_LEFT to KP_DELETE
    return;
  }
  switch (code) {
    case 27:
      out.push_back(kEsc);
      return;
    case 13:
      out.push_back(13);
      return;
    case 9:
      if (shift)
        Extended(out, scan::kShiftTab);
      else
        out.push_back(9);
      return;
    case 8:
    case 127:
      out.push_back(8);
      return;
    default:
      break;
  }
  if (code < 32 || code == 127 || (code >= 0xE000 && code <= 0xF8FF) || code > 0x10FFFF)
    return;  // the protocol's other keys (F13 and on, media, modifiers alone)
  const bool ascii = code < 128;
  const uint8_t c = static_cast<uint8_t>(code);
  if (alt) {
    if (ascii && IsLetter(c))
      Extended(out, AltLetterScan(static_cast<char>(c)));
    else if (c >= '1' && c <= '9' && ascii)
      Extended(out, static_cast<uint8_t>(scan::kAlt1 + (c - '1')));
    else if (c == '0')
      Extended(out, scan::kAlt0);
    return;
  }
  if (ctrl) {
    if (ascii && IsLetter(c))
      out.push_back(static_cast<uint8_t>((c | 0x20) - 'a' + 1));
    else if (c == ' ' || c == '@' || c == '2')
      Extended(out, scan::kCtrlAt);  // as Plain() gives it
    else if (c >= '[' && c <= '_')
      out.push_back(static_cast<uint8_t>(c & 0x1F));
    return;
  }
  if (shift && c >= 'a' && c <= 'z')
    out.push_back(static_cast<uint8_t>(c - 32));
  else
    Typed(out, static_cast<char32_t>(code));
}

uint8_t AltLetterScan(char letter) {
  return scan::AltLetter(letter);
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<uint8_t>& out) {
  held_.append(bytes);
  std::string_view s = held_;
  size_t pos = 0;
  while (pos < s.size()) {
    size_t n = DecodeOne(s.substr(pos), false, out);
    if (n == 0) break;
    pos += n;
  }
  held_.erase(0, pos);
}

void KeyDecoder::Flush(std::vector<uint8_t>& out) {
  std::string_view s = held_;
  size_t pos = 0;
  while (pos < s.size()) pos += DecodeOne(s.substr(pos), true, out);
  held_.clear();
}

size_t KeyDecoder::DecodeTermKey(std::string_view s, bool flush, std::vector<uint8_t>& out) const {
  const TermKey* best = nullptr;
  bool longer = false;  // `s` is the start of a longer key
  for (const TermKey& k : term_keys_) {
    if (s.starts_with(k.sequence)) {
      if (!best || k.sequence.size() > best->sequence.size()) best = &k;
    } else if (!flush && k.sequence.starts_with(s)) {
      longer = true;
    }
  }
  if (longer) return 0;
  if (!best) return kNoMatch;
  Extended(out, best->scan);
  return best->sequence.size();
}

size_t KeyDecoder::DecodeOne(std::string_view s, bool flush, std::vector<uint8_t>& out) {
  const uint8_t b = static_cast<uint8_t>(s[0]);
  if ((b == kEsc || b == 127) && !term_keys_.empty()) {
    const size_t n = DecodeTermKey(s, flush, out);
    if (n != kNoMatch) return n;
  }
  if (b == kEsc) return DecodeEscape(s, flush, out);
  if (b < 0x80) {
    Plain(out, b);
    return 1;
  }
  if (!utf8_) {
    Typed(out, b);  // Latin-1: the byte is the character
    return 1;
  }
  return DecodeUtf8(s, flush, out);
}

size_t KeyDecoder::DecodeUtf8(std::string_view s, bool flush, std::vector<uint8_t>& out) const {
  const Utf8Char c = DecodeUtf8Char(s);
  switch (c.status) {
    case Utf8Char::kIncomplete:
      return flush ? c.length : 0;  // held back for the rest, or dropped
    case Utf8Char::kInvalid:
      return c.length;  // dropped
    case Utf8Char::kOk:
      Typed(out, c.ch);
      return c.length;
  }
  return c.length;
}

size_t KeyDecoder::DecodeEscape(std::string_view s, bool flush, std::vector<uint8_t>& out) {
  if (s.size() < 2) {
    if (!flush) return 0;
    out.push_back(kEsc);
    return 1;
  }
  const uint8_t intro = static_cast<uint8_t>(s[1]);
  if (intro == 'P') {
    const size_t n = DecodeDcs(s, flush);
    if (n != kNoMatch) return n;
  }
  if (intro != '[' && intro != 'O') {
    if (IsLetter(intro)) {
      Extended(out, AltLetterScan(static_cast<char>(intro)));
      return 2;
    }
    // Esc and then another key (or another Esc): the Esc stands alone.
    out.push_back(kEsc);
    return 1;
  }
  if (s.size() < 3) {
    if (!flush) return 0;
    // Esc and '[' or 'O' with nothing after in time: Alt-[ and Alt-O typed.
    if (intro == 'O') {
      Extended(out, AltLetterScan('O'));
    } else {
      out.push_back(kEsc);
      out.push_back('[');
    }
    return 2;
  }
  if (intro == '[' && s[2] == 'M') {
    // A mouse report in the X10 form: button, column and row as bytes + 32.
    if (s.size() < 6) return flush ? s.size() : 0;
    Mouse(static_cast<uint8_t>(s[3]) - 32, static_cast<uint8_t>(s[4]) - 32,
          static_cast<uint8_t>(s[5]) - 32, (static_cast<uint8_t>(s[3]) & 3) != 3, out);
    return 6;
  }
  if (intro == '[' && s[2] == '[') {
    // Linux console F1-F5: Esc [ [ A..E.
    if (s.size() < 4) return flush ? s.size() : 0;
    const uint8_t f = static_cast<uint8_t>(s[3]);
    if (f >= 'A' && f <= 'E') Extended(out, static_cast<uint8_t>(scan::kF1 + (f - 'A')));
    return 4;
  }
  // Parameters (digits, ';' and ':'), intermediates, then the final byte.
  size_t j = 2;
  while (j < s.size() && static_cast<uint8_t>(s[j]) >= 0x30 && static_cast<uint8_t>(s[j]) <= 0x3F)
    ++j;
  while (j < s.size() && s[j] != '$' && s[j] >= 0x20 && s[j] <= 0x2F) ++j;
  if (j >= s.size()) return flush ? s.size() : 0;
  const uint8_t f = static_cast<uint8_t>(s[j]);
  if ((f < 0x40 || f > 0x7E) && f != '$') return j;  // no final byte: drop the sequence
  const std::string_view params = s.substr(2, j - 2);
  if (intro == '[' && !params.empty() && params[0] == '<' && (f == 'M' || f == 'm')) {
    // A mouse report of the SGR mode: CSI < button;column;row, M pressed,
    // m released.
    const std::string_view p = params.substr(1);
    Mouse(Param(p, 0, 0), Param(p, 1, 0), Param(p, 2, 0), f == 'M', out);
    return j + 1;
  }
  if (intro == '[' && !params.empty() && params[0] >= '<' && params[0] <= '?') {
    // A private marker: the terminal answering a query, never a key.
    if (params[0] == '?' && f == 'u') {
      replies_.kitty_flags = std::max(0, Param(params.substr(1), 0, 0));
    } else if (params[0] == '?' && f == 'c') {
      replies_.device_attributes = true;
      expecting_ = false;
      for (int i = 0, v = 0; (v = Param(params.substr(1), i, 0)) >= 0 && i < 64; ++i)
        if (v == 22) replies_.ansi_colour = true;
    }
    return j + 1;
  }
  const int first = std::max(0, Param(params, 0, 0));
  if (Param(params, 1, 1) == 3) return j + 1;  // a key released
  if (intro == 'O') {
    if (uint8_t code = CursorFinal(f)) {
      Extended(out, code);
    } else if (f == 'M') {
      out.push_back(13);  // keypad Enter
    } else if (f == 'X') {
      out.push_back('=');
    } else if (f >= 'j' && f <= 'y') {
      out.push_back(static_cast<uint8_t>("*+,-./0123456789"[f - 'j']));
    }
    return j + 1;
  }
  if (f == 'u') {
    KittyKey(first, Param(params, 1, 0), out);
    return j + 1;
  }
  uint8_t code = 0;
  if (f == '~' || f == '^' || f == '@' || f == '$')
    code = TildeKey(first);  // rxvt sends ^ @ $ for Ctrl and Shift variants
  else if (f == 'Z')
    code = scan::kShiftTab;
  else
    code = CursorFinal(f);
  if (code) Extended(out, code);
  return j + 1;
}

// XTVERSION's answer, DCS > | text ST (or BEL): noted, no key. Not one:
// Esc P is Alt-P.
size_t KeyDecoder::DecodeDcs(std::string_view s, bool flush) {
  constexpr size_t kMaxAnswer = 256;
  if (s.size() >= 4 && s[2] == '>' && s[3] == '|') {
    for (size_t i = 4; i < s.size() && i < kMaxAnswer; ++i) {
      if (s[i] == '\a') {
        replies_.version = std::string(s.substr(4, i - 4));
        return i + 1;
      }
      if (s[i] == kEsc && i + 1 < s.size()) {
        if (s[i + 1] != '\\') return i;  // no ST: what follows is keys again
        replies_.version = std::string(s.substr(4, i - 4));
        return i + 2;
      }
    }
    if (s.size() >= kMaxAnswer) return 4;  // never ended: dropped
    return flush ? s.size() : 0;
  }
  // Only the start of an answer came yet.
  if (expecting_ && !flush && (s.size() == 2 || (s.size() == 3 && s[2] == '>'))) return 0;
  return kNoMatch;
}

void KeyDecoder::Mouse(int code, int col, int row, bool press, std::vector<uint8_t>& out) {
  constexpr int kModifiers = 4 | 8 | 16, kMotion = 32, kWheel = 64, kExtra = 128;
  if (code < 0 || (code & (kModifiers | kMotion | kExtra)) || col < 1 || row < 1) return;
  MouseEvent ev;
  ev.col = col;
  ev.row = row;
  const int button = code & 3;
  if (code & kWheel) {
    if (button > 1) return;  // the wheel tilted sideways
    ev.button = button == 0 ? MouseEvent::Button::kWheelUp : MouseEvent::Button::kWheelDown;
  } else {
    if (!press || button == 1) return;  // a release, the middle button
    ev.button = button == 0 ? MouseEvent::Button::kLeft : MouseEvent::Button::kRight;
  }
  Extended(out, scan::kMouse);
  mouse_.push_back(ev);
}

int EscDelayMs(const char* escdelay) {
  if (escdelay == nullptr || *escdelay == '\0') return 25;
  long v = 0;
  for (const char* p = escdelay; *p; ++p) {
    if (*p < '0' || *p > '9') return 25;
    v = v * 10 + (*p - '0');
    if (v > 10000) return 10000;
  }
  return static_cast<int>(v);
}

}  // namespace tavel
