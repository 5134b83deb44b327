// The internal device-information interface: device enumeration, capability lists and dialogs.
#pragma once

#include <windows.h>

#include <cstdint>

#include "api/video/video_frame.h"
#include "pixel_format/video_capture_capability.h"

namespace q17 {

// The slot order of this class is fixed: slots 0 to 9 are those of the exported device
// information, in the same order; Init and CreateCapabilityMap follow.
class ModuleDeviceInfo {
 public:
  virtual int32_t DeviceCount() = 0;
  virtual int32_t GetDeviceEntry(uint32_t deviceIndex, char* deviceNameUTF8, uint32_t deviceNameLength,
                                 char* deviceUniqueIdUTF8, uint32_t deviceUniqueIdLength,
                                 char* productIdUTF8, uint32_t productIdLength) = 0;
  // Rebuilds the device's capability list; answers its size or -1.
  virtual int32_t NumberOfCapabilities(const char* deviceUniqueIdUTF8) = 0;
  virtual int32_t GetCapability(const char* deviceUniqueIdUTF8, uint32_t deviceCapabilityNumber,
                                VideoCaptureCapability& capability) = 0;
  virtual int32_t GetDeviceOrientation(const char* deviceUniqueIdUTF8, FrameRotation& orientation) = 0;
  // The index of the device's mode closest to the request, copied into resulting; or -1.
  virtual int32_t GetBestMatchedCapability(const char* deviceUniqueIdUTF8,
                                           const VideoCaptureCapability& requested,
                                           VideoCaptureCapability& resulting) = 0;
  virtual int32_t DisplayCaptureSettingsDialogBox(const char* deviceUniqueIdUTF8,
                                                  const char* dialogTitleUTF8, HWND parentWindow,
                                                  uint32_t positionX, uint32_t positionY) = 0;
  virtual int32_t CheckIfHasCrossbarBoxAndShow(const char* deviceUniqueIdUTF8, bool bShow,
                                               HWND parentWindow) = 0;
  virtual int32_t DeviceIsBusy(const char* deviceUniqueIdUTF8) = 0;
  virtual ~ModuleDeviceInfo() = default;
  virtual int32_t Init() = 0;
  // Fills the capability list for the device; called with the list lock held exclusively.
  virtual int32_t CreateCapabilityMap(const char* deviceUniqueIdUTF8) = 0;
};

}  // namespace q17
