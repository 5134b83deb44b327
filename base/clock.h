// Monotonic clocks with millisecond resolution, built on the 32-bit multimedia timer with
// counting of its wrap-arounds.
#pragma once

#include <cstdint>

namespace q17 {

// An alternative source for the process clock; nothing installs one in the library.
class ProcessClock {
 public:
  virtual ~ProcessClock() = default;
  virtual int64_t TimeNanos() = 0;
};

int64_t SystemClockNanos();
int64_t SystemClockMillis();
int64_t ClockNanos();
int64_t ClockMillis();
// a - b, wrapping on overflow.
int64_t ClockDiff(int64_t a, int64_t b);

}  // namespace q17
