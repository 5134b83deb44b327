/*
 * Simulates a video capture device as a DirectShow filter with an output pin and, where the
 * description asks for one, a crossbar filter. A new filter is empty: Load reads the device key
 * from a property bag and looks up the description, and only then do pins and optional interfaces
 * appear. Connecting the output pin fixes the mode and the interval; Pause or Run then starts a
 * thread that fills buffers from the negotiated allocator and pushes them into the peer. The
 * filter state and the pin have separate mutexes, and where both are held the state's is taken
 * first.
 */
#include "q17_sim/capture_filter.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "q17_sim/com_support.h"
#include "q17_sim/device_registry.h"
#include "q17_sim/faults.h"
#include "q17_sim/live_objects.h"
#include "q17_sim/media_types.h"
#include "q17_sim/output_connection.h"
#include "q17_sim/test_pattern.h"

namespace q17sim {
namespace {

// Property-set results, as the kernel-streaming proxy answers them.
constexpr HRESULT kPropSetUnsupported = static_cast<HRESULT>(0x80070490L);
constexpr HRESULT kPropIdUnsupported = static_cast<HRESULT>(0x80070492L);
// What a device that another application holds answers to Pause and Run.
constexpr HRESULT kDeviceInUse = static_cast<HRESULT>(0x800705AAL);

// The array is task memory that the caller frees. cElems stays 0 until the ids are copied, so a
// failed allocation leaves an empty list rather than a count without an array.
HRESULT PageList(const std::vector<GUID>& pages, CAUUID* out) {
  if (out == nullptr) return E_POINTER;
  out->cElems = 0;
  out->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID) * pages.size()));
  if (out->pElems == nullptr) return E_OUTOFMEMORY;
  for (size_t i = 0; i < pages.size(); ++i) out->pElems[i] = pages[i];
  out->cElems = static_cast<ULONG>(pages.size());
  return S_OK;
}

// The optional interfaces of a device. A query for one of them passes a fault check named
// "QueryInterface(<interface>)", so that a test can make a driver refuse an interface that its
// description says it has (only failure codes mean anything there).
bool QueryRefused(const std::string& object, REFIID riid, void** out, HRESULT* result) {
  // These strings are what a fault's method has to spell exactly; renaming one here would quietly
  // disarm the faults that still use the old name.
  static const struct {
    const IID* iid;
    const char* method;
  } kOptional[] = {{&IID_IAMStreamConfig, "QueryInterface(IAMStreamConfig)"},
                   {&IID_IKsPropertySet, "QueryInterface(IKsPropertySet)"},
                   {&IID_IAMVideoControl, "QueryInterface(IAMVideoControl)"},
                   {&IID_IAMExtDevice, "QueryInterface(IAMExtDevice)"},
                   {&IID_IAMCrossbar, "QueryInterface(IAMCrossbar)"},
                   {&IID_ISpecifyPropertyPages, "QueryInterface(ISpecifyPropertyPages)"}};
  // An interface outside the table ends in false without a fault check, so its queries are neither
  // counted nor journalled. *result is written only when the answer is true.
  for (const auto& optional : kOptional) {
    if (!IsEqualGUID(riid, *optional.iid)) continue;
    FaultPoint fault(object, optional.method);
    if (!fault.Fails()) return false;
    // A failing QueryInterface has to leave null behind, because callers may test or release the
    // pointer without looking at the code.
    if (out != nullptr) *out = nullptr;
    *result = fault.Result();
    return true;
  }
  return false;
}

class CaptureFilter;

