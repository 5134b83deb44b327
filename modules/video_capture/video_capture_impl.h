// The platform-independent base of every capture module: the requested capability, the frame
// sink and data callback, the rotation settings, the daily log and the frame intake.
#pragma once

#include <atomic>
#include <cstdio>

#include "base/critical_section_lock.h"
#include "modules/video_capture/capture_module.h"

namespace q17 {

class VideoCaptureImpl : public CaptureModule {
 public:
  void RegisterCaptureDataCallbackFun(CaptureDataCallbackFun callback) override;
  void RegisterCaptureDataCallback(FrameSink* sink) override;
  void DeregisterFrameSink() override;
  // Defaults for a platform class that does not replace them.
  int32_t StartCapture(const VideoCaptureCapability& capability) override;
  int32_t StopCapture() override;
  const char* CurrentDeviceId() const override;
  bool CaptureStarted() override;
  int32_t GetRequestedCapability(VideoCaptureCapability& capability) override;
  int32_t SetFrameRotation(FrameRotation rotation) override;
  bool SetRotationApplied(bool enable) override;
  bool IsRotationApplied() override;
  int32_t CheckIfHasCrossbarBoxAndShow(const char* deviceUniqueIdUTF8, bool bShow,
                                       HWND parentWindow) override;

  // One frame from the device: checks its length, converts it to a new I420 buffer (rotated when
  // asked), hands the frame to the sink and then the raw bytes to the data callback. Answers the
  // callback's result, 0 without a callback, -1 when the frame was rejected or frame delivery is
  // closed (then neither the sink nor the callback is called). Runs entirely under the capture
  // lock.
  int32_t IncomingFrame(uint8_t* videoFrame, size_t videoFrameLength,
                        const VideoCaptureCapability& frameInfo, int64_t captureTime = 0);

 protected:
  VideoCaptureImpl();
  ~VideoCaptureImpl() override;

  // Replaces _deviceId by a copy of the text (null clears it); false when the copy could not be
  // allocated (then _deviceId is null).
  bool SetDeviceId(const char* deviceUniqueIdUTF8);

  // Frame delivery, open from construction. Closing waits for the one frame already being taken
  // in to finish, never for the frames that follow it: from the moment closing begins,
  // IncomingFrame drops every frame before it takes the capture lock, so a streaming thread
  // delivering back to back cannot keep retaking the lock ahead of the closer (the lock is not
  // fair). Until delivery is opened again nothing is converted or delivered. Neither call waits
  // for anything else, so a platform class can close delivery before it stops its streaming
  // thread without holding the lock.
  void CloseFrameDelivery();
  void OpenFrameDelivery();

  // The capture lock as a host thread takes it. The lock is not fair, so a streaming thread
  // delivering back to back could retake it ahead of a host call frame after frame; while a host
  // thread waits for it, IncomingFrame holds the next frame back until that thread has had it.
  // A host call thus waits for at most the frame in flight.
  class HostCaptureLockHold {
   public:
    explicit HostCaptureLockHold(VideoCaptureImpl* module);
    HostCaptureLockHold(const HostCaptureLockHold&) = delete;
    HostCaptureLockHold& operator=(const HostCaptureLockHold&) = delete;

   private:
    ScopedCriticalSection _hold;
  };

  char* _deviceId;  // owned, from SetDeviceId
  CriticalSectionLock _captureLock;
  VideoCaptureCapability _requestedCapability;

 private:
  FrameSink* _frameSink;
  CaptureDataCallbackFun _captureDataCallbackFun;
  FrameRotation _frameRotation;
  std::atomic<bool> _applyRotation;
  // Written by the host thread that opens or closes delivery, read by the streaming thread both
  // before and after it takes the capture lock.
  std::atomic<bool> _frameDeliveryOpen;
  // Host threads between asking for the capture lock and getting it (HostCaptureLockHold).
  std::atomic<int> _hostLockWaiters;

 protected:
  FILE* _logFile;
};

}  // namespace q17
