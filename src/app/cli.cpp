/*
 * Runs the command line: parses the arguments, then prints help or the version, carries out one
 * action on the parameter files, or starts the full-screen program. Main hands an action to
 * RunAction, which installs a batch host, calls Check, Dump, Load or Export, and turns their
 * exceptions into a message and an exit status. The actions read raw bytes into a ConfigImage,
 * which keeps bytes beyond the whole records as tails. Dump and Check work from the image alone;
 * Export and Load must first copy it into the global state with UseImage, because the profile
 * writer and the save take their data from there. FindParamDirs has to run before ProgramDir is
 * used, and FindAreasFile before MailDir is.
 */
#include "app/cli.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/check.h"
#include "app/json_config.h"
#include "app/param_dirs.h"
#include "config/profile.h"
#include "config/state.h"
#include "platform/batch_host.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/dosfs.h"

namespace tavel {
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
    "\n"
    "TAVEL.PRM is read from and written to DIRECTORY, else the directory in TAVEL,\n"
    "else the current directory. AREAS.PRM is looked for there, then in the\n"
    "directory in DROMO; a new one is made beside TAVEL.PRM. A directory may be a\n"
    "host path or a DOS name such as C:\\BBS, found through DOSDRIVE_C.\n"
    "\n"
    "Exit status: 0 success; 1 problems found (--check) or input refused (--load);\n"
    "2 wrong usage; 3 a directory name too long for the files; the run-time error\n"
    "number when a parameter file cannot be read or written; 32 when another\n"
    "tavelsetup has the files open.\n";

constexpr int kUsageError = 2;

// kNone is the state without an action option and leads Main to the full-screen program.
enum class Action { kNone, kCheck, kDump, kLoad, kExport };

struct Options {
  bool help = false;
  bool version = false;
  bool utf8 = false;
  Action action = Action::kNone;
  std::string action_name;
  std::string file;  // of --load and --export
  std::optional<std::string> directory;
};

// Thrown while parsing and caught in Main, which adds the program name and the hint about --help
// and returns kUsageError.
struct UsageError {
  std::string message;
};

void SetAction(Options& o, Action a, const std::string& name) {
  // Repeating the same action is allowed; with "--load=a --load=b" the later file name wins. Two
  // different actions are refused, so o.file belongs to a single action.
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
  };
  static const Long kLong[] = {{"help", false}, {"version", false}, {"check", false},
                               {"dump", false}, {"load", true},     {"export", true},
                               {"utf8", false}};
  Options o;
  std::vector<std::string> operands;
  // The name passed in is the full one from kLong, not what was typed, so the comparisons here
  // need not know about shortened options.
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
  };
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A lone "-" or an empty argument is shorter than two characters and so counts as an operand.
    // After "--" this also holds for arguments that begin with a dash.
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
      // The name lies between the two dashes and the "=". In "--load=x" the "=" is at index 6, so
      // four characters from index 2 give "load".
      const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      const Long* match = nullptr;
      int matches = 0;
      for (const Long& l : kLong) {
        // An exact name ends the search at once and resets the count, so it wins even if it is
        // also the start of another name.
        if (name == l.name) {
          match = &l;
          matches = 1;
          break;
        }
        // An empty name, as in "--=x", would be a prefix of every entry; leaving it out makes it
        // an unrecognized option.
        if (!name.empty() && std::strncmp(l.name, name.c_str(), name.size()) == 0) {
          match = &l;
          ++matches;
        }
      }
      if (matches == 0) throw UsageError{"unrecognized option '" + arg + "'"};
      if (matches > 1) throw UsageError{"option '" + arg + "' is ambiguous"};
      std::string value;
      if (match->takes_value) {
        // Only the first "=" separates, so "--load=a=b" names the file "a=b". Without "=", the
        // next argument is consumed whatever it looks like: "--load -" reads standard input, and
        // "--load --check" takes "--check" as the file name.
        if (eq != std::string::npos)
          value = arg.substr(eq + 1);
        else if (i + 1 < argc)
          value = argv[++i];
        else
          throw UsageError{"option '--" + std::string(match->name) + "' requires an argument"};
        if (value.empty())
          throw UsageError{"option '--" + std::string(match->name) + "' needs a file name"};
      } else if (eq != std::string::npos) {
        // Reached by options without a value, so "--check=" is refused too, even though nothing
        // follows the "=".
        throw UsageError{"option '--" + std::string(match->name) + "' doesn't allow an argument"};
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
  // Checked after the loop, so the message can name the second operand wherever it stood among the
  // options.
  if (operands.size() > 1) throw UsageError{"extra operand '" + operands[1] + "'"};
  if (!operands.empty()) {
    if (operands[0].empty()) throw UsageError{"the DIRECTORY is empty"};
    o.directory = operands[0];
  }
  // This waits until the arguments are all read, so "--utf8 --export=f" and "--export=f --utf8"
  // are equally good.
  if (o.utf8 && o.action != Action::kExport) throw UsageError{"option '--utf8' needs '--export'"};
  return o;
}

