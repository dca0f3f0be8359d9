// Random keys through the whole program. A monkey types long random key
// sequences (every key the program knows, printable and other bytes, lone
// zeros, unknown extended keys, pauses, bursts of keys typed ahead) into
// every menu and window, starting from several parameter files. After every
// key the state is checked: the area count, the ranges of what the editors
// set, the menu bar and the help line, and the File menu screen exactly.
// The keys end with Esc until the save prompt, Y, and the files written
// must load back as the same records.
//
// Each run is a forked child that works chrooted in a scratch directory:
// the monkey types file names into Write To and the imports, and none of
// them may reach the real file system. The environment sets the keys per
// run (TAVEL_MONKEY_KEYS), the number of seeds (TAVEL_MONKEY_SEEDS) and the
// first (TAVEL_MONKEY_SEED), one start file by name (TAVEL_MONKEY_START) and
// the runs in parallel (TAVEL_MONKEY_JOBS); `make harden` runs it long.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "areas/areas.h"
#include "config/records.h"
#include "hardening/hardening_support.h"
#include "platform/dosfs.h"
#include "platform/scripted_host.h"
#include "screen/console.h"
#include "session/state.h"
#include "store/fields.h"

namespace tavel::hardening {
namespace {

enum class Start { kNew, kRandom, kFull, kEmptyAreas };
const char* StartName(Start s) {
  switch (s) {
    case Start::kNew:
      return "new";
    case Start::kRandom:
      return "random-bytes";
    case Start::kFull:
      return "200-areas";
    case Start::kEmptyAreas:
      return "empty-AREAS.PRM";
  }
  return "?";
}

// What the child reports back through a pipe.
struct Figures {
  long keys = 0;         // keys the program took and survived
  long runs = 0;         // program runs (leaving without a change ends one)
  long checks = 0;       // screens compared exactly with the File menu
  int max_areas = 0;     // the largest area count seen
  long in_menu[6] = {};  // keys taken under each menu title (0: none open)
  char failure[400] = {};
};

// ---- Checks that end the child ---------------------------------------------

Figures* g_figures = nullptr;
// The last keys typed and the screen, on standard error for the record.
std::vector<std::string> g_recent;
void DumpRecent() {
  std::string keys;
  for (const auto& k : g_recent) keys += k + " ";
  std::fprintf(stderr, "monkey: last keys: %s\nmonkey: screen:\n", keys.c_str());
  for (int r = 1; r <= kScreenRows; ++r) {
    std::string t;
    for (int c = 1; c <= kScreenCols; ++c) {
      const uint8_t ch = LiveScreen()[CellOffset(c, r)];
      t.push_back(ch >= 32 && ch < 127 ? char(ch) : '.');
    }
    std::fprintf(stderr, "  |%s|\n", t.c_str());
  }
}

[[noreturn]] void Fail(const std::string& what) {
  DumpRecent();
  std::snprintf(g_figures->failure, sizeof g_figures->failure, "after %ld keys: %s",
                g_figures->keys, what.c_str());
  throw std::runtime_error(g_figures->failure);
}

// ---- Keys ------------------------------------------------------------------

// Scan codes the program knows (the named keys, F1-F10 and the Alt letters);
// any other is an unused extended key.
bool KnownScan(uint8_t scan) {
  if (scan >= 59 && scan <= 68) return true;  // F1-F10
  if (scan >= 71 && scan <= 83 && scan != 74 && scan != 76 && scan != 78) return true;
  if ((scan >= 16 && scan <= 25) || (scan >= 30 && scan <= 38) || (scan >= 44 && scan <= 50))
    return true;  // Alt letters
  return false;
}

struct Key {
  std::vector<uint8_t> bytes;
  int wait_ms = 0;     // time that passes before the key
  bool burst = false;  // one of several keys typed ahead at once
};

Key Ext(uint8_t scan) {
  return {{0, scan}};
}

constexpr uint8_t kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kHome = 71, kEnd = 79, kPgUp = 73,
                  kPgDn = 81, kIns = 82, kDel = 83;

class KeyMaker {
 public:
  explicit KeyMaker(uint64_t seed) : rng_(seed) {}
  Key Next() {
    const int r = Pick(1000);
    if (r < 300) {
      static constexpr uint8_t nav[] = {kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn};
      return Ext(nav[Pick(8)]);
    }
    if (r < 400) return {{13}};  // Enter
    if (r < 470) return {{27}};  // Esc
    if (r < 500) return Ext(kIns);
    if (r < 530) return Ext(kDel);
    if (r < 550) return {{9}};   // Tab
    if (r < 580) return {{8}};   // Backspace
    if (r < 590) return {{24}};  // Ctrl-X
    if (r < 600) return {{3}};   // Ctrl-C
    if (r < 630) {
      static constexpr uint8_t alt[] = {33, 19, 50};  // Alt-F, Alt-R, Alt-M
      return Ext(alt[Pick(3)]);
    }
    if (r < 650) return Ext(static_cast<uint8_t>(Pick(2) ? 59 + Pick(10) : 16 + Pick(35)));
    if (r < 670) {
      uint8_t scan;
      do scan = static_cast<uint8_t>(1 + Pick(255));
      while (KnownScan(scan));
      return Ext(scan);
    }
    if (r < 680) return {{0}};  // a lone 0
    if (r < 690) {
      Key k = Next();
      k.wait_ms = 2500;  // long enough for every timeout
      return k;
    }
    if (r < 960) return {{static_cast<uint8_t>(32 + Pick(95))}};
    uint8_t b;
    do b = static_cast<uint8_t>(1 + Pick(255));
    while (b >= 32 && b < 127);
    return {{b}};
  }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::mt19937_64& rng() { return rng_; }

