#include "modules/video_capture/windows/video_capture_ds.h"

#include <dvdmedia.h>

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

#include "base/diagnostic_log.h"
#include "modules/video_capture/daily_log_file.h"
#include "modules/video_capture/windows/help_functions_ds.h"

namespace q17 {
namespace {

constexpr char kSourceFile[] = "video_capture_ds";

constexpr size_t kMaxDeviceIdLength = 1024;
constexpr HRESULT kDeviceInUse = static_cast<HRESULT>(0x800705AA);  // ERROR_NO_SYSTEM_RESOURCES
constexpr HRESULT kDeviceBusy = static_cast<HRESULT>(0x80070004);   // ERROR_TOO_MANY_OPEN_FILES
constexpr DWORD kGetStateTimeoutMs = 1000;

constexpr int32_t kStandardWidth = 640;
constexpr int32_t kStandardHeight = 360;
constexpr int32_t kHighDefinitionWidth = 1280;
constexpr int32_t kHighDefinitionHeight = 720;
constexpr int32_t kWidthBandLow = 641;
constexpr int32_t kWidthBandHigh = 959;
constexpr int32_t kDefaultFrameRate = 30;
constexpr double kFrameIntervalUnitsPerSecond = 10000000.0;

// Devices that must not be offered high-definition modes, searched in this order.
constexpr const char* kNoHighDefinitionDevices[] = {
    "vid_0bda&pid_58b0", "vid_0c45&pid_6340",     "vid_eba4&pid_7585", "pci#ven_1a0a&dev_6202",
    "vid_1bcf&pid_2620", "MAXHUB Smart Camera",   "vid_0603&pid_3140", "vid_04f2&pid_b541",
    "vid_5986&pid_06b0", "vid_1871&pid_01f0",     "vid_0c45&pid_64ce", "vid_05ac&pid_8514",
    "vid_04f2&pid_b681"};
constexpr char kSpecialDevice[] = "QP0204 USB";
constexpr char kMotionJpegOnlyDevice[] = "vid_0603&pid_8612";

// The frame interval lies at the same place in both video format blocks.
constexpr size_t kFrameIntervalOffset = offsetof(VIDEOINFOHEADER, AvgTimePerFrame);
static_assert(kFrameIntervalOffset == offsetof(VIDEOINFOHEADER2, AvgTimePerFrame),
              "both headers keep the frame interval at one offset");
constexpr size_t kFrameIntervalEnd = kFrameIntervalOffset + sizeof(REFERENCE_TIME);

// The crossbar search borrows the address of the capture filter field as a plain interface
// pointer: the holder is a standard-layout class whose only member is that pointer, so the two
// addresses are interchangeable.
static_assert(std::is_standard_layout<ComPtr<IBaseFilter>>::value &&
                  sizeof(ComPtr<IBaseFilter>) == sizeof(IBaseFilter*),
              "ComPtr must be exactly one interface pointer");

bool Holds(const char* text, const char* part) { return strstr(text, part) != nullptr; }

bool HoldsNoHighDefinitionDevice(const char* deviceId) {
  for (const char* device : kNoHighDefinitionDevices) {
    if (Holds(deviceId, device)) return true;
  }
  return false;
}

// The five-field test: any of width, height, fps, type or the interlace flag differs.
bool CapabilitiesDiffer(const VideoCaptureCapability& a, const VideoCaptureCapability& b) {
  return a.width != b.width || a.height != b.height || a.fps != b.fps || a.type != b.type ||
         a.isInterlaced != b.isInterlaced;
}

bool IsDvSubtype(const GUID& subtype) {
  return IsEqualGUID(subtype, MEDIASUBTYPE_dvsl) || IsEqualGUID(subtype, MEDIASUBTYPE_dvsd) ||
         IsEqualGUID(subtype, MEDIASUBTYPE_dvhd);
}

// The format block's frame interval, when the block really reaches that far; a driver's type
// without a block, or with one cut short, yields null and is never written to.
REFERENCE_TIME* FrameIntervalOf(AM_MEDIA_TYPE* mediaType) {
  if (mediaType == nullptr || mediaType->pbFormat == nullptr || mediaType->cbFormat < kFrameIntervalEnd) {
    return nullptr;
  }
  if (IsEqualGUID(mediaType->formattype, FORMAT_VideoInfo2)) {
    return &reinterpret_cast<VIDEOINFOHEADER2*>(mediaType->pbFormat)->AvgTimePerFrame;
  }
  return &reinterpret_cast<VIDEOINFOHEADER*>(mediaType->pbFormat)->AvgTimePerFrame;
}

}  // namespace

VideoCaptureDS::VideoCaptureDS()
    : _supportHD(true), _dsLogFile(nullptr), _outputConnected(false), _graphSettled(true) {
  _dsLogFile = OpenDailyLogFile(DailyLogKind::kCapture);
}

VideoCaptureDS::~VideoCaptureDS() {
  // Like a stop: frames that still arrive while the graph winds down are not delivered.
  CloseFrameDelivery();
  if (_mediaControl) {
    _mediaControl->Pause();
    StopGraph();
  }
  if (_graphBuilder) {
    if (sink_filter_) _graphBuilder->RemoveFilter(sink_filter_.Get());
    if (_captureFilter) _graphBuilder->RemoveFilter(_captureFilter.Get());
    if (_dvFilter) _graphBuilder->RemoveFilter(_dvFilter.Get());
  }
  CloseDailyLogFile(_dsLogFile);
  _dsLogFile = nullptr;
  _inputSendPin.Reset();
  _outputCapturePin.Reset();
  _captureFilter.Reset();
  _dvFilter.Reset();
  _mediaControl.Reset();
  _inputDvPin.Reset();
  _outputDvPin.Reset();
  _graphBuilder.Reset();
  sink_filter_.Reset();
  // _dsInfo goes with the members, then the base destructor runs.
}

int32_t VideoCaptureDS::Init(const char* deviceUniqueIdUTF8) {
  WriteDailyLogLine(_dsLogFile, "Init", 127, "[Q17Capture]::Init: Capture Device begin. uuid=%s \n",
                    deviceUniqueIdUTF8);
  if (strlen(deviceUniqueIdUTF8) > kMaxDeviceIdLength) {
    WriteDailyLogLine(_dsLogFile, "Init", 131, "[Q17Capture]::Init: deviceUniqueIdUTF8 len > 1024.\n");
    return -9;
  }
  // Without a copy of the id there is nothing to look the device up by.
  if (!SetDeviceId(deviceUniqueIdUTF8)) return -1;

  if (_dsInfo.Init() != 0) {
    WriteDailyLogLine(_dsLogFile, "Init", 140, "[Q17Capture]::Init: _dsInfo.Init() err.\n");
    return -1;
  }
  WriteDailyLogLine(_dsLogFile, "Init", 143, "[Q17Capture]::Init: _dsInfo.Init() success. \n");

  _captureFilter = ComPtr<IBaseFilter>::Adopt(_dsInfo.GetDeviceFilter(_deviceId));
  if (!_captureFilter) {
    DiagnosticAt(Info, kSourceFile, 149, "Failed to create capture filter.");
    WriteDailyLogLine(_dsLogFile, "Init", 149, "[Q17Capture]::Init: Failed to create capture filter.\n");
    return -2;
  }
  WriteDailyLogLine(_dsLogFile, "Init", 153, "[Q17Capture]::Init: _dsInfo.GetDeviceFilter() success. \n");

  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                _graphBuilder.ReceiveVoid());
  if (FAILED(hr)) {
    DiagnosticAt(Info, kSourceFile, 162, "Failed to create graph builder.");
    WriteDailyLogLine(_dsLogFile, "Init", 162, "[Q17Capture]::Init: Failed to create graph builder. hr=%p\n",
                      DailyLogCode(hr));
    return -3;
  }
  WriteDailyLogLine(_dsLogFile, "Init", 167,
                    "[Q17Capture]::Init: CoCreateInstance(CLSCTX_INPROC_SERVER) success. \n");

