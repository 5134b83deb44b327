#include "modules/video_capture/device_info_impl.h"

#include <cstdlib>
#include <cstring>

#include "base/ascii_compare.h"
#include "base/diagnostic_log.h"
#include "modules/video_capture/daily_log_file.h"

namespace q17 {
namespace {

// Whether a candidate value passes against the best so far for the requested value: while the
// best reaches the request, only values between the two; while it falls short, any not smaller.
bool Passes(int32_t candidate, int32_t best, int32_t requested) {
  if (best >= requested) return requested <= candidate && candidate <= best;
  return candidate >= best;
}

}  // namespace

// _listLock held shared from construction; MakeExclusive trades it for the exclusive hold, which is
// then kept, so that the query answers from the very list its own build produced.
class DeviceInfoImpl::ListHold {
 public:
  explicit ListHold(ReadWriteLock* lock) : _lock(lock) { _lock->LockShared(); }
  ~ListHold() {
    if (_exclusive) {
      _lock->UnlockExclusive();
    } else {
      _lock->UnlockShared();
    }
  }
  ListHold(const ListHold&) = delete;
  ListHold& operator=(const ListHold&) = delete;

  void MakeExclusive() {
    _lock->UnlockShared();
    _lock->LockExclusive();
    _exclusive = true;
  }

