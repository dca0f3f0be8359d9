/*
 * Creates a temporary file and keeps its name in a static buffer as well, so that a signal handler
 * can remove it when a signal ends the program. The constructor makes the file, records the name
 * and installs the handler; the destructor undoes this, and Write refills the file by its path.
 * The buffer and the saved handlers are shared, so one ScratchFile may exist at a time.
 */
#include "platform/scratch_file.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <iterator>
#include <system_error>

#include "platform/command.h"
#include "platform/signals.h"

namespace tavel {
namespace {

constexpr int kEnding[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
char g_path[4096];
struct sigaction g_old[std::size(kEnding)];

// The negative pid reaches the command's whole process group. The signal being handled is blocked
// in here, so the one raised at the end takes its default action when the handler returns.
void OnEnding(int sig) {
  if (const pid_t group = RunningCommand(); group > 0) ::kill(-group, sig);
  if (g_path[0] != '\0') ::unlink(g_path);
  RunSignalExitHook();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

ScratchFile::ScratchFile(const std::string& pattern, const std::string& suffix) {
  const char* dir = ::getenv("TMPDIR");
  std::string name =
      (dir && *dir ? std::string(dir) : std::string("/tmp")) + "/" + pattern + "XXXXXX" + suffix;
  if (name.size() >= sizeof g_path) throw std::system_error(ENAMETOOLONG, std::generic_category());
  // Held while the name is recorded, so that a handler never sees half of it.
  sigset_t ending, old;
  sigemptyset(&ending);
  for (int sig : kEnding) sigaddset(&ending, sig);
  ::sigprocmask(SIG_BLOCK, &ending, &old);
  const int fd = ::mkstemps(name.data(), int(suffix.size()));
  if (fd < 0) {
    const int err = errno;
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    throw std::system_error(err, std::generic_category(), name);
  }
  ::close(fd);
  std::memcpy(g_path, name.c_str(), name.size() + 1);
  struct sigaction sa {};
  sa.sa_handler = OnEnding;
  sigemptyset(&sa.sa_mask);
  for (size_t k = 0; k < std::size(kEnding); ++k) ::sigaction(kEnding[k], &sa, &g_old[k]);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  path_ = name;
}

ScratchFile::~ScratchFile() {
  sigset_t ending, old;
  sigemptyset(&ending);
  for (int sig : kEnding) sigaddset(&ending, sig);
  ::sigprocmask(SIG_BLOCK, &ending, &old);
  ::unlink(path_.c_str());
  g_path[0] = '\0';
  for (size_t k = 0; k < std::size(kEnding); ++k) ::sigaction(kEnding[k], &g_old[k], nullptr);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void ScratchFile::Write(const std::string& text) const {
  // Without O_CREAT this fails, rather than making a new file, when the name is gone.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), path_);
  size_t done = 0;
  // A write may take fewer bytes than asked: if 4 of 10 go out, the next starts at offset 4 with 6
  // left.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      throw std::system_error(err, std::generic_category(), path_);
    }
    done += size_t(n);
  }
  const bool ok = ::fsync(fd) == 0;
  // Kept before close, which may change errno.
  const int err = errno;
  ::close(fd);
  if (!ok) throw std::system_error(err, std::generic_category(), path_);
}

}  // namespace tavel
