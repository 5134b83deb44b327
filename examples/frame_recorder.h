// The example's RawFrameCallback. The library calls it on its streaming thread with its capture
// lock held, so it only counts (atomics), checks the frame's length against its description and
// appends it to the output file; it never waits for anything and never calls the library.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "q17_video_capture.h"
#include "capture_statistics.h"
#include "raw_frame_file.h"

namespace q17_example {

class FrameRecorder : public RawFrameCallback {
 public:
  // frame_limit 0: take every frame; file may be null (no output).
  FrameRecorder(int64_t frame_limit, RawFrameFile* file);

  // Takes a frame whose bytes fit its description and answers 0; refuses (counts and answers
  // -1) one without bytes or whose length differs from the fixed length of its format. Frames
  // past the limit are neither taken nor counted (answer 0).
  int32_t OnCaptureData(uint8_t* data, size_t length, const VideoCaptureCapability& capability,
                        int64_t capture_time) override;

  const CaptureStatistics& statistics() const { return statistics_; }
  bool limit_reached() const { return frame_limit_ > 0 && statistics_.frames() >= frame_limit_; }

  // Microseconds since the recorder was made.
  int64_t ElapsedMicros() const;

 private:
  const int64_t frame_limit_;
  RawFrameFile* const file_;
  const std::chrono::steady_clock::time_point start_;
  CaptureStatistics statistics_;
};

// Whether the bytes can be the frame the capability describes (MJPEG and Unknown have no
// fixed length: any non-empty frame fits).
bool FrameFitsDescription(const uint8_t* data, size_t length, const VideoCaptureCapability& capability);

}  // namespace q17_example
