// The members and entry points that make the exported objects over the platform's modules.
#include <utility>

#include "export/device_info_wrapper.h"
#include "export/module_factories.h"
#include "export/q17_video_capture.h"
#include "export/video_capture_wrapper.h"

VideoCapture* VideoCapture::Create(const char* deviceUniqueIdUTF8) {
  q17::RefPtr<q17::CaptureModule> captureModule = q17::CreateCaptureModule(deviceUniqueIdUTF8);
  // No wrapper is made without a module, so the host sees null as the one sign of failure.
  if (!captureModule) return nullptr;
  // The move hands this function's reference to the wrapper instead of adding another.
  return new q17::VideoCaptureWrapper(std::move(captureModule));
}

VideoCapture::DeviceInfo* VideoCapture::CreateDeviceInfo() {
  // The inner pointer needs no check, because the wrapper accepts null and then answers -1.
  return new q17::DeviceInfoWrapper(q17::CreateDeviceInfoObject());
}

extern "C" {

VideoCapture* CreateVideoCaptureOBJ(const char* deviceUniqueIdUTF8) {
  return VideoCapture::Create(deviceUniqueIdUTF8);
}

VideoCapture::DeviceInfo* CreateDeviceInfoOBJ() { return VideoCapture::CreateDeviceInfo(); }

}  // extern "C"
