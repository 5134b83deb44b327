#include "api/video/video_frame.h"

#include "base/fatal_check.h"

namespace q17 {

CapturedFrame::CapturedFrame(uint16_t id, const RefPtr<I420FrameBuffer>& buffer, uint32_t rtp_timestamp,
                             int64_t capture_time, int64_t timestamp_us, FrameRotation rotation,
                             const std::optional<ColorSpace>& color_space, const UpdateRect& update_rect,
                             const RefPtr<FrameAttachment>& attachment)
    : id_(id),
      video_frame_buffer_(buffer),
      rtp_timestamp_(rtp_timestamp),
      capture_time_(capture_time),
      timestamp_us_(timestamp_us),
      rotation_(rotation),
      color_space_(color_space),
      update_rect_(update_rect),
      attachment_(attachment) {}

CapturedFrame::CapturedFrame(const CapturedFrame& other) = default;

CapturedFrame::~CapturedFrame() {
  attachment_.reset();
  video_frame_buffer_.reset();
}

CapturedFrameBuilder::~CapturedFrameBuilder() {
  attachment_.reset();
  video_frame_buffer_.reset();
}

CapturedFrameBuilder& CapturedFrameBuilder::SetBuffer(const RefPtr<I420FrameBuffer>& buffer) {
  video_frame_buffer_ = buffer;  // references the new buffer before releasing the old one
  return *this;
}

CapturedFrameBuilder& CapturedFrameBuilder::SetTimestampMillis(int64_t millis) {
  timestamp_us_ = static_cast<int64_t>(static_cast<uint64_t>(millis) * 1000u);
  return *this;
}

CapturedFrameBuilder& CapturedFrameBuilder::SetRtpTimestamp(uint32_t rtp_timestamp) {
  rtp_timestamp_ = rtp_timestamp;
  return *this;
}

CapturedFrameBuilder& CapturedFrameBuilder::SetRotation(FrameRotation rotation) {
  rotation_ = rotation;
  return *this;
}

CapturedFrame CapturedFrameBuilder::Build() const {
  if (!video_frame_buffer_) {
    static const CheckArgType kCodes[] = {CheckArgType::End};
    FatalCheckFailure("../../api/video/video_frame", 68, "video_frame_buffer_ != nullptr", kCodes);
  }
  const UpdateRect region = update_rect_.has_value()
                                ? *update_rect_
                                : UpdateRect{0, 0, video_frame_buffer_->Width(), video_frame_buffer_->Height()};
  return CapturedFrame(id_, video_frame_buffer_, rtp_timestamp_, capture_time_, timestamp_us_, rotation_,
                       color_space_, region, attachment_);
}

}  // namespace q17
