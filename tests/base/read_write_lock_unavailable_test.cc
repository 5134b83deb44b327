/*
 * Makes kernel32 or one of its lock functions unavailable in a child process and checks that every
 * creation there answers null. The child sends its counts back as text on standard output, and the
 * parent parses them.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/read_write_lock.h"
#include "q17_testing/kernel_control.h"
#include "tests/support/child_process.h"

namespace q17 {
namespace {

// Each scenario runs in a fresh child: the lookup happens once per process.
int CreationsThatAnswerALock(bool kernel32_loads, const std::string& missing_export) {
  const q17_test::ChildResult child = q17_test::RunInChild([&] {
    // The controls must be set before the first creation, because the outcome of that lookup stays
    // for the rest of the process.
    q17_testing::SetKernel32Loadable(kernel32_loads);
    q17_testing::SetMissingKernel32Export(missing_export);
    q17_testing::ResetLoadLibraryWCallCount();
    int answered = 0;
    for (int i = 0; i < 3; ++i) {
      ReadWriteLock* lock = CreateReadWriteLock();
      if (lock != nullptr) ++answered;
      delete lock;
    }
    // Kernel32 is loaded once whatever the outcome, and never again.
    std::printf("%d %d", answered, q17_testing::LoadLibraryWCallCount());
    // _exit does not flush stdio buffers, so without this the counts would be lost.
    std::fflush(stdout);
    _exit(0);
  });
  EXPECT_TRUE(child.exited);
  // Neither start value is a possible count, so a failed parse cannot pass for a result.
  int answered = -1, loads = -1;
  EXPECT_EQ(2, std::sscanf(child.out.c_str(), "%d %d", &answered, &loads));
  EXPECT_EQ(1, loads);
  return answered;
}

TEST(ReadWriteLockUnavailableTest, AnyMissingFunctionMeansNoLockEver) {
  EXPECT_EQ(3, CreationsThatAnswerALock(true, ""));
  EXPECT_EQ(0, CreationsThatAnswerALock(false, ""));
  for (const char* name : {"InitializeSRWLock", "AcquireSRWLockExclusive", "ReleaseSRWLockExclusive",
                           "AcquireSRWLockShared", "ReleaseSRWLockShared"}) {
    EXPECT_EQ(0, CreationsThatAnswerALock(true, name)) << name;
  }
}

}  // namespace
}  // namespace q17
