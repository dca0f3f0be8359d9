// Tests of permission checks, which root passes whatever the permission bits
// say: their body runs as an ordinary user.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace tavel::test {

// The unprivileged user the permission tests run as under root.
constexpr uid_t kNobody = 65534;

// Runs `body` as an ordinary user: as it is when the tests do not run as
// root; under root in a forked child that first becomes nobody. The child's
// failures are printed as usual and fail the test through its exit status.
inline void AsOrdinaryUser(const std::function<void()>& body) {
  if (::geteuid() != 0) {
    body();
    return;
  }
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(250);
    body();
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_NE(WEXITSTATUS(status), 250) << "could not become nobody";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the body failed as nobody (its failures above)";
}

}  // namespace tavel::test