void Out(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}
void Err(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
}

// The directory as the operator knows it, for messages.
std::string Shown(const std::string& dir) {
  // An empty directory prefix puts the bare file name into the path, which means the current
  // directory. When HostPath finds no host path, the DOS name is shown, converted to UTF-8.
  if (dir.empty()) return "the current directory";
  const auto host = dos::HostPath(dir);
  return host ? *host : Cp437ToUtf8(dir);
}

// Whole-file reads, the refusals of the full-screen program included.
struct FileRead {
  bool found = false;
  std::vector<uint8_t> bytes;
};

// A missing file and an empty one both give no bytes; found tells them apart.
FileRead ReadWhole(const std::string& name) {
  FileRead r;
  if (!dos::FindFirst(name)) return r;
  r.found = true;
  r.bytes = dos::ReadPrefix(name, dos::FileSize(name));
  return r;
}

// The records of a TAVEL.PRM; false when it is shorter than one.
bool SplitParams(const std::vector<uint8_t>& bytes, ConfigImage& image) {
  // Tested before anything is copied, so a short file leaves the image as it was. Bytes after the
  // first record go into tavel_tail, which Load hands back to the save.
  if (bytes.size() < gp::kSize) return false;
  std::copy(bytes.begin(), bytes.begin() + gp::kSize, image.params.bytes.begin());
  image.tavel_tail.assign(bytes.begin() + gp::kSize, bytes.end());
  return true;
}

void SplitAreas(const std::vector<uint8_t>& bytes, ConfigImage& image) {
  // The division drops a partial record: a file of two and a half records gives two areas, and the
  // remaining half goes to areas_tail. An empty file gives no areas and an empty tail.
  const size_t whole = bytes.size() / ar::kSize;
  image.areas.assign(whole, AreaRec{});
  for (size_t k = 0; k < whole; ++k)
    std::copy(bytes.begin() + k * ar::kSize, bytes.begin() + (k + 1) * ar::kSize,
              image.areas[k].bytes.begin());
  image.areas_tail.assign(bytes.begin() + whole * ar::kSize, bytes.end());
}

// The configuration as the full-screen program would load it, without
// creating anything: a missing file is reported and gives nullopt. An
// incomplete last record of AREAS.PRM is kept as the areas' tail when
// `keep_tail` is set, else refused as the program refuses it.
std::optional<ConfigImage> ReadImage(bool keep_tail) {
  FindParamDirs();
  ConfigImage image;
  const std::string tavel = ProgramDir + "TAVEL.PRM";
  const FileRead params = ReadWhole(tavel);
  if (!params.found) {
    Err("tavelsetup: TAVEL.PRM not found in " + Shown(ProgramDir));
    return std::nullopt;
  }
  // A file that exists but is too short is an error with its own code, unlike a missing one, which
  // gives nullopt after its message.
  if (!SplitParams(params.bytes, image)) throw dos::IoError(dos::kDiskReadError, tavel);
  if (!FindAreasFile()) {
    Err("tavelsetup: AREAS.PRM not found in " + Shown(ProgramDir) +
        (MailDir == ProgramDir ? "" : " nor in " + Shown(MailDir)));
    return std::nullopt;
  }
  const std::string areas = MailDir + "AREAS.PRM";
  const FileRead records = ReadWhole(areas);
  SplitAreas(records.bytes, image);
  if (!keep_tail && !image.areas_tail.empty()) throw dos::IoError(dos::kDiskReadError, areas);
  // The limit is tested here so that UseImage does not append more than kMaxAreas records to the
  // table.
  if (image.areas.size() > size_t(AreaTable::kMaxAreas))
    throw TooManyAreas(areas, image.areas.size());
  return image;
}

