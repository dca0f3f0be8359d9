/*
 * Wraps POSIX file calls that report failure through errno, which OpenError and WriteError turn
 * into run-time error numbers. Data goes through WriteAll and then Flush, which tells the step
 * hook once the sync has succeeded. The injected fault and the hook are process-wide state.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dosfs.h"

namespace tavel::dos {
namespace {

Fault g_fault = Fault::kNone;
bool g_short_write_done = false;
std::function<void(FileStep, const std::string&)> g_step_hook;

ssize_t WriteSome(int fd, const uint8_t* p, size_t n) {
  switch (g_fault) {
    case Fault::kNone:
      break;
    case Fault::kDiskFull:
      errno = ENOSPC;
      return -1;
    case Fault::kIoError:
      errno = EIO;
      return -1;
    case Fault::kShortWrite:
      // Returning 0 leaves errno at the 0 WriteAll set, so WriteAll reports EIO; a first write of
      // 512 bytes stores at most 256.
      if (g_short_write_done) return 0;
      g_short_write_done = true;
      n /= 2;
      break;
  }
  return ::write(fd, p, n);
}

}  // namespace

int OpenNoWait(const std::string& host, int flags, mode_t mode) {
  // With O_NONBLOCK a FIFO opened for reading returns at once, and one opened for writing without
  // a reader fails; the flag is cleared below so that later I/O blocks normally.
  const int fd = ::open(host.c_str(), flags | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    ::close(fd);
    // Set after the close, which may change errno itself.
    errno = EACCES;
    return -1;
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

int OpenError(int err, const std::string& host) {
  switch (err) {
    case ENOENT:
      // ENOENT covers a missing file and a missing directory alike, so the parent decides: 2 when
      // it exists, else 3.
      return IsDir(HostDir(host)) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    default:  // EACCES, EPERM, EISDIR, EROFS, ETXTBSY, ...
      return kAccessDenied;
  }
}

int WriteError(int err) {
  return err == EACCES || err == EPERM || err == EROFS ? kAccessDenied : kDiskWriteError;
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    // A write that returns 0 sets no errno, so a stale value would pass for the cause.
    errno = 0;
    const ssize_t r = WriteSome(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (errno == 0) errno = EIO;
      return false;
    }
    p += r;
    n -= size_t(r);
  }
  return true;
}

bool Flush(int fd, const std::string& path) {
  if (::fsync(fd) != 0) return false;
  StepDone(FileStep::kFlush, path);
  return true;
}

// Best effort: a directory that cannot be opened or synced is not reported to the caller.
void SyncDir(const std::string& dir) {
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

bool IsDir(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HostDir(const std::string& host) {
  const size_t pos = host.find_last_of('/');
  if (pos == std::string::npos) return ".";
  // Keeps the root for "/x", where the cut would leave an empty string.
  if (pos == 0) return "/";
  return host.substr(0, pos);
}

std::string HostLeaf(const std::string& host) {
  const size_t pos = host.find_last_of('/');
  return pos == std::string::npos ? host : host.substr(pos + 1);
}

std::string InDir(const std::string& dir, const std::string& leaf) {
  return dir == "/" ? "/" + leaf : dir + "/" + leaf;
}

uint64_t Fnv1a(const uint8_t* p, size_t n, uint64_t hash) {
  // Passing one call's result as the next call's `hash` gives the same value as hashing the joined
  // bytes at once.
  for (size_t k = 0; k < n; ++k) hash = (hash ^ p[k]) * 1099511628211ull;
  return hash;
}

void InjectFault(Fault fault) {
  g_fault = fault;
  g_short_write_done = false;
}

void SetStepHook(std::function<void(FileStep, const std::string&)> hook) {
  g_step_hook = std::move(hook);
}

void StepDone(FileStep step, const std::string& path) {
  if (g_step_hook) g_step_hook(step, path);
}

}  // namespace tavel::dos
