// The library's own DirectShow filter, the last one of every capture graph: one input pin whose
// samples go to the capture module that created the filter. It is never registered.
#pragma once

#include <dshow.h>

#include <cstdint>

#include "base/wide_literal.h"
#include "modules/video_capture/windows/com_ptr.h"
#include "modules/video_capture/windows/com_ref_counted.h"
#include "modules/video_capture/windows/sink_input_pin.h"
#include "pixel_format/video_capture_capability.h"

namespace q17 {

class VideoCaptureImpl;

// {88CDBBDC-A73B-4AFA-ACBF-15D5E2CE12C3}: answered by GetClassID only.
inline constexpr GUID CLSID_SinkFilter = {
    0x88cdbbdc, 0xa73b, 0x4afa, {0xac, 0xbf, 0x15, 0xd5, 0xe2, 0xce, 0x12, 0xc3}};

// The name under which the capture module adds the filter to its graph.
inline constexpr WCHAR SINK_FILTER_NAME[] = Q17_WIDE("SinkFilter");

// The slot order of this class is fixed: the fifteen IBaseFilter operations, then the virtual
// destructor. AddRef and Release are left abstract for ComRefCounted. Create it as
// `new ComRefCounted<SinkFilter>(observer)` and take its first reference at once.
class SinkFilter : public IBaseFilter {
 public:
  // Frames go to observer->IncomingFrame; the observer is held without a reference and must
  // outlive the filter's membership in a graph.
  explicit SinkFilter(VideoCaptureImpl* observer);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override = 0;
  ULONG STDMETHODCALLTYPE Release() override = 0;
  // IPersist
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* pClsID) override;
  // IMediaFilter
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME tStart) override;
  HRESULT STDMETHODCALLTYPE GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) override;
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* pClock) override;
  HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** ppClock) override;
  // IBaseFilter
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** ppEnum) override;
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR Id, IPin** ppPin) override;
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* pInfo) override;
  HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* pVendorInfo) override;

 protected:
  virtual ~SinkFilter();

 public:
  // The capability the pin offers from now on; clears the pin's negotiated capability until a
  // connection or a sample's type change sets it again. Answers 0.
  int32_t SetRequestedCapability(const VideoCaptureCapability& capability);

 private:
  friend class SinkInputPin;

  // Owned: created with the filter and destroyed by its destructor. The pin's references are
  // the filter's own, so the filter holds none on it.
  SinkInputPin* const sink_pin_;
  VideoCaptureImpl* const observer_;
  FILTER_INFO filter_info_;
  IMediaEventSink* event_sink_;  // held without a reference
  FILTER_STATE state_;
};

}  // namespace q17