 private:
  ReadWriteLock* _lock;
  bool _exclusive = false;
};

DeviceInfoImpl::DeviceInfoImpl()
    : _listLock(CreateReadWriteLock()), _cachedDeviceId(nullptr), _cachedDeviceIdLength(0), _logFile(nullptr) {
  _logFile = OpenDailyLogFile(DailyLogKind::kDevice);
  if (_logFile) WriteDailyLogLine(_logFile, "DeviceInfoImpl", 87, "[Q17Device]::DeviceInfoImpl: sucess.\n");
}

DeviceInfoImpl::~DeviceInfoImpl() {
  if (_listLock != nullptr) {
    ScopedExclusiveLock hold(_listLock);
    free(_cachedDeviceId);
    _cachedDeviceId = nullptr;
  } else {
    free(_cachedDeviceId);
    _cachedDeviceId = nullptr;
  }
  CloseDailyLogFile(_logFile);
  _logFile = nullptr;
  delete _listLock;
  _listLock = nullptr;
}

void DeviceInfoImpl::SetCachedDeviceId(const char* deviceUniqueIdUTF8) {
  const size_t length = strlen(deviceUniqueIdUTF8);
  char* copy = static_cast<char*>(realloc(_cachedDeviceId, length + 1));
  if (copy == nullptr) return;  // the cache keeps naming the earlier device
  memcpy(copy, deviceUniqueIdUTF8, length + 1);
  _cachedDeviceId = copy;
  _cachedDeviceIdLength = static_cast<uint32_t>(length);
}

void DeviceInfoImpl::ForgetCachedDevice() {
  free(_cachedDeviceId);
  _cachedDeviceId = nullptr;
  _cachedDeviceIdLength = 0;
  _capabilityList.clear();
}

int32_t DeviceInfoImpl::BuildCapabilityMap(const char* deviceUniqueIdUTF8) {
  const int32_t built = CreateCapabilityMap(deviceUniqueIdUTF8);
  // What a failed build left belongs to no device: kept under the earlier device's name it would
  // answer that device's queries with this one's modes, or with none.
  if (built < 0) ForgetCachedDevice();
  return built;
}

bool DeviceInfoImpl::CacheMatches(const char* deviceUniqueIdUTF8) const {
  const char* id = deviceUniqueIdUTF8 != nullptr ? deviceUniqueIdUTF8 : "";
  const char* cached = _cachedDeviceId != nullptr ? _cachedDeviceId : "";
  return EqualsIgnoringAsciiCase(id, strlen(id), cached, _cachedDeviceIdLength);
}

bool DeviceInfoImpl::RefreshList(ListHold* hold, const char* deviceUniqueIdUTF8, const char* function,
                                 int32_t failureLine, const char* failureFormat, int32_t successLine,
                                 const char* successFormat) {
  if (CacheMatches(deviceUniqueIdUTF8)) return true;
  int32_t built = -1;
  if (deviceUniqueIdUTF8 != nullptr) {
    hold->MakeExclusive();
    built = BuildCapabilityMap(deviceUniqueIdUTF8);
  }
  if (built < 0) {
    if (_logFile) WriteDailyLogLine(_logFile, function, failureLine, failureFormat, deviceUniqueIdUTF8);
    return false;
  }
  if (_logFile) {
    WriteDailyLogLine(_logFile, function, successLine, successFormat, static_cast<int>(_capabilityList.size()),
                      deviceUniqueIdUTF8);
  }
  return true;
}

int32_t DeviceInfoImpl::NumberOfCapabilities(const char* deviceUniqueIdUTF8) {
  if (_logFile) WriteDailyLogLine(_logFile, "NumberOfCapabilities", 101, "[Q17Device]::NumberOfCapabilities: begin.\n");
  if (deviceUniqueIdUTF8 == nullptr) {
    if (_logFile) {
      WriteDailyLogLine(_logFile, "NumberOfCapabilities", 104,
                        "[Q17Device]::NumberOfCapabilities: deviceUniqueIdUTF8 is NULL, error.\n");
    }
    return -1;
  }
  if (_listLock == nullptr) return -1;  // an object without its lock serves nothing

  int32_t result;
  {
    ScopedExclusiveLock hold(_listLock);
    result = BuildCapabilityMap(deviceUniqueIdUTF8);
  }
  if (_logFile) {
    WriteDailyLogLine(_logFile, "NumberOfCapabilities", 138,
                      "[Q17Device]::NumberOfCapabilities: end capability size=%d, uuid=%s \n", result,
                      deviceUniqueIdUTF8);
  }
  return result;
}

int32_t DeviceInfoImpl::GetCapability(const char* deviceUniqueIdUTF8, uint32_t deviceCapabilityNumber,
                                      VideoCaptureCapability& capability) {
  if (_logFile) WriteDailyLogLine(_logFile, "GetCapability", 146, "[Q17Device]::GetCapability: begin.\n");
  if (_listLock == nullptr) return -1;

  ListHold hold(_listLock);
  if (!RefreshList(&hold, deviceUniqueIdUTF8, "GetCapability", 163,
                   "[Q17Device]::GetCapability: CreateCapabilityMap get size error, uuid=%s \n", 172,
                   "[Q17Device]::GetCapability: CreateCapabilityMap get size succes (size=%d), uuid=%s \n")) {
    return -1;
  }

  const uint32_t size = static_cast<uint32_t>(_capabilityList.size());
  if (deviceCapabilityNumber >= size) {
    DiagnosticAt(Error, "device_info_impl", 177, "Invalid deviceCapabilityNumber ", deviceCapabilityNumber,
                 ">= number of capabilities (", size, ").");
    if (_logFile) {
      WriteDailyLogLine(_logFile, "GetCapability", 183,
                        "[Q17Device]::GetCapability: Invalid deviceCapabilityNumber %d >= number of "
                        "capabilities (%d), uuid=%s \n",
                        static_cast<int>(deviceCapabilityNumber), static_cast<int>(size), deviceUniqueIdUTF8);
    }
    return -1;
  }

  capability = _capabilityList[deviceCapabilityNumber];
  if (_logFile) {
    WriteDailyLogLine(_logFile, "GetCapability", 193,
                      "[Q17Device]::GetCapability: end. deviceIdx=%d, cap.index=%d cap.width=%d "
                      "cap.height=%d cap.fps=%d cap.type=%d \n",
                      static_cast<int>(deviceCapabilityNumber), static_cast<int>(deviceCapabilityNumber),
                      capability.width, capability.height, capability.fps, static_cast<int>(capability.type));
  }
  return 0;
}

int32_t DeviceInfoImpl::GetDeviceOrientation(const char* deviceUniqueIdUTF8, FrameRotation& orientation) {
  orientation = 0;
  return -1;
}

int32_t DeviceInfoImpl::GetBestMatchedCapability(const char* deviceUniqueIdUTF8,
                                                 const VideoCaptureCapability& requested,
                                                 VideoCaptureCapability& resulting) {
  if (_logFile) {
    WriteDailyLogLine(_logFile, "GetBestMatchedCapability", 203, "[Q17Device]::GetBestMatchedCapability: begin.\n");
  }
  if (deviceUniqueIdUTF8 == nullptr) {
    if (_logFile) {
      WriteDailyLogLine(_logFile, "GetBestMatchedCapability", 206,
                        "[Q17Device]::GetBestMatchedCapability: deviceUniqueIdUTF8 is NULL, error.\n");
    }
    return -1;
  }
  if (_listLock == nullptr) return -1;

  ListHold hold(_listLock);
  if (!RefreshList(&hold, deviceUniqueIdUTF8, "GetBestMatchedCapability", 222,
                   "[Q17Device]::GetBestMatchedCapability: CreateCapabilityMap get size error, uuid=%s \n", 231,
                   "[Q17Device]::GetBestMatchedCapability: CreateCapabilityMap get size succes "
                   "(size=%d), uuid=%s \n")) {
    return -1;
  }

  if (_logFile) {
    WriteDailyLogLine(_logFile, "GetBestMatchedCapability", 246,
                      "[Q17Device]::GetBestMatchedCapability: CapabilityMap size=%d, request capbility "
                      "paramerter: req.width=%d req.height=%d req.fps=%d req.type=%d .uuid=%s \n",
                      static_cast<int>(_capabilityList.size()), requested.width, requested.height,
                      requested.fps, static_cast<int>(requested.type), deviceUniqueIdUTF8);
  }

  int32_t bestWidth = 0;
  int32_t bestHeight = 0;
  int32_t bestFrameRate = 0;
  VideoType bestVideoType = VideoType::Unknown;
  int32_t bestformatIndex = -1;
  const int32_t count = static_cast<int32_t>(_capabilityList.size());
  for (int32_t i = 0; i < count; ++i) {
    const VideoCaptureCapability& candidate = _capabilityList[i];
    auto take = [&]() {
      bestWidth = candidate.width;
      bestHeight = candidate.height;
      bestFrameRate = candidate.fps;
      bestVideoType = candidate.type;
      bestformatIndex = i;
    };
    if (!Passes(candidate.height, bestHeight, requested.height)) continue;
    if (candidate.height != bestHeight) {
      take();
      continue;
    }
    if (!Passes(candidate.width, bestWidth, requested.width)) continue;
    if (candidate.width != bestWidth) {
      take();
      continue;
    }
    if (!Passes(candidate.fps, bestFrameRate, requested.fps)) continue;
    if (candidate.fps != bestFrameRate && bestFrameRate < requested.fps) {
      bestFrameRate = candidate.fps;
      bestVideoType = candidate.type;
      bestformatIndex = i;
      continue;
    }
    // Same size and a frame rate as good: prefer the requested type or a plain YUV one, then an
    // exact size at a sufficient rate (which moves the index alone).
    if (bestVideoType != requested.type && requested.type != VideoType::Unknown &&
        (candidate.type == requested.type || candidate.type == VideoType::I420 ||
         candidate.type == VideoType::YUY2 || candidate.type == VideoType::YV12)) {
      bestVideoType = candidate.type;
      bestformatIndex = i;
    }
    if (candidate.width == requested.width && candidate.height == requested.height &&
        candidate.fps >= requested.fps) {
      bestformatIndex = i;
    }
  }

  DiagnosticAt(Verbose, "device_info_impl", 336, "Best camera format: ", bestWidth, "x", bestHeight, "@",
               bestFrameRate, "fps, color format: ", static_cast<int>(bestVideoType));
  if (_logFile) {
    WriteDailyLogLine(_logFile, "GetBestMatchedCapability", 343,
                      "[Q17Device]::GetBestMatchedCapability: Best camera format: bestWidth=%d "
                      "bestHeight=%d bestFrameRate=%d bestVideoType=%d. uuid=%s \n",
                      bestWidth, bestHeight, bestFrameRate, static_cast<int>(bestVideoType), deviceUniqueIdUTF8);
  }
  if (bestformatIndex < 0) {
    if (_logFile) {
      WriteDailyLogLine(_logFile, "GetBestMatchedCapability", 349,
                        "[Q17Device]::GetBestMatchedCapability: Matched Capability error, bestformatIndex=%d. uuid=%s \n",
                        bestformatIndex, deviceUniqueIdUTF8);
    }
    return -1;
  }

  resulting = _capabilityList[bestformatIndex];
  if (_logFile) {
    WriteDailyLogLine(_logFile, "GetBestMatchedCapability", 360,
                      "[Q17Device]::GetBestMatchedCapability: Matched end.formatidx=%d cap.width=%d "
                      "cap.height=%d cap.fps=%d cap.type=%d. uuid=%s \n",
                      bestformatIndex, resulting.width, resulting.height, resulting.fps,
                      static_cast<int>(resulting.type), deviceUniqueIdUTF8);
  }
  return bestformatIndex;
}

}  // namespace q17
