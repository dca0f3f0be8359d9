// The command line's conventions: options as every GNU tool takes them,
// --version's notice, control bytes of the files shown as escapes, every
// file named as the path opened, and output that cannot be written.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "config/records.h"
#include "e2e/cli_support.h"
#include "store/fields.h"
#include "support/files.h"

namespace tavel::test {
namespace {

const std::string kTryHelp = "Try 'tavelsetup --help' for more information.\n";

// A control byte other than the line ends, raw or (C1) as UTF-8.
bool HasRawControl(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() &&
        (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80)
      return true;
  }
  return false;
}

AreaRec Area(const std::function<void(AreaRec&)>& change) {
  AreaRec a;
  DefaultArea(a, "");
  change(a);
  return a;
}

class CliConventionsE2e : public CliE2e {};

// Long options cut to a prefix, "--opt=value" and "--opt value", "-hV",
// options after the operand, "--" before an operand that looks like an
// option; the refusals worded as the usage says, with status 2.
TEST_F(CliConventionsE2e, OptionsFollowGnuConventions) {
  const std::string usage = "Usage: tavelsetup [OPTION]... [DIRECTORY]\n";
  const std::string version = "tavelsetup " TAVEL_VERSION "\n";
  const Result dump = Cli("--dump");
  ASSERT_EQ(dump.status, 0) << dump.err;
  const Result profile = Cli("--export -"), utf8 = Cli("--export - --utf8");
  ASSERT_EQ(profile.status, 0) << profile.err;
  ASSERT_NE(utf8.out, profile.out);
  const struct {
    std::string args;
    int status;
    std::string out;  // prefix of stdout
    std::string err;  // the whole of stderr
    std::map<std::string, std::string> env = {};
  } cases[] = {
      {"--chec", 0, "", ""},
      {"--ch .", 0, "", ""},
      {"--c .", 2, "",
       "tavelsetup: option '--c' is ambiguous; possibilities: '--check' '--compare' '--color'\n" +
           kTryHelp},
      {"--du", 0, dump.out, ""},
      {"--d", 2, "",
       "tavelsetup: option '--d' is ambiguous; possibilities: '--dump' '--dry-run' '--diff' "
       "'--delete-area'\n" +
           kTryHelp},
      {". --dump", 0, dump.out, ""},
      // --export is a prefix of --export-areas: it is taken whole, not cut.
      {"--export=-", 0, profile.out, ""},
      {"--export - .", 0, profile.out, ""},
      {"--exp=-", 2, "",
       "tavelsetup: option '--exp=-' is ambiguous; possibilities: '--export' '--export-areas'\n" +
           kTryHelp},
      {"--export=- --ut", 0, utf8.out, ""},
      {"-hV", 0, usage, ""},
      {"-Vh", 0, usage, ""},
      {"-V", 0, version, ""},
      {"--he", 0, usage, ""},
      // After "--" every word is an operand, one looking like an option too.
      {"--check -- --dump", 3, "", "tavelsetup: --dump: No such file or directory\n"},
      {"-- --check", 3, "", "tavelsetup: --check: No such file or directory\n"},
      {"--", 1, "", "tavelsetup: standard input and output must be a terminal\n"},
      // The word after an option that takes a file is its file.
      {"--load --check", 1, "", "tavelsetup: --check: No such file or directory\n"},
      {"--load=", 2, "", "tavelsetup: option '--load' needs a file name\n" + kTryHelp},
      {"--lo ''", 2, "", "tavelsetup: option '--load' needs a file name\n" + kTryHelp},
      {"--export=", 2, "", "tavelsetup: option '--export' needs a file name\n" + kTryHelp},
      {"--check ''", 2, "", "tavelsetup: the DIRECTORY is empty\n" + kTryHelp},
      {"--export", 2, "", "tavelsetup: option '--export' requires an argument\n" + kTryHelp},
      {"--compare", 2, "", "tavelsetup: option '--compare' requires an argument\n" + kTryHelp},
      {"--export-areas=-", 2, "",
       "tavelsetup: '-' is not KIND:FILE, KIND one of areas.bbs, na, fidoconfig\n" + kTryHelp},
      {"--du=x", 2, "", "tavelsetup: option '--dump' doesn't allow an argument\n" + kTryHelp},
      {"--help=x", 2, "", "tavelsetup: option '--help' doesn't allow an argument\n" + kTryHelp},
      // A mistyped name: the option nearest to it, when one is near.
      {"--checks", 2, "",
       "tavelsetup: unrecognized option '--checks'\ntavelsetup: did you mean '--check'?\n" +
           kTryHelp},
      {"--dumb", 2, "",
       "tavelsetup: unrecognized option '--dumb'\ntavelsetup: did you mean '--dump'?\n" + kTryHelp},
      {"--rstore", 2, "",
       "tavelsetup: unrecognized option '--rstore'\ntavelsetup: did you mean '--restore'?\n" +
           kTryHelp},
      {"--lod=x", 2, "",
       "tavelsetup: unrecognized option '--lod=x'\ntavelsetup: did you mean '--load'?\n" +
           kTryHelp},
      {"--bogus=x", 2, "", "tavelsetup: unrecognized option '--bogus=x'\n" + kTryHelp},
      {"--xy", 2, "", "tavelsetup: unrecognized option '--xy'\n" + kTryHelp},
      {"-hx", 2, "", "tavelsetup: invalid option -- 'x'\n" + kTryHelp},
      {"--ch --du", 2, "",
       "tavelsetup: options '--check' and '--dump' cannot be used together\n" + kTryHelp},
      {"--dump --l -", 2, "",
       "tavelsetup: options '--dump' and '--load' cannot be used together\n" + kTryHelp},
      {". .. --check", 2, "", "tavelsetup: extra operand '..'\n" + kTryHelp},
      {"--dump --raw", 2, "",
       "tavelsetup: option '--raw' needs '--diff' or '--fields'\n" + kTryHelp},
      // A word from the command line is shown with its control bytes escaped.
      {"\"$(printf -- '--bo\\033gus')\"", 2, "",
       "tavelsetup: unrecognized option '--bo\\x1bgus'\n" + kTryHelp},
      {"\"$(printf -- '-\\007')\"", 2, "", "tavelsetup: invalid option -- '\\x07'\n" + kTryHelp},
      // POSIXLY_CORRECT: the options end at the first operand, as in every GNU tool.
      {". --check",
       2,
       "",
       "tavelsetup: extra operand '--check'\n" + kTryHelp,
       {{"POSIXLY_CORRECT", "1"}}},
  };
  // The empty name is a prefix of every long name.
  const Result ambiguous = Cli("--=x");
  EXPECT_EQ(ambiguous.status, 2);
  EXPECT_EQ(ambiguous.err.rfind(
                "tavelsetup: option '--=x' is ambiguous; possibilities: '--help' '--version'", 0),
            0u)
      << ambiguous.err;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = Cli(c.args, "", c.env);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
    if (c.out.empty()) {
      EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(r.err, c.err);
  }
}

// --help fits a terminal of 80 columns (79 and the cursor), and each of its
// long options is an entry of its own in the manual page's list.
TEST_F(CliConventionsE2e, HelpFitsAndEveryOptionHasItsManualEntry) {
  const std::string usage = Cli("--help").out;
  std::vector<std::string> names;
  const std::regex option("^ +(-[A-Za-z], )?--([a-z0-9-]+)");
  for (size_t at = 0; at < usage.size();) {
    const size_t end = usage.find('\n', at);
    const std::string line = usage.substr(at, end - at);
    EXPECT_LE(line.size(), 79u) << line;
    std::smatch m;
    if (std::regex_search(line, m, option)) names.push_back(m[2]);
    at = end + 1;
  }
  EXPECT_GE(names.size(), 17u);
  const Bytes page = ReadFile(fs::path(TAVEL_SOURCE_DIR) / "docs" / "tavelsetup.1");
  const std::string man(page.begin(), page.end());
  // The first line of each entry of the list.
  std::vector<std::string> entries;
  for (size_t at = man.find("\n.TP\n"); at != std::string::npos; at = man.find("\n.TP\n", at + 1)) {
    const size_t begin = at + 5;
    entries.push_back(man.substr(begin, man.find('\n', begin) - begin) + "\n");
  }
  for (const std::string& name : names) {
    std::string roff = "\\-\\-";
    for (char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    bool found = false;
    for (const std::string& line : entries)
      for (const char* after : {" ", "=", "\n", "[", "\""})
        found = found || (line.rfind(".B", 0) == 0 && line.find(roff + after) != std::string::npos);
    EXPECT_TRUE(found) << name;
  }
}

// --version: the version alone on the first line, then the copyright notice
// of LICENSE and the licence, as GNU tools give them.
TEST_F(CliConventionsE2e, VersionNamesCopyrightAndLicence) {
  std::ifstream licence(fs::path(TAVEL_SOURCE_DIR) / "LICENSE");
  std::string line, notice;
  while (std::getline(licence, line))
    if (line.rfind("Copyright (c) ", 0) == 0) notice = line.substr(14);
  ASSERT_FALSE(notice.empty());
  const Result r = Cli("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "tavelsetup " TAVEL_VERSION "\nCopyright (C) " + notice +
                       "\nLicense MIT: <https://opensource.org/licenses/MIT>\n"
                       "This is free software: you are free to change and redistribute it.\n"
                       "There is NO WARRANTY, to the extent permitted by law.\n");
  EXPECT_EQ(r.err, "");
}

// What the files hold reaches the terminal without a raw control byte. The
// texts of the records are code page 437, in which bytes 1 to 31 are
// characters (27, Esc, is the arrow "←"): --check shows them so, as the
// full-screen program and --dump do, and NUL as "\0". Names of the host
// (directories, files, JSON keys) show their control bytes as escapes: a
// directory named with an Esc through a drive, or given as DIRECTORY (which
// the program then refuses), the file of --load or --export, a key of
// --load's input holding a C1 control.
TEST_F(CliConventionsE2e, ControlBytesAreShownAsEscapes) {
  WriteRecord(dir / "AREAS.PRM", Area([&](AreaRec& a) {
                a.Set(ar::Title, std::string("Ti\0tle\x1b[2J", 10));
                a.Set(ar::Kind, kKindEcho);
                a.Set(ar::Tag, std::string("ta\0g\x1b]0;x\x07", 10));
                a.Set(ar::Path, "C:\\MSG\x1b[31m\\");
              }));
  Result r = Cli("--check");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "./AREAS.PRM: area 1: tag 'ta\\0g\u2190]0;x\u2022' holds lower-case letters\n"
            "./AREAS.PRM: area 1: Path: directory 'C:\\MSG\u2190[31m\\' not found\n");
  EXPECT_EQ(r.err, "");
  r = Cli("--dump");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\"Title\": \"Ti\\u0000tle\u2190[2J\""), std::string::npos);
  EXPECT_FALSE(HasRawControl(r.out));

  const std::string esc = "bbs\x1b[2J";
  fs::create_directory(dir / esc);
  WriteRecord(dir / esc / "TAVEL.PRM", params);
  WriteRecord(dir / esc / "AREAS.PRM", Area([](AreaRec& a) { a.Set(ar::Kind, 9); }));
  fs::create_directory(dir / "empty\x1b");
  const std::map<std::string, std::string> drives = {{"DOSDRIVE_D", (dir / esc).string()},
                                                     {"DOSDRIVE_E", (dir / "empty\x1b").string()}};
  const std::string shown = dir.string() + "/bbs\\x1b[2J/";
  const struct {
    std::string args, input;
    int status;
    std::string out, err;
  } cases[] = {
      {"--check 'D:\\'", "", 1, shown + "AREAS.PRM: area 1: kind 9 is outside 1-4\n", ""},
      {"--load - 'D:\\'", "{\"format\": 1}", 0, "",
       shown + "AREAS.PRM: area 1: kind 9 is outside 1-4\ntavelsetup: nothing to change\n"},
      {"--dump 'E:\\'", "", 2, "",
       "tavelsetup: " + dir.string() + "/empty\\x1b/TAVEL.PRM: No such file or directory\n"},
      {"--check \"$(printf 'bbs\\033[2J')\"", "", 3, "",
       "tavelsetup: DIRECTORY 'bbs\\x1b[2J' holds characters that code page 437 cannot write\n"},
      {"--export \"$(printf 'no\\033/x')\"", "", 3, "",
       "tavelsetup: no\\x1b/x: No such file or directory\n"},
      {"--load \"$(printf 'no\\033')\"", "", 1, "",
       "tavelsetup: no\\x1b: No such file or directory\n"},
      {"--load -", "{\"format\": 1, \"params\": {\"\xC2\x9B\": 1}}", 1, "",
       "tavelsetup: standard input: .params[\"\\xc2\\x9b\"]: is not a field of this record\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    r = Cli(c.args, c.input, drives);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(HasRawControl(r.out + r.err));
  }
}