  hr = _graphBuilder.As(IID_IMediaControl, &_mediaControl);
  if (FAILED(hr)) {
    DiagnosticAt(Info, kSourceFile, 175, "Failed to create media control builder.");
    WriteDailyLogLine(_dsLogFile, "Init", 175,
                      "[Q17Capture]::Init: Failed to create media control builder. hr=%p\n", DailyLogCode(hr));
    return -4;
  }
  WriteDailyLogLine(_dsLogFile, "Init", 181,
                    "[Q17Capture]::Init: _graphBuilder->QueryInterface(IID_IMediaControl, (void**)&_mediaControl) "
                    "success. \n");

  hr = _graphBuilder->AddFilter(_captureFilter.Get(), CAPTURE_FILTER_NAME);
  if (FAILED(hr)) {
    DiagnosticAt(Info, kSourceFile, 189, "Failed to add the capture device to the graph.");
    WriteDailyLogLine(_dsLogFile, "Init", 189,
                      "[Q17Capture]::Init: Failed to add the capture device to the graph. hr=%p\n",
                      DailyLogCode(hr));
    return -5;
  }
  WriteDailyLogLine(_dsLogFile, "Init", 194,
                    "[Q17Capture]::Init: _graphBuilder->AddFilter(_captureFilter, CAPTURE_FILTER_NAME) success. \n");