 private:
  std::mt19937_64 rng_;
};

// ---- Start files -----------------------------------------------------------

Bytes RecordBytesOf(const AreaRec& a) {
  return Bytes(a.bytes.begin(), a.bytes.end());
}

void WriteStartFiles(Start start, std::mt19937_64& rng, const fs::path& dir) {
  GlobalParams params;
  DefaultParams(params);
  const Bytes tavel(params.bytes.begin(), params.bytes.end());
  std::uniform_int_distribution<int> byte(0, 255);
  switch (start) {
    case Start::kNew:
      break;
    case Start::kRandom: {
      Bytes t(gp::kSize), a(ar::kSize * (1 + rng() % 40));
      for (auto& b : t) b = static_cast<uint8_t>(byte(rng));
      for (auto& b : a) b = static_cast<uint8_t>(byte(rng));
      WriteFile(dir / "TAVEL.PRM", t);
      WriteFile(dir / "AREAS.PRM", a);
      break;
    }
    case Start::kFull: {
      Bytes a;
      for (int k = 1; k <= AreaTable::kMaxAreas; ++k) {
        AreaRec rec;
        DefaultArea(rec, "");
        rec.Set(ar::Title, "Area " + std::to_string(k));
        rec.Set(ar::Kind, static_cast<uint8_t>(1 + k % 4));
        const Bytes b = RecordBytesOf(rec);
        a.insert(a.end(), b.begin(), b.end());
      }
      WriteFile(dir / "TAVEL.PRM", tavel);
      WriteFile(dir / "AREAS.PRM", a);
      break;
    }
    case Start::kEmptyAreas:
      WriteFile(dir / "TAVEL.PRM", tavel);
      WriteFile(dir / "AREAS.PRM", {});
      break;
  }
  // Area files of other programs for Alt-F and Alt-R to import.
  Bytes fd(kFolderFdRecordSize * 3, 0);
  for (int i = 0; i < 3; ++i) {
    uint8_t* r = fd.data() + i * kFolderFdRecordSize;
    std::snprintf(reinterpret_cast<char*>(r), 65, "c:\\mail\\f%d", i);
    std::snprintf(reinterpret_cast<char*>(r + 65), 42, "Folder %d", i);
    r[110] = static_cast<uint8_t>(i == 0 ? 0x80 : i == 1 ? 0x40 : 0x10);
    r[120] = static_cast<uint8_t>(7 + i);
  }
  WriteFile(dir / "FOLDER.FD", fd);
  Bytes ra(kMessagesRaRecordSize * 3, 0);
  for (int i : {0, 2}) {
    uint8_t* r = ra.data() + i * kMessagesRaRecordSize;
    r[0] = 6;
    std::snprintf(reinterpret_cast<char*>(r + 1), 40, "Board%d", i);
    r[41] = static_cast<uint8_t>(i);
  }
  WriteFile(dir / "MESSAGES.RA", ra);
}

// ---- The screen ------------------------------------------------------------

constexpr char kMenuBar[] = "        File       Global       Origin       Area       Miscellaneous";
struct Span {
  int col, len;
};
// The titles written over the bar by the open menu, by bar position.
constexpr Span kTitles[] = {{8, 6}, {19, 8}, {32, 8}, {45, 6}, {56, 15}};

uint8_t Cell(const ScreenImage& s, int col, int row) {
  return s[CellOffset(col, row)];
}
uint8_t AttrOf(const ScreenImage& s, int col, int row) {
  return s[CellOffset(col, row) + 1];
}
std::string Row(const ScreenImage& s, int row) {
  std::string t;
  for (int c = 1; c <= kScreenCols; ++c) t.push_back(static_cast<char>(Cell(s, c, row)));
  return t;
}

// Where the screens differ first, for a failure message.
std::string FirstDifference(const ScreenImage& a, const ScreenImage& b) {
  for (int i = 0; i < kScreenBytes; ++i)
    if (a[size_t(i)] != b[size_t(i)]) {
      const int cell = i / 2;
      return "column " + std::to_string(cell % 80 + 1) + " row " + std::to_string(cell / 80 + 1) +
             (i % 2 ? " (colour)" : " (character)") + ": expected row \"" + Row(b, cell / 80 + 1) +
             "\", shown \"" + Row(a, cell / 80 + 1) + "\"";
    }
  return "none";
}

// ---- The monkey ------------------------------------------------------------

class Monkey {
 public:
  Monkey(uint64_t seed, Start start, long keys, bool colours, Figures& figures)
      : keys_(seed), start_(start), budget_(keys), colours_(colours), figures_(figures) {}

