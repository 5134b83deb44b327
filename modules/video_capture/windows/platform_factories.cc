/*
 * Makes the backend's DirectShow objects and passes their ownership to the caller.
 */
#include "modules/video_capture/windows/platform_factories.h"

#include "modules/video_capture/windows/device_info_ds.h"
#include "modules/video_capture/windows/video_capture_ds.h"

namespace q17 {

RefPtr<CaptureModule> CreateVideoCaptureDS(const char* deviceUniqueIdUTF8) {
  if (deviceUniqueIdUTF8 == nullptr) return nullptr;
  VideoCaptureDS* module = new ReferenceCounted<VideoCaptureDS>();
  // This reference is the one Adopt takes over on success, without adding another, or the one
  // Release drops on failure.
  module->AddRef();
  const int32_t result = module->Init(deviceUniqueIdUTF8);
  if (result != 0 && result != CameraOccupied) {
    // The destructor takes down whatever part of the graph Init built.
    module->Release();
    return nullptr;
  }
  return RefPtr<CaptureModule>::Adopt(module);
}

ModuleDeviceInfo* CreatePlatformDeviceInfo() { return CreateDeviceInfoDS(); }

}  // namespace q17
