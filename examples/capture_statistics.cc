#include "capture_statistics.h"

namespace q17_example {

void CaptureStatistics::RecordFrame(size_t length, const VideoCaptureCapability& capability,
                                    int64_t capture_time, int64_t arrival_us) {
  const uint64_t bytes = length;
  const bool first = frames_.load(std::memory_order_relaxed) == 0;
  if (first) {
    first_capture_time_.store(capture_time, std::memory_order_relaxed);
    first_arrival_us_.store(arrival_us, std::memory_order_relaxed);
    min_length_.store(bytes, std::memory_order_relaxed);
    max_length_.store(bytes, std::memory_order_relaxed);
  } else {
    if (bytes < min_length_.load(std::memory_order_relaxed)) min_length_.store(bytes, std::memory_order_relaxed);
    if (bytes > max_length_.load(std::memory_order_relaxed)) max_length_.store(bytes, std::memory_order_relaxed);
  }
  last_capture_time_.store(capture_time, std::memory_order_relaxed);
  if (capture_time != 0) any_capture_time_.store(true, std::memory_order_relaxed);
  last_arrival_us_.store(arrival_us, std::memory_order_relaxed);
  width_.store(capability.width, std::memory_order_relaxed);
  height_.store(capability.height, std::memory_order_relaxed);
  type_.store(static_cast<int32_t>(capability.type), std::memory_order_relaxed);
  bytes_.fetch_add(bytes, std::memory_order_relaxed);
  // Last, with release: a reader that sees the count sees the frame's other fields.
  frames_.fetch_add(1, std::memory_order_release);
}

StatisticsSnapshot CaptureStatistics::Snapshot() const {
  StatisticsSnapshot s;
  s.frames = frames_.load(std::memory_order_acquire);
  s.rejected = rejected_.load(std::memory_order_relaxed);
  s.bytes = bytes_.load(std::memory_order_relaxed);
  s.min_length = min_length_.load(std::memory_order_relaxed);
  s.max_length = max_length_.load(std::memory_order_relaxed);
  s.first_capture_time = first_capture_time_.load(std::memory_order_relaxed);
  s.last_capture_time = last_capture_time_.load(std::memory_order_relaxed);
  s.any_capture_time = any_capture_time_.load(std::memory_order_relaxed);
  s.first_arrival_us = first_arrival_us_.load(std::memory_order_relaxed);
  s.last_arrival_us = last_arrival_us_.load(std::memory_order_relaxed);
  s.width = width_.load(std::memory_order_relaxed);
  s.height = height_.load(std::memory_order_relaxed);
  s.type = static_cast<VideoType>(type_.load(std::memory_order_relaxed));
  return s;
}

bool HasFrameRate(const StatisticsSnapshot& snapshot) {
  return snapshot.frames >= kFramesForARate && snapshot.last_arrival_us > snapshot.first_arrival_us;
}

double FramesPerSecond(const StatisticsSnapshot& snapshot) {
  if (!HasFrameRate(snapshot)) return 0;
  const int64_t span_us = snapshot.last_arrival_us - snapshot.first_arrival_us;
  return static_cast<double>(snapshot.frames - 1) * 1e6 / static_cast<double>(span_us);
}

uint64_t BytesPerFrame(const StatisticsSnapshot& snapshot) {
  if (snapshot.frames <= 0) return 0;
  const uint64_t frames = static_cast<uint64_t>(snapshot.frames);
  return (snapshot.bytes + frames / 2) / frames;
}

}  // namespace q17_example