// Puts the image into the program's state, as loading the files would.
void UseImage(const ConfigImage& image) {
  Params = image.params;
  // Derived from Params, so it has to follow the assignment above; otherwise it would show the
  // address of the previous record.
  MainAddressText = AddressText(Params.MainAddress());
  // Append adds to what is there, so without this the areas of an earlier load would remain in
  // front of the new ones.
  Areas.Clear();
  for (const AreaRec& a : image.areas) Areas.Append(a);
}

int Dump() {
  // An incomplete last record is accepted because DumpJson receives the whole image, tail
  // included. Export passes false and stops on such a file.
  const auto image = ReadImage(true);
  if (!image) return dos::kFileNotFound;
  Out(DumpJson(*image));
  return 0;
}

int Export(const Options& o) {
  const auto image = ReadImage(false);
  if (!image) return dos::kFileNotFound;
  // ProfileLines takes no arguments and reads the global state, so the image must be in place
  // before it is called.
  UseImage(*image);
  std::string text;
  for (const std::string& line : ProfileLines())
    text += o.utf8 ? Cp437ToUtf8(line) + "\n" : line + "\r\n";
  if (o.file == "-") {
    Out(text);
    return std::fflush(stdout) == 0 ? 0 : int(dos::kDiskWriteError);
  }
  try {
    ReplaceHostFile(o.file, text);
  } catch (const HostFileError& e) {
    Err("tavelsetup: " + e.path + ": " + std::strerror(e.error));
    // The host's errno is mapped to the DOS error numbers used as exit statuses: a missing
    // directory gives kPathNotFound, a directory named as the file gives kAccessDenied, and a full
    // disk falls through to kDiskWriteError.
    return e.error == ENOENT || e.error == ENOTDIR ? dos::kPathNotFound
           : e.error == EACCES || e.error == EPERM || e.error == EISDIR || e.error == EROFS
               ? dos::kAccessDenied
               : dos::kDiskWriteError;
  }
  return 0;
}

