#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/read_write_lock.h"
#include "q17_testing/kernel_control.h"

namespace q17 {
namespace {

// The only test of this process: the first two creations race the one-time lookup.
TEST(ReadWriteLockFirstUseTest, RacingFirstCreationsAgree) {
  std::atomic<bool> go{false};
  ReadWriteLock* locks[2] = {nullptr, nullptr};
  std::thread first([&] {
    while (!go.load()) {
    }
    locks[0] = CreateReadWriteLock();
  });
  std::thread second([&] {
    while (!go.load()) {
    }
    locks[1] = CreateReadWriteLock();
  });
  go.store(true);
  first.join();
  second.join();
  ASSERT_NE(nullptr, locks[0]);
  ASSERT_NE(nullptr, locks[1]);
  EXPECT_NE(locks[0], locks[1]);
  EXPECT_EQ(1, q17_testing::LoadLibraryWCallCount());
  locks[0]->LockExclusive();
  locks[1]->LockShared();  // separate lock words
  locks[1]->UnlockShared();
  locks[0]->UnlockExclusive();
  delete locks[0];
  delete locks[1];
}

}  // namespace
}  // namespace q17
