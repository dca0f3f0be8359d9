// The host-file primitives the readers and writers of the program share: an
// open that never waits on a FIFO, the DOS error numbers of a failed open or
// write, whole writes and flushes, and the test hooks that make a write fail
// or stop a save after one of its steps.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tavel::dos {

// Opens `host` without waiting on a FIFO (whose open would block until a peer
// comes) and refuses FIFOs and sockets, which no file of the program can be:
// -1 with errno set on failure.
int OpenNoWait(const std::string& host, int flags, mode_t mode = 0);

// The run-time error number for a failed open of `host`, and for a failed
// write.
int OpenError(int err, const std::string& host);
int WriteError(int err);

// Writes every byte, continuing after partial writes; false on an error (errno
// set, EIO when the file took nothing).
bool WriteAll(int fd, const uint8_t* p, size_t n);
inline bool WriteAll(int fd, std::string_view s) {
  return WriteAll(fd, reinterpret_cast<const uint8_t*>(s.data()), s.size());
}
// fsync of a file the program wrote, `path` naming it for the step hook.
bool Flush(int fd, const std::string& path);
// Makes the entries of `dir` durable after a rename, link or unlink.
void SyncDir(const std::string& dir);

// Host path pieces: the directory of a path ("." for a bare name), its last
// part, and a name in a directory.
bool IsDir(const std::string& host);
std::string HostDir(const std::string& host);
std::string HostLeaf(const std::string& host);
std::string InDir(const std::string& dir, const std::string& leaf);

// FNV-1a over bytes, continuing from `hash`.
constexpr uint64_t kFnvStart = 14695981039346656037ull;
uint64_t Fnv1a(const uint8_t* p, size_t n, uint64_t hash = kFnvStart);

// Test hook: from now on every write of the writers fails as a full disk or
// an I/O error would, or (kShortWrite) the first write stores only half of
// its bytes and every later one none. Cleared with kNone.
enum class Fault { kNone, kDiskFull, kIoError, kShortWrite };
void InjectFault(Fault fault);

// Test hook: told of every step of a write that makes something durable or
// visible (a flush, a link, a rename, an unlink), after the step; a crash
// test ends the process there. nullptr clears it.
enum class FileStep { kFlush, kLink, kRename, kUnlink };
void SetStepHook(std::function<void(FileStep, const std::string& path)> hook);
void StepDone(FileStep step, const std::string& path);

}  // namespace tavel::dos
