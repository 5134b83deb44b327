// The filter graph manager: filters with unique names, direct connections through the output
// pin's Connect, and the state changes of IMediaControl, which reach every filter downstream
// first. A Stop from running pauses every filter before it stops them, and returns only when
// each source has stopped its streaming thread (a filter's Stop waits for it, however long).
// As Wine's graph does, a change to the state the graph is in reaches no filter; a pause that a
// filter refuses leaves the graph in the state it had, with the filters that changed before the
// refusal left where they are; a refused run leaves it paused, and a refused stop stopped.
// The graph is also the filters' IMediaEventSink and records every Notify for tests.
#include <dshow.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "q17_sim/com_support.h"
#include "q17_sim/faults.h"
#include "q17_sim/live_objects.h"
#include "stand_in_classes.h"

namespace q17_platform {
namespace {

using q17sim::FaultPoint;
using q17sim::WideString;

constexpr char kGraph[] = "graph";

// Filters connected to the outputs of `filter` (each with one reference).
std::vector<IBaseFilter*> DownstreamOf(IBaseFilter* filter) {
  std::vector<IBaseFilter*> result;
  IEnumPins* pins = nullptr;
  if (FAILED(filter->EnumPins(&pins)) || pins == nullptr) return result;
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION direction;
    IPin* peer = nullptr;
    if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT &&
        pin->ConnectedTo(&peer) == S_OK && peer != nullptr) {
      PIN_INFO info;
      if (SUCCEEDED(peer->QueryPinInfo(&info)) && info.pFilter != nullptr) result.push_back(info.pFilter);
      peer->Release();
    }
    pin->Release();
  }
  pins->Release();
  return result;
}

// Breaks every connection of the filter's pins, on both sides.
void DisconnectPins(IBaseFilter* filter) {
  IEnumPins* pins = nullptr;
  if (FAILED(filter->EnumPins(&pins)) || pins == nullptr) return;
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    IPin* peer = nullptr;
    if (pin->ConnectedTo(&peer) == S_OK && peer != nullptr) {
      peer->Disconnect();
      pin->Disconnect();
      peer->Release();
    }
    pin->Release();
  }
  pins->Release();
}

