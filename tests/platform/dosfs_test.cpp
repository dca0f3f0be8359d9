// DOS-style file services on a scratch directory mapped as drive C:.
#include "platform/dosfs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/replace.h"
#include "platform/scripted_host.h"
#include "platform/text_file.h"
#include "platform/text_files.h"

namespace tavel::dos {
namespace {

std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename());
  return names;
}
mode_t Mode(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The error number `op` fails with, 0 when it succeeds.
int ErrorOf(const std::function<void()>& op) {
  try {
    op();
  } catch (const IoError& e) {
    return e.code;
  }
  return 0;
}

// Runs `op` in a child process, as an ordinary user when the tests run as
// root (root passes every permission check); returns its error number.
int ErrorAsUser(const std::function<void()>& op, const std::function<void()>& prepare = {}) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(250);
    if (prepare) prepare();
    ::_exit(ErrorOf(op));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DosFsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHost(&host);
    char tmpl[] = "/tmp/tvdosXXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
    host.SetEnv("DOSDRIVE_C", dir.string());
  }
  void TearDown() override {
    InjectFault(Fault::kNone);
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
    SetHost(nullptr);
  }
  // Lets an ordinary user reach the scratch directory.
  void OpenToUsers() {
    fs::permissions(dir, fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
  }

  ScriptedHost host;
  fs::path dir;
};