  // Runs in the child, chrooted into the scratch directory.
  void Run() {
    host_.SetColours(colours_);
    host_.UnsetEnv("COMSPEC");
    SetHost(&host_);
    CaptureFileMenu();
    if (start_ == Start::kNew) prefix_ = {{{'x'}}, {{'Y'}}, {{'Y'}}};
    host_.on_wait = [this] { OnWait(); };
    while (phase_ != Phase::kDone) {
      const Bytes tavel = ReadFile("/TAVEL.PRM"), areas = ReadFile("/AREAS.PRM");
      const bool existed = fs::exists("/TAVEL.PRM");
      StartRun();
      RunProgram();
      ++figures_.runs;
      if (phase_ == Phase::kSaved) {
        CheckSaved();
        phase_ = Phase::kDone;
      } else if (existed && (ReadFile("/TAVEL.PRM") != tavel || ReadFile("/AREAS.PRM") != areas)) {
        Fail("a parameter file changed without Y at the save prompt");
      } else if (phase_ == Phase::kEnding) {
        phase_ = Phase::kDone;  // left without a change: nothing to save
      }
    }
    host_.on_wait = nullptr;
    SetHost(nullptr);
  }

 private:
  enum class Phase { kMonkey, kEnding, kSaved, kDone };
  enum class Menu { kUnknown, kFile, kTitleWindow };

