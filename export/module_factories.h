// The only places where the platform-independent layer asks the platform layer for objects.
#pragma once

#include "base/reference_counted.h"
#include "modules/video_capture/capture_module.h"
#include "modules/video_capture/module_device_info.h"

namespace q17 {

// A capture module for the device (its Init answered 0 or the occupied-device code) with one
// reference for the caller; none for a null id or any other Init failure.
RefPtr<CaptureModule> CreateCaptureModule(const char* deviceUniqueIdUTF8);

// A new, initialised device-information object owned by the caller, or null.
ModuleDeviceInfo* CreateDeviceInfoObject();

}  // namespace q17
