// The object behind an exported VideoCapture: forwards every operation to one capture module and
// hands the module's raw frames to the host's RawFrameCallback.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "api/video/frame_sink.h"
#include "base/critical_section_lock.h"
#include "base/reference_counted.h"
#include "export/q17_video_capture.h"
#include "modules/video_capture/capture_module.h"

namespace q17 {

class VideoCaptureWrapper : public FrameSink, public ::VideoCapture {
 public:
  // Holds the module's one reference (an empty one is allowed) and, when there is a module,
  // registers ForwardCaptureData as the module's data callback.
  explicit VideoCaptureWrapper(RefPtr<CaptureModule> captureModule);
  ~VideoCaptureWrapper() override;

  // The wrapper is never registered as a frame sink: both do nothing.
  void OnCapturedFrame(const CapturedFrame& frame) override;
  void OnDiscardedFrame() override;
  // A new counted reference to the module, or none.
  virtual RefPtr<CaptureModule> GetCaptureModule() const;

  void RegisterCaptureCallback(RawFrameCallback* callback) override;
  void DeregisterFrameSink() override;
  int32_t StartCapture(const ::VideoCaptureCapability& capability) override;
  int32_t StopCapture() override;
  const char* CurrentDeviceId() const override;
  bool CaptureStarted() override;
  int32_t GetRequestedCapability(::VideoCaptureCapability& capability) override;
  int32_t SetFrameRotation(FrameRotation rotation) override;
  bool SetRotationApplied(bool enable) override;
  bool IsRotationApplied() override;
  int32_t CheckIfHasCrossbarBoxAndShow(const char* deviceUniqueIdUTF8, bool bShow,
                                       HWND parentWindow) override;

  // The module's data callback, on the streaming thread with the module's capture lock held:
  // 0 while capture is stopped or no host callback is registered, else the host's answer.
  int32_t ForwardCaptureData(uint8_t* data, size_t length, const VideoCaptureCapability& capability,
                             int64_t captureTime);

 private:
  RefPtr<CaptureModule> _captureModule;
  // Written by host threads, read by the streaming thread without a lock.
  std::atomic<RawFrameCallback*> _rawFrameCallback;
  std::atomic<bool> _captureStopped;  // written only under _startStopLock
  // Makes the stopped flag and the module's StartCapture or StopCapture one step, so that when
  // two host threads start and stop at once the flag always agrees with the graph left by the
  // call that finished last. The streaming thread never takes it.
  CriticalSectionLock _startStopLock;
};

}  // namespace q17