class FilterGraph final : public IGraphBuilder, public IMediaControl, public IMediaEventSink {
 public:
  virtual ~FilterGraph() {
    Stop();
    // One at a time: a filter that leaves may take another filter out with it.
    while (!filters_.empty()) Leave(filters_.front().filter);
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualGUID(riid, IID_IMediaControl) || IsEqualGUID(riid, IID_IDispatch) ||
        IsEqualGUID(riid, IID_IMediaEventSink)) {
      const bool control = !IsEqualGUID(riid, IID_IMediaEventSink);
      FaultPoint fault(kGraph, control ? "QueryInterface(IMediaControl)" : "QueryInterface(IMediaEventSink)");
      if (fault.Fails()) {
        if (out != nullptr) *out = nullptr;
        return fault.Result();
      }
    }
    IGraphBuilder* graph = this;
    IMediaControl* control = this;
    return q17sim::QueryTable(riid, out,
                              {{&IID_IUnknown, graph},
                               {&IID_IFilterGraph, graph},
                               {&IID_IGraphBuilder, graph},
                               {&IID_IMediaControl, control},
                               {&IID_IDispatch, control},
                               {&IID_IMediaEventSink, static_cast<IMediaEventSink*>(this)}});
  }
  Q17_SIM_COUNTED_REFERENCES

  // IFilterGraph
  HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter* filter, LPCWSTR name) override {
    FaultPoint fault(kGraph, "AddFilter");
    if (fault.Fails()) return fault.Result();
    if (filter == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (Find(filter) != filters_.end()) return E_INVALIDARG;
    WideString unique = name != nullptr ? WideString(name) : WideString();
    HRESULT result = S_OK;
    if (unique.empty() || NameTaken(unique)) {
      // Duplicate names get a number appended, as the system's graph does.
      if (!unique.empty()) result = VFW_S_DUPLICATE_NAME;
      const WideString base = unique;
      for (int n = 1; unique.empty() || NameTaken(unique); ++n) {
        char suffix[16];
        std::snprintf(suffix, sizeof(suffix), "%s%04d", base.empty() ? "" : " ", n);
        unique = base + q17sim::WidenUtf8(suffix);
      }
    }
    const HRESULT joined = filter->JoinFilterGraph(this, unique.c_str());
    if (FAILED(joined)) return joined;
    filter->AddRef();
    filters_.push_back({filter, unique});
    return fault.Answer(result);
  }
  HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter* filter) override {
    FaultPoint fault(kGraph, "RemoveFilter");
    if (fault.Fails()) return fault.Result();
    if (filter == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = Find(filter);
    if (it == filters_.end()) return VFW_E_NOT_FOUND;
    if (state_ != State_Stopped) filter->Stop();
    Leave(filter);
    return fault.Answer(S_OK);
  }
  HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters** enumerator) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<IBaseFilter*> filters;
    for (Entry& entry : filters_) filters.push_back(entry.filter);
    // The filters at the time of the call.
    return q17sim::CreateAs<q17sim::ReferenceEnumerator<IEnumFilters, IBaseFilter>>(
        IID_IEnumFilters, reinterpret_cast<void**>(enumerator), IID_IEnumFilters, filters, size_t{0});
  }
  HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR name, IBaseFilter** filter) override {
    if (name == nullptr || filter == nullptr) return E_POINTER;
    *filter = nullptr;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (Entry& entry : filters_) {
      if (entry.name == name) {
        *filter = entry.filter;
        entry.filter->AddRef();
        return S_OK;
      }
    }
    return VFW_E_NOT_FOUND;
  }
  HRESULT STDMETHODCALLTYPE ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) override {
    FaultPoint fault(kGraph, "ConnectDirect");
    if (fault.Fails()) return fault.Result();
    if (output == nullptr || input == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    if (!InGraph(output) || !InGraph(input)) return VFW_E_NOT_IN_GRAPH;
    PIN_DIRECTION direction;
    if (FAILED(output->QueryDirection(&direction)) || direction != PINDIR_OUTPUT) {
      return VFW_E_INVALID_DIRECTION;
    }
    return fault.Answer(output->Connect(input, type));
  }
  HRESULT STDMETHODCALLTYPE Reconnect(IPin*) override { return E_NOTIMPL; }
  // Breaks this pin's side of a connection only; the peer is disconnected by its own call.
  HRESULT STDMETHODCALLTYPE Disconnect(IPin* pin) override {
    FaultPoint fault(kGraph, "Disconnect");
    if (fault.Fails()) return fault.Result();
    if (pin == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return fault.Answer(pin->Disconnect());
  }
  HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() override { return S_OK; }

  // IGraphBuilder: only direct connections are made.
  HRESULT STDMETHODCALLTYPE Connect(IPin* output, IPin* input) override { return ConnectDirect(output, input, nullptr); }
  HRESULT STDMETHODCALLTYPE Render(IPin*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RenderFile(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetLogFile(DWORD_PTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Abort() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ShouldOperationContinue() override { return S_OK; }

  // IDispatch (of IMediaControl): no type information.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IMediaControl
  HRESULT STDMETHODCALLTYPE Run() override {
    FaultPoint fault(kGraph, "Run");
    if (fault.Fails()) return fault.Result();
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (state_ == State_Running) return fault.Answer(S_OK);
    HRESULT result = S_OK;
    if (state_ == State_Stopped) {
      result = ChangeAll(State_Paused);
      if (FAILED(result)) return result;
    }
    // A refused run leaves the graph paused, where every filter got to.
    const HRESULT ran = ChangeAll(State_Running);
    return fault.Answer(FAILED(ran) ? ran : (ran != S_OK ? ran : result));
  }
  HRESULT STDMETHODCALLTYPE Pause() override {
    FaultPoint fault(kGraph, "Pause");
    if (fault.Fails()) return fault.Result();
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (state_ == State_Paused) return fault.Answer(S_OK);
    return fault.Answer(ChangeAll(State_Paused));
  }
  HRESULT STDMETHODCALLTYPE Stop() override {
    FaultPoint fault(kGraph, "Stop");
    if (fault.Fails()) return fault.Result();
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (state_ == State_Stopped) return fault.Answer(S_OK);
    HRESULT result = S_OK;
    if (state_ == State_Running) result = ChangeAll(State_Paused);
    // A refused stop still leaves the graph stopped, whatever the refusing filter's state.
    const HRESULT stopped = ChangeAll(State_Stopped);
    state_ = State_Stopped;
    return fault.Answer(FAILED(stopped) ? stopped : (FAILED(result) ? result : S_OK));
  }
  // Answers VFW_S_CANT_CUE while a live source is paused.
  HRESULT STDMETHODCALLTYPE GetState(LONG timeout, OAFilterState* state) override {
    if (state == nullptr) return E_POINTER;
    FaultPoint fault(kGraph, "GetState");
    if (fault.Fails()) return fault.Result();
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    HRESULT result = S_OK;
    for (Entry& entry : filters_) {
      FILTER_STATE filter_state;
      const HRESULT hr = entry.filter->GetState(static_cast<DWORD>(timeout), &filter_state);
      if (FAILED(hr)) return hr;
      if (hr == VFW_S_STATE_INTERMEDIATE || (hr == VFW_S_CANT_CUE && result == S_OK)) result = hr;
    }
    *state = state_;
    return fault.Answer(result);
  }
  HRESULT STDMETHODCALLTYPE RenderFile(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AddSourceFilter(BSTR, IDispatch**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_FilterCollection(IDispatch**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_RegFilterCollection(IDispatch**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE StopWhenReady() override { return Stop(); }

  // IMediaEventSink: may be called from any streaming thread.
  HRESULT STDMETHODCALLTYPE Notify(LONG code, LONG_PTR param1, LONG_PTR param2) override {
    FaultPoint fault(kGraph, "Notify");
    RecordGraphNotification(code, param1, param2);
    if (fault.Fails()) return fault.Result();
    return fault.Answer(S_OK);
  }

 private:
  struct Entry {
    IBaseFilter* filter;
    WideString name;
  };

  std::vector<Entry>::iterator Find(IBaseFilter* filter) {
    return std::find_if(filters_.begin(), filters_.end(), [filter](const Entry& e) { return e.filter == filter; });
  }
  // Disconnects the filter, tells it that it leaves and drops it. A filter may add or remove
  // other filters from its JoinFilterGraph (a driver's filter takes its companions along).
  void Leave(IBaseFilter* filter) {
    DisconnectPins(filter);
    filter->JoinFilterGraph(nullptr, nullptr);
    auto it = Find(filter);
    if (it != filters_.end()) filters_.erase(it);
    filter->Release();
  }
  bool NameTaken(const WideString& name) const {
    return std::any_of(filters_.begin(), filters_.end(), [&name](const Entry& e) { return e.name == name; });
  }
  bool InGraph(IPin* pin) {
    PIN_INFO info;
    if (FAILED(pin->QueryPinInfo(&info)) || info.pFilter == nullptr) return false;
    const bool found = Find(info.pFilter) != filters_.end();
    info.pFilter->Release();
    return found;
  }

  // The filters with every filter before the filters upstream of it.
  std::vector<IBaseFilter*> DownstreamFirst() {
    std::vector<IBaseFilter*> order;
    std::set<IBaseFilter*> seen;
    for (Entry& entry : filters_) Visit(entry.filter, &seen, &order);
    return order;
  }
  void Visit(IBaseFilter* filter, std::set<IBaseFilter*>* seen, std::vector<IBaseFilter*>* order) {
    if (!seen->insert(filter).second) return;
    for (IBaseFilter* next : DownstreamOf(filter)) {
      if (Find(next) != filters_.end()) Visit(next, seen, order);
      next->Release();
    }
    order->push_back(filter);
  }

  // Moves every filter to `target`, downstream first. When a filter refuses to pause or run,
  // the filters after it are not asked, those before it stay changed, the graph keeps its state
  // and the refusal is the answer; a refused stop reaches every filter all the same.
  HRESULT ChangeAll(FILTER_STATE target) {
    HRESULT result = S_OK;
    for (IBaseFilter* filter : DownstreamFirst()) {
      HRESULT hr = S_OK;
      if (target == State_Stopped) hr = filter->Stop();
      if (target == State_Paused) hr = filter->Pause();
      if (target == State_Running) hr = filter->Run(0);
      if (FAILED(hr)) {
        if (target != State_Stopped) return hr;
        result = hr;
      } else if (hr != S_OK && result == S_OK) {
        result = hr;
      }
    }
    if (SUCCEEDED(result)) state_ = target;
    return result;
  }

  q17sim::LiveObject live_{"FilterGraph"};
  q17sim::RefCount refs_;
  std::recursive_mutex mutex_;
  std::vector<Entry> filters_;
  FILTER_STATE state_ = State_Stopped;
};

}  // namespace

HRESULT CreateFilterGraph(REFIID riid, void** object) { return q17sim::CreateAs<FilterGraph>(riid, object); }

}  // namespace q17_platform
