#include "platform/batch_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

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

namespace {

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t r = ::write(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= size_t(r);
  }
  return true;
}

}  // namespace

std::string ReadHostFile(const std::string& path) {
  const bool in = path == "-";
  const int fd = in ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw HostFileError{path, errno};
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    if (!in) ::close(fd);
    throw HostFileError{path, EISDIR};
  }
  std::string data;
  char buf[65536];
  for (;;) {
    const ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      const int err = errno;
      if (!in) ::close(fd);
      throw HostFileError{path, err};
    }
    if (r == 0) break;
    data.append(buf, size_t(r));
  }
  if (!in) ::close(fd);
  return data;
}

void ReplaceHostFile(const std::string& path, std::string_view data) {
  std::string target = path;
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  mode_t mode = 0666 & ~[] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
  }();
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw HostFileError{path, EISDIR};
    if (!S_ISREG(st.st_mode)) {
      // A device or a pipe is written in place: it cannot be renamed over.
      const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) throw HostFileError{path, errno};
      const bool ok = WriteAll(fd, data.data(), data.size());
      const int err = errno;
      ::close(fd);
      if (!ok) throw HostFileError{path, err};
      return;
    }
    if (::access(target.c_str(), W_OK) != 0) throw HostFileError{path, errno};
    mode = st.st_mode & 07777;
  }
  const size_t slash = target.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : target.substr(0, slash);
  const std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string temp =
      (dir == "/" ? "/." : dir + "/.") + leaf + "." + std::to_string(::getpid()) + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw HostFileError{path, errno};
  auto fail = [&](int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw HostFileError{path, err};
  };
  if (::fchmod(fd, mode) != 0) fail(errno);
  if (!WriteAll(fd, data.data(), data.size())) fail(errno ? errno : EIO);
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    throw HostFileError{path, err};
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    throw HostFileError{path, err};
  }
}

}  // namespace tavel
