#include <gtest/gtest.h>

#include "base/clock.h"
#include "q17_testing/kernel_control.h"

namespace q17 {
namespace {

// Nothing in this process reads the clock before this test: the previous reading is the zero of
// load time, and a first reading high in the range counts no wrap.
TEST(SystemClockFirstUseTest, FirstReadingCountsNoWrap) {
  q17_testing::QueueTimerReadings({0xFFFFFFF0u, 0xFFFFFFF5u, 3});
  EXPECT_EQ(0xFFFFFFF0LL * 1000000, SystemClockNanos());
  EXPECT_EQ(0xFFFFFFF5LL, SystemClockMillis());
  EXPECT_EQ((int64_t{1} << 32) + 3, SystemClockMillis());
}

}  // namespace
}  // namespace q17
