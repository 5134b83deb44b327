// The interface of one opened capture device, as the exported wrapper drives it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "api/video/frame_sink.h"
#include "api/video/video_frame.h"
#include "pixel_format/video_capture_capability.h"

namespace q17 {

// Receives every accepted frame's raw bytes (valid only during the call), their length, the
// capability that describes them and the capture time; its answer is IncomingFrame's answer.
typedef std::function<int32_t(uint8_t* data, size_t length, const VideoCaptureCapability& capability,
                              int64_t capture_time)>
    CaptureDataCallbackFun;

// The slot order of this class is fixed.
class CaptureModule {
 public:
  virtual void AddRef() const = 0;
  virtual int32_t Release() const = 0;

 protected:
  virtual ~CaptureModule() = default;

 public:
  virtual void RegisterCaptureDataCallbackFun(CaptureDataCallbackFun callback) = 0;
  // The sink is not owned; null clears it.
  virtual void RegisterCaptureDataCallback(FrameSink* sink) = 0;
  virtual void DeregisterFrameSink() = 0;
  virtual int32_t StartCapture(const VideoCaptureCapability& capability) = 0;
  virtual int32_t StopCapture() = 0;
  virtual const char* CurrentDeviceId() const = 0;
  virtual bool CaptureStarted() = 0;
  virtual int32_t GetRequestedCapability(VideoCaptureCapability& capability) = 0;
  virtual int32_t SetFrameRotation(FrameRotation rotation) = 0;
  virtual bool SetRotationApplied(bool enable) = 0;
  virtual bool IsRotationApplied() = 0;
  virtual int32_t CheckIfHasCrossbarBoxAndShow(const char* deviceUniqueIdUTF8, bool bShow,
                                               HWND parentWindow) = 0;
};

}  // namespace q17