TEST_F(DosFsTest, MapsDosPathsToHostPaths) {
  fs::create_directories(dir / "data" / "Sub");
  fs::create_directories(dir / "MAIL");
  fs::create_directories(dir / "Mail");
  fs::create_directories(dir / "m\xC3\xBCller");  // "müller" in UTF-8
  Put(dir / "data" / "Sub" / "file.txt", "x");
  host.SetEnv("DOSDRIVE_E", dir.string() + "/data/");

  struct Case {
    std::string dos;
    std::optional<std::string> host;  // below the scratch directory
  };
  const Case cases[] = {
      {"C:\\DATA\\SUB\\FILE.TXT", "data/Sub/file.txt"},
      {"c:/data\\sub//File.Txt", "data/Sub/file.txt"},
      {"C:DATA\\SUB", "data/Sub"},
      {"C:\\", ""},
      {"C:", ""},
      {"E:SUB", "data/Sub"},  // a drive letter's directory with a final slash
      {"C:\\DATA\\SUB\\", "data/Sub/"},
      {"C:\\DATA\\..\\DATA\\.\\SUB", "data/Sub"},
      {"C:\\..\\..\\DATA", "data"},  // ".." stops at the drive's root
      // Missing parts are kept as written, and so is all after them.
      {"C:\\DATA\\NEW\\..\\SUB", "data/NEW/../SUB"},
      {"C:\\DATA\\SUB\\NEW.TXT", "data/Sub/NEW.TXT"},
      // An exact match first, then the first of the names equal but for case.
      {"C:\\MAIL", "MAIL"},
      {"C:\\Mail", "Mail"},
      {"C:\\mail", "MAIL"},
      // Code page 437 names: 9A is "Ü", 81 is "ü".
      {"C:\\M\x9A"
       "LLER",
       "m\xC3\xBCller"},
      {"C:\\m\x81ller", "m\xC3\xBCller"},
      {"C:\\\x9A\\X", "\xC3\x9C/X"},
      {"D:\\DATA", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    const auto got = HostPath(c.dos);
    if (!c.host) {
      EXPECT_EQ(got, std::nullopt);
      continue;
    }
    const std::string want = c.host->empty() ? dir.string() : dir.string() + "/" + *c.host;
    EXPECT_EQ(got, want);
  }
}

TEST_F(DosFsTest, MapsRootedAndRelativePaths) {
  fs::create_directories(dir / "data" / "Sub");
  std::string dos = dir.string() + "/DATA/SUB";
  for (char& c : dos) c = c == '/' ? '\\' : char(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(HostPath(dos), dir.string() + "/data/Sub");
  EXPECT_EQ(HostPath("\\"), "/");
  EXPECT_EQ(HostPath("\\..\\"), "/");

  const fs::path before = fs::current_path();
  fs::current_path(dir / "data");
  EXPECT_EQ(HostPath("SUB\\X.TXT"), "Sub/X.TXT");
  EXPECT_EQ(HostPath("..\\DATA\\SUB"), "../data/Sub");
  EXPECT_EQ(HostPath(""), ".");
  fs::current_path(before);
}

TEST_F(DosFsTest, FindFirstMatchesLikeDos) {
  fs::create_directories(dir / "empty");
  fs::create_directories(dir / "data" / "Sub");
  fs::create_directories(dir / "nodot");
  Put(dir / "data" / "report.txt", "");
  Put(dir / "data" / "notes.md", "");
  Put(dir / "nodot" / "README", "");
  host.SetEnv("DOSDRIVE_E", dir.string() + "/empty");

  struct Case {
    const char* pattern;
    bool found;
  };
  const Case cases[] = {
      {"C:\\EMPTY\\*.*", true},  // an existing directory is never empty
      {"E:*.*", true},
      {"C:\\NOPE\\*.*", false},
      {"Q:\\*.*", false},  // no such drive
      {"C:\\EMPTY\\*", true},
      {"C:\\EMPTY\\X*.*", false},
      {"C:\\DATA\\*.TXT", true},
      {"c:\\data\\*.txt", true},
      {"C:\\DATA\\*.DOC", false},
      {"C:\\DATA\\REPORT.T?T", true},
      {"C:\\DATA\\REPOR??.TXT", true},  // "?" also stands for no character at the end
      {"C:\\DATA\\REP?.TXT", false},
      {"C:\\DATA\\?EPORT.*", true},
      {"C:\\DATA\\R*X.TXT", true},  // after "*" the rest of its part is not looked at
      {"C:\\DATA\\SU?", true},      // directories match too
      {"C:\\DATA\\S*.", true},      // names without an extension: Sub
      {"C:\\DATA\\R*.", false},
      {"C:\\NODOT\\R*.*", true},  // "*.*" includes names without a dot
      {"C:\\NODOT\\R*", true},
      {"C:\\DATA\\N*", false},  // "*" alone: no extension
      {"C:\\DATA\\REPORT.TXT", true},
      {"C:\\DATA\\SUB", true},
      {"C:\\DATA\\NOTES.TXT", false},
      {"C:\\DATA\\*\\X.TXT", false},  // wildcards only in the last part
      {"C:\\DATA\\", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FindFirst(c.pattern), c.found) << c.pattern;
}

TEST_F(DosFsTest, ErrorTexts) {
  const std::pair<int, const char*> cases[] = {
      {2, "File not found"},     {3, "Path not found"},    {4, "Too many open files"},
      {5, "File access denied"}, {100, "Disk read error"}, {101, "Disk write error"},
      {103, "File not open"},    {0, "Unknown error"},     {102, "Unknown error"},
  };
  for (const auto& [code, text] : cases) EXPECT_STREQ(ErrorText(code), text) << code;
}

TEST_F(DosFsTest, ReadsRecordsAndPrefixes) {
  std::string bytes;
  for (int i = 0; i < 30; ++i) bytes.push_back(char(i));
  Put(dir / "rec.dat", bytes);
  const auto all = ReadRecords("C:\\REC.DAT", 10);
  ASSERT_EQ(all.size(), 3u);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(all[k], Bytes(bytes.substr(k * 10, 10)));
  EXPECT_EQ(ReadRecords("C:\\REC.DAT", 10, 2).size(), 2u);
  EXPECT_EQ(ReadRecords("C:\\REC.DAT", 15, 1).size(), 1u);  // the rest is not read
  EXPECT_EQ(FileSize("C:\\REC.DAT"), 30u);
  EXPECT_EQ(ReadPrefix("C:\\REC.DAT", 12), Bytes(bytes.substr(0, 12)));
  EXPECT_EQ(ReadPrefix("C:\\REC.DAT", 30), Bytes(bytes));
  Put(dir / "empty.dat", "");
  EXPECT_TRUE(ReadRecords("C:\\EMPTY.DAT", 10).empty());
}

TEST_F(DosFsTest, ReadErrorsCarryDosNumbersAndTheDosName) {
  fs::create_directories(dir / "sub");
  Put(dir / "rec.dat", std::string(25, 'r'));
  struct Case {
    const char* name;
    std::function<void(const char*)> op;
    int code;
  };
  const auto records = [](const char* n) { ReadRecords(n, 10); };
  const auto prefix = [](const char* n) { ReadPrefix(n, 26); };
  const auto size = [](const char* n) { FileSize(n); };
  const Case cases[] = {
      {"C:\\MISSING.DAT", records, kFileNotFound},
      {"C:\\NODIR\\REC.DAT", records, kPathNotFound},
      {"C:\\REC.DAT\\X", records, kPathNotFound},
      {"Q:\\REC.DAT", records, kPathNotFound},
      {"C:\\SUB", records, kAccessDenied},
      {"C:\\SUB", size, kAccessDenied},
      {"C:\\MISSING.DAT", size, kFileNotFound},
      {"C:\\REC.DAT", records, kDiskReadError},  // a short last record
      {"C:\\REC.DAT", prefix, kDiskReadError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.op(c.name);
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code, c.code);
      EXPECT_EQ(e.file, c.name);
    }
  }
}

TEST_F(DosFsTest, ReadErrorsOfPermissionAndOpenFiles) {
  OpenToUsers();
  Put(dir / "locked.dat", std::string(10, 'x'));
  fs::permissions(dir / "locked.dat", fs::perms::none);
  Put(dir / "open.dat", std::string(10, 'x'));
  EXPECT_EQ(ErrorAsUser([] { ReadRecords("C:\\LOCKED.DAT", 10); }), kAccessDenied);
  EXPECT_EQ(ErrorAsUser([] { ReadRecords("C:\\open.dat", 10); }), 0);
  // Every descriptor in use.
  const auto exhaust = [] {
    // UBSan checks an object's dynamic type the first time through a pipe,
    // so it must have seen an IoError thrown and caught while descriptors
    // are still free.
    ErrorOf([] { throw IoError(kTooManyOpenFiles, ""); });
    const rlimit low{32, 32};
    ::setrlimit(RLIMIT_NOFILE, &low);
    while (::open("/dev/null", O_RDONLY) >= 0) {
    }
  };
  EXPECT_EQ(ErrorAsUser([] { ReadRecords("C:\\open.dat", 10); }, exhaust), kTooManyOpenFiles);
}

TEST_F(DosFsTest, ReplaceFileSwapsContentKeepingPermissions) {
  const mode_t old_umask = ::umask(022);
  Put(dir / "tavel.prm", "old contents");
  fs::permissions(dir / "tavel.prm", fs::perms(0666));
  ReplaceFile("C:\\TAVEL.PRM", Bytes("new"));
  EXPECT_EQ(Slurp(dir / "tavel.prm"), "new");
  EXPECT_EQ(Mode(dir / "tavel.prm"), 0666u);  // the old bits, not the umask's

  ReplaceFile("C:\\AREAS.PRM", {});  // a new file, empty
  EXPECT_EQ(Slurp(dir / "AREAS.PRM"), "");
  EXPECT_EQ(Mode(dir / "AREAS.PRM"), 0644u);
  std::string big(100000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7);
  ReplaceFile("C:\\AREAS.PRM", Bytes(big));
  EXPECT_EQ(Slurp(dir / "AREAS.PRM"), big);
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"tavel.prm", "AREAS.PRM"}));
  ::umask(old_umask);

  // A link stays a link; the file it names gets the contents.
  fs::create_directories(dir / "real");
  Put(dir / "real" / "t.prm", "linked");
  fs::create_symlink("real/t.prm", dir / "link.prm");
  ReplaceFile("C:\\LINK.PRM", Bytes("through"));
  EXPECT_TRUE(fs::is_symlink(dir / "link.prm"));
  EXPECT_EQ(Slurp(dir / "real" / "t.prm"), "through");
  EXPECT_EQ(Entries(dir / "real"), std::set<std::string>{"t.prm"});
}

