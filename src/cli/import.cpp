#include "cli/import.h"

#include <sys/stat.h>

#include <unordered_map>
#include <unordered_set>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/pair_edit.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/dosfs.h"
#include "platform/host.h"
#include "platform/text_escape.h"
#include "store/area_lists.h"
#include "store/area_merge.h"
#include "store/diff.h"
#include "store/fidoconfig.h"
#include "store/imports.h"

namespace tavel::cli {
namespace {

// An area list is a few hundred kB at the most.
constexpr size_t kMaxListFile = 4u << 20;

enum class Kind { kFolderFd, kMessagesRa, kAreasBbs, kEchoList, kFidoconfig };

struct KindAndFile {
  Kind kind;
  std::string file;
};

std::optional<KindAndFile> ParseKindAndFile(std::string_view text) {
  static const struct {
    const char* name;
    Kind kind;
  } kKinds[] = {{"folder.fd", Kind::kFolderFd},
                {"messages.ra", Kind::kMessagesRa},
                {"areas.bbs", Kind::kAreasBbs},
                {"na", Kind::kEchoList},
                {"fidoconfig", Kind::kFidoconfig}};
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon + 1 == text.size()) return std::nullopt;
  const std::string name = AsciiLower(text.substr(0, colon));
  for (const auto& k : kKinds)
    if (name == k.name) return KindAndFile{k.kind, std::string(text.substr(colon + 1))};
  return std::nullopt;
}

// One source as read, before the pair is opened.
struct Source {
  Kind kind;
  std::string shown;                  // the file as given, control bytes escaped
  std::vector<ImportedArea> records;  // of FOLDER.FD and MESSAGES.RA
  size_t records_given = 0;           // all their areas, kept or not
  AreasBbs bbs;
  EchoList echoes;
  std::vector<FidoArea> fido;  // of a fidoconfig: the areas it defines that are taken
};

// Why a file cannot be read; the store refuses anything but a regular file as
// access denied.
std::string Reason(const dos::IoError& e, const std::string& dos_name) {
  const auto host = dos::HostPath(dos_name);
  struct stat st;
  if (e.code == dos::kAccessDenied && host && ::stat(host->c_str(), &st) == 0 &&
      !S_ISREG(st.st_mode))
    return S_ISDIR(st.st_mode) ? "Is a directory" : "not a regular file";
  return dos::ReasonText(e);
}

// The whole text of a list, at most kMaxListFile bytes; nullopt after saying
// why not.
std::optional<std::string> ReadList(const std::string& dos_name, const std::string& shown) {
  try {
    dos::InFile in(dos_name);
    // One byte more than the size shows a file that grew since.
    std::string text(size_t(std::min<uint64_t>(in.size(), kMaxListFile)) + 1, '\0');
    const size_t got = in.size() > kMaxListFile
                           ? text.size()
                           : in.Read(reinterpret_cast<uint8_t*>(text.data()), text.size());
    if (got > kMaxListFile) {
      Err("tavelsetup: " + shown + ": more than 4 MB, far more than an area list; not read");
      return std::nullopt;
    }
    text.resize(got);
    return text;
  } catch (const dos::IoError& e) {
    Err("tavelsetup: " + shown + ": " + Reason(e, dos_name));
    return std::nullopt;
  }
}

void ReportProblems(const Source& s, const ListProblems& p, const char* outcome) {
  for (const ListProblem& q : p.problems)
    Err("tavelsetup: " + s.shown + " line " + std::to_string(q.line) + ": " +
        EscapeControls(q.tag) + ": " + q.what + "; " + outcome);
  if (p.more > 0)
    Err("tavelsetup: " + s.shown + ": " + std::to_string(p.more) + " more lines " + outcome);
}

// "FILE line N: " as a message names a place of a fidoconfig.
std::string FidoPlace(const std::string& file, size_t line) {
  return "tavelsetup: " + EscapeControls(file) +
         (line > 0 ? " line " + std::to_string(line) : std::string()) + ": ";
}

// A fidoconfig and the files it includes, read through the environment's
// variables; its problems and the areas it does not give are named. Nothing
// is taken from a reading that had to stop.
std::optional<Source> ReadFidoSource(const std::string& file, Source s) {
  const Fidoconfig read =
      ReadFidoconfig(file, [](const std::string& name) { return CurrentHost().GetEnv(name); });
  for (const FidoProblem& p : read.problems)
    Err(FidoPlace(p.file, p.line) + EscapeControls(p.what));
  if (read.more_problems > 0)
    Err("tavelsetup: " + s.shown + ": " + std::to_string(read.more_problems) +
        " more lines not used");
  if (read.fatal) {
    Err(FidoPlace(read.fatal->file, read.fatal->line) + EscapeControls(read.fatal->what) +
        "; nothing imported");
    return std::nullopt;
  }
  for (const FidoArea& a : read.areas) {
    if (const char* why = FidoSkipReason(a))
      Err(FidoPlace(a.file, a.line) + EscapeControls(a.tag) + ": " + why + "; not imported");
    else
      s.fido.push_back(a);
  }
  return s;
}

// Reads one source, reporting the lines it cannot use; nullopt when it
// cannot be used at all.
std::optional<Source> ReadSource(const KindAndFile& given) {
  Source s{given.kind, EscapeControls(given.file), {}, 0, {}, {}, {}};
  if (given.kind == Kind::kFidoconfig) return ReadFidoSource(given.file, std::move(s));
  const auto dos_name = dos::Utf8ToCp437(given.file);
  if (!dos_name) {
    Err("tavelsetup: " + s.shown + ": a name that code page 437 cannot hold");
    return std::nullopt;
  }
  if (given.kind == Kind::kFolderFd || given.kind == Kind::kMessagesRa) {
    const ImportSource source =
        given.kind == Kind::kFolderFd ? ImportSource::kFolderFd : ImportSource::kMessagesRa;
    // More than the table holds are only counted.
    RecordImport read = ReadImportFile(source, *dos_name, AreaTable::kMaxAreas + 1, true);
    if (read.error) {
      Err("tavelsetup: " + s.shown + ": " + Reason(*read.error, *dos_name));
      return std::nullopt;
    }
    if (read.short_tail) {
      std::string size;
      try {
        size = std::to_string(dos::FileSize(*dos_name)) + " bytes, ";
      } catch (const dos::IoError&) {
        // Gone since: the line says what was seen.
      }
      Err("tavelsetup: " + s.shown + ": " + size + "not a whole number of " +
          std::to_string(RecordSize(source)) + "-byte records; nothing imported");
      return std::nullopt;
    }
    s.records = std::move(read.areas);
    s.records_given = read.given;
    return s;
  }
  const auto text = ReadList(*dos_name, s.shown);
  if (!text) return std::nullopt;
  if (given.kind == Kind::kAreasBbs) {
    s.bbs = ReadAreasBbs(*text);
    ReportProblems(s, s.bbs.problems, "not imported");
    if (s.bbs.too_many) {
      Err("tavelsetup: " + s.shown + ": more than " + std::to_string(kMaxListedAreas) +
          " areas, far more than the table holds; nothing imported");
      return std::nullopt;
    }
  } else {
    s.echoes = ReadEchoList(*text);
    ReportProblems(s, s.echoes.problems, "not used");
    if (s.echoes.too_many) {
      Err("tavelsetup: " + s.shown + ": more than " + std::to_string(kMaxListedEchoes) +
          " echoes; not read");
      return std::nullopt;
    }
  }
  return s;
}

// The titles of the echo lists by tag, the first list naming a tag winning;
// what a title lost is reported once, when an area takes it.
class Titles {
 public:
  explicit Titles(const std::vector<Source>& sources) {
    for (const Source& s : sources)
      for (const EchoTitle& e : s.echoes.echoes) titles_.emplace(e.tag, Entry{&e, &s.shown});
  }
  std::string For(const std::string& tag) {
    const auto it = titles_.find(tag);
    if (it == titles_.end()) return tag;
    const EchoTitle& e = *it->second.title;
    if (reported_.insert(&e).second) {
      const std::string at =
          "tavelsetup: " + *it->second.file + " line " + std::to_string(e.line) + ": " + tag + ": ";
      if (e.cut) Err(at + "title cut to 40 characters");
      if (e.replaced > 0)
        Err(at + std::to_string(e.replaced) + (e.replaced == 1 ? " character" : " characters") +
            " that code page 437 cannot hold written as '?'");
    }
    return e.title;
  }

