// TAVEL.PRM and AREAS.PRM: where they are, loading and creating them at start,
// and writing both back when the operator confirms on leaving.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/param_dirs.h"
#include "config/state.h"
#include "platform/dos_names.h"
#include "platform/dosfs.h"
#include "screen/kit.h"

namespace tavel {
namespace {

// The prompt box for a missing file, colours by the display kind.
void PromptBox(int x1, int y1, int x2, int y2) {
  const bool mono = MonoDisplay();
  DrawFrame(x1, y1, x2, y2, mono ? kLightGrey : kCyan, mono ? kBlack : kBlue);
  Window(x1, y1, x2, y2);
  if (mono)
    SetColours(kBlack, kLightGrey);
  else
    SetColours(kWhite, kCyan);
}

void ClosePrompt() {
  CursorOff();
  CopyScreen(2, 0);
  WholeScreen();
}

// Offers to create the missing file `name` ("TAVEL.PRM" or "AREAS.PRM"); on
// Y runs `create`. False when the operator declined.
bool CreationPrompt(const std::string& name, const std::function<void()>& create) {
  CopyScreen(0, 2);
  WholeScreen();
  HelpLine(" Press 'Y' to create a new " + name);
  PromptBox(28, 11, 52, 16);
  GotoXY(3, 2);
  Write(name + " not found !");
  GotoXY(3, 4);
  Write("Create it ? (Y/N) : ");
  CursorOn();
  for (;;) {
    const int key = GetKey();
    if (key == 'Y' || key == 'y') {
      create();
      ClosePrompt();
      return true;
    }
    if (key == 'N' || key == 'n' || key == kKeyEsc) {
      ClosePrompt();
      return false;
    }
    KeyBeep();
  }
}

std::vector<uint8_t> AreaFileImage() {
  std::vector<uint8_t> data;
  data.reserve(size_t(Areas.Count()) * ar::kSize);
  for (int k = 1; k <= Areas.Count(); ++k)
    data.insert(data.end(), Areas[k].bytes.begin(), Areas[k].bytes.end());
  return data;
}

// Reads AREAS.PRM into the table, record k of the file as area k. A file of
// more records than the table holds is refused before anything is stored:
// loading part of it would lose the rest at the next save.
void ReadAreas(const std::string& name) {
  Areas.Clear();
  const uint64_t records = dos::FileSize(name) / ar::kSize;
  if (records > AreaTable::kMaxAreas) throw TooManyAreas(name, records);
  for (const auto& record : dos::ReadRecords(name, ar::kSize)) {
    AreaRec rec;
    std::copy(record.begin(), record.end(), rec.bytes.begin());
    Areas.Append(rec);
  }
}

}  // namespace

TooManyAreas::TooManyAreas(std::string f, uint64_t n)
    : std::runtime_error(f + " holds " + std::to_string(n) + " areas"),
      file(std::move(f)),
      count(n) {}

void LoadParamFiles(bool& cancelled) {
  cancelled = false;
  Areas.Clear();

  FindParamDirs();

  const std::string tavel = ProgramDir + "TAVEL.PRM";
  if (dos::FindFirst(tavel)) {
    const auto data = dos::ReadPrefix(tavel, gp::kSize);
    std::copy(data.begin(), data.end(), Params.bytes.begin());
  } else {
    const bool created = CreationPrompt("TAVEL.PRM", [&] {
      Params = GlobalParams{};
      DefaultParams(Params);
      dos::ReplaceFile(tavel, {Params.bytes.begin(), Params.bytes.end()});
    });
    if (!created) {
      cancelled = true;
      return;
    }
  }
  MainAddressText = AddressText(Params.MainAddress());
  cancelled = false;

  if (dos::FindFirst(ProgramDir + "AREAS.PRM")) {
    MailDir = ProgramDir;
    ReadAreas(MailDir + "AREAS.PRM");
  } else if (dos::FindFirst(MailDir + "AREAS.PRM")) {
    ReadAreas(MailDir + "AREAS.PRM");
  } else {
    MailDir = ProgramDir;
    const bool created = CreationPrompt("AREAS.PRM", [] {
      AreaRec rec;
      DefaultArea(rec, dos::NewAreaPath(ProgramDir));
      dos::ReplaceFile(MailDir + "AREAS.PRM", {rec.bytes.begin(), rec.bytes.end()});
      Areas.Append(rec);
    });
    if (!created) cancelled = true;
  }
}

void WriteParamFiles(const SaveOptions& options) {
  const std::string tavel = ProgramDir + "TAVEL.PRM";
  const std::string areas = MailDir + "AREAS.PRM";

  // The present TAVEL.PRM, to be put back should AREAS.PRM fail.
  std::optional<std::vector<uint8_t>> before;
  try {
    if (dos::FindFirst(tavel)) before = dos::ReadPrefix(tavel, dos::FileSize(tavel));
  } catch (const dos::IoError&) {
    before.reset();
  }

  if (options.current_format) {
    Params.Set(gp::FormatVersion, 20);
    Params.Set(gp::FormatRevision, 0);
  }
  std::vector<uint8_t> tavel_image(Params.bytes.begin(), Params.bytes.end());
  tavel_image.insert(tavel_image.end(), options.tavel_tail.begin(), options.tavel_tail.end());
  std::vector<uint8_t> areas_image = AreaFileImage();
  areas_image.insert(areas_image.end(), options.areas_tail.begin(), options.areas_tail.end());
  dos::ReplaceFile(tavel, tavel_image);
  try {
    dos::ReplaceFile(areas, areas_image);
  } catch (const dos::IoError&) {
    if (before) {
      try {
        dos::ReplaceFile(tavel, *before);
      } catch (const dos::IoError&) {
        // The first failure is the one reported.
      }
    }
    throw;
  }
}

void SavePrompt() {
  Cancelled = false;
  CopyScreen(0, 2);
  WholeScreen();
  HelpLine(" Press 'Y' to save changes in TAVEL.PRM and AREAS.PRM");
  PromptBox(26, 11, 54, 15);
  GotoXY(3, 3);
  Write("Save changes ? (Y/N) : ");
  CursorOn();
  for (;;) {
    const int key = GetKey();
    if (key == kKeyEsc) {
      ClosePrompt();
      Cancelled = true;
      return;
    }
    if (key == 'Y' || key == 'y') {
      WriteParamFiles();
      ClosePrompt();
      return;
    }
    if (key == 'N' || key == 'n') {
      ClosePrompt();
      return;
    }
    KeyBeep();
  }
}

std::string FatalMessage(const dos::IoError& error) {
  std::string line = "tavelsetup: error " + std::to_string(error.code) + " (" +
                     dos::ErrorText(error.code) + "): " + error.file;
  if (const auto host = dos::HostPath(error.file); host && *host != error.file)
    line += " (" + *host + ")";
  return line;
}

std::string FatalMessage(const TooManyAreas& error) {
  return "tavelsetup: " + error.file + " holds " + std::to_string(error.count) +
         " areas; at most " + std::to_string(AreaTable::kMaxAreas) + " can be edited (error " +
         std::to_string(kRangeError) + ")";
}

}  // namespace tavel