TEST_F(DosFsTest, FailedReplaceLeavesOldFileAndNoTemporary) {
  const std::string old(7901, '\x5A');
  for (Fault fault : {Fault::kDiskFull, Fault::kIoError, Fault::kShortWrite}) {
    SCOPED_TRACE(int(fault));
    Put(dir / "TAVEL.PRM", old);
    InjectFault(fault);
    EXPECT_EQ(ErrorOf([] { ReplaceFile("C:\\TAVEL.PRM", std::vector<uint8_t>(7901, 1)); }),
              kDiskWriteError);
    EXPECT_EQ(ErrorOf([] { ReplaceFile("C:\\NEW.PRM", std::vector<uint8_t>(361, 1)); }),
              kDiskWriteError);
    InjectFault(Fault::kNone);
    EXPECT_EQ(Slurp(dir / "TAVEL.PRM"), old);
    EXPECT_EQ(Entries(dir), std::set<std::string>{"TAVEL.PRM"});
  }
  EXPECT_EQ(ErrorOf([] { ReplaceFile("C:\\NODIR\\TAVEL.PRM", {}); }), kPathNotFound);
  EXPECT_EQ(ErrorOf([] { ReplaceFile("Q:\\TAVEL.PRM", {}); }), kPathNotFound);
  fs::create_directories(dir / "sub");
  EXPECT_EQ(ErrorOf([] { ReplaceFile("C:\\SUB", {}); }), kAccessDenied);
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"TAVEL.PRM", "sub"}));
}

