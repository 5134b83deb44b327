/*
 * Keeps the graph-facing state of the capture sink, while its pin does the connecting and receives
 * the samples. A graph joins the filter, finds the pin through EnumPins and connects it while
 * state_ is stopped. Stop then sets the pin's flushing_ flag so that Receive turns samples away,
 * and Run clears it. The pin in turn reads state_, event_sink_ and observer_ directly.
 */
#include "modules/video_capture/windows/sink_filter_ds.h"

#include <cstring>

#include "modules/video_capture/windows/pin_enumerator.h"

namespace q17 {

SinkFilter::SinkFilter(VideoCaptureImpl* observer)
    : sink_pin_(new SinkInputPin(this)), observer_(observer), event_sink_(nullptr), state_(State_Stopped) {
  std::memset(&filter_info_, 0, sizeof(filter_info_));
}

SinkFilter::~SinkFilter() { delete sink_pin_; }

int32_t SinkFilter::SetRequestedCapability(const VideoCaptureCapability& capability) {
  sink_pin_->wanted_capability_ = capability;
  VideoCaptureCapability none{};
  none.type = VideoType::Unknown;
  none.isInterlaced = false;
  sink_pin_->negotiated_capability_ = none;
  return 0;
}

HRESULT STDMETHODCALLTYPE SinkFilter::QueryInterface(REFIID riid, void** ppv) {
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPersist) ||
      IsEqualIID(riid, IID_IBaseFilter)) {
    *ppv = static_cast<IBaseFilter*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE SinkFilter::GetClassID(CLSID* pClsID) {
  *pClsID = CLSID_SinkFilter;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkFilter::Stop() {
  if (state_ == State_Stopped) return S_OK;
  state_ = State_Stopped;
  // Samples still on their way are refused from here on.
  sink_pin_->flushing_.exchange(true);
  // Decommitting makes an upstream thread that waits for a free buffer return with an error, so it
  // does not hang across the stop.
  if (sink_pin_->allocator_) sink_pin_->allocator_->Decommit();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkFilter::Pause() {
  state_ = State_Paused;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkFilter::Run(REFERENCE_TIME tStart) {
  if (state_ == State_Stopped) Pause();
  state_ = State_Running;
  // Clears what Stop or a rejected type change left behind; with either flag still set, Receive
  // would refuse every sample.
  sink_pin_->runtime_error_.exchange(false);
  sink_pin_->flushing_.exchange(false);
  // The first sample of this run names its thread again.
  sink_pin_->streaming_thread_id_.store(0, std::memory_order_relaxed);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkFilter::GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) {
  *State = state_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkFilter::SetSyncSource(IReferenceClock* pClock) { return S_OK; }

HRESULT STDMETHODCALLTYPE SinkFilter::GetSyncSource(IReferenceClock** ppClock) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE SinkFilter::EnumPins(IEnumPins** ppEnum) {
  // The enumerator's reference to the pin counts on this filter, so an enumerator still held keeps
  // the filter alive.
  IEnumPins* pins = new ComRefCounted<PinEnumerator>(static_cast<IPin*>(sink_pin_));
  pins->AddRef();
  *ppEnum = pins;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkFilter::FindPin(LPCWSTR Id, IPin** ppPin) { return VFW_E_NOT_FOUND; }

HRESULT STDMETHODCALLTYPE SinkFilter::QueryFilterInfo(FILTER_INFO* pInfo) {
  *pInfo = filter_info_;
  // The copied structure carries a graph pointer that the caller must release.
  if (pInfo->pGraph != nullptr) pInfo->pGraph->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) {
  filter_info_.pGraph = pGraph;
  event_sink_ = nullptr;
  if (pGraph != nullptr) {
    // The graph owns the filter: holding its event sink with a reference would be a cycle.
    ComPtr<IMediaEventSink> events;
    if (SUCCEEDED(pGraph->QueryInterface(IID_IMediaEventSink, events.ReceiveVoid()))) {
      // The local reference ends with this block; the bare pointer relies on the graph staying
      // alive, and joining a null graph clears it.
      event_sink_ = events.Get();
    }
  }
  filter_info_.achName[0] = 0;
  if (pName != nullptr) lstrcpynW(filter_info_.achName, pName, MAX_FILTER_NAME);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkFilter::QueryVendorInfo(LPWSTR* pVendorInfo) { return E_NOTIMPL; }

}  // namespace q17
