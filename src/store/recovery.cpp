#include "store/recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "platform/dosfs.h"
#include "platform/file_io.h"
#include "platform/replace.h"
#include "store/json.h"

namespace tavel {
namespace {

constexpr uint64_t kMaxKept = kMaxJsonBytes;

}  // namespace

std::string RecoveryPath(const Places& where) {
  const auto host = dos::HostPath(where.tavel);
  if (!host) return "";
  try {
    return dos::FollowLinks(*host, where.tavel) + ".save";
  } catch (const dos::IoError&) {
    return "";
  }
}

void WriteRecovery(const Places& where, const PairImage& image) {
  const std::string path = RecoveryPath(where);
  if (path.empty()) throw dos::IoError(dos::kPathNotFound, where.tavel);
  const std::string text = DumpJson(image);
  dos::ReplaceOptions options;
  options.mode = 0600;
  dos::ReplaceFile(dos::FileName{path, path}, Bytes(text.begin(), text.end()), options);
}

std::optional<KeptEdits> FindRecovery(const Places& where) {
  const std::string path = RecoveryPath(where);
  if (path.empty()) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::optional<KeptEdits> kept;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= kMaxKept) {
    KeptEdits k;
    k.path = path;
    k.mtime = st.st_mtim.tv_sec;
    k.text.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < k.text.size()) {
      const ssize_t r = ::read(fd, k.text.data() + got, k.text.size() - got);
      if (r <= 0) break;
      got += size_t(r);
    }
    if (got == k.text.size()) kept = std::move(k);
  }
  ::close(fd);
  return kept;
}

void RemoveRecovery(const Places& where) {
  const std::string path = RecoveryPath(where);
  if (!path.empty() && ::unlink(path.c_str()) == 0) dos::SyncDir(dos::HostDir(path));
}

std::string KeptWhen(int64_t mtime) {
  const time_t t = time_t(mtime);
  struct tm local;
  char buf[32] = "";
  if (localtime_r(&t, &local) != nullptr) std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &local);
  return buf;
}

}  // namespace tavel