  _outputCapturePin = ComPtr<IPin>::Adopt(GetOutputPin(_captureFilter.Get(), PIN_CATEGORY_CAPTURE));
  if (!_outputCapturePin) {
    DiagnosticAt(Info, kSourceFile, 200, "Failed to get output capture pin");
    WriteDailyLogLine(_dsLogFile, "Init", 200, "[Q17Capture]::Init: Failed to get output capture pin.\n");
    return -6;
  }
  WriteDailyLogLine(_dsLogFile, "Init", 205,
                    "[Q17Capture]::Init:  GetOutputPin(_captureFilter, PIN_CATEGORY_CAPTURE) success. \n");

  // The filter's first reference is the one this field takes.
  sink_filter_ = ComPtr<SinkFilter>(new ComRefCounted<SinkFilter>(this));
  hr = _graphBuilder->AddFilter(sink_filter_.Get(), SINK_FILTER_NAME);
  if (FAILED(hr)) {
    DiagnosticAt(Info, kSourceFile, 216, "Failed to add the send filter to the graph.");
    WriteDailyLogLine(_dsLogFile, "Init", 216,
                      "[Q17Capture]::Init: Failed to add the send filter to the graph. hr=%p\n", DailyLogCode(hr));
    return -7;
  }
  WriteDailyLogLine(_dsLogFile, "Init", 221,
                    "[Q17Capture]::Init:  _graphBuilder->AddFilter(sink_filter_, SINK_FILTER_NAME) success. \n");

  _inputSendPin = ComPtr<IPin>::Adopt(GetInputPin(sink_filter_.Get()));
  if (!_inputSendPin) {
    DiagnosticAt(Info, kSourceFile, 227, "Failed to get input send pin");
    WriteDailyLogLine(_dsLogFile, "Init", 227, "[Q17Capture]::Init: Failed to get input send pin.\n");
    return -8;
  }
  WriteDailyLogLine(_dsLogFile, "Init", 231, "[Q17Capture]::Init: GetInputPin(sink_filter_) success. \n");

  const int32_t result = SetCameraOutput(_requestedCapability);
  if (result != 0) {
    WriteDailyLogLine(_dsLogFile, "Init", 238, "[Q17Capture]::Init: SetCameraOutput() Failed. ret=%d \n", result);
    return result;
  }
  WriteDailyLogLine(_dsLogFile, "Init", 243,
                    "[Q17Capture]::Init: SetCameraOutput(_requestedCapability) success. \n");

  hr = _mediaControl->Pause();
  if (hr == kDeviceInUse) {
    DiagnosticAt(Info, kSourceFile, 255, "Camera occupied.");
    WriteDailyLogLine(_dsLogFile, "Init", 255,
                      "[Q17Capture]::StartCapture: Failed to start the Capture .Camera occupied . hr=%p\n",
                      DailyLogCode(hr));
    _supportHD = false;
    _graphSettled = false;
    return CameraOccupied;
  }
  if (FAILED(hr)) {
    DiagnosticAt(Info, kSourceFile, 266, "Failed to Pause the Capture device. Is it already occupied? ", hr);
    WriteDailyLogLine(_dsLogFile, "Init", 266,
                      "[Q17Capture]::Init: Failed to Pause the Capture device. Is it already occupied. hr=%p\n",
                      DailyLogCode(hr));
    return -10;
  }
  DiagnosticAt(Info, kSourceFile, 272, "Capture device '", deviceUniqueIdUTF8, "' initialized.");
  WriteDailyLogLine(_dsLogFile, "Init", 272, "[Q17Capture]::Init: Capture Device end. uuid=%s \n",
                    deviceUniqueIdUTF8);
  return 0;
}