// Each file has its own try block, so a read error in TAVEL.PRM does not keep AREAS.PRM from being
// checked. Problems go to standard output and read errors to standard error.
int Check() {
  FindParamDirs();
  int status = 0;
  bool problems = false;
  auto report = [&](const std::vector<std::string>& lines) {
    for (const std::string& line : lines) Out(line + "\n");
    // Once set, the flag stays set, so a later file without problems cannot hide an earlier
    // finding.
    problems = problems || !lines.empty();
  };
  auto line = [&](const std::string& l) { report({l}); };

  // Stays empty when TAVEL.PRM is missing, unreadable or too short. AreaProblems then gets a null
  // pointer and leaves out the test for empty AKAs.
  std::optional<GlobalParams> params;
  const std::string tavel = ProgramDir + "TAVEL.PRM";
  try {
    const FileRead r = ReadWhole(tavel);
    if (!r.found) {
      line("TAVEL.PRM: file: not found in " + Shown(ProgramDir));
    } else {
      ConfigImage image;
      // A wrong size does not end the check: a longer file gets this line and its first record is
      // still examined, while a shorter one gets this line and the one about loading.
      if (r.bytes.size() != gp::kSize)
        line("TAVEL.PRM: file: " + std::to_string(r.bytes.size()) + " bytes, not the " +
             std::to_string(gp::kSize) + " of one record");
      if (SplitParams(r.bytes, image)) {
        params = image.params;
        report(ParamProblems(image.params));
      } else {
        line(
            "TAVEL.PRM: file: too short to load; the program stops with error 100 (Disk read "
            "error)");
      }
    }
  } catch (const dos::IoError& e) {
    Err(FatalMessage(e));
    status = e.code;
  }

  try {
    if (!FindAreasFile()) {
      line("AREAS.PRM: file: not found in " + Shown(ProgramDir) +
           (MailDir == ProgramDir ? "" : " nor in " + Shown(MailDir)));
    } else {
      const FileRead r = ReadWhole(MailDir + "AREAS.PRM");
      ConfigImage image;
      SplitAreas(r.bytes, image);
      if (!image.areas_tail.empty()) {
        line("AREAS.PRM: file: " + std::to_string(r.bytes.size()) +
             " bytes; the last record is incomplete (" + std::to_string(image.areas_tail.size()) +
             " of " + std::to_string(ar::kSize) + " bytes)");
        line("AREAS.PRM: file: the program stops loading it with error 100 (Disk read error)");
      }
      if (image.areas.size() > size_t(AreaTable::kMaxAreas)) {
        line("AREAS.PRM: file: " + std::to_string(image.areas.size()) + " areas, more than " +
             std::to_string(AreaTable::kMaxAreas));
        line("AREAS.PRM: file: the program refuses to load it (error " +
             std::to_string(kRangeError) + ")");
      }
      // The complete areas are checked even after a line about an incomplete record or too many
      // areas, since the image is not put into the program's table here.
      report(AreaProblems(image.areas, params ? &*params : nullptr));
    }
  } catch (const dos::IoError& e) {
    Err(FatalMessage(e));
    // The first error code is kept; a second failure is still printed but does not replace it.
    if (status == 0) status = e.code;
  }
  // A read error outranks problems found: with both, the exit status is the error code and not 1.
  if (status != 0) return status;
  return problems ? 1 : 0;
}

// Replaces the configuration in steps that leave the disk alone until the end: read the JSON, lock
// the pair, read the present files, apply the JSON to the image, look for outside changes, save. A
// return or exception before the save therefore leaves both files unwritten.
int Load(const Options& o) {
  std::string text;
  try {
    // Read before the lock is taken, so waiting for standard input does not keep another copy out.
    text = ReadHostFile(o.file);
  } catch (const HostFileError& e) {
    Err("tavelsetup: " + e.path + ": " + std::strerror(e.error));
    return 1;
  }

  // One copy at a time on the pair, as in the full-screen program.
  ParamLock lock;
  if (const auto conflict = lock.Acquire(LocateParamFiles())) throw ParamFilesInUse(*conflict);

  // The files as they are, or the values of new ones where there are none.
  FindParamDirs();
  ConfigImage image;
  const std::string tavel = ProgramDir + "TAVEL.PRM";
  const FileRead params = ReadWhole(tavel);
  if (!params.found) {
    DefaultParams(image.params);
  } else if (!SplitParams(params.bytes, image)) {
    throw dos::IoError(dos::kDiskReadError, tavel);
  }
  // ProgramDir is read when the lambda is called, not when it is made. LoadJson receives the same
  // lambda, so an area it adds starts from the same defaults as the one for a missing AREAS.PRM.
  auto new_area = [] {
    AreaRec rec{};
    DefaultArea(rec, dos::NewAreaPath(ProgramDir));
    return rec;
  };
  if (FindAreasFile()) {
    // An incomplete last record is not refused here, as it is for Export; it stays in areas_tail
    // and is passed to the save.
    SplitAreas(ReadWhole(MailDir + "AREAS.PRM").bytes, image);
    if (image.areas.size() > size_t(AreaTable::kMaxAreas))
      throw TooManyAreas(MailDir + "AREAS.PRM", image.areas.size());
  } else {
    image.areas = {new_area()};
  }
  // What was read, so that a write by another program meanwhile is noticed.
  RememberParamFiles();

  // LoadJson works on the local image, so a refused input has changed neither the global state nor
  // the files.
  if (const auto problem = LoadJson(text, image, new_area)) {
    Err("tavelsetup: " + (o.file == "-" ? std::string("standard input") : o.file) + ": " +
        problem->path + ": " + problem->what);
    return 1;
  }
  // What the full-screen program would not write, written as given.
  for (const std::string& l : ParamProblems(image.params)) Err(l);
  // These lines are warnings on standard error. They do not stop the save or alter the exit
  // status.
  for (const std::string& l : AreaProblems(image.areas, &image.params)) Err(l);

  // Placed right before the save to keep the time in which another program's write could go
  // unnoticed short. It relies on the RememberParamFiles call made after reading.
  if (const auto changed = ChangedParamFiles(); !changed.empty()) {
    Err("tavelsetup: " + changed.front() + " was changed by another program; nothing written");
    return 1;
  }
  // WriteParamFiles is given options but no records, so the image has to be in the global state
  // first.
  UseImage(image);
  SaveOptions save;
  // Turned off so that the format version from the image is written as it stands.
  save.current_format = false;
  save.tavel_tail = image.tavel_tail;
  save.areas_tail = image.areas_tail;
  // The interactive program's save (backups, held signals, rollback),
  // writing both files as given.
  WriteParamFiles(save);
  return 0;
}

