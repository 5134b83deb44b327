// One converted frame as the capture module hands it to its FrameSink, and its builder.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "api/video/i420_frame_buffer.h"
#include "base/reference_counted.h"

namespace q17 {

typedef int32_t FrameRotation;  // clockwise degrees; 0, 90, 180 and 270 can be applied

struct ColorSpace {
  uint8_t primaries = 0;
  uint8_t transfer = 0;
  uint8_t matrix = 0;
  uint8_t range = 0;
};

struct UpdateRect {
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
};

// A record that a frame may carry; shared by reference count.
class FrameAttachment {
 public:
  virtual ~FrameAttachment() = default;
  void AddRef() const { _refCount.fetch_add(1, std::memory_order_relaxed); }
  void Release() const {
    if (_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

 private:
  mutable std::atomic<int32_t> _refCount{0};
};

class CapturedFrame {
 public:
  CapturedFrame(const CapturedFrame& other);
  CapturedFrame& operator=(const CapturedFrame&) = delete;
  ~CapturedFrame();

  // A new counted reference to the picture.
  RefPtr<I420FrameBuffer> GetFrameBuffer() const { return video_frame_buffer_; }

  uint16_t id() const { return id_; }
  uint32_t rtp_timestamp() const { return rtp_timestamp_; }
  int64_t capture_time() const { return capture_time_; }
  void set_capture_time(int64_t capture_time) { capture_time_ = capture_time; }
  int64_t timestamp_us() const { return timestamp_us_; }
  FrameRotation rotation() const { return rotation_; }
  const std::optional<ColorSpace>& color_space() const { return color_space_; }
  const UpdateRect& update_rect() const { return update_rect_; }
  const FrameAttachment* attachment() const { return attachment_.get(); }
  int32_t width() const { return video_frame_buffer_->Width(); }
  int32_t height() const { return video_frame_buffer_->Height(); }

 private:
  friend class CapturedFrameBuilder;
  CapturedFrame(uint16_t id, const RefPtr<I420FrameBuffer>& buffer, uint32_t rtp_timestamp,
                int64_t capture_time, int64_t timestamp_us, FrameRotation rotation,
                const std::optional<ColorSpace>& color_space, const UpdateRect& update_rect,
                const RefPtr<FrameAttachment>& attachment);

  uint16_t id_;
  RefPtr<I420FrameBuffer> video_frame_buffer_;
  uint32_t rtp_timestamp_;
  int64_t capture_time_;
  int64_t timestamp_us_;
  FrameRotation rotation_;
  std::optional<ColorSpace> color_space_;
  UpdateRect update_rect_;
  RefPtr<FrameAttachment> attachment_;  // declared last, so it is released before the buffer
};

class CapturedFrameBuilder {
 public:
  CapturedFrameBuilder() = default;
  ~CapturedFrameBuilder();

  CapturedFrameBuilder& SetBuffer(const RefPtr<I420FrameBuffer>& buffer);
  CapturedFrameBuilder& SetTimestampMillis(int64_t millis);
  CapturedFrameBuilder& SetRtpTimestamp(uint32_t rtp_timestamp);
  CapturedFrameBuilder& SetRotation(FrameRotation rotation);
  // Ends the process when no buffer is set.
  CapturedFrame Build() const;

 private:
  uint16_t id_ = 0;
  RefPtr<I420FrameBuffer> video_frame_buffer_;
  uint32_t rtp_timestamp_ = 0;
  int64_t capture_time_ = 0;
  int64_t timestamp_us_ = 0;
  FrameRotation rotation_ = 0;
  std::optional<ColorSpace> color_space_;
  std::optional<UpdateRect> update_rect_;
  RefPtr<FrameAttachment> attachment_;
};

}  // namespace q17
