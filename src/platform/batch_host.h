// The host of the command-line actions: the process environment, and no
// screen or keyboard (nothing of the full-screen program runs on it).
#pragma once

#include <string>

#include "platform/host.h"

namespace tavel {

class BatchHost : public Host {
 public:
  void Present(const ScreenImage&, int, int, CursorType) override {}
  bool KeyWaiting() override { return false; }
  bool WaitKey(int) override { return false; }
  uint8_t TakeKey() override { return 0; }
  void Delay(int) override {}
  uint64_t NowMs() override;
  void Bell() override {}
  void ToneOn(int) override {}
  void ToneOff() override {}
  bool HasColours() override { return false; }
  std::optional<std::string> GetEnv(const std::string& name) override;
  uint32_t FreeMemory() override { return 0; }
  bool RunProgram(const std::string&) override { return false; }
  std::optional<int> RunCommand(const std::vector<std::string>& argv) override;
};

// A host file for the command line, whole (or standard input for "-"), of at
// most `max_bytes`: past it nothing more is read and HostFileError gives
// EFBIG. With `regular_only` a named file that is neither a regular file nor a
// directory (a FIFO, a device, a socket) is refused unread, its open never
// waiting: HostFileError gives 0.
struct HostFileError {
  std::string path;
  int error;  // errno, or 0: not a regular file
};
std::string ReadHostFile(const std::string& path, size_t max_bytes, bool regular_only = false);

}  // namespace tavel
