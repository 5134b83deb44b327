/*
 * Passes each host call on to the device-information object behind the wrapper and hands its
 * answer back unchanged. Each operation first checks for a missing object and answers -1 before
 * touching any output. Where a mode record crosses the boundary, the inner object works on a local
 * record of the library's own type, which is then converted. The wrapper adds no locking and keeps
 * nothing but the pointer.
 */
#include "export/device_info_wrapper.h"

#include "export/capability_conversion.h"

namespace q17 {

// A null pointer is accepted and kept; the operations check for it, so construction cannot fail on
// it.
DeviceInfoWrapper::DeviceInfoWrapper(ModuleDeviceInfo* deviceInfo) : _deviceInfo(deviceInfo) {}

// Must not delete the pointer, since the wrapper does not own it.
DeviceInfoWrapper::~DeviceInfoWrapper() = default;

int32_t DeviceInfoWrapper::DeviceCount() {
  if (_deviceInfo == nullptr) return -1;
  return _deviceInfo->DeviceCount();
}

int32_t DeviceInfoWrapper::GetDeviceEntry(uint32_t deviceIndex, char* deviceNameUTF8, uint32_t deviceNameLength,
                                          char* deviceUniqueIdUTF8, uint32_t deviceUniqueIdLength,
                                          char* productIdUTF8, uint32_t productIdLength) {
  if (_deviceInfo == nullptr) return -1;
  return _deviceInfo->GetDeviceEntry(deviceIndex, deviceNameUTF8, deviceNameLength, deviceUniqueIdUTF8,
                                     deviceUniqueIdLength, productIdUTF8, productIdLength);
}

int32_t DeviceInfoWrapper::NumberOfCapabilities(const char* deviceUniqueIdUTF8) {
  if (_deviceInfo == nullptr) return -1;
  return _deviceInfo->NumberOfCapabilities(deviceUniqueIdUTF8);
}

int32_t DeviceInfoWrapper::GetCapability(const char* deviceUniqueIdUTF8, uint32_t deviceCapabilityNumber,
                                         ::VideoCaptureCapability& capability) {
  if (_deviceInfo == nullptr) return -1;
  // Starts from an initialised record, so there is something defined to copy out even when the
  // inner call fails without writing.
  VideoCaptureCapability record{};
  const int32_t result = _deviceInfo->GetCapability(deviceUniqueIdUTF8, deviceCapabilityNumber, record);
  // Copied whatever the result is, so the host's earlier contents do not survive a failed call.
  capability = ToExportedCapability(record);
  return result;
}

int32_t DeviceInfoWrapper::GetDeviceOrientation(const char* deviceUniqueIdUTF8, FrameRotation& orientation) {
  if (_deviceInfo == nullptr) return -1;
  // The local 0 is what the host receives if the inner call leaves it alone.
  FrameRotation own = 0;
  const int32_t result = _deviceInfo->GetDeviceOrientation(deviceUniqueIdUTF8, own);
  orientation = own;
  return result;
}

int32_t DeviceInfoWrapper::GetBestMatchedCapability(const char* deviceUniqueIdUTF8,
                                                    const ::VideoCaptureCapability& requested,
                                                    ::VideoCaptureCapability& resulting) {
  if (_deviceInfo == nullptr) return -1;
  VideoCaptureCapability record{};
  // The request is converted before the host's output is written, so a host may pass the same
  // record for both. The result is an index, where 0 is a valid mode and not merely success.
  const int32_t result =
      _deviceInfo->GetBestMatchedCapability(deviceUniqueIdUTF8, ToModuleCapability(requested), record);
  resulting = ToExportedCapability(record);
  return result;
}

int32_t DeviceInfoWrapper::DisplayCaptureSettingsDialogBox(const char* deviceUniqueIdUTF8,
                                                           const char* dialogTitleUTF8, HWND parentWindow,
                                                           uint32_t positionX, uint32_t positionY) {
  if (_deviceInfo == nullptr) return -1;
  return _deviceInfo->DisplayCaptureSettingsDialogBox(deviceUniqueIdUTF8, dialogTitleUTF8, parentWindow,
                                                      positionX, positionY);
}

// The -1 for a missing object is also one of this operation's ordinary answers, so a host cannot
// tell the two apart.
int32_t DeviceInfoWrapper::CheckIfHasCrossbarBoxAndShow(const char* deviceUniqueIdUTF8, bool bShow,
                                                        HWND parentWindow) {
  if (_deviceInfo == nullptr) return -1;
  return _deviceInfo->CheckIfHasCrossbarBoxAndShow(deviceUniqueIdUTF8, bShow, parentWindow);
}

int32_t DeviceInfoWrapper::DeviceIsBusy(const char* deviceUniqueIdUTF8) {
  if (_deviceInfo == nullptr) return -1;
  return _deviceInfo->DeviceIsBusy(deviceUniqueIdUTF8);
}

}  // namespace q17