int32_t VideoCaptureDS::StartCapture(const VideoCaptureCapability& capability) {
  ScopedCriticalSection control(&_controlLock);
  // Every change of _requestedCapability is made under the control lock held here, so it is read
  // without the capture lock, which a running capture's streaming thread retakes frame after frame.
  WriteDailyLogLine(_dsLogFile, "StartCapture", 280, "[Q17Capture]::StartCapture: begin. uuid = %s\n",
                    _deviceId);
  if (!_graphSettled) {
    // A refused state change may have left the filters apart (see StopGraph): the graph is
    // paused, which reaches every filter also when it counts itself stopped, and stopped again.
    // Nothing streams into the host meanwhile: delivery closes first.
    CloseFrameDelivery();
    _mediaControl->Pause();
    const HRESULT stopped = StopGraph();
    if (FAILED(stopped)) {
      // The graph still refuses to stop: running it now would report a start without frames.
      ReportRunFailure(stopped);
      return -7;
    }
  }
  // A failed configuration is no configuration: the same request builds the output again.
  const bool reconfigure = !_outputConnected || CapabilitiesDiffer(capability, _requestedCapability);
  if (reconfigure) {
    // From here until the graph runs again no frame is converted: a frame in progress is
    // finished before delivery closes, and the graph is stopped and rebuilt without the lock.
    CloseFrameDelivery();
    DisconnectGraph();
    const int32_t result = SetCameraOutput(capability);
    if (result != 0) {
      WriteDailyLogLine(_dsLogFile, "StartCapture", 288, "[Q17Capture]::StartCapture: SetCameraOutput err. ret=%d \n",
                        result);
      return result;
    }
  }

  OpenFrameDelivery();
  const HRESULT hr = _mediaControl->Run();
  if (hr == kDeviceInUse) {
    DiagnosticAt(Info, kSourceFile, 302, "Camera occupied.");
    WriteDailyLogLine(_dsLogFile, "StartCapture", 302,
                      "[Q17Capture]::StartCapture: Failed to start the Capture .Camera occupied . hr=%p\n",
                      DailyLogCode(hr));
    _graphSettled = false;
    return CameraOccupied;
  }
  if (FAILED(hr)) {
    ReportRunFailure(hr);
    _graphSettled = false;
    _supportHD = false;
    return -7;
  }
  WriteDailyLogLine(_dsLogFile, "StartCapture", 323, "[Q17Capture]::StartCapture: end. uuid = %s\n", _deviceId);
  return 0;
}

int32_t VideoCaptureDS::StopCapture() {
  WriteDailyLogLine(_dsLogFile, "StopCapture", 329, "[Q17Capture]::StopCapture: begin. uuid = %s\n", _deviceId);
  ScopedCriticalSection control(&_controlLock);
  // Closed before the graph is asked to stop, so that nothing is delivered after this returns
  // whatever the graph answers, and the streaming thread never waits for a lock held here.
  CloseFrameDelivery();
  const HRESULT hr = StopGraph();
  if (FAILED(hr)) {
    DiagnosticAt(Info, kSourceFile, 337, "Failed to stop the capture graph. ", hr);
    WriteDailyLogLine(_dsLogFile, "StopCapture", 337,
                      "[Q17Capture]:StopCapture: Failed to stop the capture graph. hr=%p \n", DailyLogCode(hr));
    return -8;
  }
  WriteDailyLogLine(_dsLogFile, "StopCapture", 341, "[Q17Capture]::StopCapture: end. uuid = %s\n", _deviceId);
  return 0;
}

void VideoCaptureDS::ReportRunFailure(HRESULT hr) {
  DiagnosticAt(Info, kSourceFile, 316, "Failed to run the Capture device.");
  WriteDailyLogLine(_dsLogFile, "StartCapture", 316,
                    "[Q17Capture]::StartCapture: Failed to run the Capture device. hr=%p\n", DailyLogCode(hr));
}

HRESULT VideoCaptureDS::StopGraph() {
  const HRESULT hr = _mediaControl->Stop();
  // A graph that refused a pause may count itself stopped while the sink, which it paused
  // first, is not, and then passes no stop on; a graph whose device refused to stop may count
  // itself stopped with the device still running. The sink is stopped here whatever the graph
  // did, so that its pin can be disconnected, and a failed stop leaves the graph unsettled: the
  // next start pauses and stops it again before it runs it.
  if (sink_filter_) sink_filter_->Stop();
  _graphSettled = SUCCEEDED(hr);
  return hr;
}

bool VideoCaptureDS::CaptureStarted() {
  WriteDailyLogLine(_dsLogFile, "CaptureStarted", 347, "[Q17Capture]::CaptureStarted: begin. uuid = %s\n",
                    _deviceId);
  OAFilterState state = State_Stopped;
  const HRESULT hr = _mediaControl->GetState(kGetStateTimeoutMs, &state);
  if (hr != S_OK && hr != VFW_S_CANT_CUE) {
    DiagnosticAt(Info, kSourceFile, 355, "Failed to get the CaptureStarted status");
    WriteDailyLogLine(_dsLogFile, "CaptureStarted", 355,
                      "[Q17Capture]:CaptureStarted: Failed to get the CaptureStarted status. hr=%p \n",
                      DailyLogCode(hr));
  }
  const bool running = state == State_Running;
  DiagnosticAt(Info, kSourceFile, 359, "CaptureStarted ", state);
  WriteDailyLogLine(_dsLogFile, "CaptureStarted", 359,
                    "[Q17Capture]::CaptureStarted: state=%d, return=%d end. uuid = %s\n", static_cast<int>(state),
                    running ? 1 : 0, _deviceId);
  return running;
}

