#include "cli/cli.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/diff.h"
#include "cli/output.h"
#include "platform/batch_host.h"
#include "platform/dosfs.h"
#include "platform/text_escape.h"
#include "store/errors.h"

namespace tavel::cli {
namespace {

constexpr const char* kUsage =
    "Usage: tavelsetup [OPTION]... [DIRECTORY]\n"
    "Set up TAVEL.PRM and AREAS.PRM, the parameter files of the Tavel message editor.\n"
    "Without an option the full-screen program starts; the options work without a\n"
    "terminal and write only to standard output and standard error.\n"
    "\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "      --check        check both files, one line per problem; exit 1 if any\n"
    "      --dump         write the whole configuration as JSON to standard output\n"
    "      --load=FILE    save both files from the JSON in FILE ('-': standard input)\n"
    "      --export=FILE  write the configuration profile as File / Write To does\n"
    "                     ('-': standard output); an existing FILE is replaced\n"
    "      --utf8         with --export: UTF-8 and LF line ends, not code page 437\n"
    "                     and CR LF\n"
    "      --diff[=OTHER] what differs between the files and their backups TAVEL.BAK\n"
    "                     and AREAS.BAK, or OTHER: a directory holding a pair, or\n"
    "                     JSON as --dump writes it ('-': standard input); one line\n"
    "                     a change, as 'TAVEL.PRM: SysOp: \"Joe\" -> \"Joe Smith\"'\n"
    "      --fields=FILE  every field of FILE (a TAVEL.PRM, an AREAS.PRM, a backup or\n"
    "                     JSON) in one line each, for git diff's textconv\n"
    "\n"
    "TAVEL.PRM is read from and written to DIRECTORY, else the directory in TAVEL,\n"
    "else the current directory. AREAS.PRM is looked for there, then in the\n"
    "directory in DROMO; a new one is made beside TAVEL.PRM. A directory may be a\n"
    "host path or a DOS name such as C:\\BBS, found through DOSDRIVE_C.\n"
    "\n"
    "Exit status: 0 success; 1 problems found (--check) or input refused (--load);\n"
    "2 wrong usage; 3 a directory name too long for the files; the run-time error\n"
    "number when a parameter file cannot be read or written; 32 when another\n"
    "tavelsetup has the files open. --diff and --fields: 0 nothing differs, 1\n"
    "something differs (--diff), 2 trouble.\n";

constexpr int kUsageError = 2;

enum class Action { kNone, kCheck, kDump, kLoad, kExport, kDiff, kFields };

struct Options {
  bool help = false;
  bool version = false;
  bool utf8 = false;
  Action action = Action::kNone;
  std::string action_name;
  std::string file;  // of --load, --export and --fields; --diff's OTHER
  std::optional<std::string> directory;
};

struct UsageError {
  std::string message;
};

void SetAction(Options& o, Action a, const std::string& name) {
  if (o.action != Action::kNone && o.action != a)
    throw UsageError{"options '" + o.action_name + "' and '" + name + "' cannot be used together"};
  o.action = a;
  o.action_name = name;
}

// GNU conventions: "--opt=value" and "--opt value", a long option may be cut
// to any unambiguous prefix, "-hV" joins short options, "--" ends options.
Options Parse(int argc, char** argv) {
  struct Long {
    const char* name;
    bool takes_value;
    bool value_optional = false;  // given only as --name=VALUE
  };
  static const Long kLong[] = {{"help", false}, {"version", false},    {"check", false},
                               {"dump", false}, {"load", true},        {"export", true},
                               {"utf8", false}, {"diff", false, true}, {"fields", true}};
  Options o;
  std::vector<std::string> operands;
  auto apply = [&](const std::string& name, const std::string& value) {
    if (name == "help") o.help = true;
    if (name == "version") o.version = true;
    if (name == "utf8") o.utf8 = true;
    if (name == "check") SetAction(o, Action::kCheck, "--check");
    if (name == "dump") SetAction(o, Action::kDump, "--dump");
    if (name == "load" || name == "export") {
      SetAction(o, name == "load" ? Action::kLoad : Action::kExport, "--" + name);
      o.file = value;
    }
    if (name == "diff" || name == "fields") {
      SetAction(o, name == "diff" ? Action::kDiff : Action::kFields, "--" + name);
      o.file = value;
    }
  };
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg[1] == '-') {
      const size_t eq = arg.find('=');
      const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      const Long* match = nullptr;
      int matches = 0;
      for (const Long& l : kLong) {
        if (name == l.name) {
          match = &l;
          matches = 1;
          break;
        }
        if (!name.empty() && std::strncmp(l.name, name.c_str(), name.size()) == 0) {
          match = &l;
          ++matches;
        }
      }
      if (matches == 0) throw UsageError{"unrecognized option '" + arg + "'"};
      if (matches > 1) throw UsageError{"option '" + arg + "' is ambiguous"};
      std::string value;
      if (match->takes_value) {
        if (eq != std::string::npos)
          value = arg.substr(eq + 1);
        else if (i + 1 < argc)
          value = argv[++i];
        else
          throw UsageError{"option '--" + std::string(match->name) + "' requires an argument"};
        if (value.empty())
          throw UsageError{"option '--" + std::string(match->name) + "' needs a file name"};
      } else if (eq != std::string::npos) {
        if (!match->value_optional)
          throw UsageError{"option '--" + std::string(match->name) + "' doesn't allow an argument"};
        value = arg.substr(eq + 1);
        if (value.empty())
          throw UsageError{"option '--" + std::string(match->name) + "' needs a file name"};
      }
      apply(match->name, value);
      continue;
    }
    for (size_t k = 1; k < arg.size(); ++k) {
      if (arg[k] == 'h')
        o.help = true;
      else if (arg[k] == 'V')
        o.version = true;
      else
        throw UsageError{std::string("invalid option -- '") + arg[k] + "'"};
    }
  }
  if (operands.size() > 1) throw UsageError{"extra operand '" + operands[1] + "'"};
  if (!operands.empty()) {
    if (operands[0].empty()) throw UsageError{"the DIRECTORY is empty"};
    o.directory = operands[0];
  }
  if (o.utf8 && o.action != Action::kExport) throw UsageError{"option '--utf8' needs '--export'"};
  if (o.action == Action::kFields && o.directory)
    throw UsageError{"option '--fields' takes no DIRECTORY"};
  return o;
}

int RunAction(const Options& o) {
  BatchHost host;
  SetHost(&host);
  const Request r{o.directory, o.file, o.utf8};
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
      case Action::kDiff:
        status = Diff(r);
        break;
      case Action::kFields:
        status = Fields(r);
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
    Err(std::string("tavelsetup: ") + e.what());
    status = 1;
  }
  if (const int err = OutputError(); err != 0) {
    Err(std::string("tavelsetup: write error: ") + std::strerror(err));
    if (status == 0) status = dos::kDiskWriteError;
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
    Err("Try 'tavelsetup --help' for more information.");
    return kUsageError;
  }
  if (o.help || o.version) {
    Out(o.help ? kUsage : "tavelsetup " TAVEL_VERSION "\n");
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
