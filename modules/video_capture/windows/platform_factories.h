// The DirectShow backend's two factories, the only way the platform-independent layer obtains
// platform objects.
#pragma once

#include "base/reference_counted.h"
#include "modules/video_capture/capture_module.h"
#include "modules/video_capture/module_device_info.h"

namespace q17 {

// A capture module for the device whose unique id begins with deviceUniqueIdUTF8, holding its
// first reference for the caller; empty for a null id and for every Init result other than 0
// and the occupied-device code.
RefPtr<CaptureModule> CreateVideoCaptureDS(const char* deviceUniqueIdUTF8);

// A new, initialised device-information object owned by the caller, or null.
ModuleDeviceInfo* CreatePlatformDeviceInfo();

}  // namespace q17
