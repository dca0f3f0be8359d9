// Fixture of the command-line tests: tavelsetup run as a program without a
// terminal in the scratch directory of DefaultFilesTest, its exit status,
// output and errors collected.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <string>

#include "app/param_files.h"
#include "e2e/default_files.h"
#include "platform/scripted_host.h"
#include "support/files.h"
#include "support/tmux.h"

namespace tavel::test {

struct Result {
  int status = -1;
  std::string out, err;
};

inline std::string ReadText(const fs::path& p) {
  const Bytes b = ReadFile(p);
  return std::string(b.begin(), b.end());
}

class CliE2e : public DefaultFilesTest {
 protected:
  // Runs tavelsetup with `args` (shell words) in `dir`, standard input from
  // `input`, TAVEL, DROMO and COMSPEC unset unless `env` sets them.
  Result Cli(const std::string& args, const std::string& input = "",
             const std::map<std::string, std::string>& env = {}) {
    return Sh(Command(args, env), input);
  }
  // The shell command Cli runs.
  std::string Command(const std::string& args,
                      const std::map<std::string, std::string>& env = {}) const {
    std::string vars = "env -u TAVEL -u DROMO -u COMSPEC";
    for (const auto& [k, v] : env) vars += " " + k + "=" + ShellQuote(v);
    return vars + " " + ShellQuote(binary) + " " + args;
  }

  // Runs a shell command in `dir`; its output and errors are collected.
  Result Sh(const std::string& command, const std::string& input = "") {
    const std::string base = (dir.parent_path() / dir.filename()).string();
    const std::string in = base + ".in", out = base + ".out", err = base + ".err";
    WriteFile(in, Bytes(input.begin(), input.end()));
    const std::string cmd = "cd " + ShellQuote(dir.string()) + " && (" + command + ") <" +
                            ShellQuote(in) + " >" + ShellQuote(out) + " 2>" + ShellQuote(err);
    const int rc = std::system(cmd.c_str());
    Result r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = ReadText(out);
    r.err = ReadText(err);
    fs::remove(in);
    fs::remove(out);
    fs::remove(err);
    return r;
  }

  Bytes Tavel() { return ReadFile(dir / "TAVEL.PRM"); }

  // Cli while this process holds the pair of `dir`, as another copy of the
  // program would. A program that waits for the lock instead of refusing it
  // is killed after 20 s (status 137).
  Result CliWhileLocked(const std::string& args, const std::string& input = "") {
    ScriptedHost host;
    host.SetEnv("TAVEL", dir.string());
    SetHost(&host);
    ParamLock held;
    const bool locked = !held.Acquire(LocateParamFiles());
    EXPECT_TRUE(locked) << "the test could not take the lock";
    const Result r = Sh("timeout -s KILL 20 " + Command(args), input);
    held.Release();
    SetHost(nullptr);
    return r;
  }

  // The program Cli runs (a copy where another user must reach it).
  std::string binary = TAVEL_BINARY;
  Bytes AreasFile() { return ReadFile(dir / "AREAS.PRM"); }
};

// File / Write To in the program itself, on a scripted host: the pair of
// `dir` loaded as at start (without the main loop's start-up rules), then
// the export with `keys` typed after the name `file`.
void WriteToInProcess(const fs::path& dir, const fs::path& file, const std::string& keys = "");

}  // namespace tavel::test
