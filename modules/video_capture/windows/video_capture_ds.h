// The DirectShow capture module: builds, configures, runs, stops and tears down the capture
// graph of one opened device (capture filter -> optional DV decoder -> the library's sink filter).
#pragma once

#include <windows.h>
#include <dshow.h>

#include <cstdint>
#include <cstdio>

#include "base/critical_section_lock.h"
#include "base/wide_literal.h"
#include "modules/video_capture/video_capture_impl.h"
#include "modules/video_capture/windows/com_ptr.h"
#include "modules/video_capture/windows/device_info_ds.h"
#include "modules/video_capture/windows/sink_filter_ds.h"

namespace q17 {

// The name under which the device's capture filter joins the graph.
inline constexpr WCHAR CAPTURE_FILTER_NAME[] = Q17_WIDE("VideoCaptureFilter");
// The name under which the DV decoder joins the graph.
inline constexpr WCHAR DV_DECODER_FILTER_NAME[] = Q17_WIDE("VideoDecoderDV");

// Init's answer when the device is held by another application; the module is still handed out.
constexpr int32_t CameraOccupied = -666;

// The slot order continues CaptureModule's: Init is slot 15; ReferenceCounted adds
// HasSingleReference as slot 16. Only the ReferenceCounted form is ever created.
//
// Threads and locks. The streaming thread enters the capture lock for every frame
// (IncomingFrame), while a graph's Stop waits, without a time limit, for that thread. So no
// thread ever waits for the graph while it holds the capture lock: StartCapture and StopCapture
// are serialised by their own control lock, take the capture lock only for short sections that
// call neither the graph nor the device, and close the frame delivery (under the capture lock)
// before they stop or rebuild the graph. A frame that is being converted when delivery closes
// is finished first; every later one is dropped before conversion until StartCapture opens
// delivery again just before it runs the graph. The streaming thread never takes the control
// lock. Lock order: control lock, then capture lock.
class VideoCaptureDS : public VideoCaptureImpl {
 public:
  VideoCaptureDS();

  // Reconfigures the graph when the capability differs from the requested one in any of its
  // five fields, then runs it: 0, SetCameraOutput's code (-11 to -18), CameraOccupied, or -7.
  int32_t StartCapture(const VideoCaptureCapability& capability) override;
  // Stops the graph: 0, or -8. No frame is delivered after it returns.
  int32_t StopCapture() override;
  // Whether the graph reports State_Running.
  bool CaptureStarted() override;
  // Copies the requested capability as the last reconfiguration left it; answers 0.
  int32_t GetRequestedCapability(VideoCaptureCapability& capability) override;
  // The embedded device information's answer, with this module's capture filter lent to it.
  int32_t CheckIfHasCrossbarBoxAndShow(const char* deviceUniqueIdUTF8, bool bShow,
                                       HWND parentWindow) override;

  // Slot 15: builds the graph for the device and pauses it. 0, CameraOccupied, -1 to -10, or
  // SetCameraOutput's code (-11 to -18). Everything made before a failure stays for the
  // destructor.
  virtual int32_t Init(const char* deviceUniqueIdUTF8);

 protected:
  ~VideoCaptureDS() override;

 private:
  // Chooses the device mode for the request by the device rules, sets the stream format and
  // connects the capture pin to the sink pin (directly or through the DV decoder): 0, or -11
  // to -18. Leaves _requestedCapability as the rules and lookups adjusted it.
  int32_t SetCameraOutput(const VideoCaptureCapability& requestedCapability);
  // Stops the graph and unlinks its pins for a reconfiguration: 0, or -8.
  int32_t DisconnectGraph();
  // Puts the DV decoder between the capture pin and the sink pin: 0, -9, -10, or the failing
  // HRESULT.
  int32_t ConnectDVCamera();
  // Stops the graph and then the sink filter itself, which a graph does not always reach; a
  // failure leaves the graph unsettled. Answers the graph's Stop.
  HRESULT StopGraph();
  // The diagnostic and line 316 of a start whose graph would not run.
  void ReportRunFailure(HRESULT hr);

  // Replaces _requestedCapability under the capture lock, so that a reader never sees half a
  // record. Only the thread that drives the graph writes it, so that thread reads it unlocked.
  void StoreRequestedCapability(const VideoCaptureCapability& capability);

  DeviceInfoDS _dsInfo;
  ComPtr<IBaseFilter> _captureFilter;
  ComPtr<IGraphBuilder> _graphBuilder;
  ComPtr<IMediaControl> _mediaControl;
  ComPtr<SinkFilter> sink_filter_;
  ComPtr<IPin> _inputSendPin;
  ComPtr<IPin> _outputCapturePin;
  bool _supportHD;
  ComPtr<IBaseFilter> _dvFilter;
  ComPtr<IPin> _inputDvPin;
  ComPtr<IPin> _outputDvPin;
  FILE* _dsLogFile;
  // Serialises StartCapture and StopCapture; held while they wait for the graph.
  CriticalSectionLock _controlLock;
  // Whether the last SetCameraOutput connected the pins; until one does, every StartCapture
  // configures the output again, also for the capability stored by a failed one.
  bool _outputConnected;
  // False after a pause, run or stop that the graph refused: its filters may be in different
  // states, and the next StartCapture pauses and stops the whole graph before it runs it.
  bool _graphSettled;
};

}  // namespace q17