TEST_F(DosFsTest, ReplaceRefusedWithoutWritePermission) {
  OpenToUsers();
  const fs::path ro = dir / "ro";
  const fs::path rw = dir / "rw";
  fs::create_directories(ro);
  fs::create_directories(rw);
  Put(ro / "TAVEL.PRM", "kept");
  Put(rw / "LOCKED.PRM", "locked");
  fs::permissions(rw / "LOCKED.PRM", fs::perms(0444));
  if (::geteuid() == 0) {
    for (const fs::path& p : {ro, rw, ro / "TAVEL.PRM", rw / "LOCKED.PRM"})
      ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
  }
  fs::permissions(ro, fs::perms(0555));
  EXPECT_EQ(ErrorAsUser([] { ReplaceFile("C:\\RO\\TAVEL.PRM", Bytes("new")); }), kAccessDenied);
  EXPECT_EQ(Slurp(ro / "TAVEL.PRM"), "kept");
  EXPECT_EQ(Entries(ro), std::set<std::string>{"TAVEL.PRM"});
  // A read-only file is not written over, as it would not be in place.
  EXPECT_EQ(ErrorAsUser([] { ReplaceFile("C:\\RW\\LOCKED.PRM", Bytes("new")); }), kAccessDenied);
  EXPECT_EQ(Slurp(rw / "LOCKED.PRM"), "locked");
  EXPECT_EQ(ErrorAsUser([] { TextFile("C:\\RO\\OUT.TXT", TextFile::Mode::kCreate); }),
            kAccessDenied);
}

