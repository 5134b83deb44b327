// The platform-independent base of device information: the capability list of one device,
// cached by its unique identifier, and the queries answered from it.
#pragma once

#include <cstdio>
#include <vector>

#include "base/read_write_lock.h"
#include "modules/video_capture/module_device_info.h"

namespace q17 {

class DeviceInfoImpl : public ModuleDeviceInfo {
 public:
  DeviceInfoImpl();
  ~DeviceInfoImpl() override;

  int32_t NumberOfCapabilities(const char* deviceUniqueIdUTF8) override;
  int32_t GetCapability(const char* deviceUniqueIdUTF8, uint32_t deviceCapabilityNumber,
                        VideoCaptureCapability& capability) override;
  int32_t GetDeviceOrientation(const char* deviceUniqueIdUTF8, FrameRotation& orientation) override;
  int32_t GetBestMatchedCapability(const char* deviceUniqueIdUTF8, const VideoCaptureCapability& requested,
                                   VideoCaptureCapability& resulting) override;

 protected:
  // For CreateCapabilityMap after a successful build: the cache now names this device.
  void SetCachedDeviceId(const char* deviceUniqueIdUTF8);

  std::vector<VideoCaptureCapability> _capabilityList;  // guarded by _listLock
  ReadWriteLock* _listLock;                             // owned; null when unavailable
  char* _cachedDeviceId;                                // guarded by _listLock
  uint32_t _cachedDeviceIdLength;                       // guarded by _listLock
  FILE* _logFile;

 private:
  class ListHold;

  // CreateCapabilityMap under the caller's exclusive hold; a failed build leaves no device cached
  // and an empty list, so that the next query for any device builds its own list.
  int32_t BuildCapabilityMap(const char* deviceUniqueIdUTF8);
  void ForgetCachedDevice();
  bool CacheMatches(const char* deviceUniqueIdUTF8) const;
  // The cache test and refresh shared by the list queries: on a miss, rebuilds the list under the
  // exclusive hold (which the query then keeps) and writes the query's failure or success line.
  // A null identifier is never handed to the build. False when the query has no list to answer.
  bool RefreshList(ListHold* hold, const char* deviceUniqueIdUTF8, const char* function, int32_t failureLine,
                   const char* failureFormat, int32_t successLine, const char* successFormat);
};

}  // namespace q17
