// The configurations the profile tests write, and their golden profiles.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "config/records.h"
#include "store/fields.h"
#include "store/image.h"

namespace tavel::test {

// The whole file as text.
inline std::string ReadText(const std::filesystem::path& path) {
  // Binary mode keeps the "\r\n" line ends as they are in the file, and the profile test joins its
  // lines with the same two characters. A file that cannot be opened gives an empty string, which
  // that test refuses before it compares.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The build must define TAVEL_SOURCE_DIR as a string literal.
inline std::string Golden(const std::string& name) {
  return ReadText(std::filesystem::path(TAVEL_SOURCE_DIR) / "tests/config/golden" / name);
}

// ---- Configurations -------------------------------------------------------
// Each fills a configuration and its main address as typed.

inline AreaRec MakeArea(std::string_view title, std::string_view path, uint8_t kind,
                        std::string_view tag = "") {
  // The defaults go in first, so the title, kind and tag given here have the last word.
  AreaRec a;
  DefaultArea(a, path);
  a.Set(ar::Title, title);
  a.Set(ar::Kind, kind);
  a.Set(ar::Tag, tag);
  return a;
}

// What a freshly created pair of parameter files holds.
inline void NewConfiguration(PairImage& pair, std::string& MainAddressText) {
  GlobalParams& Params = pair.params;
  // Works on the pair's own list of areas, so what is appended below ends up in the caller's
  // image.
  AreaTable Areas(pair.areas);
  DefaultParams(Params);
  // The address is handed back beside the record because ProfileLines takes its text as a separate
  // argument.
  MainAddressText = "0:0/0.0";
  AreaRec area;
  DefaultArea(area, "C:\\TAVEL\\");
  Areas.Append(area);
}

// Every switch on, every path set, and the odd values a file may hold.
inline void RichConfiguration(PairImage& pair, std::string& MainAddressText) {
  GlobalParams& Params = pair.params;
  AreaTable Areas(pair.areas);
  DefaultParams(Params);
  // A hex escape runs on for as long as hex digits follow. Here "r" and "l" end it; before a
  // letter from a to f the literal would have to be split.
  Params.Set(gp::SysOp, "J\x81rgen M\x81ller");
  // Deliberately unlike the typed address below, so a profile showing 9s would give away that the
  // record was used.
  Params.SetMainAddress({9, 9, 9, 9});  // the typed text is what is written
  MainAddressText = "2:280/1234";
  Params.SetAka(1, {2, -1, 0, 0});
  // Net and node stand at the two ends of the signed 16-bit range.
  Params.SetAka(2, {21, 32767, -32768, -2});
  Params.SetAka(3, {255, 1, 2, 3});
  Params.SetAka(10, {1, -5, -6, -7});
  // Besides full pairs there is a name without a zone (entry 5) and a zone without a name (entry
  // 20, with the highest zone a byte can hold).
  const struct {
    int n;
    uint8_t zone;
    const char* name;
  } domains[] = {{1, 2, "fidonet"}, {5, 0, "ghost"}, {7, 21, "zone21net"}, {20, 255, ""}};
  for (const auto& d : domains) {
    Params.Set(gp::DomainZone(d.n), d.zone);
    Params.Set(gp::DomainName(d.n), d.name);
  }
  Params.Set(gp::Origin(1), "Tavel BBS, Amsterdam \xB0\xB1\xB2");
  // Empty entries between filled ones show whether the numbering of the others holds. Entries not
  // named here keep what DefaultParams gave them.
  for (int n : {2, 4, 10}) Params.Set(gp::Origin(n), "");
  // Blanks at both ends would reveal trimming.
  Params.Set(gp::Origin(5), "  two leading blanks and trailing  ");
  Params.Set(gp::QbbsPath, "C:\\QBBS\\");
  Params.Set(gp::NodelPath, "C:\\NODELIST\\");
  Params.Set(gp::Swap, "D:\\SWAP\\");
  Params.Set(gp::UserList_1, "C:\\LISTS\\USER1.LST");
  Params.Set(gp::UserList_2, "C:\\LISTS\\USER2.LST");
  Params.Set(gp::TossLog, "C:\\TAVEL\\TOSS.LOG");
  Params.Set(gp::EchoFile, "C:\\TAVEL\\AREAS.BBS");
  for (ByteField f : {gp::SwapEnabled, gp::SwapToEms, gp::NoSound, gp::UseDomains,
                      gp::TranslateNumbers, gp::PutTearLine, gp::PutPidLine, gp::CapitalizeNames})
    Params.Set(f, 1);
  Params.Set(gp::ScanArea, 255);
  Params.Set(gp::QuoteHeader, "%f \"quoted\" wrote:");
  Params.Set(gp::Macro(1), "Hello %f");
  Params.Set(gp::Macro(3), "Bye");
  Params.Set(gp::Macro(10), "m10");
  Params.Set(gp::Shell(2), "C:\\BIN\\ARJ.EXE");
  Params.Set(gp::Shell(10), "COMMAND.COM /C DIR");
  // The order of these areas matters to the profile test: it takes index 1, "Fido test", as its
  // EchoMail area, so a new area belongs after that one.
  Areas.Append(MakeArea("Local chat", "C:\\MSG\\LOCAL\\", kKindLocal));
  Areas.Append(MakeArea("Fido test", "12", kKindEcho, "FIDO.TEST"));
  Areas.Append(MakeArea("Empty tag", "C:\\MSG\\E\\", kKindEcho));
  // The tag serves as a marker: a tag is written for EchoMail areas, so "IGNORED" turning up in a
  // profile means that the kind was not looked at.
  Areas.Append(MakeArea("Netmail", "C:\\MSG\\NET\\", kKindNet, "IGNORED"));
  Areas.Append(MakeArea("Dromo pass", "C:\\MSG\\PASS\\", kKindPassthru, "IGNORED"));
  Areas.Append(MakeArea("Odd kind zero", "C:\\MSG\\ODD\\", 0, "IGNORED"));
  Areas.Append(MakeArea("Caf\x82", "", 9));
}

// Little set: empty origins, no areas, the disk swap, switches off or odd.
inline void SparseConfiguration(PairImage& pair, std::string& MainAddressText) {
  GlobalParams& Params = pair.params;
  AreaTable Areas(pair.areas);
  DefaultParams(Params);
  MainAddressText = "1:2/3.4";
  // Clears the entries after DefaultParams has run, so no default origin is left to be written.
  for (int n = 1; n <= 10; ++n) Params.Set(gp::Origin(n), "");
  for (int n = 1; n <= 20; ++n) Params.Set(gp::DomainName(n), "ghost");  // zone 0: empty
  Params.Set(gp::UserList_2, "U2");
  Params.Set(gp::EchoFile, "E");
  Params.Set(gp::SwapEnabled, 1);
  // A switch that is neither 0 nor 1, as a file may hold.
  Params.Set(gp::NoSound, 2);
  Params.Set(gp::PutTearLine, 1);
  // Switched off explicitly, so the golden text does not hang on their defaults.
  for (ByteField f : {gp::TranslateNumbers, gp::PutPidLine, gp::CapitalizeNames}) Params.Set(f, 0);
  Params.Set(gp::QuoteHeader, "");
}

// Ties a golden file to the function that builds its configuration; the function must fill both
// the pair and the address text.
struct GoldenCase {
  const char* golden;
  void (*configure)(PairImage& pair, std::string& main_address_text);
};
// A new case takes a row here and a file of that name in tests/config/golden. Without the file the
// profile test stops at that row.
inline const GoldenCase kGoldenCases[] = {
    {"new.txt", NewConfiguration},
    {"rich.txt", RichConfiguration},
    {"sparse.txt", SparseConfiguration},
};

}  // namespace tavel::test