  // The File menu of a fresh program with each current item, captured from
  // a run on a directory of its own.
  void CaptureFileMenu() {
    fs::create_directory("/capture");
    GlobalParams p;
    DefaultParams(p);
    WriteFile("/capture/TAVEL.PRM", Bytes(p.bytes.begin(), p.bytes.end()));
    AreaRec a;
    DefaultArea(a, "");
    WriteFile("/capture/AREAS.PRM", RecordBytesOf(a));
    host_.SetEnv("TAVEL", "\\capture");
    int step = 0;
    host_.on_wait = [&] {
      if (step >= 1 && step <= 4) file_menu_[size_t(step - 1)] = LiveScreen();
      host_.Keys(step == 0 ? "x" : step < 4 ? "{Down}" : "{Esc}");
      ++step;
    };
    ResetState();
    RunProgram();
    host_.UnsetEnv("TAVEL");
    fs::remove_all("/capture");
    if (step != 5) Fail("the File menu capture took " + std::to_string(step) + " keys");
    if (Row(file_menu_[0], 1).substr(0, 69) != kMenuBar) Fail("menu bar of the capture");
    if (Row(file_menu_[0], 25).find(" Display program information") != 0)
      Fail("help line of the capture");
  }

  void StartRun() {
    ResetState();
    previous_count_ = 0;
    origins_.clear();
    menu_ = Menu::kUnknown;
    previous_bar_ = 0;
    loaded_ = false;
  }

  void OnWait() {
    Check();
    switch (phase_) {
      case Phase::kMonkey:
        if (!prefix_.empty()) {
          Deliver(prefix_.front());
          prefix_.erase(prefix_.begin());
          return;
        }
        if (figures_.keys >= budget_) {
          phase_ = Phase::kEnding;
          OnEnding();
          return;
        }
        if (AtSavePrompt()) {
          // Every answer but Y and N: the monkey goes back to the menus.
          Key k = keys_.Pick(4) ? Key{{27}} : keys_.Next();
          if (k.bytes.size() == 1 && (k.bytes[0] | 0x20) == 'y') k = {{27}};
          if (k.bytes.size() == 1 && (k.bytes[0] | 0x20) == 'n') k = {{27}};
          Deliver(k);
          return;
        }
        if (keys_.Pick(100) < 3) {
          // Keys typed ahead: a burst the program finds waiting. Y and N
          // are left out, as they would answer a save prompt.
          int typed = 0;
          for (int n = 2 + keys_.Pick(11); n > 0; --n) {
            Key k = keys_.Next();
            if (k.bytes.size() == 1 && ((k.bytes[0] | 0x20) == 'y' || (k.bytes[0] | 0x20) == 'n'))
              continue;
            k.burst = true;
            Deliver(k);
            ++typed;
          }
          if (typed > 0) return;
        }
        Deliver(keys_.Next());
        return;
      case Phase::kEnding:
        OnEnding();
        return;
      case Phase::kSaved:
        Fail("the program waited for a key after Y at the save prompt");
      case Phase::kDone:
        Fail("the program ran after the end");
    }
  }

  void OnEnding() {
    if (AtSavePrompt()) {
      saved_params_ = Params;
      saved_params_.Set(gp::FormatVersion, 20);
      saved_params_.Set(gp::FormatRevision, 0);
      saved_areas_.clear();
      for (int k = 1; k <= Areas.Count(); ++k) saved_areas_.push_back(Areas[k]);
      phase_ = Phase::kSaved;
      Deliver({{'Y'}});
      return;
    }
    if (++escapes_ > 1000) Fail("Esc does not lead out of the program");
    Deliver({{27}});
  }

