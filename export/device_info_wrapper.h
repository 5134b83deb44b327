// The object behind an exported VideoCapture::DeviceInfo: forwards every operation to one
// device-information object, which it does not own.
#pragma once

#include <cstdint>

#include "export/q17_video_capture.h"
#include "modules/video_capture/module_device_info.h"

namespace q17 {

class DeviceInfoWrapper : public ::VideoCapture::DeviceInfo {
 public:
  // deviceInfo may be null: then every operation answers -1 and writes nothing.
  explicit DeviceInfoWrapper(ModuleDeviceInfo* deviceInfo);
  // Frees the wrapper only: the device-information object stays alive.
  ~DeviceInfoWrapper() override;

  int32_t DeviceCount() override;
  int32_t GetDeviceEntry(uint32_t deviceIndex, char* deviceNameUTF8, uint32_t deviceNameLength,
                         char* deviceUniqueIdUTF8, uint32_t deviceUniqueIdLength, char* productIdUTF8,
                         uint32_t productIdLength) override;
  int32_t NumberOfCapabilities(const char* deviceUniqueIdUTF8) override;
  // The output records are written whole: all zero when the inner operation fails.
  int32_t GetCapability(const char* deviceUniqueIdUTF8, uint32_t deviceCapabilityNumber,
                        ::VideoCaptureCapability& capability) override;
  int32_t GetDeviceOrientation(const char* deviceUniqueIdUTF8, FrameRotation& orientation) override;
  int32_t GetBestMatchedCapability(const char* deviceUniqueIdUTF8, const ::VideoCaptureCapability& requested,
                                   ::VideoCaptureCapability& resulting) override;
  int32_t DisplayCaptureSettingsDialogBox(const char* deviceUniqueIdUTF8, const char* dialogTitleUTF8,
                                          HWND parentWindow, uint32_t positionX, uint32_t positionY) override;
  int32_t CheckIfHasCrossbarBoxAndShow(const char* deviceUniqueIdUTF8, bool bShow, HWND parentWindow) override;
  int32_t DeviceIsBusy(const char* deviceUniqueIdUTF8) override;

 private:
  ModuleDeviceInfo* _deviceInfo;
};

}  // namespace q17