// A pin wired to another by the hardware rather than by a graph (a crossbar and the capture
// filter's analogue input): always connected to its peer, and no graph call changes that. The
// connection carries the card's analogue video signal. Its references are its filter's.
class WiredPin : public IPin {
 public:
  WiredPin(IBaseFilter* owner, PIN_DIRECTION direction, const WCHAR* name)
      : owner_(owner), direction_(direction), name_(name) {}
  virtual ~WiredPin() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return QueryTable(riid, out, {{&IID_IUnknown, this}, {&IID_IPin, this}});
  }
  Q17_SIM_OWNER_REFERENCES(owner_)
  HRESULT STDMETHODCALLTYPE Connect(IPin*, const AM_MEDIA_TYPE*) override { return VFW_E_ALREADY_CONNECTED; }
  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override {
    return VFW_E_ALREADY_CONNECTED;
  }
  HRESULT STDMETHODCALLTYPE Disconnect() override { return S_FALSE; }
  // Peer() has already added a reference for the caller, so the pointer is passed on without
  // another AddRef.
  HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override {
    if (pin == nullptr) return E_POINTER;
    *pin = Peer();
    return *pin != nullptr ? S_OK : VFW_E_NOT_CONNECTED;
  }
  HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override {
    if (type == nullptr) return E_POINTER;
    // Clearing first means that a caller who frees the type after a failure finds no format block
    // in it.
    std::memset(type, 0, sizeof(*type));
    IPin* peer = Peer();
    if (peer == nullptr) return VFW_E_NOT_CONNECTED;
    // Only the existence of the peer matters here, so the reference that Peer() added goes
    // straight back; keeping it would leak the peer's whole filter.
    peer->Release();
    return BuildAnalogVideoType(Device(), type);
  }
  HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override {
    if (info == nullptr) return E_POINTER;
    // PIN_INFO carries a counted filter pointer, which the caller has to release.
    info->pFilter = owner_;
    owner_->AddRef();
    info->dir = direction_;
    CopyWide(info->achName, MAX_PIN_NAME, name_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override {
    if (direction == nullptr) return E_POINTER;
    *direction = direction_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override { return TaskMemString(name_, id); }
  // Answers no to a proposed type, the analogue one included: the wiring is fixed, so there is
  // nothing to negotiate.
  HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE*) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** out) override {
    AM_MEDIA_TYPE type;
    HRESULT hr = BuildAnalogVideoType(Device(), &type);
    if (FAILED(hr)) return hr;
    // The enumerator works on its own copies of the types, so the local one is freed whether or
    // not the enumerator could be made.
    hr = CreateMediaTypeEnumerator({type}, out);
    FreeMediaType(type);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
  // No samples travel over this wire, so the stream notifications from here to NewSegment are
  // accepted and have no effect.
  HRESULT STDMETHODCALLTYPE EndOfStream() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE BeginFlush() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EndFlush() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

 private:
  // The peer with one reference for the caller, or null.
  virtual IPin* Peer() = 0;
  // The card the pin belongs to.
  virtual const DeviceDescription& Device() = 0;

  // Held without a reference: the pin is a member of this filter, and a counted pointer back to it
  // would keep the filter's count from ever reaching zero.
  IBaseFilter* owner_;
  const PIN_DIRECTION direction_;
  // Only the pointer is stored, so the text has to outlive the pin; the derived pins pass string
  // literals. It serves both as the pin's name and as its id.
  const WCHAR* name_;
};

// ---------------------------------------------------------------------------------------------
// The crossbar of a capture card: a filter of its own with one output pin, wired to the capture
// filter's analogue input pin as the hardware is (not through a graph). It is a member of the
// graph its capture filter is in (the capture filter adds and removes it), so that it takes the
// graph's state changes as every filter there does.
class CrossbarFilter final : public IBaseFilter, public IAMCrossbar, public ISpecifyPropertyPages {
 public:
  // The later initializers read device_ and not the parameter, which has been moved from by then.
  // That relies on device_ being declared before pages_ and key_, since members are initialized in
  // declaration order.
  CrossbarFilter(std::shared_ptr<const DeviceDescription> device)
      : device_(std::move(device)), pages_(device_->crossbar_property_pages), key_(device_->key), pin_(this) {}
  virtual ~CrossbarFilter() = default;

  // Receives the analogue input when Load sets up an UpstreamOnly card, and null when the capture
  // filter is destroyed. An OnCapturePin crossbar is not given an input pin, so its output pin
  // answers VFW_E_NOT_CONNECTED.
  void Wire(IPin* capture_input) {
    std::lock_guard<std::mutex> lock(mutex_);
    capture_input_ = capture_input;
  }
  IFilterGraph* Graph() { return membership_.Graph(); }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    HRESULT refused;
    // The crossbar shares the fault object "device:<key>" with its capture filter, so an armed
    // QueryInterface(ISpecifyPropertyPages) fault can hit a query on either of them.
    if (QueryRefused("device:" + key_, riid, out, &refused)) return refused;
    // Several bases derive from IUnknown, so the casts pick one path. IUnknown has to yield the
    // same pointer on every query, because COM callers compare it to tell objects apart.
    return QueryTable(riid, out,
                      {{&IID_IUnknown, static_cast<IBaseFilter*>(this)}, {&IID_IPersist, static_cast<IBaseFilter*>(this)}, {&IID_IMediaFilter, static_cast<IBaseFilter*>(this)}, {&IID_IBaseFilter, static_cast<IBaseFilter*>(this)},
                       {&IID_IAMCrossbar, static_cast<IAMCrossbar*>(this)},
                       {&IID_ISpecifyPropertyPages, pages_ ? static_cast<ISpecifyPropertyPages*>(this) : nullptr}});
  }
  Q17_SIM_COUNTED_REFERENCES

  // IBaseFilter: a crossbar never streams; it only keeps the state it is given.
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
    if (id == nullptr) return E_POINTER;
    *id = kSimulatedCaptureFilterClass;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Stop() override { return SetState(State_Stopped); }
  HRESULT STDMETHODCALLTYPE Pause() override { return SetState(State_Paused); }
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME) override { return SetState(State_Running); }
  // The timeout is ignored because a state change is complete when Stop, Pause or Run returns;
  // there is no transition to wait for.
  HRESULT STDMETHODCALLTYPE GetState(DWORD, FILTER_STATE* state) override {
    if (state == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *state = state_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override {
    if (clock == nullptr) return E_POINTER;
    *clock = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** out) override {
    return CreatePinEnumerator({&pin_}, out);
  }
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR, IPin** pin) override {
    if (pin == nullptr) return E_POINTER;
    *pin = nullptr;
    return VFW_E_NOT_FOUND;
  }
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override { return membership_.Info(info); }
  HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override { return membership_.Join(graph, name); }
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

  // IAMCrossbar: inputs composite, S-Video and tuner; one output to the video decoder.
  HRESULT STDMETHODCALLTYPE get_PinCounts(LONG* outputs, LONG* inputs) override {
    if (outputs == nullptr || inputs == nullptr) return E_POINTER;
    *outputs = 1;
    *inputs = kInputs;
    return S_OK;
  }
  // Output 0 is the only output and the inputs are 0 to 2, so (0, 2) answers S_OK while (0, 3) and
  // (1, 0) answer S_FALSE.
  HRESULT STDMETHODCALLTYPE CanRoute(LONG output, LONG input) override {
    return (output == 0 && input >= 0 && input < kInputs) ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Route(LONG output, LONG input) override {
    // CanRoute takes no lock, so it can run before mutex_ is acquired. Letting only valid pairs
    // through keeps routed_input_ within 0 to kInputs - 1.
    if (CanRoute(output, input) != S_OK) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(mutex_);
    routed_input_ = input;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsRoutedTo(LONG output, LONG* input) override {
    if (input == nullptr) return E_POINTER;
    if (output != 0) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(mutex_);
    *input = routed_input_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CrossbarPinInfo(BOOL is_input, LONG index, LONG* related,
                                                LONG* physical_type) override {
    if (related == nullptr || physical_type == nullptr) return E_POINTER;
    static constexpr LONG kInputTypes[kInputs] = {PhysConn_Video_Composite, PhysConn_Video_SVideo,
                                                  PhysConn_Video_Tuner};
    // The valid range depends on the side: input 2 is the tuner and input 3 is refused, while on
    // the output side only index 0 passes. The check has to come before kInputTypes is indexed.
    if (is_input ? (index < 0 || index >= kInputs) : index != 0) return E_INVALIDARG;
    *related = -1;
    *physical_type = is_input ? kInputTypes[index] : static_cast<LONG>(PhysConn_Video_VideoDecoder);
    return S_OK;
  }

  // ISpecifyPropertyPages
  HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override {
    // Has a fault name of its own, so that a test can make the crossbar's page list fail while the
    // capture filter's GetPages, under the same object, still works.
    FaultPoint fault("device:" + key_, "CrossbarGetPages");
    if (fault.Fails()) return fault.Result();
    return fault.Answer(PageList(device_->crossbar_pages, pages));
  }

 private:
  static constexpr LONG kInputs = 3;

  // The crossbar's output pin, wired to the capture filter's analogue input.
  class OutputPin final : public WiredPin {
   public:
    explicit OutputPin(CrossbarFilter* owner)
        : WiredPin(owner, PINDIR_OUTPUT, Q17_SIM_WIDE("Video Decoder Out")), crossbar_(owner) {}

   private:
    IPin* Peer() override {
      // Wire writes the pointer under the same lock, so it cannot be cleared between the null test
      // and AddRef. Callers get null while the crossbar is unwired.
      std::lock_guard<std::mutex> lock(crossbar_->mutex_);
      if (crossbar_->capture_input_ != nullptr) crossbar_->capture_input_->AddRef();
      return crossbar_->capture_input_;
    }
    const DeviceDescription& Device() override { return *crossbar_->device_; }
    CrossbarFilter* crossbar_;
  };

  HRESULT SetState(FILTER_STATE state) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
    return S_OK;
  }

  LiveObject live_{"SimulatedCrossbar"};
  RefCount refs_;
  const std::shared_ptr<const DeviceDescription> device_;
  const bool pages_;
  const std::string key_;
  // Reports the crossbar as its filter and forwards its references there, so a client that holds
  // only this pin keeps the whole crossbar alive.
  OutputPin pin_;
  std::mutex mutex_;
  IPin* capture_input_ = nullptr;  // not owned: the capture filter unwires itself before it goes
  GraphMembership membership_;
  FILTER_STATE state_ = State_Stopped;
  LONG routed_input_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The capture filter with its output pin (and, on capture cards, an analogue input pin wired
// to the crossbar). Both pins share the filter's reference count.
class CaptureFilter final : public IBaseFilter,
                            public IPersistPropertyBag,
                            public IAMVideoControl,
                            public IAMExtDevice,
                            public ISpecifyPropertyPages {
 public:
  // Both pins get the owner's address while the filter is still under construction; they only
  // store it. They become reachable through Pins() once Load has set the description.
  CaptureFilter() : output_(this), analog_input_(this) {}
  virtual ~CaptureFilter() {
    // The thread has to be joined first: it uses the connection's input and allocator through
    // plain pointers, which DropConnection releases. A std::thread destroyed while still joinable
    // would also terminate the process.
    output_.StopStreaming();
    output_.DropConnection();
    if (crossbar_ != nullptr) {
      // A graph or a client may still hold the crossbar and keep it alive beyond this filter, so
      // its pointer to the analogue input is cleared before that pin goes away.
      crossbar_->Wire(nullptr);
      crossbar_->Release();
    }
    if (clock_ != nullptr) clock_->Release();
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    HRESULT refused;
    if (QueryRefused(fault_object_, riid, out, &refused)) return refused;
    // Until Load succeeds, only the basic filter interfaces and IPersistPropertyBag are offered.
    // The test also guards the reads of device_ in the rows below.
    const bool loaded = device_ != nullptr;
    return QueryTable(
        riid, out,
        {{&IID_IUnknown, static_cast<IBaseFilter*>(this)}, {&IID_IPersist, static_cast<IBaseFilter*>(this)}, {&IID_IMediaFilter, static_cast<IBaseFilter*>(this)}, {&IID_IBaseFilter, static_cast<IBaseFilter*>(this)},
         {&IID_IPersistPropertyBag, static_cast<IPersistPropertyBag*>(this)},
         {&IID_IAMVideoControl, loaded && device_->has_video_control ? static_cast<IAMVideoControl*>(this) : nullptr},
         {&IID_IAMExtDevice, loaded && device_->has_ext_device ? static_cast<IAMExtDevice*>(this) : nullptr},
         {&IID_ISpecifyPropertyPages,
          loaded && device_->filter_property_pages ? static_cast<ISpecifyPropertyPages*>(this) : nullptr}});
  }
  Q17_SIM_COUNTED_REFERENCES

  // IPersist / IPersistPropertyBag
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
    if (id == nullptr) return E_POINTER;
    *id = kSimulatedCaptureFilterClass;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InitNew() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) override {
    if (bag == nullptr) return E_POINTER;
    // A filter takes one description in its life: the pins, the crossbar and the fault name are
    // derived from it, so a second Load is refused. A Load that failed before device_ was set may
    // be repeated.
    if (device_ != nullptr) return E_UNEXPECTED;
    VARIANT value;
    std::memset(&value, 0, sizeof(value));
    // Presetting the type asks the bag for a string; the type is checked again after Read, before
    // bstrVal is used.
    value.vt = VT_BSTR;
    HRESULT hr = bag->Read(Q17_SIM_WIDE(Q17_SIM_DEVICE_KEY_PROPERTY), &value, log);
    if (FAILED(hr)) return hr;
    if (value.vt != VT_BSTR) return E_FAIL;
    const std::string key = NarrowToUtf8(value.bstrVal);
    SysFreeString(value.bstrVal);
    std::shared_ptr<const DeviceDescription> device = FindDevice(key);
    // The bag names a device that is not installed at the moment. The code is 0x80070002, and the
    // filter stays unloaded.
    if (device == nullptr) return HRESULT_FROM_WIN32(2 /* ERROR_FILE_NOT_FOUND */);
    // From here on the filter counts as loaded: Pins() lists the pins, and fault checks run under
    // the device's own name instead of the bare "device:".
    device_ = device;
    fault_object_ = "device:" + key;
    output_.Configure(device_);
    if (device_->crossbar == Crossbar::UpstreamOnly || device_->crossbar == Crossbar::OnCapturePin) {
      // The new crossbar's first reference belongs to this filter and is dropped in the
      // destructor. Only an UpstreamOnly crossbar is wired to the analogue input; an OnCapturePin
      // one is reached through the output pin's QueryInterface.
      crossbar_ = new CrossbarFilter(device_);
      if (device_->crossbar == Crossbar::UpstreamOnly) crossbar_->Wire(&analog_input_);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }

  // IMediaFilter
  HRESULT STDMETHODCALLTYPE Stop() override {
    FaultPoint fault(fault_object_, "Stop");
    if (fault.Fails()) return fault.Result();
    {
      // The lock ends with this block, before the thread is joined. The join can last as long as
      // the receiver holds a sample, and keeping state_mutex_ that long would block GetState and
      // the pins' checks of Stopped().
      std::lock_guard<std::mutex> lock(state_mutex_);
      if (state_ == State_Stopped) return fault.Answer(S_OK);
      state_ = State_Stopped;
    }
    // Waits for the streaming thread without a time limit, as a driver does.
    output_.StopStreaming();
    return fault.Answer(S_OK);
  }
  HRESULT STDMETHODCALLTYPE Pause() override {
    FaultPoint fault(fault_object_, "Pause");
    if (fault.Fails()) return fault.Result();
    std::lock_guard<std::mutex> lock(state_mutex_);
    // Tested after the fault check, so an injected failure code wins over the in-use answer. The
    // state is left as it was.
    if (device_ != nullptr && device_->in_use) return kDeviceInUse;
    // Pausing from the stopped state commits the allocator and starts the thread, which then waits
    // because running_ is false. From the running state the thread already exists and only has to
    // be held back. A failed start leaves the filter stopped.
    if (state_ == State_Stopped) {
      const HRESULT hr = output_.StartStreaming();
      if (FAILED(hr)) return hr;
    }
    // The thread sees this at its next wait; a frame that is already past the wait is still
    // delivered.
    output_.SetRunning(false);
    state_ = State_Paused;
    return fault.Answer(S_OK);
  }
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME) override {
    FaultPoint fault(fault_object_, "Run");
    if (fault.Fails()) return fault.Result();
    std::lock_guard<std::mutex> lock(state_mutex_);
    if (device_ != nullptr && device_->in_use) return kDeviceInUse;
    // Allows Run straight from the stopped state, without a Pause before it.
    if (state_ == State_Stopped) {
      const HRESULT hr = output_.StartStreaming();
      if (FAILED(hr)) return hr;
    }
    state_ = State_Running;
    // Has to follow StartStreaming, which resets running_ to false when it creates a thread.
    output_.SetRunning(true);
    return fault.Answer(S_OK);
  }
  // A live source cannot cue frames while paused.
  HRESULT STDMETHODCALLTYPE GetState(DWORD, FILTER_STATE* state) override {
    if (state == nullptr) return E_POINTER;
    FaultPoint fault(fault_object_, "GetState");
    if (fault.Fails()) return fault.Result();
    std::lock_guard<std::mutex> lock(state_mutex_);
    *state = state_;
    // VFW_S_CANT_CUE is a success code: it tells the graph that the pause is complete although no
    // frame will arrive. *state is valid with it, and the timeout is not used.
    return fault.Answer(state_ == State_Paused ? VFW_S_CANT_CUE : S_OK);
  }
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override {
    std::lock_guard<std::mutex> lock(state_mutex_);
    // Adding the new reference before releasing the old one matters when the same clock is set
    // again: the other order could destroy it in between.
    if (clock != nullptr) clock->AddRef();
    if (clock_ != nullptr) clock_->Release();
    clock_ = clock;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override {
    if (clock == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(state_mutex_);
    *clock = clock_;
    if (clock_ != nullptr) clock_->AddRef();
    return S_OK;
  }

  // IBaseFilter
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** out) override {
    FaultPoint fault(fault_object_, "EnumPins");
    if (fault.Fails()) return fault.Result();
    // Before Load the list of pins is empty, so the enumerator is created but has nothing to hand
    // out.
    return fault.Answer(CreatePinEnumerator(Pins(), out));
  }
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) override {
    if (id == nullptr || pin == nullptr) return E_POINTER;
    *pin = nullptr;
    // A pin's id is whatever its QueryId answers, so the search goes through that call instead of
    // a second table of names. Each id is task memory and is freed before the result is used.
    for (IPin* candidate : Pins()) {
      LPWSTR candidate_id = nullptr;
      if (SUCCEEDED(candidate->QueryId(&candidate_id))) {
        const bool same = WideString(candidate_id) == WideString(id);
        CoTaskMemFree(candidate_id);
        if (same) {
          *pin = candidate;
          candidate->AddRef();
          return S_OK;
        }
      }
    }
    return VFW_E_NOT_FOUND;
  }
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override { return membership_.Info(info); }
  HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override {
    FaultPoint fault(fault_object_, "JoinFilterGraph");
    if (fault.Fails()) return fault.Result();
    // Read before Join overwrites it, because the crossbar has to be taken out of the graph that
    // the filter is leaving.
    IFilterGraph* left = membership_.Graph();
    const HRESULT hr = membership_.Join(graph, name);
    // Runs only after the filter's own membership has changed. TakeCrossbarAlong calls back into
    // the graphs, and its results do not change the answer given here.
    if (SUCCEEDED(hr)) TakeCrossbarAlong(left, graph);
    return fault.Answer(hr);
  }
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

  // IAMVideoControl
  HRESULT STDMETHODCALLTYPE GetCaps(IPin*, LONG* flags) override {
    if (flags == nullptr) return E_POINTER;
    *flags = 0;
    return S_OK;
  }
  // GetCaps reports no flip or trigger flags, so the only mode that makes sense is 0.
  HRESULT STDMETHODCALLTYPE SetMode(IPin*, LONG mode) override { return mode == 0 ? S_OK : E_INVALIDARG; }
  HRESULT STDMETHODCALLTYPE GetMode(IPin*, LONG* mode) override {
    if (mode == nullptr) return E_POINTER;
    *mode = 0;
    return S_OK;
  }
  // The rate is expressed as a frame interval in 100 ns units; it is 0 until the output pin has
  // been connected for the first time.
  HRESULT STDMETHODCALLTYPE GetCurrentActualFrameRate(IPin*, LONGLONG* rate) override {
    if (rate == nullptr) return E_POINTER;
    *rate = output_.CurrentInterval();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMaxAvailableFrameRate(IPin*, LONG index, SIZE, LONGLONG* rate) override {
    if (rate == nullptr) return E_POINTER;
    std::vector<int64_t> list;
    if (!FrameRates(index, &list)) return E_INVALIDARG;
    *rate = list.empty() ? 0 : list.front();
    // The highest rate is the shortest interval: for {333333, 166667, 666666} the answer is
    // 166667. An empty list answers 0.
    for (int64_t interval : list) *rate = interval < *rate ? interval : *rate;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameRateList(IPin*, LONG index, SIZE, LONG* size,
                                             LONGLONG** rates) override {
    if (size == nullptr) return E_POINTER;
    // The mode index goes into the check, so a fault can be limited to a single mode. The size
    // argument plays no part in the lookup.
    FaultPoint fault(fault_object_, "GetFrameRateList", index);
    if (fault.Fails()) return fault.Result();
    std::vector<int64_t> list;
    if (!FrameRates(index, &list)) return E_INVALIDARG;
    *size = static_cast<LONG>(list.size());
    // A caller may pass null to learn only the count. For an empty list *rates stays null and the
    // call still succeeds, so callers have to go by *size.
    if (rates != nullptr) {
      *rates = nullptr;
      if (!list.empty()) {
        *rates = static_cast<LONGLONG*>(CoTaskMemAlloc(sizeof(LONGLONG) * list.size()));
        if (*rates == nullptr) return E_OUTOFMEMORY;
        for (size_t i = 0; i < list.size(); ++i) (*rates)[i] = list[i];
      }
    }
    return fault.Answer(S_OK);
  }

  // IAMExtDevice: a camcorder that reports itself and otherwise accepts what it is told.
  HRESULT STDMETHODCALLTYPE GetCapability(LONG, LONG* value, double* dbl_value) override {
    if (value != nullptr) *value = 0;
    if (dbl_value != nullptr) *dbl_value = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ExternalDeviceID(LPOLESTR* id) override {
    // The device key doubles as the external id; without a description the string is empty.
    return TaskMemString(WidenUtf8(device_ != nullptr ? device_->key : std::string()), id);
  }
  HRESULT STDMETHODCALLTYPE get_ExternalDeviceVersion(LPOLESTR* version) override {
    return TaskMemString(Q17_SIM_WIDE("1.0"), version);
  }
  HRESULT STDMETHODCALLTYPE put_DevicePower(LONG mode) override {
    power_ = mode;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DevicePower(LONG* mode) override {
    if (mode == nullptr) return E_POINTER;
    *mode = power_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Calibrate(HEVENT, LONG, LONG* status) override {
    if (status != nullptr) *status = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DevicePort(LONG port) override {
    port_ = port;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DevicePort(LONG* port) override {
    if (port == nullptr) return E_POINTER;
    *port = port_;
    return S_OK;
  }

  // ISpecifyPropertyPages
  HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override {
    FaultPoint fault(fault_object_, "GetPages");
    if (fault.Fails()) return fault.Result();
    // Reads device_ without a null test: QueryInterface offers ISpecifyPropertyPages only after
    // Load has set it.
    return fault.Answer(PageList(device_->filter_pages, pages));
  }

  bool Stopped() {
    std::lock_guard<std::mutex> lock(state_mutex_);
    return state_ == State_Stopped;
  }
  const std::string& FaultObject() const { return fault_object_; }
  CrossbarFilter* CrossbarObject() const { return crossbar_; }

 private:
  // ------------------------------------------------------------------------------------------
  // The output pin: stream configuration, pin category, connection and the streaming thread.
  class OutputPin final : public IPin, public IAMStreamConfig, public IKsPropertySet {
   public:
    explicit OutputPin(CaptureFilter* owner) : owner_(owner) {}
    // Only the format kept by SetFormat is freed here. The thread and the connection are already
    // gone, because the filter's destructor body runs before its members are destroyed.
    ~OutputPin() {
      std::lock_guard<std::mutex> lock(mutex_);
      if (has_set_format_) FreeMediaType(set_format_);
    }

    // Called from Load before the pin can be reached. The other methods read device_ without a
    // lock or a null test, which holds because it is set once and the description is const.
    void Configure(std::shared_ptr<const DeviceDescription> device) { device_ = std::move(device); }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
      if (out == nullptr) return E_POINTER;
      *out = nullptr;
      // A crossbar that the capture pin leads to (whose own query makes the fault check).
      if (device_->crossbar == Crossbar::OnCapturePin && IsEqualGUID(riid, IID_IAMCrossbar)) {
        // Load creates the crossbar whenever the description says OnCapturePin, so the pointer is
        // not null here. The returned interface belongs to the crossbar object and counts its
        // references there, not on this filter.
        return owner_->CrossbarObject()->QueryInterface(riid, out);
      }
      HRESULT refused;
      if (QueryRefused(owner_->FaultObject(), riid, out, &refused)) return refused;
      IPin* pin = this;
      // A null object marks an optional interface that the description switches off; its query
      // then ends in E_NOINTERFACE.
      return QueryTable(
          riid, out,
          {{&IID_IUnknown, pin},
           {&IID_IPin, pin},
           {&IID_IAMStreamConfig, device_->has_stream_config ? static_cast<IAMStreamConfig*>(this) : nullptr},
           {&IID_IKsPropertySet,
            device_->pin_category != PinCategory::None ? static_cast<IKsPropertySet*>(this) : nullptr}});
    }
    Q17_SIM_OWNER_REFERENCES(owner_)

    // IPin
    HRESULT STDMETHODCALLTYPE Connect(IPin* receiver, const AM_MEDIA_TYPE* wanted) override {
      if (receiver == nullptr) return E_POINTER;
      FaultPoint fault(owner_->FaultObject(), "Connect");
      if (fault.Fails()) return fault.Result();
      if (!owner_->Stopped()) return VFW_E_NOT_STOPPED;
      {
        // The lock is dropped again before the negotiation: OwnTypes and Accepts take the same
        // mutex, which is not recursive, so holding it across ConnectOutputPin would deadlock.
        std::lock_guard<std::mutex> lock(mutex_);
        if (connection_.peer != nullptr) return VFW_E_ALREADY_CONNECTED;
      }
      std::vector<AM_MEDIA_TYPE> own = OwnTypes();
      OutputConnection made;
      const HRESULT hr = ConnectOutputPin(
          this, receiver, wanted, own, [this](const AM_MEDIA_TYPE& type) { return Accepts(type); }, &made);
      for (AM_MEDIA_TYPE& type : own) FreeMediaType(type);
      if (hr != S_OK) return hr;
      std::lock_guard<std::mutex> lock(mutex_);
      // The references and the format block in `made` pass to connection_ without a copy;
      // ReleaseOutputConnection gives them back.
      connection_ = made;
      // Used without a null test, on the condition that the negotiation ends in a type that
      // Accepts approved, which means one with a matching mode. A change to Accepts has to keep
      // that.
      const Mode* mode = ModeOf(made.type);
      mode_ = *mode;
      int64_t interval = 0;
      // An interval agreed in the type wins over the mode's own: a 30 fps mode (333333) connected
      // with 666666 in the type runs at 15 fps. A type that carries no positive interval falls
      // back to the mode.
      interval_ = FrameIntervalOf(made.type, &interval) && interval > 0 ? interval : mode->frame_interval;
      return fault.Answer(S_OK);
    }
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE Disconnect() override {
      // Disconnecting while streaming would release the input and the allocator that the thread is
      // using.
      if (!owner_->Stopped()) return VFW_E_NOT_STOPPED;
      return DropConnection() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override {
      if (pin == nullptr) return E_POINTER;
      std::lock_guard<std::mutex> lock(mutex_);
      *pin = connection_.peer;
      if (connection_.peer == nullptr) return VFW_E_NOT_CONNECTED;
      connection_.peer->AddRef();
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override {
      if (type == nullptr) return E_POINTER;
      std::lock_guard<std::mutex> lock(mutex_);
      if (connection_.peer == nullptr) {
        std::memset(type, 0, sizeof(*type));
        return VFW_E_NOT_CONNECTED;
      }
      return CopyMediaType(type, connection_.type);
    }
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override {
      if (info == nullptr) return E_POINTER;
      info->pFilter = owner_;
      owner_->AddRef();
      info->dir = PINDIR_OUTPUT;
      CopyWide(info->achName, MAX_PIN_NAME, Q17_SIM_WIDE("Capture"));
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override {
      if (direction == nullptr) return E_POINTER;
      *direction = PINDIR_OUTPUT;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override { return TaskMemString(Q17_SIM_WIDE("Capture"), id); }
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override {
      if (type == nullptr) return E_POINTER;
      return Accepts(*type) ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** out) override {
      std::vector<AM_MEDIA_TYPE> types = OwnTypes();
      const HRESULT hr = CreateMediaTypeEnumerator(types, out);
      for (AM_MEDIA_TYPE& type : types) FreeMediaType(type);
      return hr;
    }
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

    // IAMStreamConfig
    HRESULT STDMETHODCALLTYPE SetFormat(AM_MEDIA_TYPE* type) override {
      if (type == nullptr) return E_POINTER;
      FaultPoint fault(owner_->FaultObject(), "SetFormat");
      if (fault.Fails()) return fault.Result();
      if (!owner_->Stopped()) return VFW_E_NOT_STOPPED;
      int mode_index = -1;
      // The search only proves that the device has such a mode. What is kept is the caller's type
      // itself, including its frame interval.
      for (size_t i = 0; i < device_->modes.size(); ++i) {
        if (TypeMatchesMode(*type, device_->modes[i])) {
          mode_index = static_cast<int>(i);
          break;
        }
      }
      if (mode_index < 0) return VFW_E_INVALIDMEDIATYPE;
      std::lock_guard<std::mutex> lock(mutex_);
      // Switching formats under a live connection would need a reconnection; the pin refuses.
      if (connection_.peer != nullptr) return VFW_E_ALREADY_CONNECTED;
      AM_MEDIA_TYPE copy;
      // Copied before the old format is freed, so that a failed allocation leaves the earlier
      // setting in force.
      const HRESULT hr = CopyMediaType(&copy, *type);
      if (FAILED(hr)) return hr;
      if (has_set_format_) FreeMediaType(set_format_);
      set_format_ = copy;
      has_set_format_ = true;
      return fault.Answer(S_OK);
    }
    HRESULT STDMETHODCALLTYPE GetFormat(AM_MEDIA_TYPE** type) override {
      if (type == nullptr) return E_POINTER;
      *type = nullptr;
      FaultPoint fault(owner_->FaultObject(), "GetFormat");
      if (fault.Fails()) return fault.Result();
      std::lock_guard<std::mutex> lock(mutex_);
      // The order of the answers matters: the type of a live connection first, then the one chosen
      // with SetFormat, then the first mode as the default. A device without modes answers
      // VFW_E_NO_TYPES.
      if (connection_.peer != nullptr) {
        *type = CreateMediaType(connection_.type);
      } else if (has_set_format_) {
        *type = CreateMediaType(set_format_);
      } else if (!device_->modes.empty()) {
        AM_MEDIA_TYPE first;
        if (SUCCEEDED(BuildMediaType(device_->modes.front(), 0, &first))) {
          *type = CreateMediaType(first);
          // CreateMediaType made a deep copy, so the format block of the local type has to be
          // freed separately.
          FreeMediaType(first);
        }
      } else {
        return VFW_E_NO_TYPES;
      }
      return *type == nullptr ? E_OUTOFMEMORY : fault.Answer(S_OK);
    }
    int CapsBlockSize() const {
      return device_->caps_block_size > 0 ? device_->caps_block_size
                                          : static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS));
    }
    HRESULT STDMETHODCALLTYPE GetNumberOfCapabilities(int* count, int* size) override {
      if (count == nullptr || size == nullptr) return E_POINTER;
      FaultPoint fault(owner_->FaultObject(), "GetNumberOfCapabilities");
      if (fault.Fails()) return fault.Result();
      *count = static_cast<int>(device_->modes.size());
      *size = CapsBlockSize();
      return fault.Answer(S_OK);
    }
    HRESULT STDMETHODCALLTYPE GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) override {
      if (type == nullptr || caps == nullptr) return E_POINTER;
      *type = nullptr;
      FaultPoint fault(owner_->FaultObject(), "GetStreamCaps", index);
      if (fault.Fails()) return fault.Result();
      if (index < 0) return E_INVALIDARG;
      // An index past the last mode is not an error but the end of the list, so S_FALSE is
      // returned with *type null. With two modes, indexes 0 and 1 succeed and 2 ends the walk.
      if (static_cast<size_t>(index) >= device_->modes.size()) return S_FALSE;
      const Mode& mode = device_->modes[static_cast<size_t>(index)];
      AM_MEDIA_TYPE built;
      HRESULT hr = BuildMediaType(mode, 0, &built);
      if (FAILED(hr)) return hr;
      *type = CreateMediaType(built);
      FreeMediaType(built);
      if (*type == nullptr) return E_OUTOFMEMORY;
      VIDEO_STREAM_CONFIG_CAPS config;
      std::memset(&config, 0, sizeof(config));
      config.guid = mode.video_info2 ? FORMAT_VideoInfo2 : FORMAT_VideoInfo;
      config.InputSize = {mode.width, mode.height};
      // The simulated device neither crops nor scales, so the smallest and largest sizes are both
      // the mode's own.
      config.MinCroppingSize = config.MaxCroppingSize = config.InputSize;
      config.MinOutputSize = config.MaxOutputSize = config.InputSize;
      config.CropGranularityX = config.CropGranularityY = 1;
      config.OutputGranularityX = config.OutputGranularityY = 1;
      std::vector<int64_t> rates = RatesOf(mode);
      // Starting from the mode's own interval keeps it within the range even when the rate list
      // leaves it out, and gives a usable range when the list is empty.
      config.MinFrameInterval = config.MaxFrameInterval = mode.frame_interval;
      for (int64_t interval : rates) {
        if (interval < config.MinFrameInterval) config.MinFrameInterval = interval;
        if (interval > config.MaxFrameInterval) config.MaxFrameInterval = interval;
      }
      // Bits per second are bits per frame times 10000000 (one second in 100 ns units) divided by
      // the interval. For YUY2 at 640x480 a frame is 614400 bytes or 4915200 bits, and an interval
      // of 333333 gives 147456147. The shortest interval yields the maximum, and an interval of 0
      // leaves the field at 0.
      const int64_t bits = static_cast<int64_t>(FrameBytes(mode.format, mode.width, mode.height)) * 8;
      if (config.MinFrameInterval > 0) {
        config.MaxBitsPerSecond = static_cast<LONG>(bits * 10000000 / config.MinFrameInterval);
      }
      if (config.MaxFrameInterval > 0) {
        config.MinBitsPerSecond = static_cast<LONG>(bits * 10000000 / config.MaxFrameInterval);
      }
      std::memcpy(caps, &config, sizeof(config));
      const int block = CapsBlockSize();
      // When the reported block is longer than the published record, the tail is cleared, so the
      // caller finds no leftover bytes in the part it was told to allocate.
      if (block > static_cast<int>(sizeof(config))) {
        std::memset(caps + sizeof(config), 0, static_cast<size_t>(block) - sizeof(config));
      }
      return fault.Answer(S_OK);
    }

    // IKsPropertySet: the pin category, as a 16-byte GUID.
    HRESULT STDMETHODCALLTYPE Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override {
      return kPropIdUnsupported;
    }
    HRESULT STDMETHODCALLTYPE Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size,
                                  DWORD* returned) override {
      FaultPoint fault(owner_->FaultObject(), "GetPinCategory");
      if (fault.Fails()) return fault.Result();
      if (!IsEqualGUID(set, AMPROPSETID_Pin)) return kPropSetUnsupported;
      if (id != AMPROPERTY_PIN_CATEGORY) return kPropIdUnsupported;
      if (data == nullptr && returned == nullptr) return E_POINTER;
      // The fault-like WrongLength category reports 8 bytes and copies just the first half of the
      // GUID, which lets a test see how a client handles a short answer.
      const DWORD length = device_->pin_category == PinCategory::WrongLength ? 8 : sizeof(GUID);
      // The length is written before the buffer is checked. A call with a null buffer is thus a
      // size query, and a caller whose buffer is too small still learns the size needed.
      if (returned != nullptr) *returned = length;
      if (data == nullptr) return fault.Answer(S_OK);
      if (size < length) return E_UNEXPECTED;
      const GUID category =
          device_->pin_category == PinCategory::Preview ? PIN_CATEGORY_PREVIEW : PIN_CATEGORY_CAPTURE;
      std::memcpy(data, &category, length);
      return fault.Answer(S_OK);
    }
    HRESULT STDMETHODCALLTYPE QuerySupported(REFGUID set, DWORD id, DWORD* support) override {
      if (!IsEqualGUID(set, AMPROPSETID_Pin)) return kPropSetUnsupported;
      if (id != AMPROPERTY_PIN_CATEGORY) return kPropIdUnsupported;
      if (support != nullptr) *support = KSPROPERTY_SUPPORT_GET;
      return S_OK;
    }

    // ----------------------------------------------------------------------------------------
    // Streaming, driven by the filter's state changes.
    HRESULT StartStreaming() {
      std::lock_guard<std::mutex> lock(mutex_);
      // Committed before the thread exists: GetBuffer fails on a decommitted allocator, and the
      // thread would then stop delivering until the next start.
      if (connection_.allocator != nullptr) {
        const HRESULT hr = connection_.allocator->Commit();
        if (FAILED(hr)) return hr;
      }
      // An unconnected pin has nothing to feed, so the filter may still pause and run without a
      // thread. An existing thread is kept, so there are never two of them on one connection.
      if (connection_.input == nullptr || thread_.joinable()) return S_OK;
      // The flags still hold what the last stream left behind, so they are reset before the thread
      // can read them. delivering_ in particular may be false after a refused sample.
      stop_ = false;
      running_ = false;
      delivering_ = true;
      thread_ = std::thread(&OutputPin::Stream, this);
      return S_OK;
    }
    void SetRunning(bool running) {
      std::lock_guard<std::mutex> lock(mutex_);
      running_ = running;
      // Wakes the thread both from its wait for the running state and from its wait for the next
      // frame time, so a pause does not have to sit out a frame interval.
      wake_.notify_all();
    }
    // Ends streaming and waits for the thread, however long it takes.
    void StopStreaming() {
      std::thread thread;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        running_ = false;
        wake_.notify_all();
        // A thread waiting for a buffer wakes up when the allocator is decommitted.
        if (connection_.allocator != nullptr) connection_.allocator->Decommit();
        // Moving the thread out leaves thread_ empty, so a later start can create a new one and a
        // second stop finds nothing to join.
        thread = std::move(thread_);
      }
      // Joined without the lock, because the thread needs mutex_ to see stop_ and, after a failed
      // GetBuffer, to run Pause(). Holding it here would deadlock.
      if (thread.joinable()) thread.join();
    }
    // Releases the peer, its transport and the allocator; answers whether it was connected.
    bool DropConnection() {
      std::lock_guard<std::mutex> lock(mutex_);
      return ReleaseOutputConnection(&connection_);
    }
    int64_t CurrentInterval() {
      std::lock_guard<std::mutex> lock(mutex_);
      return interval_;
    }

   private:
    // An explicitly empty list wins over everything else, then a missing list stands for the
    // mode's single interval. FrameRates in the filter follows the same order, so the two have to
    // change together.
    std::vector<int64_t> RatesOf(const Mode& mode) const {
      if (mode.empty_frame_rate_list) return {};
      if (mode.frame_rate_list.empty()) return {mode.frame_interval};
      return mode.frame_rate_list;
    }

    // The types the pin offers: the format set through SetFormat, else every mode.
    std::vector<AM_MEDIA_TYPE> OwnTypes() {
      std::vector<AM_MEDIA_TYPE> types;
      std::lock_guard<std::mutex> lock(mutex_);
      if (has_set_format_) {
        AM_MEDIA_TYPE copy;
        if (SUCCEEDED(CopyMediaType(&copy, set_format_))) types.push_back(copy);
        return types;
      }
      for (const Mode& mode : device_->modes) {
        AM_MEDIA_TYPE type;
        if (SUCCEEDED(BuildMediaType(mode, 0, &type))) types.push_back(type);
      }
      return types;
    }

    // A type the device can produce: one of its modes, and the set format's mode once set.
    bool Accepts(const AM_MEDIA_TYPE& type) {
      const Mode* mode = ModeOf(type);
      if (mode == nullptr) return false;
      std::lock_guard<std::mutex> lock(mutex_);
      // After SetFormat, being one of the device's modes is not enough: the set format has to
      // describe the same mode. With YUY2 640x480 set, an offer of YUY2 320x240 is refused
      // although the device has it.
      return !has_set_format_ || TypeMatchesMode(set_format_, *mode);
    }
    // The first match wins when two modes fit the same type. The pointer stays valid as long as
    // device_ does, since the list of modes is const.
    const Mode* ModeOf(const AM_MEDIA_TYPE& type) const {
      for (const Mode& mode : device_->modes) {
        if (TypeMatchesMode(type, mode)) return &mode;
      }
      return nullptr;
    }

    // The streaming thread: one frame per buffer, paced by the frame interval or by the
    // consumer. Stops delivering after the first refused sample, as a push source does.
    void Stream() {
      // Starts at 0 with each new thread, so frame stamps and sample times begin again after a
      // stop, while a pause in between lets them carry on.
      uint64_t index = 0;
      auto next = std::chrono::steady_clock::now();
      const bool paced = device_->pacing == Pacing::FrameRate;
      for (;;) {
        Mode mode;
        int64_t interval;
        IMemInputPin* input;
        IMemAllocator* allocator;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          // Holds the thread while the filter is paused and also after a refused sample. stop_
          // comes first in both conditions, so the thread can end from either of them.
          wake_.wait(lock, [this] { return stop_ || (running_ && delivering_); });
          if (stop_) return;
          mode = mode_;
          interval = interval_;
          // Plain copies without references, used after the lock is released. They stay valid
          // because the connection is dropped only once the stream has been stopped.
          input = connection_.input;
          allocator = connection_.allocator;
          if (paced) {
            const auto now = std::chrono::steady_clock::now();
            // A delay of up to one interval is caught up by sending the next frame at once on the
            // old schedule; a longer one restarts the schedule at now. At 333333 the interval is
            // 33333 microseconds, so 20 ms late is caught up and 50 ms late is not. This also
            // prevents a burst of frames after a long pause.
            if (next < now - std::chrono::microseconds(interval / 10)) next = now;
            // True means stopped or paused while waiting, so the loop starts over without using up
            // a frame or moving the schedule. A timeout gives false and the frame is sent.
            if (wake_.wait_until(lock, next, [this] { return stop_ || !running_; })) continue;
            next += std::chrono::microseconds(interval / 10);
          }
        }
        IMediaSample* sample = nullptr;
        // Usually the result of the Decommit in StopStreaming. Delivery is switched off so that
        // the loop waits for stop_ instead of spinning on a failing allocator.
        if (FAILED(allocator->GetBuffer(&sample, nullptr, nullptr, 0)) || sample == nullptr) {
          Pause();
          continue;
        }
        Mode changed;
        // Asked only once a buffer is in hand, so that a pending change is not taken without a
        // sample to announce it.
        if (TakeFormatChange(device_->key, &changed)) {
          AM_MEDIA_TYPE type;
          if (SUCCEEDED(BuildMediaType(changed, 0, &type))) {
            // The type travels on the very sample that first has the new layout, so the receiver
            // can switch before it reads the pixels.
            sample->SetMediaType(&type);
            FreeMediaType(type);
          }
          // mode_ makes the change last for the following frames; the local copy applies it to the
          // frame being built now.
          std::lock_guard<std::mutex> lock(mutex_);
          mode_ = changed;
          mode = changed;
        }
        BYTE* buffer = nullptr;
        sample->GetPointer(&buffer);
        const std::vector<uint8_t>& picture = ScenePicture(mode.format, mode.width, mode.height);
        // The copy is limited by the buffer's capacity, so a picture larger than the negotiated
        // buffer is cut, and the shorter length is what the sample reports.
        const size_t length = CopyPicture(picture, buffer, sample->GetSize());
        // An MJPEG frame begins with its own markers, which a stamp over the first 8 bytes would
        // destroy.
        if (mode.format != PixelFormat::MJPEG) StampFrameIndex(buffer, length, index);
        sample->SetActualDataLength(static_cast<LONG>(length));
        // Sample times come from the frame index and not from the clock, so they have no gaps:
        // with 333333, frame 3 runs from 999999 to 1333332.
        REFERENCE_TIME start = static_cast<REFERENCE_TIME>(index) * interval;
        REFERENCE_TIME end = start + interval;
        sample->SetTime(&start, &end);
        sample->SetSyncPoint(TRUE);
        const HRESULT hr = input->Receive(sample);
        sample->Release();
        CountDeliveredFrame(device_->key);
        ++index;
        // S_FALSE counts as a refusal too: it is how a receiver says that it wants no more
        // samples, for example at the end of the stream.
        if (hr != S_OK) Pause();
      }
    }
    // Stops delivery until the next start of the stream.
    void Pause() {
      std::lock_guard<std::mutex> lock(mutex_);
      delivering_ = false;
    }

    CaptureFilter* owner_;
    std::shared_ptr<const DeviceDescription> device_;
    // Guards the connection, the set format, the current mode and interval, and the thread with
    // its three flags. Not recursive, so the methods that take it must not call each other while
    // holding it.
    std::mutex mutex_;
    std::condition_variable wake_;
    OutputConnection connection_;
    AM_MEDIA_TYPE set_format_{};
    bool has_set_format_ = false;
    Mode mode_;
    int64_t interval_ = 0;
    std::thread thread_;
    bool stop_ = false;
    bool running_ = false;
    bool delivering_ = true;
  };

  // The analogue video input of a capture card, wired to its crossbar.
  class AnalogInputPin final : public WiredPin {
   public:
    explicit AnalogInputPin(CaptureFilter* owner)
        : WiredPin(owner, PINDIR_INPUT, Q17_SIM_WIDE("Analog Video In")), capture_(owner) {}

   private:
    IPin* Peer() override {
      CrossbarFilter* crossbar = capture_->CrossbarObject();
      // Going through the enumerator supplies the counted reference that Peer() promises: Next
      // adds one for the pin, and it remains after the enumerator is released. A failure at either
      // step gives null, which callers read as unconnected.
      IEnumPins* pins = nullptr;
      if (crossbar == nullptr || FAILED(crossbar->EnumPins(&pins))) return nullptr;
      IPin* pin = nullptr;
      if (pins->Next(1, &pin, nullptr) != S_OK) pin = nullptr;
      pins->Release();
      return pin;
    }
    const DeviceDescription& Device() override { return *capture_->device_; }
    CaptureFilter* capture_;
  };

  // A card's driver has its crossbar in every graph its capture filter is in: the crossbar joins
  // the graph as the capture filter joins it and leaves with the capture filter (unless someone
  // removed it already), so that no graph keeps a crossbar without its capture filter. Both
  // calls reach the graph from inside its own AddFilter / RemoveFilter of the capture filter.
  void TakeCrossbarAlong(IFilterGraph* left, IFilterGraph* joined) {
    // Only an UpstreamOnly crossbar is a separate member of the graph. Joining the same graph
    // again changes nothing for it.
    if (crossbar_ == nullptr || device_->crossbar != Crossbar::UpstreamOnly || left == joined) return;
    // The comparison skips a crossbar that was already removed or sits in another graph. This
    // filter's own reference keeps the object alive after the graph has let go of it.
    if (left != nullptr && crossbar_->Graph() == left) left->RemoveFilter(crossbar_);
    // Tested after the removal above, so that a move from one graph to another takes the crossbar
    // through both steps.
    if (joined != nullptr && crossbar_->Graph() == nullptr) {
      // A device with the friendly name "TV Card" gets "TV Card Crossbar"; without a friendly name
      // the key takes its place.
      const WideString name = WidenUtf8(device_->friendly_name.value_or(device_->key) + " Crossbar");
      joined->AddFilter(crossbar_, name.c_str());
    }
  }

  // The single source for EnumPins and FindPin. The pointers carry no reference, and before Load
  // the list is empty, which keeps clients away from pins that have no description yet.
  std::vector<IPin*> Pins() {
    std::vector<IPin*> pins;
    if (device_ == nullptr) return pins;
    if (device_->crossbar == Crossbar::UpstreamOnly) pins.push_back(&analog_input_);
    if (device_->has_output_pin) pins.push_back(&output_);
    return pins;
  }

  bool FrameRates(LONG index, std::vector<int64_t>* list) const {
    if (device_ == nullptr || index < 0 || static_cast<size_t>(index) >= device_->modes.size()) return false;
    const Mode& mode = device_->modes[static_cast<size_t>(index)];
    if (mode.empty_frame_rate_list) {
      list->clear();
    } else if (mode.frame_rate_list.empty()) {
      *list = {mode.frame_interval};
    } else {
      *list = mode.frame_rate_list;
    }
    return true;
  }

  LiveObject live_{"SimulatedCaptureFilter"};
  RefCount refs_;
  std::shared_ptr<const DeviceDescription> device_;
  // The bare prefix is used for the fault checks made before Load, when the key is not known yet.
  std::string fault_object_ = "device:";
  OutputPin output_;
  AnalogInputPin analog_input_;
  // Owns one reference, or is null when the device has no crossbar. The crossbar points back
  // without a reference, so the two do not keep each other alive.
  CrossbarFilter* crossbar_ = nullptr;
  // Guards state_ and clock_. Pause and Run hold it while they call into the output pin, which
  // takes its own mutex, so code that holds the pin's mutex must not call Stopped().
  std::mutex state_mutex_;
  FILTER_STATE state_ = State_Stopped;
  GraphMembership membership_;
  IReferenceClock* clock_ = nullptr;
  LONG power_ = 0;
  LONG port_ = 0;
};

}  // namespace

// The new filter has no device yet; the caller has to obtain IPersistPropertyBag and call Load
// before there are pins to connect.
HRESULT CreateCaptureFilter(REFIID riid, void** object) { return CreateAs<CaptureFilter>(riid, object); }

HRESULT CreateCaptureFilterFactory(IClassFactory** factory) { return CreateClassFactory(CreateCaptureFilter, factory); }

}  // namespace q17sim
