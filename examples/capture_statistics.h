// Counts of one capture, written on the library's streaming thread and read by the host's own
// thread while the capture runs: every field is a single atomic value.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "q17_video_capture.h"

namespace q17_example {

struct StatisticsSnapshot {
  int64_t frames = 0;
  int64_t rejected = 0;
  uint64_t bytes = 0;               // all frames taken
  uint64_t min_length = 0;          // shortest and longest frame taken
  uint64_t max_length = 0;
  int64_t first_capture_time = 0;   // the capture times the library handed over
  int64_t last_capture_time = 0;
  bool any_capture_time = false;    // some frame came with a capture time other than 0
  int64_t first_arrival_us = 0;     // when the host received them, from the start of the capture
  int64_t last_arrival_us = 0;
  int32_t width = 0;                // the last frame's description
  int32_t height = 0;
  VideoType type = VideoType::Unknown;
};

class CaptureStatistics {
 public:
  // One frame taken. Frames come one at a time (the library delivers them in order, under its
  // capture lock), so the updates of one frame never interleave with another's.
  void RecordFrame(size_t length, const VideoCaptureCapability& capability, int64_t capture_time,
                   int64_t arrival_us);
  // One frame refused because its bytes do not fit its description.
  void RecordRejected() { rejected_.fetch_add(1, std::memory_order_relaxed); }

  int64_t frames() const { return frames_.load(std::memory_order_acquire); }

  // While frames flow, the fields may come from two neighbouring frames; once the capture has
  // stopped they are exact.
  StatisticsSnapshot Snapshot() const;

 private:
  std::atomic<int64_t> frames_{0};
  std::atomic<int64_t> rejected_{0};
  std::atomic<uint64_t> bytes_{0};
  std::atomic<uint64_t> min_length_{0};
  std::atomic<uint64_t> max_length_{0};
  std::atomic<int64_t> first_capture_time_{0};
  std::atomic<int64_t> last_capture_time_{0};
  std::atomic<bool> any_capture_time_{false};
  std::atomic<int64_t> first_arrival_us_{0};
  std::atomic<int64_t> last_arrival_us_{0};
  std::atomic<int32_t> width_{0};
  std::atomic<int32_t> height_{0};
  std::atomic<int32_t> type_{0};
};

// A rate needs at least two intervals between frames: one interval is a single arrival jitter.
constexpr int64_t kFramesForARate = 3;

// Whether the snapshot gives a frame rate: kFramesForARate frames or more, with time between
// the first and the last.
bool HasFrameRate(const StatisticsSnapshot& snapshot);

// Frames per second between the first and the last frame taken; 0 when !HasFrameRate.
double FramesPerSecond(const StatisticsSnapshot& snapshot);

// Mean length of the frames taken, rounded to the nearest byte; 0 without frames.
uint64_t BytesPerFrame(const StatisticsSnapshot& snapshot);

}  // namespace q17_example
