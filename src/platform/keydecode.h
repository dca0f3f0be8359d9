// Turns the bytes a terminal sends for keys into the PC key convention: an
// ordinary key is its code page 437 byte, an extended key is 0 followed by
// its scan code. The keys of the terminal's terminfo entry come first; then
// the xterm, vt100/vt220, rxvt and Linux console sequences in both cursor-key
// modes, Esc + letter as Alt-letter, the keys of the kitty keyboard protocol
// (CSI code;modifiers u), and UTF-8 (or Latin-1) typed characters. The
// terminal's answers to the start-up queries are taken out of the stream. No
// terminal needed, so it is table-tested.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/scan_codes.h"

namespace tavel {

// A key of the kitty keyboard protocol: the key's code (a Unicode code point,
// or one of the protocol's numbers for keys without a character) and its
// modifiers field (1 + shift 1, alt 2, ctrl 4, ...; 0 or 1 for none), in the
// PC key convention appended to `out`. Keys the program has no use for give
// nothing.
void KittyKey(int code, int modifiers, std::vector<uint8_t>& out);

// Scan code of Alt and the letter `letter` (either case); 0 for a non-letter.
uint8_t AltLetterScan(char letter);

// What the terminal answered to the start-up queries.
struct TerminalReplies {
  int kitty_flags = -1;            // CSI ? flags u: speaks the kitty protocol
  bool device_attributes = false;  // CSI ? ... c: the primary device attributes
  bool ansi_colour = false;        // ... among them 22, ANSI colour
  std::string version;             // DCS > | name(version) ST, the answer to XTVERSION
  // A sign that the terminal shows the bright colours of SGR 90-97 and
  // 100-107: the xterm family answers XTVERSION or names ANSI colour.
  bool BrightColours() const { return ansi_colour || !version.empty(); }
};

// A key of the terminal's terminfo entry: the bytes it sends and the scan
// code of the PC key it stands for.
struct TermKey {
  std::string sequence;
  uint8_t scan;
};

class KeyDecoder {
 public:
  // `utf8`: typed characters arrive as UTF-8; otherwise as Latin-1 bytes.
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  // Decodes every complete key in what was held back plus `bytes`, appending
  // the key bytes to `out`. An incomplete tail (a lone Esc, the start of an
  // escape sequence or of a UTF-8 character) is held back for more bytes.
  void Feed(std::string_view bytes, std::vector<uint8_t>& out);
  // True while an incomplete tail is held back.
  bool Pending() const { return !held_.empty(); }
  // No more bytes came within the Esc delay: the held-back tail is taken as
  // it stands (a lone Esc is the Esc key; a cut-off sequence is dropped).
  void Flush(std::vector<uint8_t>& out);
  // The answers seen so far.
  const TerminalReplies& Replies() const { return replies_; }
  // The queries were sent: until the device attributes come (the last
  // answer), an Esc P at the end of the bytes waits for more, as the start of
  // a DCS answer, instead of being Alt-P at once.
  void ExpectReplies() { expecting_ = true; }
  // The terminal's own keys, decoded ahead of the built-in sequences: the
  // longest that matches wins, and the start of one waits for the rest.
  void SetTermKeys(std::vector<TermKey> keys) { term_keys_ = std::move(keys); }
  // The mouse events decoded since the last call, in order: each stands for
  // one scan::kMouse key in the bytes given out. Reports of xterm's SGR mode
  // (CSI < b;x;y M) and of the older X10 form (CSI M bxy); the events taken
  // are a press of the left or the right button and the wheel, without
  // Shift, Alt or Ctrl; releases, motion and other buttons give nothing.
  std::vector<MouseEvent> TakeMouse() { return std::exchange(mouse_, {}); }

 private:
  // Decodes one key at the start of `s`; returns the bytes used, 0 when `s`
  // is an incomplete key and `flush` is false (never 0 when it is true).
  size_t DecodeOne(std::string_view s, bool flush, std::vector<uint8_t>& out);
  size_t DecodeEscape(std::string_view s, bool flush, std::vector<uint8_t>& out);
  // A terminfo key, or an answer in a DCS, at the start of `s`: the bytes
  // used, 0 to wait for more, or kNoMatch when `s` starts with neither.
  static constexpr size_t kNoMatch = static_cast<size_t>(-1);
  size_t DecodeTermKey(std::string_view s, bool flush, std::vector<uint8_t>& out) const;
  size_t DecodeDcs(std::string_view s, bool flush);
  size_t DecodeUtf8(std::string_view s, bool flush, std::vector<uint8_t>& out) const;
  void Mouse(int code, int col, int row, bool press, std::vector<uint8_t>& out);

  bool utf8_;
  bool expecting_ = false;
  std::string held_;
  TerminalReplies replies_;
  std::vector<TermKey> term_keys_;
  std::vector<MouseEvent> mouse_;
};

// Milliseconds a lone Esc waits for the rest of a sequence: ESCDELAY when it
// is a number (at most 10000), otherwise 25.
int EscDelayMs(const char* escdelay);

}  // namespace tavel
