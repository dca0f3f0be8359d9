// Placeholder until the file services land.
#include "platform/dosfs.h"

namespace tavel::dos {
const char* ErrorText(int) { return "Unknown error"; }
IoError::IoError(int c, std::string f) : std::runtime_error("I/O error"), code(c), file(std::move(f)) {}
std::optional<std::string> HostPath(std::string_view) { return std::nullopt; }
bool FindFirst(std::string_view) { return false; }
std::vector<std::vector<uint8_t>> ReadRecords(std::string_view n, size_t, size_t) { throw IoError(2, std::string(n)); }
uint64_t FileSize(std::string_view n) { throw IoError(2, std::string(n)); }
std::vector<uint8_t> ReadPrefix(std::string_view n, size_t) { throw IoError(2, std::string(n)); }
void ReplaceFile(std::string_view n, const std::vector<uint8_t>&) { throw IoError(101, std::string(n)); }
TextFile::TextFile(std::string_view n, Mode) : name_(n) { throw IoError(2, name_); }
TextFile::~TextFile() = default;
void TextFile::WriteLine(std::string_view) {}
void TextFile::Close() {}
void InjectFault(Fault) {}
}  // namespace tavel::dos
