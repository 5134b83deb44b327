#include "export/video_capture_wrapper.h"

#include <utility>

#include "export/capability_conversion.h"

namespace q17 {

VideoCaptureWrapper::VideoCaptureWrapper(RefPtr<CaptureModule> captureModule)
    : _captureModule(std::move(captureModule)), _rawFrameCallback(nullptr), _captureStopped(false) {
  if (_captureModule) {
    _captureModule->RegisterCaptureDataCallbackFun(
        [this](uint8_t* data, size_t length, const VideoCaptureCapability& capability, int64_t captureTime) {
          return ForwardCaptureData(data, length, capability, captureTime);
        });
  }
}

VideoCaptureWrapper::~VideoCaptureWrapper() {
  _rawFrameCallback.store(nullptr);
  _captureModule.reset();
}

void VideoCaptureWrapper::OnCapturedFrame(const CapturedFrame& frame) {}

void VideoCaptureWrapper::OnDiscardedFrame() {}

RefPtr<CaptureModule> VideoCaptureWrapper::GetCaptureModule() const { return _captureModule; }

void VideoCaptureWrapper::RegisterCaptureCallback(RawFrameCallback* callback) { _rawFrameCallback.store(callback); }

void VideoCaptureWrapper::DeregisterFrameSink() { _captureModule->DeregisterFrameSink(); }

int32_t VideoCaptureWrapper::StartCapture(const ::VideoCaptureCapability& capability) {
  ScopedCriticalSection startStop(&_startStopLock);
  _captureStopped.store(false);
  return _captureModule->StartCapture(ToModuleCapability(capability));
}

int32_t VideoCaptureWrapper::StopCapture() {
  ScopedCriticalSection startStop(&_startStopLock);
  _captureStopped.store(true);
  return _captureModule->StopCapture();
}

const char* VideoCaptureWrapper::CurrentDeviceId() const { return _captureModule->CurrentDeviceId(); }

bool VideoCaptureWrapper::CaptureStarted() { return _captureModule->CaptureStarted(); }

int32_t VideoCaptureWrapper::GetRequestedCapability(::VideoCaptureCapability& capability) {
  VideoCaptureCapability requested{};
  const int32_t result = _captureModule->GetRequestedCapability(requested);
  capability = ToExportedCapability(requested);
  return result;
}

int32_t VideoCaptureWrapper::SetFrameRotation(FrameRotation rotation) {
  return _captureModule->SetFrameRotation(rotation);
}

bool VideoCaptureWrapper::SetRotationApplied(bool enable) { return _captureModule->SetRotationApplied(enable); }

bool VideoCaptureWrapper::IsRotationApplied() { return _captureModule->IsRotationApplied(); }

int32_t VideoCaptureWrapper::CheckIfHasCrossbarBoxAndShow(const char* deviceUniqueIdUTF8, bool bShow,
                                                          HWND parentWindow) {
  return _captureModule->CheckIfHasCrossbarBoxAndShow(deviceUniqueIdUTF8, bShow, parentWindow);
}

int32_t VideoCaptureWrapper::ForwardCaptureData(uint8_t* data, size_t length,
                                                const VideoCaptureCapability& capability, int64_t captureTime) {
  if (_captureStopped.load()) return 0;
  RawFrameCallback* callback = _rawFrameCallback.load();
  if (callback == nullptr) return 0;
  const ::VideoCaptureCapability frameCapability = ToExportedCapability(capability);
  return callback->OnCaptureData(data, length, frameCapability, captureTime);
}

}  // namespace q17
