/*
 * Gives command-line actions a steady clock, environment lookup and command launching, plus a
 * size-capped reader. ReadHostFile opens first and judges the open descriptor with fstat, so its
 * checks apply to what is then read. Failures leave as HostFileError, with the descriptor closed
 * unless it is standard input.
 */
#include "platform/batch_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/command.h"

namespace tavel {

uint64_t BatchHost::NowMs() {
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::optional<std::string> BatchHost::GetEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::optional<int> BatchHost::RunCommand(const std::vector<std::string>& argv) {
  // Unqualified, the name would find this member and recurse.
  return tavel::RunCommand(argv);
}

std::string ReadHostFile(const std::string& path, size_t max_bytes, bool regular_only) {
  const bool in = path == "-";
  regular_only = regular_only && !in;
  const int fd = in ? STDIN_FILENO
                    : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (regular_only ? O_NONBLOCK : 0));
  if (fd < 0) throw HostFileError{path, errno};
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    if (!in) ::close(fd);
    throw HostFileError{path, EISDIR};
  }
  if (regular_only && (!known || !S_ISREG(st.st_mode))) {
    ::close(fd);
    throw HostFileError{path, 0};
  }
  // Non-blocking mode only kept the open from waiting on a FIFO; reads should block normally.
  if (regular_only) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (known && S_ISREG(st.st_mode) && uint64_t(st.st_size) > max_bytes) {
    if (!in) ::close(fd);
    throw HostFileError{path, EFBIG};
  }
  std::string data;
  char buf[65536];
  for (;;) {
    const ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      // Saved first, since close() may overwrite errno.
      const int err = errno;
      if (!in) ::close(fd);
      throw HostFileError{path, err};
    }
    if (r == 0) break;
    data.append(buf, size_t(r));
    // Still needed after the st_size check: a pipe reports no usable size, and a file can grow
    // while being read.
    if (data.size() > max_bytes) {
      if (!in) ::close(fd);
      throw HostFileError{path, EFBIG};
    }
  }
  if (!in) ::close(fd);
  return data;
}

}  // namespace tavel
