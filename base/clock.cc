#include "base/clock.h"

#include <windows.h>
#include <mmsystem.h>

#include <atomic>

namespace q17 {
namespace {

// Last timer reading seen by any thread, in the low 32 bits, and in bit 32 whether any reading
// has been seen at all. It changes only by compare-and-exchange, so each reading is paired with
// exactly one previous reading.
std::atomic<uint64_t> g_last_reading{0};
std::atomic<uint64_t> g_wrap_count{0};
std::atomic<ProcessClock*> g_process_clock{nullptr};

constexpr uint64_t kSeen = uint64_t{1} << 32;
constexpr uint32_t kLowEnd = 0x0FFFFFFFu;
constexpr uint32_t kHighStart = 0xF0000000u;

}  // namespace

int64_t SystemClockNanos() {
  const uint32_t now = timeGetTime();
  uint64_t previous_state = g_last_reading.load(std::memory_order_relaxed);
  bool stale = false;
  for (;;) {
    const uint32_t previous = static_cast<uint32_t>(previous_state);
    // A reading taken just before the timer wrapped but exchanged after a reading taken just
    // after it. Storing it would make the next post-wrap reading count the same wrap again, so
    // it is answered in the period it belongs to and not stored. A single thread's readings,
    // which move forward in time, never step from the low end to the high end once one has
    // been seen.
    stale = (previous_state & kSeen) != 0 && previous < kLowEnd && now > kHighStart;
    if (stale) break;
    if (g_last_reading.compare_exchange_weak(previous_state, kSeen | now, std::memory_order_relaxed)) {
      if (now < previous && now < kLowEnd && previous > kHighStart) {
        g_wrap_count.fetch_add(1, std::memory_order_relaxed);
      }
      break;
    }
  }
  uint64_t wraps = g_wrap_count.load(std::memory_order_relaxed);
  if (stale && wraps > 0) --wraps;
  return static_cast<int64_t>(((wraps << 32) + now) * 1000000u);
}

int64_t SystemClockMillis() { return SystemClockNanos() / 1000000; }

int64_t ClockNanos() {
  ProcessClock* clock = g_process_clock.load(std::memory_order_acquire);
  return clock != nullptr ? clock->TimeNanos() : SystemClockNanos();
}

int64_t ClockMillis() { return ClockNanos() / 1000000; }

int64_t ClockDiff(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

}  // namespace q17
