/*
 * Checks the lock that lets one client run per user and id. A forked holder keeps the lock while
 * alive and other lock objects see it as taken; once the holder is killed, the lock can be taken
 * again, including by a lock that kept retrying in the background. XDG_RUNTIME_DIR points at a
 * fresh folder for each test, and the last test checks the fallback path under /tmp.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace orvanta {
namespace {

// Each test uses its own runtime folder so tests and a running client never meet.
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1); }
  void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }

  // Forks a child that takes the lock and signals through a pipe once it holds
  // it; the child then waits to be killed.
  pid_t StartHolder() {
    // The pipe makes the parent wait until the child really holds the lock before the test makes
    // its own attempt.
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      // The child keeps this lock object alive until it is killed and never goes back to the test
      // code.
      SingleInstanceLock lock("658835");
      const char held = lock.Held() ? '1' : '0';
      (void)!write(ready[1], &held, 1);
      for (;;) {
        // pause sleeps until a signal arrives; the SIGKILL below ends it.
        pause();
      }
    }
    close(ready[1]);
    char held = 0;
    EXPECT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    EXPECT_EQ(held, '1');
    return child;
  }

  test::TempDir runtime_;
};

TEST_F(SingleInstanceTest, ASecondProcessSeesTheLockUntilTheHolderIsKilled) {
  const pid_t holder = StartHolder();
  {
    // Not Failed means the attempt itself worked; AnotherInstanceRuns reports that the holder has
    // the lock.
    const SingleInstanceLock second("658835");
    EXPECT_FALSE(second.Failed());
    EXPECT_TRUE(second.AnotherInstanceRuns());
  }
  // SIGKILL leaves the holder no chance to clean up, so this shows the lock is freed when the
  // process dies. waitpid makes sure it is dead before the next attempt.
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  const SingleInstanceLock third("658835");
  EXPECT_TRUE(third.Held());
  EXPECT_FALSE(third.AnotherInstanceRuns());
  EXPECT_EQ(SingleInstanceLock::LockFilePath("658835").parent_path(), runtime_.path());
}

TEST_F(SingleInstanceTest, AWaitingProcessTakesTheLockOnceTheHolderEnds) {
  const pid_t holder = StartHolder();
  SingleInstanceLock waiting("658835");
  ASSERT_TRUE(waiting.AnotherInstanceRuns());
  // Retries in the background; the loop below polls up to 500 times at 10 ms, about five seconds.
  waiting.KeepTryingInBackground();
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  for (int i = 0; i < 500 && !waiting.Held(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(waiting.Held());
  // Once the waiting lock holds it, any newer lock sees another instance.
  const SingleInstanceLock later("658835");
  EXPECT_TRUE(later.AnotherInstanceRuns());
}

TEST_F(SingleInstanceTest, WithoutRuntimeFolderTheLockIsPerUserUnderTmp) {
  unsetenv("XDG_RUNTIME_DIR");
  const std::string path = SingleInstanceLock::LockFilePath("658835").string();
  // With no runtime folder, the path falls back to a per-user name in /tmp built from the uid and
  // the id.
  EXPECT_EQ(path, "/tmp/orvanta-" + std::to_string(getuid()) + "-658835.lock");
}

}  // namespace
}  // namespace orvanta
