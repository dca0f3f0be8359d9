// Placeholder until the terminal backend lands.
#include "platform/terminal_host.h"

namespace tavel {
struct TerminalHost::Impl {};
TerminalHost::TerminalHost() { throw TerminalError("tavelsetup: terminal backend not built yet"); }
TerminalHost::~TerminalHost() = default;
void TerminalHost::Restore() {}
void TerminalHost::Present(const ScreenImage&, int, int, CursorType) {}
bool TerminalHost::KeyWaiting() { return false; }
bool TerminalHost::WaitKey(int) { return false; }
uint8_t TerminalHost::TakeKey() { return 0; }
void TerminalHost::Delay(int) {}
uint64_t TerminalHost::NowMs() { return 0; }
void TerminalHost::Bell() {}
void TerminalHost::ToneOn(int) {}
void TerminalHost::ToneOff() {}
bool TerminalHost::HasColours() { return false; }
std::optional<std::string> TerminalHost::GetEnv(const std::string&) { return std::nullopt; }
uint32_t TerminalHost::FreeMemory() { return 0; }
bool TerminalHost::RunProgram(const std::string&) { return false; }
}  // namespace tavel
