#include "cli/cli.h"

#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cli/area_files.h"
#include "cli/commands.h"
#include "cli/config_fields.h"
#include "cli/diff.h"
#include "cli/edit.h"
#include "cli/import.h"
#include "cli/output.h"
#include "cli/restore.h"
#include "platform/batch_host.h"
#include "platform/dosfs.h"
#include "platform/text_escape.h"
#include "store/errors.h"
#include "store/read.h"

namespace tavel::cli {
namespace {

constexpr int kUsageError = 2;

enum class Action {
  kNone,
  kCheck,
  kDump,
  kLoad,
  kExport,
  kImport,
  kDiff,
  kFields,
  kExportAreas,
  kCompare,
  // One field read or set, and the areas listed.
  kGet,
  kSet,
  kAreas,
  kEdit,
  kRestore,
};

// When the change lines are coloured.
enum class Colour { kAuto, kAlways, kNever };

struct Options {
  bool help = false;
  bool version = false;
  bool utf8 = false;
  bool raw = false;
  Action action = Action::kNone;
  std::string action_name;
  std::string file;  // of --load, --export and --fields; --diff's OTHER; KIND:FILE
  std::optional<std::string> directory;
  ImportRequest import;  // --import, --titles, --update
  bool import_option = false;
  // --get's NAME; --set's and --delete-area's changes, in order.
  std::string get_name;
  std::vector<FieldChange> changes;
  bool dry_run = false;
  Colour colour = Colour::kAuto;
};

struct UsageError {
  std::string message;
  std::string hint = {};  // a line of its own after the message ("did you mean ...")
};

// One option of the command line: its names, its argument, its lines in the
// usage and what it sets. The parser, the usage and the error messages all
// come from the table below.
struct OptionEntry {
  const char* name;   // the long name, without "--"
  char short_name;    // 0: none
  const char* value;  // the argument's name in the usage; nullptr: none
  const char* help;   // the usage's text; '\n' starts an indented line
  void (*apply)(Options& o, const OptionEntry& entry, const std::string& value);
  bool value_optional = false;  // given only as --name=VALUE
};

void SetAction(Options& o, Action a, const OptionEntry& entry) {
  const std::string name = std::string("--") + entry.name;
  if (o.action != Action::kNone && o.action != a)
    throw UsageError{"options '" + o.action_name + "' and '" + name + "' cannot be used together"};
  o.action = a;
  o.action_name = name;
}

template <Action A>
void TakeAction(Options& o, const OptionEntry& entry, const std::string&) {
  SetAction(o, A, entry);
}

template <Action A>
void TakeActionOnFile(Options& o, const OptionEntry& entry, const std::string& value) {
  if (value.empty())
    throw UsageError{std::string("option '--") + entry.name + "' needs a file name"};
  SetAction(o, A, entry);
  o.file = value;
}

template <bool Options::*Flag>
void SetFlag(Options& o, const OptionEntry&, const std::string&) {
  o.*Flag = true;
}

// --diff with or without its OTHER.
void TakeDiff(Options& o, const OptionEntry& entry, const std::string& value) {
  SetAction(o, Action::kDiff, entry);
  o.file = value;
}

// --import=KIND:FILE, each taken in order, and --titles=FILE among them (an
// echo list, read where it stands).
void TakeImport(Options& o, const OptionEntry& entry, const std::string& value) {
  if (value.empty())
    throw UsageError{std::string("option '--") + entry.name + "' needs a file name"};
  if (std::strcmp(entry.name, "import") == 0) {
    SetAction(o, Action::kImport, entry);
    o.import.sources.push_back(value);
  } else {
    o.import.sources.push_back("na:" + value);
    o.import_option = true;
  }
}

// --color=WHEN.
void TakeColour(Options& o, const OptionEntry&, const std::string& value) {
  if (value == "auto")
    o.colour = Colour::kAuto;
  else if (value == "always")
    o.colour = Colour::kAlways;
  else if (value == "never")
    o.colour = Colour::kNever;
  else
    throw UsageError{"option '--color' takes auto, always or never, not '" + EscapeControls(value) +
                     "'"};
}

template <bool ImportRequest::*Flag>
void SetImportFlag(Options& o, const OptionEntry&, const std::string&) {
  o.import.*Flag = true;
  o.import_option = true;
}

// --export-areas=KIND:FILE and --compare=KIND:FILE.
template <Action A>
void TakeAreaFile(Options& o, const OptionEntry& entry, const std::string& value) {
  TakeActionOnFile<A>(o, entry, value);
  if (const auto problem = AreaFileUsageProblem(value)) throw UsageError{*problem};
}

// --get=NAME.
void TakeGet(Options& o, const OptionEntry& entry, const std::string& value) {
  if (value.empty()) throw UsageError{"option '--get' needs a field's name"};
  SetAction(o, Action::kGet, entry);
  o.get_name = value;
}

// --set=NAME=VALUE and --delete-area=TAG|N, each taken in order.
void TakeChange(Options& o, const OptionEntry& entry, const std::string& value) {
  FieldChange c;
  c.delete_area = std::strcmp(entry.name, "delete-area") == 0;
  if (c.delete_area) {
    if (value.empty()) throw UsageError{"option '--delete-area' needs an area's tag or number"};
    c.name = value;
  } else {
    // An area's tag may hold "=": the name ends after its "]." then.
    const size_t area_end = value.rfind("area[", 0) == 0 ? value.find("].") : std::string::npos;
    const size_t eq = value.find('=', area_end == std::string::npos ? 0 : area_end);
    if (eq == std::string::npos || eq == 0)
      throw UsageError{"option '--set' needs NAME=VALUE, as --set=SysOp='Joe Smith'"};
    c.name = value.substr(0, eq);
    c.value = value.substr(eq + 1);
  }
  // Both are one action: the changes of one save.
  if (o.action != Action::kSet) SetAction(o, Action::kSet, entry);
  o.changes.push_back(std::move(c));
}

const OptionEntry kOptions[] = {
    {"help", 'h', nullptr, "show this help and exit", SetFlag<&Options::help>},
    {"version", 'V', nullptr, "show the version and exit", SetFlag<&Options::version>},
    {"check", 0, nullptr, "check both files, one line per problem; exit 1 if any",
     TakeAction<Action::kCheck>},
    {"dump", 0, nullptr, "write the whole configuration as JSON to standard output",
     TakeAction<Action::kDump>},
    {"load", 0, "FILE",
     "save both files from the JSON in FILE ('-': standard\n"
     "input); a file whose bytes stay the same is not written",
     TakeActionOnFile<Action::kLoad>},
    {"export", 0, "FILE",
     "write the configuration profile as File / Write To does\n"
     "('-': standard output); an existing FILE is replaced",
     TakeActionOnFile<Action::kExport>},
    {"utf8", 0, nullptr,
     "with --export or --export-areas: UTF-8 and LF line ends,\n"
     "not code page 437 and CR LF",
     SetFlag<&Options::utf8>},
    {"import", 0, "KIND:FILE",
     "append the areas of FILE to AREAS.PRM and save;\n"
     "may be repeated, the files taken in order. KIND is\n"
     "folder.fd or messages.ra (as the Area menu imports\n"
     "them), areas.bbs (the tosser's PATH TAG [NODE]...\n"
     "lines; EchoMail areas, passthru areas left out), na\n"
     "(an echo list: titles only) or fidoconfig (the\n"
     "tosser's own configuration: its EchoArea, NetmailArea\n"
     "and LocalArea lines of *.MSG bases)",
     TakeImport},
    {"titles", 0, "FILE",
     "with --import: an echo list of TAG description lines; the\n"
     "descriptions become titles of the imported EchoMail areas",
     TakeImport},
    {"update", 0, nullptr,
     "with --import: an area whose tag AREAS.PRM already has\n"
     "takes the imported path and title instead of being\n"
     "left out",
     SetImportFlag<&ImportRequest::update>},
    {"dry-run", 0, nullptr,
     "with --load, --import, --restore, --export-areas, --set\n"
     "or --delete-area: show what would change and write\n"
     "nothing; exit 1 when something would",
     SetFlag<&Options::dry_run>},
    {"diff", 0, "OTHER",
     "what changed from the backups TAVEL.BAK and AREAS.BAK to\n"
     "the files, or from OTHER: a directory holding a pair, or\n"
     "JSON as --dump writes it ('-': standard input); one line\n"
     "a change, as 'TAVEL.PRM: SysOp: \"Joe\" -> \"Joe Smith\"'",
     TakeDiff, true},
    {"fields", 0, "FILE",
     "every field of FILE (a TAVEL.PRM, an AREAS.PRM, a\n"
     "backup or JSON) in one line each, for git diff's textconv",
     TakeActionOnFile<Action::kFields>},
    {"raw", 0, nullptr,
     "with --diff or --fields: show the bytes after each text\n"
     "in its field too (left by an earlier, longer text)",
     SetFlag<&Options::raw>},
    // The tosser's list of areas, written and compared.
    {"export-areas", 0, "KIND:FILE",
     "write the EchoMail areas as the tosser's\n"
     "list FILE ('-': standard output), KIND areas.bbs, na or\n"
     "fidoconfig; an existing FILE keeps its lines and gets the\n"
     "areas it lacks",
     TakeAreaFile<Action::kExportAreas>},
    {"compare", 0, "KIND:FILE",
     "where AREAS.PRM and the tosser's list\n"
     "FILE (KIND as --export-areas) disagree, one line each: an\n"
     "area only in one, another path, title or AKA",
     TakeAreaFile<Action::kCompare>},
    // One field from the shell, and the areas.
    {"get", 0, "NAME",
     "print one field's value; NAME as --diff names fields:\n"
     "SysOp, Akas[2], area[FIDO.SYSOP].OriginNumber or\n"
     "area[12].Title (an area by its tag or number, -1 the last)",
     TakeGet},
    {"set", 0, "NAME=VALUE",
     "set a field as the screen's editor takes VALUE\n"
     "(yes or no for a switch, a kind by its name or number)\n"
     "and save; may be repeated, taken in order;\n"
     "area[+].NAME=VALUE appends an area. Prints the changes\n"
     "as --diff does; --dry-run writes nothing",
     TakeChange},
    {"delete-area", 0, "TAG|N",
     "delete the area of that tag or number and save;\n"
     "may be repeated, and given with --set",
     TakeChange},
    {"areas", 0, nullptr,
     "list the areas: number, kind, tag, title, path, origin and\n"
     "address number; separated by tabs when not on a terminal",
     TakeAction<Action::kAreas>},
    // The editor, the backups put back and the colours of the change lines.
    {"edit", 0, nullptr,
     "edit the configuration's JSON in $VISUAL, else\n"
     "$EDITOR, else sensible-editor or vi; checked as --load\n"
     "checks it, its changes shown, then saved",
     TakeAction<Action::kEdit>},
    {"restore", 0, nullptr,
     "put TAVEL.BAK and AREAS.BAK back in place of the files,\n"
     "which become the backups: a second --restore undoes it",
     TakeAction<Action::kRestore>},
    {"color", 0, "WHEN",
     "old values red and new ones green in the change lines:\n"
     "auto (the default: on a terminal, NO_COLOR unset), always\n"
     "or never",
     TakeColour},
};

// getopt_long's code of an option: its short name, else a number past every
// character.
int Code(size_t index) {
  return kOptions[index].short_name ? kOptions[index].short_name : 0x100 + int(index);
}

const OptionEntry* ByCode(int code) {
  for (size_t k = 0; k < std::size(kOptions); ++k)
    if (Code(k) == code) return &kOptions[k];
  return nullptr;
}

std::string Usage() {
  constexpr size_t kColumn = 21;  // where the options' texts start
  std::string text =
      "Usage: tavelsetup [OPTION]... [DIRECTORY]\n"
      "Set up TAVEL.PRM and AREAS.PRM, the parameter files of the Tavel message\n"
      "editor. Without an option the full-screen program starts; the options work\n"
      "without a terminal (--edit runs an editor on it) and write only to standard\n"
      "output and standard error.\n"
      "\n";
  for (const OptionEntry& o : kOptions) {
    std::string left = o.short_name ? std::string("  -") + o.short_name + ", --" : "      --";
    left += o.name;
    if (o.value)
      left += o.value_optional ? std::string("[=") + o.value + "]" : std::string("=") + o.value;
    left.resize(std::max(kColumn, left.size() + 2), ' ');
    text += left;
    for (const char* c = o.help; *c; ++c) {
      text += *c;
      if (*c == '\n') text += std::string(kColumn, ' ');
    }
    text += '\n';
  }
  text +=
      "\n"
      "TAVEL.PRM is read from and written to DIRECTORY, else the directory in TAVEL,\n"
      "else the current directory. AREAS.PRM is looked for there, then in the\n"
      "directory in DROMO; a new one is made beside TAVEL.PRM. A directory may be a\n"
      "host path or a DOS name such as C:\\BBS, found through DOSDRIVE_C. The options\n"
      "refuse a DIRECTORY, TAVEL or DROMO that names no directory; the full-screen\n"
      "program refuses such a DIRECTORY and ignores such a TAVEL or DROMO.\n"
      "--dump and --load refuse a TAVEL.PRM with more than 64 KB after its record;\n"
      "--load refuses JSON of more than 16 MB, and says 'nothing to change' when the\n"
      "files would stay as they are.\n"
      "\n"
      "Imported areas follow the last area, in the order of the files; the import is\n"
      "refused whole when it would make more than 200 areas, and an area whose tag\n"
      "AREAS.PRM has is not added again. A whole set-up from the tosser's list and the\n"
      "network's echo list:\n"
      "  tavelsetup --import=areas.bbs:/bbs/AREAS.BBS --titles=/bbs/FIDONET.NA /bbs\n"
      "or from the tosser's own configuration:\n"
      "  tavelsetup --import=fidoconfig:/etc/fido/config --titles=/bbs/FIDONET.NA /bbs\n"
      "\n"
      "Exit status: 0 success; 1 problems found (--check) or input refused (--load,\n"
      "--import); 2 wrong usage; 3 a directory that is not there or whose name is too\n"
      "long for the files; the run-time error number when a parameter file cannot be\n"
      "read or written; 32 when another tavelsetup has the files open, or a reader\n"
      "waited 10 seconds for another's save; 33 when a journal, temporary or lock file\n"
      "beside the pair is another user's, a link, a FIFO or a file of several names\n"
      "(nothing is changed). --diff and --fields: 0 nothing differs, 1 something\n"
      "differs (--diff; a file only one side has too), 2 trouble. --compare: 0\n"
      "AREAS.PRM and the list agree, 1 they do not, 2 trouble. --dry-run: 0 nothing\n"
      "would change, 1 something would. --get: 1 when NAME names no field. --set\n"
      "and --delete-area: 1 when a value is refused (nothing is written). --edit: 1\n"
      "when nothing was saved.\n";
  return text;
}

constexpr const char* kVersion =
    "tavelsetup " TAVEL_VERSION
    "\n"
    "Copyright (C) " TAVEL_COPYRIGHT
    "\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// A short option's character as typed, a control byte escaped.
std::string Char(int c) {
  return EscapeControls(std::string(1, char(c)));
}

// The edits (a character inserted, deleted, replaced, or two neighbours
// swapped) that make `a` of `b`.
size_t Distance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The line that names the option a mistyped long name was meant to be: the
// one nearest to it, at most two edits away (one for a name of three
// letters or fewer); empty when there is none.
std::string Nearest(const std::string& name) {
  if (name.size() > 40) return "";
  const OptionEntry* best = nullptr;
  size_t best_distance = name.size() <= 3 ? 2 : 3;
  for (const OptionEntry& o : kOptions)
    if (const size_t d = Distance(name, o.name); d < best_distance) {
      best = &o;
      best_distance = d;
    }
  return best ? std::string("did you mean '--") + best->name + "'?" : "";
}

// The message of getopt_long's refusal of `arg`, which it read as an option
// but knows no way to take: an unknown or ambiguous long name, an unknown
// short one, a value a long option takes none of.
UsageError Refusal(const std::string& arg, int optopt_code) {
  if (const OptionEntry* entry = ByCode(optopt_code))
    return {std::string("option '--") + entry->name + "' doesn't allow an argument"};
  if (arg.rfind("--", 0) != 0) return {"invalid option -- '" + Char(optopt_code) + "'"};
  const std::string name = arg.substr(2, arg.find('=') - 2);
  std::string matches;
  int count = 0;
  for (const OptionEntry& o : kOptions)
    if (std::strncmp(o.name, name.c_str(), name.size()) == 0) {
      matches += std::string(" '--") + o.name + "'";
      ++count;
    }
  if (count > 1) return {"option '" + arg + "' is ambiguous; possibilities:" + matches};
  return {"unrecognized option '" + arg + "'", Nearest(name)};
}

// GNU conventions through getopt_long: "--opt=value" and "--opt value", a
// long option cut to any unambiguous prefix, "-hV", options and operands in
// any order, "--" ends the options. Its own messages are off (opterr = 0), so
// that every refusal is worded here and says how to get help.
Options Parse(int argc, char** argv) {
  std::vector<option> longs;
  std::string shorts = ":";  // a missing argument is told apart (':')
  for (size_t k = 0; k < std::size(kOptions); ++k) {
    longs.push_back({kOptions[k].name,
                     !kOptions[k].value           ? no_argument
                     : kOptions[k].value_optional ? optional_argument
                                                  : required_argument,
                     nullptr, Code(k)});
    if (kOptions[k].short_name) shorts += kOptions[k].short_name;
  }
  longs.push_back({nullptr, 0, nullptr, 0});

  Options o;
  opterr = 0;
  optind = 0;  // a fresh scan, also when Main runs again in one process
  for (;;) {
    const int prev = optind;
    const int code = getopt_long(argc, argv, shorts.c_str(), longs.data(), nullptr);
    if (code == -1) break;
    // The word getopt_long just read (still in it, for a group of short options).
    const std::string word = EscapeControls(argv[optind > prev ? optind - 1 : prev]);
    if (code == ':') {
      const OptionEntry* entry = ByCode(optopt);
      throw UsageError{word.rfind("--", 0) == 0 && entry
                           ? std::string("option '--") + entry->name + "' requires an argument"
                           : "option requires an argument -- '" + Char(optopt) + "'"};
    }
    if (code == '?') throw Refusal(word, optopt);
    const OptionEntry* entry = ByCode(code);
    // An optional value given as "--name=" names nothing.
    if (entry->value_optional && optarg && *optarg == '\0')
      throw UsageError{std::string("option '--") + entry->name + "' needs a file name"};
    entry->apply(o, *entry, optarg ? optarg : "");
  }
  if (argc - optind > 1)
    throw UsageError{"extra operand '" + EscapeControls(argv[optind + 1]) + "'"};
  if (optind < argc) {
    if (argv[optind][0] == '\0') throw UsageError{"the DIRECTORY is empty"};
    o.directory = argv[optind];
  }
  if (o.utf8 && o.action != Action::kExport && o.action != Action::kExportAreas)
    throw UsageError{"option '--utf8' needs '--export' or '--export-areas'"};
  if (o.raw && o.action != Action::kDiff && o.action != Action::kFields)
    throw UsageError{"option '--raw' needs '--diff' or '--fields'"};
  if (o.action == Action::kFields && o.directory)
    throw UsageError{"option '--fields' takes no DIRECTORY"};
  if (o.import_option && o.action != Action::kImport)
    throw UsageError{"options '--titles' and '--update' need '--import'"};
  if (o.dry_run && o.action != Action::kLoad && o.action != Action::kImport &&
      o.action != Action::kRestore && o.action != Action::kExportAreas && o.action != Action::kSet)
    throw UsageError{
        "option '--dry-run' needs '--load', '--import', '--restore', '--export-areas', "
        "'--set' or '--delete-area'"};
  if (o.action == Action::kImport) {
    o.import.directory = o.directory;
    o.import.dry_run = o.dry_run;
    if (const auto problem = ImportUsageProblem(o.import)) throw UsageError{*problem};
  }
  return o;
}

int RunAction(const Options& o) {
  BatchHost host;
  SetHost(&host);
  Request r{o.directory, o.file, o.utf8, o.raw};
  r.dry_run = o.dry_run;
  const auto no_colour = host.GetEnv("NO_COLOR");
  SetChangeColours(o.colour == Colour::kAlways ||
                   (o.colour == Colour::kAuto && ::isatty(STDOUT_FILENO) == 1 &&
                    (!no_colour || no_colour->empty())));
  // A reader that waits for another process's save says so, once.
  SetSaveWaitNotice(
      [](long pid) { Err("tavelsetup: waiting for the save of process " + std::to_string(pid)); });
  int status = 0;
  try {
    switch (o.action) {
      case Action::kCheck:
        status = Check(r);
        break;
      case Action::kDump:
        status = Dump(r);
        break;
      case Action::kLoad:
        status = Load(r);
        break;
      case Action::kExport:
        status = Export(r);
        break;
      case Action::kImport:
        status = Import(o.import);
        break;
      case Action::kDiff:
        status = Diff(r);
        break;
      case Action::kFields:
        status = Fields(r);
        break;
      case Action::kExportAreas:
        status = ExportAreas({o.directory, o.file, o.utf8, o.dry_run});
        break;
      case Action::kCompare:
        status = CompareAreas({o.directory, o.file, o.utf8, o.dry_run});
        break;
      case Action::kGet:
        status = GetField(r, o.get_name);
        break;
      case Action::kSet:
        status = SetFields(r, o.changes, o.dry_run);
        break;
      case Action::kAreas:
        status = ListAreas(r);
        break;
      case Action::kEdit:
        status = Edit(r);
        break;
      case Action::kRestore:
        status = Restore(r);
        break;
      case Action::kNone:
        break;
    }
  } catch (const DirRefused& e) {
    Err("tavelsetup: " + EscapeControls(e.what()));
    status = kDirRefused;
  } catch (const dos::IoError& e) {
    Err(Fatal(e));
    status = e.code;
  } catch (const TooManyAreas& e) {
    Err(Fatal(e));
    status = kRangeError;
  } catch (const ParamFilesInUse& e) {
    Err(Fatal(e));
    status = kSharingViolation;
  } catch (const FileRefused& e) {
    Err(std::string("tavelsetup: ") + EscapeControls(e.what()));
    status = 1;
  } catch (const SideFileRefused& e) {
    Err(std::string("tavelsetup: ") + e.what());
    status = kSideFileRefused;
  } catch (const SaveStillRunning& e) {
    Err(std::string("tavelsetup: ") + e.what());
    status = kSharingViolation;
  }
  SetSaveWaitNotice(nullptr);
  // Output that did not all go out outranks success and "problems found":
  // a caller must not take a cut report for the whole.
  if (const int err = OutputError(); err != 0) {
    Err(std::string("tavelsetup: write error: ") + std::strerror(err));
    if (status == 0 || status == 1) status = dos::kDiskWriteError;
  }
  SetHost(nullptr);
  return status;
}

}  // namespace

std::optional<int> Main(int argc, char** argv, std::optional<std::string>& directory) {
  Options o;
  try {
    o = Parse(argc, argv);
  } catch (const UsageError& e) {
    Err("tavelsetup: " + e.message);
    if (!e.hint.empty()) Err("tavelsetup: " + e.hint);
    Err("Try 'tavelsetup --help' for more information.");
    return kUsageError;
  }
  if (o.help || o.version) {
    Out(o.help ? Usage() : kVersion);
    if (const int err = OutputError(); err != 0) {
      Err(std::string("tavelsetup: write error: ") + std::strerror(err));
      return 1;
    }
    return 0;
  }
  if (o.action != Action::kNone) return RunAction(o);
  directory = o.directory;
  return std::nullopt;
}

}  // namespace tavel::cli
