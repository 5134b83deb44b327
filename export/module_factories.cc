/*
 * Binds the neutral factory functions to the Windows platform layer, passing arguments and results
 * through unchanged.
 */
#include "export/module_factories.h"

#include "modules/video_capture/windows/platform_factories.h"

namespace q17 {

RefPtr<CaptureModule> CreateCaptureModule(const char* deviceUniqueIdUTF8) {
  return CreateVideoCaptureDS(deviceUniqueIdUTF8);
}

ModuleDeviceInfo* CreateDeviceInfoObject() { return CreatePlatformDeviceInfo(); }

}  // namespace q17
