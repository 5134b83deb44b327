// Device information of the DirectShow backend: COM start-up for the constructing thread, the walk
// over the video input devices (names, unique ids, product ids), the device filter lookup, the
// capability discovery from the device's stream configuration and the settings and crossbar dialogs.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/critical_section_lock.h"
#include "modules/video_capture/device_info_impl.h"
#include "modules/video_capture/windows/com_ptr.h"
#include "pixel_format/video_capture_capability.h"

namespace q17 {

// One mode as the backend knows it: the five fields of VideoCaptureCapability in their order, the
// mode's index in the output pin's stream configuration, and whether its rate came from the device's
// frame-rate list (so that the frame interval may be set).
struct DirectShowCapability {
  int32_t width;
  int32_t height;
  int32_t fps;
  VideoType type;
  bool isInterlaced;
  int32_t streamCapsIndex;
  bool canSetFrameRate;
};

// The slot order is fixed: the ten slots of ModuleDeviceInfo's device information (the destructor
// at 9), then Init and CreateCapabilityMap.
class DeviceInfoDS : public DeviceInfoImpl {
 public:
  DeviceInfoDS();
  ~DeviceInfoDS() override;

  // Slot 0: the number of usable video input devices.
  int32_t DeviceCount() override;
  // Slot 1: fills the entry of a usable device; 0, or -1 (no such device, a buffer too small).
  int32_t GetDeviceEntry(uint32_t deviceIndex, char* deviceNameUTF8, uint32_t deviceNameLength,
                         char* deviceUniqueIdUTF8, uint32_t deviceUniqueIdLength, char* productIdUTF8,
                         uint32_t productIdLength) override;
  // Slot 6: the device's own settings dialog, modal; 0 when shown and closed, -1 otherwise.
  int32_t DisplayCaptureSettingsDialogBox(const char* deviceUniqueIdUTF8, const char* dialogTitleUTF8,
                                          HWND parentWindow, uint32_t positionX, uint32_t positionY) override;
  // Slot 7: 1 when the device whose path equals the id has a crossbar with property pages (its
  // dialog shown when bShow); 0 when not; -1, -2, -3 when the search could not be made.
  int32_t CheckIfHasCrossbarBoxAndShow(const char* deviceUniqueIdUTF8, bool bShow, HWND parentWindow) override;
  // Slot 8: always 0.
  int32_t DeviceIsBusy(const char* deviceUniqueIdUTF8) override;
  // Slot 10: creates the system device enumerator; 0, or -1.
  int32_t Init() override;
  // Slot 11: reads the device's modes into both lists; their number, or -1. The caller holds
  // _listLock exclusively.
  int32_t CreateCapabilityMap(const char* deviceUniqueIdUTF8) override;

  // The device walk: answers the number of usable devices (and fills the entry of deviceIndex), or
  // -1 when a buffer is too small, leaving the buffers as the walk got to them (GetDeviceEntry
  // then empties each). Its callers hold _listLock.
  int32_t GetDeviceInfo(uint32_t deviceIndex, char* deviceNameUTF8, uint32_t deviceNameLength,
                        char* deviceUniqueIdUTF8, uint32_t deviceUniqueIdLength, char* productIdUTF8,
                        uint32_t productIdLength);
  // The product id of a device path: the text behind "\\?\" up to the second '&', or empty.
  void GetProductId(const char* devicePathUTF8, char* productIdUTF8, uint32_t productIdLength);
  // Copies record capIndex of _directShowCapabilities; 0, or -1 for an index out of range.
  int32_t GetWindowsCapability(int32_t capIndex, DirectShowCapability& windowsCapability);
  // Borrows the address of a capture module's capture-filter field for the crossbar search.
  void SetLiveCaptureFilter(IBaseFilter** liveCaptureFilter);
  // The capture filter of the first device whose path (or name) begins with the id, with one
  // reference for the caller, or null; fills the product id from the id when a buffer is given.
  IBaseFilter* GetDeviceFilter(const char* deviceUniqueIdUTF8, char* productIdUTF8 = nullptr,
                               uint32_t productIdLength = 0);

 private:
  // Creates a category enumerator that the calling walk alone uses, and leaves a reference to it
  // in _monikerEnumerator in place of the previous walk's. Null with the HRESULT when none was made.
  ComPtr<IEnumMoniker> StartDeviceWalk(HRESULT* result);

  ComPtr<ICreateDevEnum> _deviceEnumerator;
  ComPtr<IEnumMoniker> _monikerEnumerator;  // guarded by _walkLock
  bool _comUninitRequired;
  std::vector<DirectShowCapability> _directShowCapabilities;  // guarded by _listLock
  IBaseFilter** _liveCaptureFilter;                           // borrowed
  FILE* _dsLogFile;
  // Only for replacing _monikerEnumerator: walks under the shared list lock run at the same time,
  // each on its own enumerator.
  CriticalSectionLock _walkLock;
};

// A new, initialised DeviceInfoDS owned by the caller, or null.
DeviceInfoDS* CreateDeviceInfoDS();

}  // namespace q17
