#include "base/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "q17_testing/kernel_control.h"

namespace q17 {
namespace {

constexpr int64_t kPeriod = int64_t{1} << 32;

// Feeds timer readings and answers the clock's milliseconds for each. The first reading of every
// sequence is a neutral mid-range value, so earlier readings of the process count nothing.
std::vector<int64_t> MillisFor(const std::vector<DWORD>& readings) {
  std::vector<DWORD> fed = {0x80000000u};
  fed.insert(fed.end(), readings.begin(), readings.end());
  q17_testing::QueueTimerReadings(fed);
  std::vector<int64_t> answers;
  const int64_t base = SystemClockMillis() - 0x80000000LL;  // wraps counted so far, in ms
  for (size_t i = 0; i < readings.size(); ++i) answers.push_back(SystemClockMillis() - base);
  return answers;
}

TEST(SystemClockTest, CountsWrapsOnlyAcrossTheEndOfTheTimerRange) {
  const struct {
    std::vector<DWORD> readings;
    std::vector<int64_t> millis;
  } cases[] = {
      {{0xFFFFFFF0u, 5}, {0xFFFFFFF0LL, kPeriod + 5}},
      {{0xF0000000u, 0}, {0xF0000000LL, 0}},                         // previous must be above 0xF0000000
      {{0xF0000001u, 0x0FFFFFFEu}, {0xF0000001LL, kPeriod + 0x0FFFFFFE}},
      {{0xF0000001u, 0x0FFFFFFFu}, {0xF0000001LL, 0x0FFFFFFF}},       // new must be below 0x0FFFFFFF
      {{1000, 990, 1000}, {1000, 990, 1000}},                          // a step back counts nothing
      {{0xFFFFFFFFu, 0, 0xFFFFFFF0u, 3}, {0xFFFFFFFFLL, kPeriod, kPeriod - 16, kPeriod + 3}},
  };
  for (const auto& c : cases) {
    const std::vector<int64_t> answers = MillisFor(c.readings);
    ASSERT_EQ(c.millis.size(), answers.size());
    for (size_t i = 0; i < answers.size(); ++i) {
      // Wraps counted by earlier cases shift every answer by whole periods.
      EXPECT_EQ(0, (answers[i] - c.millis[i]) % kPeriod) << "case reading " << std::hex << c.readings[i];
    }
    for (size_t i = 1; i < answers.size(); ++i) {
      EXPECT_EQ(c.millis[i] - c.millis[0], answers[i] - answers[0]) << "reading " << i;
    }
  }
}

TEST(SystemClockTest, NanosAreMillisTimesAMillion) {
  q17_testing::QueueTimerReadings({0x80000000u, 0x80000001u});
  const int64_t nanos = SystemClockNanos();
  const int64_t millis = SystemClockMillis();
  EXPECT_EQ(0, nanos % 1000000);
  EXPECT_EQ(nanos / 1000000 + 1, millis);
}

TEST(SystemClockTest, ProcessClockFollowsTheSystemClock) {
  q17_testing::QueueTimerReadings({0x80000000u, 0x80000000u});
  EXPECT_EQ(SystemClockNanos(), ClockNanos());
  q17_testing::QueueTimerReadings({0x80000007u, 0x80000007u});
  EXPECT_EQ(SystemClockMillis(), ClockMillis());
}

TEST(SystemClockTest, LateReadingFromBeforeAWrapIsNotCountedTwice) {
  // Thread order as two racing threads could produce it: 0xFFFFFFFE was read before the wrap,
  // 2 after it, but 2 was exchanged first.
  const std::vector<int64_t> answers = MillisFor({0xFFFFFFF0u, 2, 0xFFFFFFFEu, 5});
  EXPECT_EQ(kPeriod + 2 - 0xFFFFFFF0LL, answers[1] - answers[0]);
  EXPECT_EQ(0xFFFFFFFELL - 0xFFFFFFF0LL, answers[2] - answers[0]);  // answered in its own period
  EXPECT_EQ(kPeriod + 5 - 0xFFFFFFF0LL, answers[3] - answers[0]);   // one wrap, not two
}

TEST(SystemClockTest, RealTimerReadingsFromManyThreads) {
  std::vector<std::thread> threads;
  std::atomic<bool> backwards{false};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      int64_t last = SystemClockMillis();
      for (int i = 0; i < 2000; ++i) {
        const int64_t now = SystemClockMillis();
        if (now + 1000 < last) backwards.store(true);  // no jump of a whole period
        last = now;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(backwards.load());
}

TEST(ClockDiffTest, WrapsOnOverflow) {
  EXPECT_EQ(5, ClockDiff(10, 5));
  EXPECT_EQ(-5, ClockDiff(5, 10));
  EXPECT_EQ(INT64_MIN, ClockDiff(INT64_MAX, -1));
}

}  // namespace
}  // namespace q17
