#include "modules/video_capture/video_capture_impl.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "api/video/i420_frame_buffer.h"
#include "base/clock.h"
#include "base/diagnostic_log.h"
#include "base/trace_hooks.h"
#include "libyuv/convert.h"
#include "libyuv/rotate.h"
#include "modules/video_capture/daily_log_file.h"

namespace q17 {
namespace {

constexpr char kTraceCategory[] = "q17";
constexpr char kIncomingFrameEvent[] = "VC::IncomingFrame";
constexpr unsigned char kTraceArgInt64 = 3;

// How often a frame held back for a waiting host call yields before it sleeps between looks.
constexpr int kYieldTurnsBeforeSleeping = 64;

// Above this many pixels some fixed-length format's 32-bit frame length wraps (four bytes a
// pixel reach 2^32), so the length check could pass a buffer far shorter than the picture.
constexpr int64_t kMaxFramePixels = (int64_t{1} << 30) - 1;

// Where the trace category's enabled flag lives: asked once per process, read for every frame.
const unsigned char* TraceCategoryEnabled() {
  static const unsigned char* const enabled = QueryTraceCategory(kTraceCategory);
  return enabled;
}

// The begin and end events of one frame's intake, when tracing is enabled.
class IncomingFrameTraceSpan {
 public:
  explicit IncomingFrameTraceSpan(int64_t captureTime) : _enabled(TraceCategoryEnabled()) {
    if (*_enabled == 0) return;
    const char* names[] = {"capture_time"};
    const unsigned char types[] = {kTraceArgInt64};
    const uint64_t values[] = {static_cast<uint64_t>(captureTime)};
    EmitTraceEvent('B', _enabled, kIncomingFrameEvent, 0, 1, names, types, values, 0);
    _open = true;
  }
  ~IncomingFrameTraceSpan() {
    if (_open && *_enabled != 0) {
      EmitTraceEvent('E', _enabled, kIncomingFrameEvent, 0, 0, nullptr, nullptr, nullptr, 0);
    }
  }
  IncomingFrameTraceSpan(const IncomingFrameTraceSpan&) = delete;
  IncomingFrameTraceSpan& operator=(const IncomingFrameTraceSpan&) = delete;

