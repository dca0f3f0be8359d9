// The fuzz targets that drive the whole program: a fresh program state on a
// scripted host for one input, and a run of the program on a directory.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "app/app.h"
#include "fuzz_support.h"
#include "platform/scripted_host.h"
#include "screen/console.h"
#include "session/state.h"

namespace tavel::fuzz {

// A scripted host installed for one input, with the console and the
// configuration back at their start.
struct Session {
  ScriptedHost host;
  Session() {
    SetHost(&host);
    ResetConsole();
    LiveScreen().fill(0);
    ResetState();
  }
  ~Session() {
    ResetState();
    SetHost(nullptr);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs `body` until it returns or the key script runs out; true when it
  // returned by itself.
  static bool Run(const std::function<void()>& body) {
    try {
      body();
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }
};

// The whole program on the files of `dir` (TAVEL set to it), driven by
// `keys`: it must end by itself with status 0.
inline void RunWholeProgram(const std::filesystem::path& dir, const std::string& keys) {
  Session session;
  session.host.SetEnv("TAVEL", dir.string());
  session.host.Keys(keys);
  if (!Session::Run([] {
        if (RunProgram() != 0) Fail("the program did not end normally");
      }))
    Fail("the program waited for more keys");
}

}  // namespace tavel::fuzz