int32_t VideoCaptureDS::GetRequestedCapability(VideoCaptureCapability& capability) {
  HostCaptureLockHold hold(this);
  capability = _requestedCapability;
  return 0;
}

int32_t VideoCaptureDS::CheckIfHasCrossbarBoxAndShow(const char* deviceUniqueIdUTF8, bool bShow,
                                                     HWND parentWindow) {
  if (_captureFilter) _dsInfo.SetLiveCaptureFilter(reinterpret_cast<IBaseFilter**>(&_captureFilter));
  return _dsInfo.CheckIfHasCrossbarBoxAndShow(deviceUniqueIdUTF8, bShow, parentWindow);
}

void VideoCaptureDS::StoreRequestedCapability(const VideoCaptureCapability& capability) {
  HostCaptureLockHold hold(this);
  _requestedCapability = capability;
}

int32_t VideoCaptureDS::SetCameraOutput(const VideoCaptureCapability& requestedCapability) {
  WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 391,
                    "[Q17Capture]::SetCameraOutput: begin. RequestCapability width=%d height=%d fps=%d "
                    "format=%d , uuid = %s\n",
                    requestedCapability.width, requestedCapability.height, requestedCapability.fps,
                    static_cast<int>(requestedCapability.type), _deviceId);
  // The argument may be _requestedCapability itself; its frame rate is read again below, and
  // nothing here changes a frame rate, so this copy answers for both reads.
  const int32_t argumentFps = requestedCapability.fps;
  VideoCaptureCapability matched{};
  // The request as the rules and lookups adjust it; every lookup asks for it, and it becomes
  // _requestedCapability on every return, so that a concurrent reader sees the previous record
  // or this call's final one, never a step in between.
  VideoCaptureCapability requested = requestedCapability;
  class StoreOnReturn {
   public:
    StoreOnReturn(VideoCaptureDS* module, const VideoCaptureCapability* value) : _module(module), _value(value) {}
    ~StoreOnReturn() { _module->StoreRequestedCapability(*_value); }
    StoreOnReturn(const StoreOnReturn&) = delete;
    StoreOnReturn& operator=(const StoreOnReturn&) = delete;

   private:
    VideoCaptureDS* _module;
    const VideoCaptureCapability* _value;
  } storeOnReturn(this, &requested);
  // Whatever happens below, the pins stay unconnected unless this call connects them.
  _outputConnected = false;
  auto setRequestedSize = [&](int32_t width, int32_t height) {
    requested.width = width;
    requested.height = height;
  };
  auto lookUp = [&]() { return _dsInfo.GetBestMatchedCapability(_deviceId, requested, matched); };

  if (HoldsNoHighDefinitionDevice(_deviceId)) {
    _supportHD = false;
    DiagnosticAt(Info, kSourceFile, 422, "device id: ", _deviceId, ", support HD:", 0);
    WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 422, "[Q17Capture]::SetCameraOutput: support HD = %d\n", 0);
  }
  if (Holds(_deviceId, kSpecialDevice)) {
    DiagnosticAt(Info, kSourceFile, 429, "This just a special device.");
    WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 429, "[Q17Capture]:SetCameraOutput: This just a special device.\n");
  }
  if (Holds(_deviceId, kMotionJpegOnlyDevice)) {
    DiagnosticAt(Info, kSourceFile, 438,
                 "the kind of device only support mjpeg\xEF\xBF\xBD\xEF\xBF\xBD"
                 "device id: ",
                 _deviceId);
    WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 438,
                      "[Q17Capture]::SetCameraOutput: the kind of device only support mjpeg\xEF\xBF\xBD\xEF\xBF\xBD"
                      "device id = %s\n",
                      _deviceId);
    requested.type = VideoType::MJPEG;
  }

  int32_t index;
  bool highDefinitionAttempt;
  if (!_supportHD) {
    setRequestedSize(kStandardWidth, kStandardHeight);
    highDefinitionAttempt = true;
  } else {
    highDefinitionAttempt = requested.width == kStandardWidth && requested.height == kStandardHeight;
  }
  if (highDefinitionAttempt) {
    if (_supportHD) setRequestedSize(kHighDefinitionWidth, kHighDefinitionHeight);
    index = lookUp();
    if (index >= 0 && matched.fps >= requested.fps) {
      DiagnosticAt(Info, kSourceFile, 472, "GetBestMatchedCapability switch from 640x360 to 1280x720.");
      WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 472,
                        "[Q17Capture]:SetCameraOutput: GetBestMatchedCapability switch from 640x360 to 1280x720.\n");
    } else {
      setRequestedSize(kStandardWidth, kStandardHeight);
      index = lookUp();
      if (index < 0) {
        DiagnosticAt(Error, kSourceFile, 463, "GetBestMatchedCapability error. ");
        WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 463,
                          "[Q17Capture]:SetCameraOutput: GetBestMatchedCapability error.\n");
        return -11;
      }
    }
  } else {
    index = lookUp();
    if (index < 0) {
      DiagnosticAt(Error, kSourceFile, 479, "GetBestMatchedCapability error.");
      WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 479,
                        "[Q17Capture]:SetCameraOutput: GetBestMatchedCapability error.\n");
      return -12;
    }
  }
  WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 486,
                    "[Q17Capture]::SetCameraOutput: Capture parameter: idx=%d, Get MatchedCapability width=%d "
                    "height=%d fps=%d format=%d \n",
                    index, matched.width, matched.height, matched.fps, static_cast<int>(matched.type));

  if (matched.width >= kWidthBandLow && matched.width <= kWidthBandHigh) {
    DiagnosticAt(Info, kSourceFile, 496, "GetBestMatchedCapability switch from ", matched.width, "X", matched.height,
                 " to 640x360.");
    WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 496,
                      "[Q17Capture]::SetCameraOutput: GetBestMatchedCapability switch from %dx??? to  640x360.\n",
                      matched.width);
    setRequestedSize(kStandardWidth, kStandardHeight);
    index = lookUp();
    if (index < 0) {
      DiagnosticAt(Info, kSourceFile, 505, "GetBestMatchedCapability error2. ");
      WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 505,
                        "[Q17Capture]::SetCameraOutput: GetBestMatchedCapability error2.\n");
      return -13;
    }
    WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 513,
                      "[Q17Capture]::SetCameraOutput: Capture parameter: idx=%d, Width in (640, 960) "
                      "MatchedCapability width=%d height=%d fps=%d format=%d \n",
                      index, matched.width, matched.height, matched.fps, static_cast<int>(matched.type));
  }

  index = lookUp();
  if (index < 0) {
    WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 524, "GetBestMatchedCapability error3.\n");
    return -14;
  }
  WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 532,
                    "[Q17Capture]::SetCameraOutput: Capture parameter: idx=%d, Check MatchedCapability width=%d "
                    "height=%d fps=%d format=%d \n",
                    index, matched.width, matched.height, matched.fps, static_cast<int>(matched.type));

  if (matched.fps > argumentFps) {
    matched.fps = argumentFps;
  } else if (matched.fps <= 0) {
    matched.fps = kDefaultFrameRate;
  }

  DirectShowCapability windowsCapability{};
  if (_dsInfo.GetWindowsCapability(index, windowsCapability) != 0) {
    WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 546,
                      "[Q17Capture]::SetCameraOutput: GetWindowsCapability error3.\n");
    return -15;
  }
  WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 556,
                    "[Q17Capture]::SetCameraOutput: Get Windows Capability: idx=%d, windIdx=%d Check "
                    "MatchedCapability width=%d height=%d fps=%d format=%d \n",
                    index, windowsCapability.streamCapsIndex, windowsCapability.width, windowsCapability.height,
                    windowsCapability.fps, static_cast<int>(windowsCapability.type));

  ComPtr<IAMStreamConfig> streamConfig;
  HRESULT hr = _outputCapturePin.As(IID_IAMStreamConfig, &streamConfig);
  if (hr != S_OK) {
    DiagnosticAt(Info, kSourceFile, 569, "Can't get the Capture format settings.");
    WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 569,
                      "[Q17Capture]::SetCameraOutput: Can't get the Capture format settings. hr=%p \n",
                      DailyLogCode(hr));
    return -16;
  }

  AM_MEDIA_TYPE* pmt = nullptr;
  // GetStreamCaps writes a capabilities block of the size the driver reports; without a size
  // the published record's is assumed, and a size beyond any record fails the read.
  int count = 0;
  int reportedSize = 0;
  if (FAILED(streamConfig->GetNumberOfCapabilities(&count, &reportedSize))) reportedSize = 0;
  std::vector<BYTE> streamCaps = StreamCapsBlock(reportedSize);
  hr = streamCaps.empty() ? E_UNEXPECTED
                          : streamConfig->GetStreamCaps(windowsCapability.streamCapsIndex, &pmt, streamCaps.data());
  WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 588,
                    "[Q17Capture]::SetCameraOutput: streamConfig->GetStreamCaps(capability). hr=%p\n",
                    DailyLogCode(hr));
  if (hr != S_OK) {
    // A type handed out with another answer is still the caller's to free.
    ReleaseMediaType(pmt);
    pmt = nullptr;
    hr = streamConfig->GetFormat(&pmt);
    WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 594,
                      "[Q17Capture]::SetCameraOutput: streamConfig->GetFormat(pmt). hr=%p\n", DailyLogCode(hr));
  }

  bool throughDvDecoder = false;
  if (hr == S_OK) {
    REFERENCE_TIME* frameInterval = FrameIntervalOf(pmt);
    const bool setInterval = windowsCapability.canSetFrameRate && matched.fps > 0;
    if (pmt == nullptr || (setInterval && frameInterval == nullptr)) {
      // No type, or a format block that ends before the frame interval: the type is refused
      // and the device's format left alone.
      hr = VFW_E_INVALIDMEDIATYPE;
    } else {
      if (setInterval) {
        *frameInterval = static_cast<REFERENCE_TIME>(kFrameIntervalUnitsPerSecond / matched.fps);
      }
      sink_filter_->SetRequestedCapability(matched);
      WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 616,
                        "[Q17Capture]::SetCameraOutput: sink_filter_->SetRequestedCapability(capability). hr=%p\n",
                        DailyLogCode(0));
      const HRESULT setFormat = streamConfig->SetFormat(pmt);
      WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 622,
                        "[Q17Capture]::SetCameraOutput: streamConfig->SetFormat(pmt). hr=%p\n",
                        DailyLogCode(setFormat));
      throughDvDecoder = IsDvSubtype(pmt->subtype);
    }
  }
  ReleaseMediaType(pmt);
  streamConfig.Reset();

  if (FAILED(hr)) {
    DiagnosticAt(Info, kSourceFile, 636, "Failed to set capture device output format");
    WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 636,
                      "[Q17Capture]::SetCameraOutput: Failed to set capture device output format. hr=%p\n",
                      DailyLogCode(hr));
    return -17;
  }

  const int32_t connected =
      throughDvDecoder ? ConnectDVCamera()
                       : static_cast<int32_t>(_graphBuilder->ConnectDirect(_outputCapturePin.Get(),
                                                                           _inputSendPin.Get(), nullptr));
  if (connected != 0) {
    DiagnosticAt(Info, kSourceFile, 650, "Failed to connect the Capture graph ", connected);
    WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 650,
                      "[Q17Capture]::SetCameraOutput: Failed to connect the Capture graph. hr=%p \n",
                      DailyLogCode(connected));
    return -18;
  }
  _outputConnected = true;
  WriteDailyLogLine(_dsLogFile, "SetCameraOutput", 655, "[Q17Capture]::SetCameraOutput: end. uuid = %s\n",
                    _deviceId);
  return 0;
}