// Over a directory given as an absolute path, every message names its file
// by that path, never as the bare name of the file.
TEST_F(CliConventionsE2e, MessagesNameTheFileAsOpened) {
  const fs::path bbs = dir / "srv" / "bbs";
  fs::create_directories(bbs);
  const std::string b = bbs.string() + "/";
  const Bytes tavel = Tavel(), areas = AreasFile();
  std::string in_bbs = " ";
  in_bbs += ShellQuote(bbs.string());
  const struct {
    const char* name;
    std::function<void()> files;
    std::string args, input;
    int status;
    std::string out, err;
  } cases[] = {
      {"damaged",
       [&] {
         WriteFile(bbs / "TAVEL.PRM", Bytes(tavel.begin(), tavel.end() - 1));
         WriteRecord(bbs / "AREAS.PRM", Area([](AreaRec& a) { a.Set(ar::OriginNumber, 0); }));
       },
       "--check", "", 1,
       b + "TAVEL.PRM: file: 7900 bytes, not the 7901 of one record\n" + b +
           "TAVEL.PRM: file: too short to load; the program stops with error 100 (Disk read "
           "error)\n" +
           b + "AREAS.PRM: area 1: origin number 0 is outside 1-10\n",
       ""},
      {"short",
       [&] {
         WriteFile(bbs / "TAVEL.PRM", Bytes(tavel.begin(), tavel.end() - 1));
         WriteFile(bbs / "AREAS.PRM", areas);
       },
       "--dump", "", 100, "", "tavelsetup: error 100 (Disk read error): " + b + "TAVEL.PRM\n"},
      {"no TAVEL.PRM", [&] { WriteFile(bbs / "AREAS.PRM", areas); }, "--export -", "", 2, "",
       "tavelsetup: " + b + "TAVEL.PRM: No such file or directory\n"},
      {"no AREAS.PRM", [&] { WriteFile(bbs / "TAVEL.PRM", tavel); }, "--dump", "", 2, "",
       "tavelsetup: " + b + "AREAS.PRM: No such file or directory\n"},
      {"201 areas",
       [&] {
         WriteFile(bbs / "TAVEL.PRM", tavel);
         Bytes many;
         for (int k = 0; k < 201; ++k) many.insert(many.end(), areas.begin(), areas.end());
         WriteFile(bbs / "AREAS.PRM", many);
       },
       "--load -", "{\"format\": 1}", 201, "",
       "tavelsetup: " + b + "AREAS.PRM holds 201 areas; at most 200 can be edited (error 201)\n"},
      {"too long",
       [&] {
         Bytes t = tavel;
         t.resize(t.size() + 64 * 1024 + 1);
         WriteFile(bbs / "TAVEL.PRM", t);
         WriteFile(bbs / "AREAS.PRM", areas);
       },
       "--dump", "", 1, "",
       "tavelsetup: " + b + "TAVEL.PRM: 73438 bytes, more than the record and 64 KB after it\n"},
      {"loaded",
       [&] {
         WriteFile(bbs / "TAVEL.PRM", tavel);
         WriteRecord(bbs / "AREAS.PRM", Area([](AreaRec& a) { a.Set(ar::Kind, 5); }));
       },
       "--load -", "{\"format\": 1, \"params\": {\"FormatVersion\": 7}}", 0, "",
       b + "TAVEL.PRM: FormatVersion: 7 is not 20 (a save rewrites it)\n" + b +
           "AREAS.PRM: area 1: kind 5 is outside 1-4\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* f : {"TAVEL.PRM", "AREAS.PRM", "TAVEL.BAK", "AREAS.BAK"}) fs::remove(bbs / f);
    c.files();
    const Result r = Cli(c.args + in_bbs, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(std::regex_search(r.out + r.err, std::regex("(^|[^/])(TAVEL|AREAS)\\.(PRM|BAK)")))
        << r.out << r.err;
  }
}

// Output that cannot be written, to a full disk (/dev/full): the system's
// reason on standard error and a status other than 0, for every option that
// writes to standard output. The report of --check fails long before its end
// (200 areas, each with a problem); a --check that has nothing to say writes
// nothing and so has nothing to fail.
TEST_F(CliConventionsE2e, WriteErrorsAreReported) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string full = "tavelsetup: write error: No space left on device\n";
  const struct {
    std::string args;
    int status;  // -1: any but 0
    std::string err;
  } cases[] = {
      {"--help", -1, full},  {"-hV", -1, full},         {"--version", -1, full},
      {"--dump", 101, full}, {"--export -", 101, full}, {"--export=- --utf8", 101, full},
      {"--check", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = Cli(c.args + " >/dev/full");
    if (c.status < 0) {
      EXPECT_NE(r.status, 0);
    } else {
      EXPECT_EQ(r.status, c.status);
    }
    EXPECT_EQ(r.err, c.err);
  }

  const Bytes area = RecordBytes(Area([](AreaRec& a) { a.Set(ar::Kind, 9); }));
  Bytes many;
  for (int k = 0; k < 200; ++k) many.insert(many.end(), area.begin(), area.end());
  WriteFile(dir / "AREAS.PRM", many);
  const Result report = Cli("--check");
  EXPECT_EQ(report.status, 1);
  EXPECT_GT(report.out.size(), 8192u);
  const Result r = Cli("--check >/dev/full");
  EXPECT_EQ(r.status, 101);
  EXPECT_EQ(r.err, full);
}

}  // namespace
}  // namespace tavel::test
