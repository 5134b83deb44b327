// The receiver of converted frames.
#pragma once

namespace q17 {

class CapturedFrame;

// The slot order of this class is fixed.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // A sink that keeps the picture beyond the call takes its own reference (GetFrameBuffer).
  virtual void OnCapturedFrame(const CapturedFrame& frame) = 0;
  virtual void OnDiscardedFrame() {}
};

}  // namespace q17