 private:
  struct Entry {
    const EchoTitle* title;
    const std::string* file;
  };
  std::unordered_map<std::string, Entry> titles_;
  std::unordered_set<const EchoTitle*> reported_;
};

}  // namespace

std::optional<std::string> ImportUsageProblem(const ImportRequest& r) {
  bool areas = false;
  for (const std::string& source : r.sources) {
    const auto given = ParseKindAndFile(source);
    if (!given)
      return "'" + EscapeControls(source) +
             "' is not KIND:FILE, KIND one of folder.fd, messages.ra, areas.bbs, na, "
             "fidoconfig";
    areas = areas || given->kind != Kind::kEchoList;
  }
  if (!areas)
    return "an echo list gives titles to imported areas: '--import' of folder.fd, messages.ra, "
           "areas.bbs or fidoconfig is needed";
  return std::nullopt;
}

int Import(const ImportRequest& r) {
  // Every file is read, and refused whole, before the pair is locked.
  std::vector<Source> sources;
  for (const std::string& text : r.sources) {
    const auto given = ParseKindAndFile(text);
    auto source = given ? ReadSource(*given) : std::nullopt;
    if (!source) return 1;
    sources.push_back(std::move(*source));
  }

  return EditPair(r.directory, false, [&](OpenPair& pair) -> std::optional<int> {
    AreaList& areas = pair.image.areas;
    if (!pair.areas_found) areas.clear();  // a new AREAS.PRM holds the imported areas alone
    const PairImage before_pair = pair.image;
    const std::vector<AreaRec> before = areas;

    AreaMerge merge(
        areas, [&] { return pair.NewArea(); }, r.update);
    Titles titles(sources);
    auto title = [&](const std::string& tag) { return titles.For(tag); };
    auto report = [](const std::string& name, const AreaMerge::Listed& done) {
      if (done.outcome == AreaMerge::Listed::kAlreadyThere)
        Err("tavelsetup: " + name + ": already area " + std::to_string(done.area) + ", not added");
      else if (done.outcome == AreaMerge::Listed::kPassthru)
        Err("tavelsetup: " + name + ": area " + std::to_string(done.area) +
            " is a passthru area, not changed");
    };
    // Each AKA TAVEL.PRM lacks is named once: where it is first, and how many
    // areas more have it.
    struct Unknown {
      std::string aka, first;
      size_t more = 0;
    };
    std::vector<Unknown> unknown;
    std::unordered_map<std::string, size_t> unknown_at;  // AKA -> its place in `unknown`
    size_t uncounted = 0;  // areas of FOLDER.FD and MESSAGES.RA past those kept
    for (const Source& s : sources) {
      for (const ImportedArea& in : s.records) merge.AddImported(in);
      uncounted += s.records_given - s.records.size();
      for (const ListedArea& listed : s.bbs.areas)
        report(listed.tag, merge.AddListed(listed, title));
      for (const FidoArea& a : s.fido) {
        const std::string at = FidoPlace(a.file, a.line) + EscapeControls(a.tag) + ": ";
        const bool echo = a.kind == FidoKind::kEcho;
        AreaMerge::Defined defined{echo                           ? uint8_t(kKindEcho)
                                   : a.kind == FidoKind::kNetmail ? uint8_t(kKindNet)
                                                                  : uint8_t(kKindLocal),
                                   echo ? UpperTag(a.tag) : std::string(), a.path, 0};
        if (!a.aka.empty()) {
          if (const auto number = AkaNumberOf(pair.image.params, a.aka))
            defined.aka = uint8_t(*number);
          else if (const auto [it, first] = unknown_at.emplace(a.aka, unknown.size()); first)
            unknown.push_back({a.aka, at});
          else
            ++unknown[it->second].more;
        }
        // The title: -d's text, else an echo list's, else the tag.
        auto fido_title = [&]() -> std::string {
          if (a.description.empty()) return echo ? titles.For(defined.tag) : a.tag;
          if (a.description_cut) Err(at + "title cut to 40 characters");
          if (a.description_replaced > 0)
            Err(at + std::to_string(a.description_replaced) +
                (a.description_replaced == 1 ? " character" : " characters") +
                " that code page 437 cannot hold written as '?'");
          return a.description;
        };
        report(echo ? defined.tag : EscapeControls(a.tag), merge.AddDefined(defined, fido_title));
      }
    }

    for (const Unknown& u : unknown)
      Err(u.first + "AKA " + EscapeControls(u.aka) +
          " is not an address of TAVEL.PRM; the main address is used" +
          (u.more == 0 ? std::string()
                       : " for it and " + std::to_string(u.more) +
                             (u.more == 1 ? " more area" : " more areas")));

    // The result is checked whole before anything is written.
    if (const size_t total = areas.size() + uncounted; total > size_t(AreaTable::kMaxAreas)) {
      Err("tavelsetup: " + std::to_string(total) + " areas after the import, at most " +
          std::to_string(AreaTable::kMaxAreas));
      return 1;
    }
    if (areas == before) {
      Err("tavelsetup: nothing to change");
      return 0;
    }
    if (r.dry_run) return DryRun(pair, before_pair);
    return std::nullopt;
  });
}

}  // namespace tavel::cli