int32_t VideoCaptureDS::DisconnectGraph() {
  WriteDailyLogLine(_dsLogFile, "DisconnectGraph", 661, "[Q17Capture]::DisconnectGraph: begin. uuid = %s\n",
                    _deviceId);
  const HRESULT stopped = StopGraph();
  WriteDailyLogLine(_dsLogFile, "DisconnectGraph", 664, "[Q17Capture]::DisconnectGraph: _mediaControl->Stop() success.\n");
  const HRESULT captureUnlinked = _graphBuilder->Disconnect(_outputCapturePin.Get());
  WriteDailyLogLine(_dsLogFile, "DisconnectGraph", 668,
                    "[Q17Capture]::DisconnectGraph: _graphBuilder->Disconnect(_outputCapturePin) success.\n");
  const HRESULT sinkUnlinked = _graphBuilder->Disconnect(_inputSendPin.Get());
  WriteDailyLogLine(_dsLogFile, "DisconnectGraph", 672,
                    "[Q17Capture]::DisconnectGraph: _graphBuilder->Disconnect(_inputSendPin) success.\n");
  if (_dvFilter) {
    // The decoder stays in the graph with its pins held, ready for the next DV connection.
    WriteDailyLogLine(_dsLogFile, "DisconnectGraph", 677, "[Q17Capture]::DisconnectGraph: _dvFilter release begin.\n");
    _graphBuilder->Disconnect(_inputDvPin.Get());
    WriteDailyLogLine(_dsLogFile, "DisconnectGraph", 681,
                      "[Q17Capture]::DisconnectGraph: _graphBuilder->Disconnect(_inputDvPin) success.\n");
    _graphBuilder->Disconnect(_outputDvPin.Get());
    WriteDailyLogLine(_dsLogFile, "DisconnectGraph", 685,
                      "[Q17Capture]::DisconnectGraph: _graphBuilder->Disconnect(_outputDvPin) success.\n");
  }
  // Added as unsigned 32-bit values: any answer but S_OK, success codes included, fails.
  const uint32_t sum = static_cast<uint32_t>(stopped) + static_cast<uint32_t>(captureUnlinked) +
                       static_cast<uint32_t>(sinkUnlinked);
  if (sum != 0) {
    DiagnosticAt(Error, kSourceFile, 692, "Failed to Stop the Capture device for reconfiguration ", sum);
    WriteDailyLogLine(_dsLogFile, "DisconnectGraph", 692,
                      "[Q17Capture]::DisconnectGraph: Failed to Stop the Capture device for reconfiguration.\n");
    return -8;
  }
  WriteDailyLogLine(_dsLogFile, "DisconnectGraph", 696, "[Q17Capture]::DisconnectGraph: end. uuid = %s\n", _deviceId);
  return 0;
}

