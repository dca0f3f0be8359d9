/*
 * Keeps a pointer to the current host without owning it; SetHost must come before CurrentHost,
 * which otherwise aborts.
 */
#include "platform/host.h"

#include <cstdio>
#include <cstdlib>

namespace tavel {
namespace {
Host* g_host = nullptr;
}

Host& CurrentHost() {
  if (g_host == nullptr) {
    std::fputs("tavelsetup: no host installed\n", stderr);
    std::abort();
  }
  return *g_host;
}

void SetHost(Host* host) {
  g_host = host;
}

}  // namespace tavel