TEST_F(DosFsTest, TextFileWritesLinesWithCrLf) {
  {
    TextFile f("C:\\OUT.TXT", TextFile::Mode::kCreate);
    f.WriteLine("first");
    f.WriteLine("");
    f.WriteLine("\xB3 box");
    f.Close();
  }
  EXPECT_EQ(Slurp(dir / "OUT.TXT"), "first\r\n\r\n\xB3 box\r\n");
  {
    TextFile f("c:\\out.txt", TextFile::Mode::kAppend);
    f.WriteLine("more");
    f.Close();
    EXPECT_EQ(ErrorOf([&] { f.WriteLine("late"); }), kFileNotOpen);
    EXPECT_EQ(ErrorOf([&] { f.Close(); }), kFileNotOpen);
  }
  EXPECT_EQ(Slurp(dir / "OUT.TXT"), "first\r\n\r\n\xB3 box\r\nmore\r\n");

  // Many lines pass the buffer several times; creating anew drops the old text.
  std::string want;
  {
    TextFile f("C:\\OUT.TXT", TextFile::Mode::kCreate);
    for (int i = 0; i < 3000; ++i) {
      const std::string line = "line " + std::to_string(i);
      f.WriteLine(line);
      want += line + "\r\n";
    }
    f.Close();
  }
  EXPECT_EQ(Slurp(dir / "OUT.TXT"), want);
}

TEST_F(DosFsTest, TextFileOpenErrors) {
  fs::create_directories(dir / "sub");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  const struct {
    const char* name;
    TextFile::Mode mode;
    int code;
  } cases[] = {
      {"C:\\NODIR\\OUT.TXT", TextFile::Mode::kCreate, kPathNotFound},
      {"C:\\MISSING.TXT", TextFile::Mode::kAppend, kFileNotFound},
      {"C:\\SUB", TextFile::Mode::kCreate, kAccessDenied},
      {"C:\\SUB", TextFile::Mode::kAppend, kAccessDenied},
      {"Q:\\OUT.TXT", TextFile::Mode::kCreate, kPathNotFound},
      // A FIFO would block the open until a reader came: refused at once.
      {"C:\\PIPE", TextFile::Mode::kCreate, kAccessDenied},
      {"C:\\PIPE", TextFile::Mode::kAppend, kAccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      TextFile f(c.name, c.mode);
      ADD_FAILURE() << "opened";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code, c.code);
      EXPECT_EQ(e.file, c.name);
    }
  }
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"pipe", "sub"}));
  // Nor is a FIFO read: the open and the read would wait for a writer.
  try {
    ReadRecords("C:\\PIPE", 10);
    ADD_FAILURE() << "read";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code, kAccessDenied);
  }
}

TEST_F(DosFsTest, TextFileReportsFailedWrites) {
  for (Fault fault : {Fault::kDiskFull, Fault::kIoError, Fault::kShortWrite}) {
    SCOPED_TRACE(int(fault));
    // A few lines stay in the buffer: Close reports the failure.
    {
      TextFile f("C:\\SHORT.TXT", TextFile::Mode::kCreate);
      f.WriteLine("buffered");
      InjectFault(fault);
      EXPECT_EQ(ErrorOf([&] { f.Close(); }), kDiskWriteError);
      InjectFault(Fault::kNone);
    }
    // Many lines: a WriteLine reports it, and every later call too.
    std::string want;
    {
      TextFile f("C:\\LONG.TXT", TextFile::Mode::kCreate);
      InjectFault(fault);
      int failed_at = -1;
      for (int i = 0; i < 2000 && failed_at < 0; ++i) {
        const std::string line = "line " + std::to_string(i);
        if (ErrorOf([&] { f.WriteLine(line); }) == kDiskWriteError) failed_at = i;
        want += line + "\r\n";
      }
      EXPECT_GE(failed_at, 0);
      InjectFault(Fault::kNone);
      EXPECT_EQ(ErrorOf([&] { f.WriteLine("after"); }), kDiskWriteError);
      EXPECT_EQ(ErrorOf([&] { f.Close(); }), kDiskWriteError);
    }
    // What reached the file is the start of what was written.
    const std::string got = Slurp(dir / "LONG.TXT");
    EXPECT_LT(got.size(), want.size());
    EXPECT_EQ(got, want.substr(0, got.size()));
    if (fault == Fault::kShortWrite) {
      EXPECT_GT(got.size(), 0u);
    }
  }
}

}  // namespace
}  // namespace tavel::dos