  void Deliver(const Key& k) {
    if (k.wait_ms > 0) host_.Keys("{Wait " + std::to_string(k.wait_ms) + "}");
    for (uint8_t b : k.bytes) host_.Bytes({b});
    std::string text = k.wait_ms ? "(wait)" : "";
    for (uint8_t b : k.bytes) {
      if (!text.empty() && text != "(wait)") text += ':';
      text += std::to_string(b);
    }
    g_recent.push_back(text + (k.burst ? "*" : ""));
    if (g_recent.size() > 40) g_recent.erase(g_recent.begin());
    last_ = k;
    ++figures_.keys;
  }

  static bool AtSavePrompt() {
    return Row(LiveScreen(), 25).find(" Press 'Y' to save changes in TAVEL.PRM and AREAS.PRM") ==
               0 &&
           Row(LiveScreen(), 13).substr(27, 23) == "Save changes ? (Y/N) : ";
  }

  void Check() {
    ++figures_.in_menu[HighlightedTitle()];
    CheckAreas();
    CheckBarAndHelpLine();
    CheckFileMenu();
  }

  // The table: 0 to 200 areas, never emptied by editing once it held one;
  // every Kind, OriginNumber and AkaNumber that changed is in its range, and
  // so is every one of a new area (but for values a moved area copies).
  void CheckAreas() {
    const int n = Areas.Count();
    if (n < 0 || n > AreaTable::kMaxAreas) Fail("area count " + std::to_string(n));
    if (previous_count_ > 0 && n == 0) Fail("the table was emptied");
    previous_count_ = n;
    figures_.max_areas = std::max(figures_.max_areas, n);
    // The areas of the first menu screen after loading are the file's, with
    // whatever values it holds.
    const bool first_sight = !loaded_ && HighlightedTitle() != 0;
    if (first_sight) loaded_ = true;
    std::map<const AreaRec*, Origins> now;
    for (int k = 1; k <= n; ++k) {
      const AreaRec* p = &Areas[k];
      if (auto it = origins_.find(p); it != origins_.end()) now[p] = it->second;
    }
    // A moved area is a copy of another, made perhaps in a burst of keys
    // that also deleted the original: a new area may carry a value out of
    // range only when an area of the last check had it from the file.
    std::set<uint16_t> kinds, origins, akas;
    for (const auto& [q, from] : origins_) {
      kinds.insert(from.kind);
      origins.insert(from.origin);
      akas.insert(from.aka);
    }
    for (int k = 1; k <= n; ++k) {
      const AreaRec* p = &Areas[k];
      if (now.count(p)) continue;
      const uint8_t kind = p->Get(ar::Kind), origin = p->Get(ar::OriginNumber),
                    aka = p->Get(ar::AkaNumber);
      Origins o{0xFFFF, 0xFFFF, 0xFFFF};  // a new area: every value in range
      if (first_sight) o = {kind, origin, aka};
      if (kinds.count(kind)) o.kind = kind;
      if (origins.count(origin)) o.origin = origin;
      if (akas.count(aka)) o.aka = aka;
      now[p] = o;
    }
    for (int k = 1; k <= n; ++k) {
      const AreaRec& a = Areas[k];
      const Origins& o = now[&a];
      const uint8_t kind = a.Get(ar::Kind), origin = a.Get(ar::OriginNumber),
                    aka = a.Get(ar::AkaNumber);
      if (kind != o.kind && (kind < kKindLocal || kind > kKindNet))
        Fail("area " + std::to_string(k) + " got Kind " + std::to_string(kind));
      if (origin != o.origin && (origin < 1 || origin > 10))
        Fail("area " + std::to_string(k) + " got OriginNumber " + std::to_string(origin));
      if (aka != o.aka && aka > 10)
        Fail("area " + std::to_string(k) + " got AkaNumber " + std::to_string(aka));
    }
    origins_ = std::move(now);
  }

  // The bar position whose title is highlighted on row 1, or 0.
  int HighlightedTitle() const {
    const uint8_t title = colours_ ? 0x71 : 0x70;
    for (int b = 1; b <= 5; ++b)
      if (AttrOf(LiveScreen(), kTitles[b - 1].col, 1) == title) return b;
    return 0;
  }