 private:
  const unsigned char* _enabled;
  bool _open = false;
};

libyuv::RotationMode AppliedRotationMode(bool applyRotation, FrameRotation rotation) {
  if (!applyRotation) return libyuv::kRotate0;
  switch (rotation) {
    case 90: return libyuv::kRotate90;
    case 180: return libyuv::kRotate180;
    case 270: return libyuv::kRotate270;
    default: return libyuv::kRotate0;
  }
}

}  // namespace

// The capture lock is asked for only once this thread counts as waiting, and the count drops as
// soon as the lock is held: frames held back in the meantime then queue on the lock behind it.
VideoCaptureImpl::HostCaptureLockHold::HostCaptureLockHold(VideoCaptureImpl* module)
    : _hold((module->_hostLockWaiters.fetch_add(1), &module->_captureLock)) {
  module->_hostLockWaiters.fetch_sub(1);
}

VideoCaptureImpl::VideoCaptureImpl()
    : _deviceId(nullptr),
      _requestedCapability{},
      _frameSink(nullptr),
      _frameRotation(0),
      _applyRotation(false),
      _frameDeliveryOpen(true),
      _hostLockWaiters(0),
      _logFile(nullptr) {
  _logFile = OpenDailyLogFile(DailyLogKind::kCapture);
  _requestedCapability.width = 640;
  _requestedCapability.height = 480;
  _requestedCapability.fps = 30;
  _requestedCapability.type = VideoType::I420;
  if (_logFile) {
    WriteDailyLogLine(_logFile, "VideoCaptureImpl", 147,
                      "[Q17Capture]::VideoCaptureImpl: Create success. _requestedCapability parameter: "
                      "width=%d height=%d fps=%d type=%d \n",
                      _requestedCapability.width, _requestedCapability.height,
                      _requestedCapability.fps, static_cast<int>(_requestedCapability.type));
  }
}

VideoCaptureImpl::~VideoCaptureImpl() {
  {
    HostCaptureLockHold hold(this);
    _frameSink = nullptr;
  }
  SetDeviceId(nullptr);
  CloseDailyLogFile(_logFile);
  _logFile = nullptr;
}

bool VideoCaptureImpl::SetDeviceId(const char* deviceUniqueIdUTF8) {
  free(_deviceId);
  _deviceId = nullptr;
  if (deviceUniqueIdUTF8 == nullptr) return true;
  const size_t size = strlen(deviceUniqueIdUTF8) + 1;
  _deviceId = static_cast<char*>(malloc(size));
  if (_deviceId == nullptr) return false;
  memcpy(_deviceId, deviceUniqueIdUTF8, size);
  return true;
}

void VideoCaptureImpl::CloseFrameDelivery() {
  // Closed before the lock is asked for: every frame that arrives from now on turns back without
  // contending for it, so taking the lock waits only for the frame that holds it now.
  _frameDeliveryOpen.store(false);
  ScopedCriticalSection waitForFrameInFlight(&_captureLock);
}

void VideoCaptureImpl::OpenFrameDelivery() { _frameDeliveryOpen.store(true); }

void VideoCaptureImpl::RegisterCaptureDataCallbackFun(CaptureDataCallbackFun callback) {
  HostCaptureLockHold hold(this);
  _captureDataCallbackFun = std::move(callback);
  if (_logFile) {
    WriteDailyLogLine(_logFile, "RegisterCaptureDataCallbackFun", 174,
                      "[Q17Capture]::RegisterCaptureDataCallbackFun: success, address %s \n",
                      _captureDataCallbackFun ? "is existed" : "is nullptr");
  }
}

void VideoCaptureImpl::RegisterCaptureDataCallback(FrameSink* sink) {
  HostCaptureLockHold hold(this);
  _frameSink = sink;
  if (_logFile) {
    WriteDailyLogLine(_logFile, "RegisterCaptureDataCallback", 184,
                      "[Q17Capture]::RegisterCaptureDataCallback: success, address=%p \n",
                      static_cast<const void*>(sink));
  }
}

void VideoCaptureImpl::DeregisterFrameSink() {
  HostCaptureLockHold hold(this);
  _frameSink = nullptr;
}

int32_t VideoCaptureImpl::StartCapture(const VideoCaptureCapability& capability) {
  _requestedCapability = capability;
  return -1;
}

int32_t VideoCaptureImpl::StopCapture() { return -1; }

const char* VideoCaptureImpl::CurrentDeviceId() const { return _deviceId; }

bool VideoCaptureImpl::CaptureStarted() { return false; }

int32_t VideoCaptureImpl::GetRequestedCapability(VideoCaptureCapability& capability) { return -1; }

int32_t VideoCaptureImpl::SetFrameRotation(FrameRotation rotation) {
  HostCaptureLockHold hold(this);
  _frameRotation = rotation;
  return 0;
}

bool VideoCaptureImpl::SetRotationApplied(bool enable) {
  _applyRotation.store(enable, std::memory_order_relaxed);
  return true;
}

bool VideoCaptureImpl::IsRotationApplied() { return _applyRotation.load(std::memory_order_relaxed); }

int32_t VideoCaptureImpl::CheckIfHasCrossbarBoxAndShow(const char* deviceUniqueIdUTF8, bool bShow,
                                                       HWND parentWindow) {
  return 0;
}

int32_t VideoCaptureImpl::IncomingFrame(uint8_t* videoFrame, size_t videoFrameLength,
                                        const VideoCaptureCapability& frameInfo, int64_t captureTime) {
  // A frame that arrives while the graph is being stopped or rebuilt is dropped unseen: first
  // without the lock, so that a closer waiting for it is not overtaken, then again under it, for
  // a frame that read "open" just before delivery closed.
  if (!_frameDeliveryOpen.load()) return -1;
  // A host call waiting for the lock goes first (see HostCaptureLockHold). Yielding at once
  // serves a waiter of the same priority; sleeping after a while also serves a lower one.
  for (int turns = 0; _hostLockWaiters.load() != 0; ++turns) {
    if (!_frameDeliveryOpen.load()) return -1;
    Sleep(turns < kYieldTurnsBeforeSleeping ? 0 : 1);
  }
  ScopedCriticalSection hold(&_captureLock);
  if (!_frameDeliveryOpen.load()) return -1;
  if (_logFile) WriteDailyLogLine(_logFile, "IncomingFrame", 226, "[Q17Capture]::IncomingFrame: in \n");
  IncomingFrameTraceSpan span(captureTime);
  if (_logFile) {
    WriteDailyLogLine(_logFile, "IncomingFrame", 234, "[Q17Capture]::IncomingFrame: capture_time=%lld \n",
                      static_cast<long long>(captureTime));
  }

  const int32_t width = frameInfo.width;
  const int32_t height = frameInfo.height;
  const VideoType type = frameInfo.type;
  // In 64 bits: the height of the lowest 32-bit value has no 32-bit absolute value.
  const int64_t absHeight64 = height < 0 ? -int64_t{height} : int64_t{height};
  const bool sizeInRange =
      absHeight64 <= INT32_MAX && absHeight64 * (width > 0 ? width : 0) <= kMaxFramePixels;
  const int32_t absHeight = sizeInRange ? static_cast<int32_t>(absHeight64) : 0;

  // Only a format with a fixed length can have one that wraps; the others (no known format)
  // expect 0 bytes whatever the size, and an oversized one is left to the converter to refuse.
  const bool fixedLength = FrameByteSize(type, 1, 1) != 0;
  if (type != VideoType::MJPEG && ((fixedLength && !sizeInRange) ||
                                   FrameByteSize(type, width, absHeight) != videoFrameLength)) {
    DiagnosticAt(Error, "video_capture_impl", 239, "Wrong incoming frame length.");
    if (_logFile) {
      WriteDailyLogLine(_logFile, "IncomingFrame", 241,
                        "[Q17Capture]::IncomingFrame: Wrong incoming frame length, type=%d width=%d "
                        "height=%d frameLen=%d \n",
                        static_cast<int>(type), width, height, static_cast<int>(videoFrameLength));
    }
    return -1;
  }

  // One reading, so that one frame sees one value throughout.
  const bool applyRotation = _applyRotation.load(std::memory_order_relaxed);
  const bool swapSides = applyRotation && (_frameRotation == 90 || _frameRotation == 270);
  const int32_t targetWidth = swapSides ? absHeight : width;
  const int32_t targetHeight = swapSides ? width : absHeight;

  // An out-of-range motion-JPEG size never reaches the decoder: rejected as not convertible.
  // So is packed 4:2:2 of an odd width: the converter reads its rows at the even width, one
  // pixel pair further than the length checked above holds.
  const bool packed422 = type == VideoType::YUY2 || type == VideoType::UYVY;
  int conversionResult = -1;
  RefPtr<I420FrameBuffer> buffer;
  if (sizeInRange && !(packed422 && (width & 1) != 0)) {
    // In 64 bits: an empty picture may still be declared at the widest 32-bit width.
    const int32_t chromaStride = static_cast<int32_t>((int64_t{targetWidth} + 1) / 2);
    buffer = CreateI420FrameBuffer(targetWidth, targetHeight, targetWidth, chromaStride, chromaStride);
    conversionResult = libyuv::ConvertToI420(
        videoFrame, videoFrameLength, buffer->MutableYPlane(), buffer->YStride(),
        buffer->MutableUPlane(), buffer->UStride(), buffer->MutableVPlane(), buffer->VStride(), 0, 0,
        width, height, width, absHeight, AppliedRotationMode(applyRotation, _frameRotation),
        VideoTypeToFourCC(type));
  }
  // A positive answer (an undecodable or differently sized motion-JPEG picture, no memory for the
  // rotation) leaves the buffer without a picture: rejected like a refusal.
  if (conversionResult != 0) {
    DiagnosticAt(Error, "video_capture_impl", 296, "Failed to convert capture frame from type ",
                 static_cast<int>(type), "to I420.");
    if (_logFile) {
      WriteDailyLogLine(_logFile, "IncomingFrame", 299,
                        "[Q17Capture]::IncomingFrame: Failed to convert capture frame from type, "
                        "type=%d width=%d height=%d frameLen=%d to I420\n",
                        static_cast<int>(type), width, height, static_cast<int>(videoFrameLength));
    }
    return -1;
  }

  CapturedFrame frame = CapturedFrameBuilder()
                            .SetBuffer(buffer)
                            .SetRtpTimestamp(0)
                            .SetTimestampMillis(ClockMillis())
                            .SetRotation(applyRotation ? 0 : _frameRotation)
                            .Build();
  frame.set_capture_time(captureTime);

  if (_frameSink != nullptr) _frameSink->OnCapturedFrame(frame);

  int32_t result = 0;
  if (_captureDataCallbackFun) {
    result = _captureDataCallbackFun(videoFrame, videoFrameLength, frameInfo, captureTime);
  }
  return result;
}

}  // namespace q17