// The one place where exceptions of the actions become exit statuses. Without these handlers they
// would pass through Main.
int RunAction(const Options& o) {
  BatchHost host;
  SetHost(&host);
  int status = 0;
  try {
    switch (o.action) {
      case Action::kCheck:
        status = Check();
        break;
      case Action::kDump:
        status = Dump();
        break;
      case Action::kLoad:
        status = Load(o);
        break;
      case Action::kExport:
        status = Export(o);
        break;
      case Action::kNone:
        break;
    }
  } catch (const DirRefused& e) {
    Err(std::string("tavelsetup: ") + e.what());
    status = kDirRefused;
  } catch (const dos::IoError& e) {
    Err(FatalMessage(e));
    status = e.code;
  } catch (const TooManyAreas& e) {
    Err(FatalMessage(e));
    status = kRangeError;
  } catch (const ParamFilesInUse& e) {
    Err(FatalMessage(e));
    status = kSharingViolation;
  }
  // Output is buffered, so a full disk or closed pipe may show up only at this flush. A status
  // that is already set is kept, since it tells of the earlier failure.
  if (std::fflush(stdout) != 0 && status == 0) {
    Err(std::string("tavelsetup: standard output: ") + std::strerror(errno));
    status = dos::kDiskWriteError;
  }
  SetHost(nullptr);
  return status;
}

}  // namespace

// Arguments are parsed completely before anything is printed, so "--help --bogus" is a usage
// error. After that help goes before version, and both go before an action or the full-screen
// program.
int Main(int argc, char** argv) {
  Options o;
  try {
    o = Parse(argc, argv);
  } catch (const UsageError& e) {
    Err("tavelsetup: " + e.message);
    Err("Try 'tavelsetup --help' for more information.");
    return kUsageError;
  }
  if (o.help) {
    Out(kUsage);
    return 0;
  }
  if (o.version) {
    Out("tavelsetup " TAVEL_VERSION "\n");
    return 0;
  }
  // Must come before both ways onward, because RunAction and CheckDirValues depend on where the
  // directories are looked for.
  SetDirectoryArgument(o.directory);
  if (o.action != Action::kNone) return RunAction(o);

  // The directories are checked before the terminal is taken, so the refusal
  // is a plain line.
  {
    BatchHost host;
    SetHost(&host);
    try {
      CheckDirValues();
    } catch (const DirRefused& e) {
      SetHost(nullptr);
      Err(std::string("tavelsetup: ") + e.what());
      return kDirRefused;
    }
    // The temporary host is taken out on this path as well as in the handler, before its block
    // ends and before RunOnTerminal starts.
    SetHost(nullptr);
  }
  return RunOnTerminal();
}

}  // namespace tavel
