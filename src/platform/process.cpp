#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace tavel::dos {
namespace {

struct ProcStat {
  char state = 0;
  uint64_t start = 0;  // clock ticks after boot
};

std::optional<ProcStat> ReadProcStat(long pid) {
  if (pid <= 0) return std::nullopt;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // The command name in parentheses may hold blanks and parentheses.
  const size_t paren = text.rfind(')');
  if (paren == std::string::npos) return std::nullopt;
  std::istringstream f(text.substr(paren + 1));
  ProcStat st;
  std::string field;
  f >> st.state;
  // Fields from 4 on; the start time is field 22.
  for (int k = 4; k < 22 && f >> field; ++k) {
  }
  if (!(f >> st.start)) return std::nullopt;
  return st;
}

}  // namespace

uint64_t ProcessStartTime(long pid) {
  const auto st = ReadProcStat(pid);
  return st ? st->start : 0;
}

int64_t ProcessStartedAt(long pid) {
  const auto st = ReadProcStat(pid);
  if (!st) return 0;
  std::ifstream in("/proc/stat");
  std::string word;
  int64_t boot = 0;
  while (in >> word)
    if (word == "btime" && in >> boot) break;
  const long ticks = ::sysconf(_SC_CLK_TCK);
  return boot > 0 && ticks > 0 ? boot + int64_t(st->start / uint64_t(ticks)) : 0;
}

bool ProcessRuns(long pid, uint64_t start_time) {
  if (pid <= 0) return false;
  const auto st = ReadProcStat(pid);
  // Without /proc, only whether the id is taken.
  if (!st) return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
  // A zombie has ended; it only waits for its parent.
  if (st->state == 'Z' || st->state == 'X' || st->state == 'x') return false;
  return start_time == 0 || st->start == start_time;
}

}  // namespace tavel::dos