  // Row 1 always holds the menu bar, with at most the open menu's title
  // highlighted; row 25 is light grey on black whatever it says.
  void CheckBarAndHelpLine() {
    const ScreenImage& s = LiveScreen();
    if (Row(s, 1) != std::string(kMenuBar) + std::string(80 - 69, ' '))
      Fail("menu bar row: \"" + Row(s, 1) + "\"");
    const uint8_t title = colours_ ? 0x71 : 0x70;
    int highlighted = 0;
    for (int b = 1; b <= 5; ++b) {
      const Span t = kTitles[b - 1];
      if (AttrOf(s, t.col, 1) == title) {
        for (int c = t.col; c < t.col + t.len; ++c)
          if (AttrOf(s, c, 1) != title) Fail("title " + std::to_string(b) + " half highlighted");
        if (highlighted) Fail("two menu titles highlighted");
        highlighted = b;
      }
    }
    for (int c = 1; c <= 80; ++c) {
      const bool in_title = highlighted && c >= kTitles[highlighted - 1].col &&
                            c < kTitles[highlighted - 1].col + kTitles[highlighted - 1].len;
      if (!in_title && AttrOf(s, c, 1) != 0x07)
        Fail("menu bar colour at column " + std::to_string(c));
    }
    if (highlighted && highlighted != MenuState.bar)
      Fail("title " + std::to_string(highlighted) + " highlighted at bar position " +
           std::to_string(MenuState.bar));
    for (int c = 1; c <= 80; ++c)
      if (AttrOf(s, c, 25) != 0x07) Fail("help line colour at column " + std::to_string(c));
  }

  // The File menu is known exactly: its screen for each current item. The
  // last key predicts the next screen whenever the program was waiting in it.
  void CheckFileMenu() {
    const ScreenImage& s = LiveScreen();
    const int bar = MenuState.bar, item = MenuState.file;
    auto expect = [&](int k, const char* why) {
      if (bar != 1 || item != k)
        Fail(std::string(why) + ": bar " + std::to_string(bar) + " item " + std::to_string(item) +
             ", expected the File menu at item " + std::to_string(k));
      if (s != file_menu_[size_t(k - 1)])
        Fail(std::string(why) + ": File menu screen differs at " +
             FirstDifference(s, file_menu_[size_t(k - 1)]));
      ++figures_.checks;
    };
    const Menu was = menu_;
    menu_ = Menu::kUnknown;
    if (last_.burst) {
      // Several keys at once: nothing is predicted until the screen is a
      // File menu screen again.
      previous_bar_ = 0;
      if (bar == 1 && item >= 1 && item <= 4 && s == file_menu_[size_t(item - 1)])
        menu_ = Menu::kFile;
      previous_item_ = item;
      return;
    }
    const bool wait = last_.wait_ms > 0;
    const bool ext = last_.bytes.size() == 2;
    const uint8_t code = ext ? last_.bytes[1] : last_.bytes.empty() ? 0 : last_.bytes[0];
    if (previous_bar_ >= 2 && bar == 1) {
      expect(item, "back to the File menu");
      menu_ = Menu::kFile;
    } else if (was == Menu::kTitleWindow && !wait) {
      expect(1, "after the title window");
      menu_ = Menu::kFile;
    } else if (was == Menu::kFile) {
      const int k = previous_item_;
      if (ext && (code == kDown || code == kUp || code == kHome || code == kEnd)) {
        const int next = code == kDown   ? k % 4 + 1
                         : code == kUp   ? (k + 2) % 4 + 1
                         : code == kHome ? 1
                                         : 4;
        expect(next, "File menu move");
        menu_ = Menu::kFile;
      } else if (!ext && code == 13) {
        if (k == 1) menu_ = Menu::kTitleWindow;
      } else if (!(ext && (code == kLeft || code == kRight)) && !(!ext && code == 27)) {
        expect(k, "File menu after a key without meaning");
        menu_ = Menu::kFile;
      }
    } else if (bar == 1 && item >= 1 && item <= 4 && s == file_menu_[size_t(item - 1)]) {
      menu_ = Menu::kFile;
    }
    previous_bar_ = bar;
    previous_item_ = item;
  }

