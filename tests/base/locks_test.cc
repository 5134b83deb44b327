/*
 * Drives three kinds of lock with real threads. Exclusion is shown by plain integer counters that
 * are changed only under the lock and must come out exact, waiting by atomic flags that must stay
 * unset while the lock is held. The 30 ms sleeps give a waiting thread time to enter wrongly; a
 * slow machine can hide such an entry but cannot make a correct lock fail.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "base/critical_section_lock.h"
#include "base/global_spin_lock.h"
#include "base/read_write_lock.h"

namespace q17 {
namespace {

// Reads the lock's state from another thread: whether that thread could enter now.
bool FreeForAnotherThread(CriticalSectionLock* lock) {
  bool entered = false;
  // The owner may enter again at will, so a try on the calling thread would succeed even while the
  // lock is held; only another thread can tell.
  std::thread other([&] {
    // The section is the lock's only member.
    auto* section = reinterpret_cast<CRITICAL_SECTION*>(lock);
    entered = TryEnterCriticalSection(section) != FALSE;
    if (entered) LeaveCriticalSection(section);
  });
  // The join must come before the read, since entered is a plain bool written by the other thread.
  other.join();
  return entered;
}

TEST(CriticalSectionLockTest, OwnerReentersAndReleasesAfterAsManyLeaves) {
  CriticalSectionLock lock;
  {
    ScopedCriticalSection outer(&lock);
    {
      ScopedCriticalSection inner(&lock);  // does not wait
      EXPECT_FALSE(FreeForAnotherThread(&lock));
    }
    // The inner scope gave back one of two entries, so the lock is still held; the outer
    // destructor gives back the last.
    EXPECT_FALSE(FreeForAnotherThread(&lock));
  }
  EXPECT_TRUE(FreeForAnotherThread(&lock));
}

TEST(CriticalSectionLockTest, ExcludesOtherThreads) {
  CriticalSectionLock lock;
  int counter = 0;  // ThreadSanitizer reports a race if the lock does not exclude
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        ScopedCriticalSection hold(&lock);
        ++counter;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(40000, counter);
}

TEST(ReadWriteLockTest, SharedHoldersProceedTogetherAndExclusiveWaitsForAll) {
  std::unique_ptr<ReadWriteLock> lock(CreateReadWriteLock());
  ASSERT_NE(nullptr, lock);
  constexpr int kReaders = 6;
  std::atomic<int> inside{0};
  std::atomic<int> max_inside{0};
  std::atomic<bool> release{false};
  std::atomic<bool> writer_in{false};
  std::vector<std::thread> readers;
  for (int i = 0; i < kReaders; ++i) {
    readers.emplace_back([&] {
      ScopedSharedLock hold(lock.get());
      // Counts this reader too. When the exchange fails, seen is reloaded, so the loop ends once
      // another reader has stored a maximum at least as large: with now 4 and a stored 5, nothing
      // is written.
      const int now = ++inside;
      int seen = max_inside.load();
      while (now > seen && !max_inside.compare_exchange_weak(seen, now)) {
      }
      while (!release.load()) Sleep(1);
      EXPECT_FALSE(writer_in.load());
      // Runs before hold is destroyed, so a writer that gets in after the last reader must see 0.
      --inside;
    });
  }
  while (max_inside.load() < kReaders) Sleep(1);  // all of them hold it at once
  // Started only once all readers are inside, so it has to wait until release lets them go.
  std::thread writer([&] {
    ScopedExclusiveLock hold(lock.get());
    writer_in.store(true);
    EXPECT_EQ(0, inside.load());
    writer_in.store(false);
  });
  Sleep(30);
  EXPECT_FALSE(writer_in.load());
  release.store(true);
  for (auto& r : readers) r.join();
  writer.join();
  EXPECT_EQ(kReaders, max_inside.load());
}

TEST(ReadWriteLockTest, ExclusiveHoldersExcludeEachOther) {
  std::unique_ptr<ReadWriteLock> lock(CreateReadWriteLock());
  ASSERT_NE(nullptr, lock);
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        // Even rounds write and odd rounds read: 4 threads with 1000 writes each make 4000.
        if (i % 2 == 0) {
          ScopedExclusiveLock hold(lock.get());
          ++counter;
        } else {
          ScopedSharedLock hold(lock.get());
          EXPECT_GE(counter, 0);
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(4000, counter);
}

TEST(GlobalSpinLockTest, ExcludesAndReleases) {
  static std::atomic<int32_t> word{0};
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        GlobalSpinLock hold(&word);
        EXPECT_EQ(1, word.load());
        ++counter;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(20000, counter);
  EXPECT_EQ(0, word.load());
}

TEST(GlobalSpinLockTest, ReleaseOfAFreeWordLeavesItFree) {
  std::atomic<int32_t> word{0};
  {
    GlobalSpinLock hold(&word);
    // The destructor now finds 0 instead of 1 and must leave it at 0.
    word.store(0);  // someone freed it already
  }
  EXPECT_EQ(0, word.load());
}

TEST(GlobalSpinLockTest, WaitsWhileTheWordIsHeld) {
  // The word starts out taken without any lock object; the store of 0 further down plays the
  // release.
  std::atomic<int32_t> word{1};
  std::atomic<bool> acquired{false};
  std::thread waiter([&] {
    GlobalSpinLock hold(&word);
    acquired.store(true);
  });
  Sleep(30);
  EXPECT_FALSE(acquired.load());
  word.store(0);
  waiter.join();
  EXPECT_TRUE(acquired.load());
  // The waiter's own destructor has run by the join, so the word is free again.
  EXPECT_EQ(0, word.load());
}

}  // namespace
}  // namespace q17