int32_t VideoCaptureDS::ConnectDVCamera() {
  WriteDailyLogLine(_dsLogFile, "ConnectDVCamera", 703, "[Q17Capture]::ConnectDVCamera: begin. uuid = %s\n",
                    _deviceId);
  HRESULT hr;
  if (!_dvFilter) {
    hr = CoCreateInstance(CLSID_DVVideoCodec, nullptr, CLSCTX_INPROC, IID_IBaseFilter, _dvFilter.ReceiveVoid());
    WriteDailyLogLine(_dsLogFile, "ConnectDVCamera", 710,
                      "[Q17Capture]::DisconnectGraph: CoCreateInstance(CLSID_DVVideoCodec, NULL, CLSCTX_INPROC, "
                      "IID_IBaseFilter, (void**)&_dvFilter) success.\n ");
    if (hr != S_OK) {
      DiagnosticAt(Info, kSourceFile, 716, "Failed to create the dv decoder: ", hr);
      WriteDailyLogLine(_dsLogFile, "ConnectDVCamera", 716,
                        "[Q17Capture]::DisconnectGraph: Failed to create the dv decoder. hr=%p\n ", DailyLogCode(hr));
      return hr;
    }
    hr = _graphBuilder->AddFilter(_dvFilter.Get(), DV_DECODER_FILTER_NAME);
    if (hr != S_OK) {
      DiagnosticAt(Info, kSourceFile, 725, "Failed to add the dv decoder to the graph: ", hr);
      WriteDailyLogLine(_dsLogFile, "ConnectDVCamera", 725,
                        "[Q17Capture]::DisconnectGraph: Failed to add the dv decoder to the graph. hr=%p\n ",
                        DailyLogCode(hr));
      return hr;
    }
    _inputDvPin = ComPtr<IPin>::Adopt(GetInputPin(_dvFilter.Get()));
    if (!_inputDvPin) {
      DiagnosticAt(Info, kSourceFile, 733, "Failed to get input pin from DV decoder");
      WriteDailyLogLine(_dsLogFile, "ConnectDVCamera", 733,
                        "[Q17Capture]::DisconnectGraph: Failed to get input pin from DV decoder.\n ");
      return -9;
    }
    _outputDvPin = ComPtr<IPin>::Adopt(GetOutputPin(_dvFilter.Get(), GUID_NULL));
    if (!_outputDvPin) {
      DiagnosticAt(Info, kSourceFile, 741, "Failed to get output pin from DV decoder");
      WriteDailyLogLine(_dsLogFile, "ConnectDVCamera", 741,
                        "[Q17Capture]::DisconnectGraph: Failed to get output pin from DV decoder.\n ");
      return -10;
    }
  }

  hr = _graphBuilder->ConnectDirect(_outputCapturePin.Get(), _inputDvPin.Get(), nullptr);
  if (hr != S_OK) {
    DiagnosticAt(Info, kSourceFile, 752, "Failed to connect capture device to the dv devoder: ", hr);
    WriteDailyLogLine(_dsLogFile, "ConnectDVCamera", 752,
                      "[Q17Capture]::DisconnectGraph: Failed to connect capture device to the dv devoder. hr=%p\n ",
                      DailyLogCode(hr));
    return hr;
  }
  hr = _graphBuilder->ConnectDirect(_outputDvPin.Get(), _inputSendPin.Get(), nullptr);
  if (hr == kDeviceBusy) {
    DiagnosticAt(Info, kSourceFile, 762, "Failed to connect the capture device, busy");
    WriteDailyLogLine(_dsLogFile, "ConnectDVCamera", 762,
                      "[Q17Capture]::DisconnectGraph: Failed to connect the capture device, busy.\n ");
  } else if (hr != S_OK) {
    DiagnosticAt(Info, kSourceFile, 769, "Failed to connect capture device to the send graph: ", hr);
    WriteDailyLogLine(_dsLogFile, "ConnectDVCamera", 769,
                      "[Q17Capture]::DisconnectGraph: Failed to connect capture device to the send graph. hr=%p\n ",
                      DailyLogCode(hr));
  }
  WriteDailyLogLine(_dsLogFile, "ConnectDVCamera", 773, "[Q17Capture]::ConnectDVCamera: end. uuid = %s\n",
                    _deviceId);
  return hr;
}

}  // namespace q17
