#include "frame_recorder.h"

#include "video_type_names.h"

namespace q17_example {

FrameRecorder::FrameRecorder(int64_t frame_limit, RawFrameFile* file)
    : frame_limit_(frame_limit), file_(file), start_(std::chrono::steady_clock::now()) {}

int64_t FrameRecorder::ElapsedMicros() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count();
}

int32_t FrameRecorder::OnCaptureData(uint8_t* data, size_t length, const VideoCaptureCapability& capability,
                                     int64_t capture_time) {
  if (limit_reached()) return 0;
  if (!FrameFitsDescription(data, length, capability)) {
    statistics_.RecordRejected();
    return -1;
  }
  if (file_ != nullptr) file_->Write(data, length);
  statistics_.RecordFrame(length, capability, capture_time, ElapsedMicros());
  return 0;
}

bool FrameFitsDescription(const uint8_t* data, size_t length, const VideoCaptureCapability& capability) {
  if (data == nullptr || length == 0) return false;
  // Bottom-up RGB rows come with a negative height.
  const int64_t height = capability.height < 0 ? -static_cast<int64_t>(capability.height) : capability.height;
  const uint64_t expected = ExpectedFrameLength(capability.type, capability.width, height);
  return expected == 0 || expected == length;
}

}  // namespace q17_example