  void CheckSaved() {
    const Bytes tavel = ReadFile("/TAVEL.PRM");
    if (tavel != Bytes(saved_params_.bytes.begin(), saved_params_.bytes.end()))
      Fail("TAVEL.PRM is not the record in memory at the save");
    Bytes areas;
    for (const AreaRec& a : saved_areas_) {
      const Bytes b = RecordBytesOf(a);
      areas.insert(areas.end(), b.begin(), b.end());
    }
    if (ReadFile("/AREAS.PRM") != areas) Fail("AREAS.PRM is not the table in memory at the save");
    // Loaded again, the files give the same records.
    ResetState();
    host_.on_wait = nullptr;
    bool cancelled = true;
    LoadParamFiles(cancelled);
    if (cancelled) Fail("the saved files did not load");
    if (!(Params == saved_params_)) Fail("TAVEL.PRM loads as another record");
    if (Areas.Count() != int(saved_areas_.size())) Fail("AREAS.PRM loads another area count");
    for (int k = 1; k <= Areas.Count(); ++k)
      if (!(Areas[k] == saved_areas_[size_t(k - 1)]))
        Fail("area " + std::to_string(k) + " loads changed");
    ResetState();
  }

  struct Origins {
    uint16_t kind, origin, aka;
  };

  ScriptedHost host_;
  KeyMaker keys_;
  Start start_;
  long budget_;
  bool colours_;
  Figures& figures_;
  Phase phase_ = Phase::kMonkey;
  std::vector<Key> prefix_;
  Key last_;
  long escapes_ = 0;
  std::array<ScreenImage, 4> file_menu_{};
  Menu menu_ = Menu::kUnknown;
  int previous_bar_ = 0, previous_item_ = 0;
  int previous_count_ = 0;
  bool loaded_ = false;
  std::map<const AreaRec*, Origins> origins_;
  GlobalParams saved_params_;
  std::vector<AreaRec> saved_areas_;
};

// Makes `dir` the root of this process. The leak checker at exit reads
// /proc, so a private mount namespace gets a /proc inside; without one the
// run goes on and the child ends without the exit checks.
bool EnterJail(const fs::path& dir) {
  fs::create_directory(dir / "proc");
  const bool proc = unshare(CLONE_NEWNS) == 0 &&
                    mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                    mount("proc", (dir / "proc").c_str(), "proc", 0, nullptr) == 0;
  if (!proc) std::fprintf(stderr, "monkey: no /proc in the chroot, leak check off\n");
  if (chdir(dir.c_str()) != 0 || chroot(".") != 0 || chdir("/") != 0)
    throw std::runtime_error("cannot chroot into the scratch directory");
  return proc;
}

// One monkey run in a chrooted child; the figures come back through a pipe.
struct Running {
  pid_t pid;
  int fd;
  fs::path dir;
  long seed;
  Start start;
};

Running StartMonkey(long seed, Start start, long keys) {
  const fs::path dir = MakeScratch("monkey");
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid != 0) {
    close(fds[1]);
    return {pid, fds[0], dir, seed, start};
  }
  close(fds[0]);
  Figures figures;
  g_figures = &figures;
  std::mt19937_64 rng(uint64_t(seed) * 7919 + 1);
  int code = 0;
  bool exit_checks = false;
  try {
    WriteStartFiles(start, rng, dir);
    exit_checks = EnterJail(dir);
    Monkey(uint64_t(seed) * 4 + uint64_t(start), start, keys, seed % 3 != 2, figures).Run();
  } catch (const ScriptExhausted&) {
    std::snprintf(figures.failure, sizeof figures.failure, "after %ld keys: script exhausted",
                  figures.keys);
    code = 1;
  } catch (const dos::IoError& e) {
    std::snprintf(figures.failure, sizeof figures.failure, "after %ld keys: %s", figures.keys,
                  FatalMessage(e).c_str());
    code = 1;
  } catch (const std::exception& e) {
    if (!figures.failure[0])
      std::snprintf(figures.failure, sizeof figures.failure, "after %ld keys: %s", figures.keys,
                    e.what());
    code = 1;
  }
  if (write(fds[1], &figures, sizeof figures) != sizeof figures) code = 2;
  close(fds[1]);
  std::fflush(nullptr);
  if (!exit_checks) _exit(code);
  std::exit(code);  // the leak check runs at exit
}

Figures FinishMonkey(const Running& r) {
  Figures figures;
  const ssize_t got = read(r.fd, &figures, sizeof figures);
  close(r.fd);
  int status = 0;
  waitpid(r.pid, &status, 0);
  fs::remove_all(r.dir);
  if (got != sizeof figures || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    if (got != sizeof figures) figures = Figures{};
    if (!figures.failure[0])
      std::snprintf(figures.failure, sizeof figures.failure, "child ended with %s",
                    StatusText(status).c_str());
  }
  return figures;
}

std::string MenuSpread(const Figures& f) {
  std::string s;
  for (long n : f.in_menu) {
    if (!s.empty()) s += '/';
    s += std::to_string(n);
  }
  return s;
}

TEST(Monkey, RandomKeysThroughTheWholeProgram) {
  // The monkey types file names; only a chroot keeps them in the scratch.
  if (geteuid() != 0) GTEST_SKIP() << "needs root for the chroot";
  const long keys = EnvNumber("TAVEL_MONKEY_KEYS", 10000);
  const long seeds = EnvNumber("TAVEL_MONKEY_SEEDS", 3);
  const long first = EnvNumber("TAVEL_MONKEY_SEED", 1);
  const long jobs =
      EnvNumber("TAVEL_MONKEY_JOBS", std::max(1L, long(sysconf(_SC_NPROCESSORS_ONLN))));
  const char* only = std::getenv("TAVEL_MONKEY_START");  // one start file by name
  std::vector<std::pair<long, Start>> todo;
  for (long seed = first; seed < first + seeds; ++seed)
    for (Start start : {Start::kNew, Start::kRandom, Start::kFull, Start::kEmptyAreas})
      if (!only || std::string(only) == StartName(start)) todo.push_back({seed, start});
  long total = 0, runs = 0, checks = 0;
  for (size_t next = 0; next < todo.size();) {
    std::vector<Running> running;
    for (; next < todo.size() && long(running.size()) < jobs; ++next)
      running.push_back(StartMonkey(todo[next].first, todo[next].second, keys));
    for (const Running& r : running) {
      const Figures f = FinishMonkey(r);
      EXPECT_EQ(f.failure[0], 0) << "seed " << r.seed << ", start " << StartName(r.start) << ": "
                                 << f.failure;
      total += f.keys;
      runs += f.runs;
      checks += f.checks;
      Figure("monkey seed " + std::to_string(r.seed) + " start " + StartName(r.start) + ": " +
             std::to_string(f.keys) + " keys, " + std::to_string(f.runs) + " program runs, " +
             std::to_string(f.checks) + " exact File menu screens, up to " +
             std::to_string(f.max_areas) +
             " areas; keys by menu (none/File/Global/Origin/Area/"
             "Misc) " +
             MenuSpread(f));
    }
  }
  Figure("monkey total: " + std::to_string(total) + " keys survived over " + std::to_string(seeds) +
         " seeds x 4 start files, " + std::to_string(runs) + " program runs, " +
         std::to_string(checks) + " exact File menu screens");
}

}  // namespace
}  // namespace tavel::hardening
