// Every failure that the DirectShow backend has to handle, produced through the public COM and
// DirectShow interfaces: each row shapes the simulated device or injects faults, makes the
// calls the backend makes in the order it makes them, and checks the answer of the call that is
// meant to fail. The fixture then checks that task memory, BSTRs and COM objects balance.
// A second group checks published contracts the backend relies on, with the values of the
// platform's own headers.
#include <dvdmedia.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "dshow_helpers.h"
#include "stand_in_fixture.h"
#include "test_sink.h"

namespace q17_testing {
namespace {

// An HRESULT that wraps a Win32 error has 0x8007 in its upper half and the error number in its
// lower half: 0x05AA is 1450. The PublishedValues test at the end compares this value and the next
// with HRESULT_FROM_WIN32.
constexpr HRESULT kDeviceInUse = static_cast<HRESULT>(0x800705AAL);       // ERROR_NO_SYSTEM_RESOURCES
constexpr HRESULT kDeviceBusy = static_cast<HRESULT>(0x80070004L);        // ERROR_TOO_MANY_OPEN_FILES
constexpr HRESULT kNoSuchProperty = static_cast<HRESULT>(0x80070002L);    // ERROR_FILE_NOT_FOUND
// Marks a row whose calls broke off before the call under test.
constexpr HRESULT kChainBroken = static_cast<HRESULT>(0x8badc0deL);

// The objects a row reaches on its way to the call under test, made in the backend's order and
// released before the fixture checks the balances. Each step answers the HRESULT of its call.
class Chain {
 public:
  // Covers chains that are local to a test. After an explicit Release this second pass does
  // nothing, because Held::Reset leaves each pointer null.
  ~Chain() { Release(); }

  // Lets go of the graph side first, then of the device side from the pin configuration back to
  // the enumerator. The fixture calls this before its base class tears down, since a reference
  // still held here would count as a leak.
  void Release() {
    sink_.Reset();
    control_.Reset();
    graph_.Reset();
    config_.Reset();
    pin_.Reset();
    filter_.Reset();
    bag_.Reset();
    moniker_.Reset();
    monikers_.Reset();
    devices_.Reset();
  }

  // COM: the system device enumerator, in-process, as the device information creates it.
  HRESULT CreateDeviceEnumerator() {
    const HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC, IID_ICreateDevEnum,
                                        devices_.out_void());
    // The out-pointer matters as much as the code: a caller that tests the pointer instead of the
    // HRESULT must also see the failure.
    if (FAILED(hr)) {
      EXPECT_FALSE(devices_) << "a failed creation hands out an object";
    }
    return hr;
  }
  // The video input category; only S_OK comes with an enumerator.
  HRESULT EnumerateCategory() {
    // Each step makes its missing prerequisites itself, so a probe can name just the call it is
    // about. If a prerequisite fails the step answers kChainBroken, which no row expects, so an
    // early failure cannot pass for the one under test.
    if (!devices_ && CreateDeviceEnumerator() != S_OK) return kChainBroken;
    const HRESULT hr = devices_->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers_.out(), 0);
    // S_FALSE for an empty category is a success code, so FAILED would miss the case where no
    // enumerator is handed out.
    if (hr != S_OK) {
      EXPECT_FALSE(monikers_) << "an enumerator without S_OK";
    }
    return hr;
  }
  // Reset, then Next one at a time while S_OK; answers what ended the walk.
  HRESULT Walk(int* fetched) {
    *fetched = 0;
    if (!monikers_ && EnumerateCategory() != S_OK) return kChainBroken;
    // Starts from the first device even if the enumerator was used before. Afterwards it stands at
    // the end, or where Next failed.
    EXPECT_EQ(S_OK, monikers_->Reset());
    for (;;) {
      // Declared inside the loop so that it is null before every Next; otherwise the pointer of
      // the device before would trip the check on the final call.
      IMoniker* moniker = nullptr;
      const HRESULT hr = monikers_->Next(1, &moniker, nullptr);
      if (hr != S_OK) {
        EXPECT_EQ(nullptr, moniker) << "Next without S_OK handed out a moniker";
        return hr;
      }
      // Counts the devices handed out before the walk ended. With two devices and a fault on the
      // second fetch the count is 1 and the answer is the fault's code.
      ++*fetched;
      moniker->Release();
    }
  }
  HRESULT FirstMoniker() {
    if (!monikers_ && EnumerateCategory() != S_OK) return kChainBroken;
    // Takes the next moniker from the enumerator's current position and does not rewind. On a
    // fresh enumerator that is the device under test, because the fixture installs it first; after
    // Walk nothing would be left to fetch.
    return monikers_->Next(1, moniker_.out(), nullptr);
  }
  HRESULT BindStorage() {
    if (!moniker_ && FirstMoniker() != S_OK) return kChainBroken;
    // out_void releases a bag from an earlier call before the new one is stored, so repeating the
    // step does not lose a reference.
    const HRESULT hr = moniker_->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag_.out_void());
    if (FAILED(hr)) {
      EXPECT_FALSE(bag_);
    }
    return hr;
  }
  // A property read into a VARIANT that VariantInit prepared; a failed read leaves it empty.
  HRESULT Read(const char16_t* property) {
    if (!bag_ && BindStorage() != S_OK) return kChainBroken;
    VARIANT value;
    VariantInit(&value);
    // The rows spell property names as char16_t literals, while the interface takes OLE strings;
    // the cast joins two types of 16-bit units.
    const HRESULT hr = bag_->Read(reinterpret_cast<LPCOLESTR>(property), &value, nullptr);
    if (FAILED(hr)) {
      EXPECT_EQ(VT_EMPTY, value.vt);
    } else {
      EXPECT_EQ(VT_BSTR, value.vt);
    }
    // Frees the BSTR of a successful read and is harmless on an empty VARIANT. Without it every
    // readable property would upset the BSTR balance.
    EXPECT_EQ(S_OK, VariantClear(&value));
    return hr;
  }
  HRESULT BindFilter() {
    if (!moniker_ && FirstMoniker() != S_OK) return kChainBroken;
    // Asks the moniker for the filter itself, where BindStorage asks it for the property bag. Both
    // start from the same moniker and do not depend on each other.
    const HRESULT hr = moniker_->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter_.out_void());
    if (FAILED(hr)) {
      EXPECT_FALSE(filter_);
    }
    return hr;
  }
  IBaseFilter* Filter() {
    // The answer of the binding is dropped here, and callers treat a null filter as a broken
    // chain. A probe that is about the binding calls BindFilter directly. After a failure the next
    // call tries again.
    if (!filter_) BindFilter();
    return filter_.get();
  }
  // The first output pin in the filter's order: S_OK, S_FALSE when there is none, or the
  // answer of EnumPins.
  HRESULT FindOutputPin() {
    if (Filter() == nullptr) return kChainBroken;
    Held<IEnumPins> pins;
    const HRESULT hr = filter_->EnumPins(pins.out());
    if (FAILED(hr)) {
      EXPECT_FALSE(pins);
      return hr;
    }
    EXPECT_EQ(S_OK, pins->Reset());
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
      PIN_DIRECTION direction;
      if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT) {
        // Reset takes over the reference that Next handed out, so the pin is not released here as
        // the pins of the wrong direction are below.
        pin_.Reset(pin);
        return S_OK;
      }
      pin->Release();
    }
    // Not an error code: the filter could be enumerated but has no output pin. This keeps the case
    // apart from a failing EnumPins, whose code is returned unchanged above.
    return S_FALSE;
  }
  IPin* Pin() {
    // Yields null both for a failed enumeration and for a filter without an output pin. Callers
    // that need to tell these apart use FindOutputPin.
    if (!pin_) FindOutputPin();
    return pin_.get();
  }
  // A query whose failure hands out nothing; a success is released at once.
  static HRESULT Query(IUnknown* object, REFIID riid) {
    if (object == nullptr) return kChainBroken;
    // Starts as a non-null marker, so a refusal that does not write null to the out-pointer is
    // noticed. With a null start that slip would go unseen.
    void* found = reinterpret_cast<void*>(1);
    const HRESULT hr = object->QueryInterface(riid, &found);
    if (FAILED(hr)) {
      EXPECT_EQ(nullptr, found) << "a refused query left the out-pointer set";
    } else if (found != nullptr) {
      // The query is about the answer alone. Any COM interface pointer can be released through
      // IUnknown, so the concrete type is not needed.
      static_cast<IUnknown*>(found)->Release();
    }
    return hr;
  }
  IAMStreamConfig* Config() {
    // The first call costs one query for IAMStreamConfig on the pin. Rows whose fault counts those
    // queries must therefore use Query and stay away from this accessor.
    if (!config_ && Pin() != nullptr) pin_->QueryInterface(IID_IAMStreamConfig, config_.out_void());
    return config_.get();
  }
  // GetStreamCaps of the mode `reads` times in a row; earlier reads must succeed. The media
  // type goes back to task memory with its format block.
  HRESULT ReadMode(int index, int reads) {
    // With index 1 and reads 2, the first read has to answer S_OK and the second read's answer is
    // returned. That mirrors a backend that goes through the modes in two passes, where the second
    // pass can fail after a good first one.
    if (Config() == nullptr) return kChainBroken;
    HRESULT hr = kChainBroken;
    for (int read = 1; read <= reads; ++read) {
      // Set to a marker again before each read, so every read that does not answer S_OK has to
      // clear the pointer itself.
      AM_MEDIA_TYPE* type = reinterpret_cast<AM_MEDIA_TYPE*>(1);
      BYTE caps[128];
      hr = config_->GetStreamCaps(index, &type, caps);
      // Compared with S_OK because an index past the last mode answers S_FALSE, which is a success
      // code without a media type.
      if (hr != S_OK) {
        EXPECT_EQ(nullptr, type) << "GetStreamCaps without S_OK handed out a type";
      } else {
        FreeTaskMediaType(type);
      }
      if (read < reads) {
        EXPECT_EQ(S_OK, hr) << "read " << read;
      }
    }
    return hr;
  }
  HRESULT Capabilities(int* count) {
    *count = -1;
    if (Config() == nullptr) return kChainBroken;
    int size = 0;
    // The second result is the size of the capability block for each mode. It must be 128, the
    // size of the buffer that ReadMode passes to GetStreamCaps.
    const HRESULT hr = config_->GetNumberOfCapabilities(count, &size);
    if (hr == S_OK) {
      EXPECT_EQ(128, size);
    }
    return hr;
  }
  HRESULT FrameRates(LONG index, LONG* size) {
    *size = -1;
    Held<IAMVideoControl> control;
    // The order matters: Filter and Pin fill filter_ and pin_, which the query here and the call
    // below use directly.
    if (Filter() == nullptr || Pin() == nullptr ||
        FAILED(filter_->QueryInterface(IID_IAMVideoControl, control.out_void()))) {
      return kChainBroken;
    }
    LONGLONG* list = nullptr;
    const HRESULT hr = control->GetFrameRateList(pin_.get(), index, SIZE{640, 480}, size, &list);
    // A list exists just when the call answers S_OK and reports at least one entry. An empty list
    // is a success with size 0 and a null pointer, so callers must look at the size before the
    // first element.
    if (hr == S_OK && *size > 0) {
      EXPECT_NE(nullptr, list);
    } else {
      EXPECT_EQ(nullptr, list);
    }
    // The list belongs to the caller and comes from task memory. CoTaskMemFree accepts null, so
    // the empty and failed cases need no branch.
    CoTaskMemFree(list);
    return hr;
  }
  // The pin category as IKsPropertySet::Get answers it; *returned is the returned length.
  HRESULT PinCategory(GUID* category, DWORD* returned) {
    *returned = 0;
    Held<IKsPropertySet> properties;
    if (Pin() == nullptr) return kChainBroken;
    const HRESULT queried = pin_->QueryInterface(IID_IKsPropertySet, properties.out_void());
    // Passed on unchanged, so that a pin without this interface shows its own code and not a
    // broken chain.
    if (FAILED(queried)) return queried;
    // No instance data is needed for the category. The size given is the room in the buffer, 16
    // bytes, while the returned length says how much was filled in; the two can differ even on
    // S_OK.
    return properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, category, sizeof(GUID), returned);
  }

  // The filter graph, in-process, as the capture module creates it.
  HRESULT CreateGraph() {
    // IGraphBuilder is requested straight away, and the media control interface is queried from it
    // later, so creation and query can fail in separate rows.
    const HRESULT hr =
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph_.out_void());
    if (FAILED(hr)) {
      EXPECT_FALSE(graph_);
    }
    return hr;
  }
  IGraphBuilder* Graph() {
    // As with Filter, a failed creation shows as null and the next call tries once more.
    if (!graph_) CreateGraph();
    return graph_.get();
  }
  HRESULT QueryControl() {
    if (Graph() == nullptr) return kChainBroken;
    const HRESULT hr = graph_->QueryInterface(IID_IMediaControl, control_.out_void());
    if (FAILED(hr)) {
      EXPECT_FALSE(control_);
    }
    return hr;
  }
  IMediaControl* Control() {
    // Creates the graph as well if there is none yet. ExistingControl is the variant without side
    // effects.
    if (!control_) QueryControl();
    return control_.get();
  }
  HRESULT AddDevice() {
    if (Graph() == nullptr || Filter() == nullptr) return kChainBroken;
    // The name is visible from outside: a contract test below reads it back through
    // QueryFilterInfo.
    return graph_->AddFilter(filter_.get(), u"VideoCaptureFilter");
  }
  // The device and a test sink in the graph; the sink's AddFilter answers.
  HRESULT AddSink() {
    // Adds the device on every call, so a chain should go through this step once. It also fixes
    // the count of AddFilter calls that fault rows rely on: the device is the first, the sink the
    // second and a DV decoder the third.
    if (AddDevice() != S_OK) return kChainBroken;
    sink_.Reset(TestSink::Create());
    return graph_->AddFilter(sink_.get(), u"SinkFilter");
  }
  HRESULT ConnectToSink() {
    if (AddSink() != S_OK || Pin() == nullptr) return kChainBroken;
    // The null media type leaves the format to the two pins. ConnectDirect inserts no filters in
    // between, which is why the DV rows have to add their decoder themselves.
    return graph_->ConnectDirect(pin_.get(), sink_->InputPin(), nullptr);
  }
  // A connected graph, paused: what the capture module's set-up leaves.
  HRESULT PauseConnected() {
    // Repeats the whole set-up from AddDevice on, so it too belongs once in a chain. Anything but
    // S_OK from the connection breaks the chain, even a success code.
    if (ConnectToSink() != S_OK || Control() == nullptr) return kChainBroken;
    return control_->Pause();
  }
  HRESULT RunPaused() {
    const HRESULT paused = PauseConnected();
    // Success codes such as S_FALSE go on to Run, because a pause that is still under way is no
    // obstacle. kChainBroken has its top bit set and so counts as FAILED; it leaves here too.
    if (FAILED(paused)) return paused == kChainBroken ? kChainBroken : paused;
    return control_->Run();
  }
  // Gives the control without creating anything, so the clean-up can ask for it in rows that never
  // had a graph.
  IMediaControl* ExistingControl() { return control_.get(); }
  TestSink* Sink() { return sink_.get(); }

  static void FreeTaskMediaType(AM_MEDIA_TYPE* type) {
    if (type == nullptr) return;
    // The format block and the object behind pUnk hang on the record, so they go first and the
    // record last. A format length of zero means that there is no block to free.
    if (type->cbFormat != 0) CoTaskMemFree(type->pbFormat);
    if (type->pUnk != nullptr) type->pUnk->Release();
    CoTaskMemFree(type);
  }

 private:
  Held<ICreateDevEnum> devices_;
  Held<IEnumMoniker> monikers_;
  Held<IMoniker> moniker_;
  Held<IPropertyBag> bag_;
  Held<IBaseFilter> filter_;
  Held<IPin> pin_;
  Held<IAMStreamConfig> config_;
  Held<IGraphBuilder> graph_;
  Held<IMediaControl> control_;
  Held<TestSink> sink_;
};

// A probe receives the fixture's own chain, so whatever it leaves open is still stopped and
// released in TearDown.
typedef std::function<HRESULT(Chain&)> Probe;
typedef std::function<void(DeviceDescription&)> Shape;

struct Row {
  // Becomes the last part of the test's name through RowName, so it may hold letters, digits and
  // underscores and must be unique within its table.
  const char* name;
  Shape shape;               // applied to the device under test; may be empty
  std::vector<Fault> faults;  // injected before the first call
  Probe probe;               // the calls, ending in the one under test
  HRESULT expected;          // what that call answers
};

// The device under test ("cam", two modes, first in enumeration order) and a plain second one.
DeviceDescription DeviceUnderTest() {
  DeviceDescription device = OneModeDevice("cam", PixelFormat::YUY2, 640, 480);
  // Copies mode 0 and changes what differs, which gives index 0 as YUY2 at 640x480 and index 1 as
  // MJPEG at 1280x720. Index 2 is thus the first one past the end.
  Mode second = device.modes[0];
  second.format = PixelFormat::MJPEG;
  second.width = 1280;
  second.height = 720;
  // Intervals in units of 100 nanoseconds: 333333 is about 30 frames a second and 666666 about 15.
  second.frame_rate_list = {333333, 666666};
  device.modes.push_back(second);
  return device;
}

class FailureRows : public StandInTest, public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    DeviceDescription device = DeviceUnderTest();
    // Shapes a local description before it is installed, so rows do not affect each other. An
    // empty std::function tests false and must not be called, as that would throw.
    if (GetParam().shape) GetParam().shape(device);
    InstallDevices({device, OneModeDevice("other", PixelFormat::UYVY, 720, 480)});
    // Faults come last, after the devices are in place and before the probe makes its first call,
    // so calls counted by a fault begin with the probe's own.
    for (const Fault& fault : GetParam().faults) InjectFault(fault);
  }
  void TearDown() override {
    // A probe may end with the graph paused or running, so streaming is stopped before the filters
    // are released. The rows about a failing Stop aim their fault at the first Stop, which leaves
    // this one unaffected.
    if (IMediaControl* control = chain_.ExistingControl()) control->Stop();
    chain_.Release();
    StandInTest::TearDown();
  }
  Chain chain_;
};

TEST_P(FailureRows, TheCallUnderTestAnswersAsTheRowSays) {
  // Compares exact codes instead of success against failure, since several rows differ just in
  // which success code comes back.
  EXPECT_EQ(GetParam().expected, GetParam().probe(chain_));
}

// Probes that need more than the answer of one call.
HRESULT WalkEndsAfter(Chain& chain, int devices) {
  int fetched = 0;
  const HRESULT hr = chain.Walk(&fetched);
  // The count shows where the walk ended, which the code alone does not. With both devices
  // installed a regular end gives 2 and S_FALSE, a fault on the very first fetch gives 0.
  EXPECT_EQ(devices, fetched);
  return hr;
}

HRESULT QueryStreamConfigTwice(Chain& chain) {
  // The row's fault is set for the second query of this interface. Pin makes no such query, so
  // these two calls are the ones counted: the first must pass and the second is refused.
  EXPECT_EQ(S_OK, Chain::Query(chain.Pin(), IID_IAMStreamConfig)) << "the capability walk's query";
  return Chain::Query(chain.Pin(), IID_IAMStreamConfig);
}

HRESULT GetStateAfterPause(Chain& chain, OAFilterState expected_state) {
  if (chain.PauseConnected() != S_OK) return kChainBroken;
  // Preset so that a GetState that fails without writing leaves State_Stopped. The row with an
  // unreadable state expects exactly that, although the graph was paused.
  OAFilterState state = State_Stopped;
  const HRESULT hr = chain.Control()->GetState(1000, &state);
  EXPECT_EQ(expected_state, state);
  return hr;
}

// The DV decoder path: create the decoder, add it, find its pins and connect both sides.
HRESULT ConnectThroughDecoder(Chain& chain, HRESULT* decoder_pins) {
  *decoder_pins = S_OK;
  // The device and the sink are added but not connected, since the decoder goes between them.
  if (chain.AddSink() != S_OK || chain.Pin() == nullptr) return kChainBroken;
  Held<IBaseFilter> decoder;
  HRESULT hr = CoCreateInstance(CLSID_DVVideoCodec, nullptr, CLSCTX_INPROC, IID_IBaseFilter, decoder.out_void());
  if (hr != S_OK) {
    EXPECT_FALSE(decoder);
    return hr;
  }
  hr = chain.Graph()->AddFilter(decoder.get(), u"VideoDecoderDV");
  if (hr != S_OK) return hr;
  Held<IPin> input(FirstPin(decoder.get(), PINDIR_INPUT));
  Held<IPin> output(FirstPin(decoder.get(), PINDIR_OUTPUT));
  // Records which pin is missing and goes on, because the answer of the connection is what the row
  // tests. S_OK means both were found, S_FALSE that the output is missing, and E_NOINTERFACE that
  // the input is missing.
  if (!input || !output) *decoder_pins = input ? S_FALSE : E_NOINTERFACE;
  // Connects from the source downwards. A missing input pin is passed as null and answers
  // E_POINTER here; a missing output pin lets this call succeed and gives E_POINTER in the next
  // one. Fault rows count these two calls as 1 and 2.
  hr = chain.Graph()->ConnectDirect(chain.Pin(), input.get(), nullptr);
  if (hr != S_OK) return hr;
  return chain.Graph()->ConnectDirect(output.get(), chain.Sink()->InputPin(), nullptr);
}

HRESULT DecoderAnswer(Chain& chain, HRESULT expected_pins) {
  HRESULT pins = S_OK;
  const HRESULT hr = ConnectThroughDecoder(chain, &pins);
  // Both missing-pin rows end in E_POINTER, so the code alone could not tell them apart; this
  // check does.
  EXPECT_EQ(expected_pins, pins) << "which decoder pins were found";
  return hr;
}

// The settings dialog: the filter's property pages, shown through OleCreatePropertyFrame.
HRESULT ShowSettings(Chain& chain) {
  IBaseFilter* filter = chain.Filter();
  if (filter == nullptr) return kChainBroken;
  Held<ISpecifyPropertyPages> pages;
  HRESULT hr = filter->QueryInterface(IID_ISpecifyPropertyPages, pages.out_void());
  if (FAILED(hr)) {
    EXPECT_FALSE(pages);
    return hr;
  }
  // Starts empty so that the check after a failed GetPages finds null unless the call itself
  // stored something.
  CAUUID list = {0, nullptr};
  hr = pages->GetPages(&list);
  if (FAILED(hr)) {
    EXPECT_EQ(nullptr, list.pElems);
    return hr;
  }
  // The frame takes an array of objects that share the pages; here it holds the one filter. The
  // pages come from the list that GetPages has just filled.
  IUnknown* objects[] = {filter};
  hr = OleCreatePropertyFrame(nullptr, 10, 20, reinterpret_cast<LPCOLESTR>(u""), 1, objects, list.cElems,
                              list.pElems, LOCALE_USER_DEFAULT, 0, nullptr);
  // The page array belongs to the caller, so it is freed whether the frame was shown or failed,
  // and before the answer is returned.
  CoTaskMemFree(list.pElems);
  EXPECT_EQ(1u, PropertyFrameCalls().size()) << "the frame is recorded whatever it answers";
  return hr;
}

// The crossbar search: a capture graph builder over a temporary graph holding the device's
// filter; FindInterface through the capture pin (interleaved, then video), then upstream only;
// then the crossbar's pages. Answers the first failing call, or the page count as S_OK / S_FALSE
// for none.
HRESULT SearchCrossbar(Chain& chain) {
  Held<ICaptureGraphBuilder2> builder;
  HRESULT hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                                builder.out_void());
  if (FAILED(hr)) {
    EXPECT_FALSE(builder);
    return hr;
  }
  Held<IGraphBuilder> graph;
  hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IGraphBuilder,
                        graph.out_void());
  if (FAILED(hr)) return hr;
  // Kept aside while the search continues. In the row where just this call fails, the search still
  // finds the crossbar and its pages, and the kept code becomes the answer at the end.
  const HRESULT set = builder->SetFiltergraph(graph.get());
  IBaseFilter* filter = chain.Filter();
  if (filter == nullptr) return kChainBroken;
  // Any success code will do, as AddFilter may also succeed with a code other than S_OK. The
  // filter joins under no given name.
  EXPECT_TRUE(SUCCEEDED(graph->AddFilter(filter, nullptr)));
  Held<IAMCrossbar> crossbar;
  hr = builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Interleaved, filter, IID_IAMCrossbar,
                              crossbar.out_void());
  // Each further search runs only after the one before has failed, so the first hit wins and its
  // interface is not overwritten. If all three fail, hr holds the code of the upstream search.
  if (FAILED(hr)) {
    hr = builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, filter, IID_IAMCrossbar, crossbar.out_void());
  }
  if (FAILED(hr)) hr = builder->FindInterface(&LOOK_UPSTREAM_ONLY, nullptr, filter, IID_IAMCrossbar, crossbar.out_void());
  if (FAILED(hr)) {
    EXPECT_FALSE(crossbar);
  }
  if (SUCCEEDED(hr)) {
    Held<ISpecifyPropertyPages> pages;
    hr = crossbar->QueryInterface(IID_ISpecifyPropertyPages, pages.out_void());
    if (SUCCEEDED(hr)) {
      // The null start makes the CoTaskMemFree below harmless when GetPages fails without storing
      // a list.
      CAUUID list = {0, nullptr};
      hr = pages->GetPages(&list);
      // A crossbar with no pages has nothing to show in a dialog. S_FALSE reports this without
      // turning it into an error, so the set-up error kept above can still take its place.
      if (SUCCEEDED(hr)) hr = list.cElems > 0 ? S_OK : S_FALSE;
      CoTaskMemFree(list.pElems);
    }
  }
  // Takes the filter out of the temporary graph before that graph goes away; the chain still holds
  // its own reference. This runs whether or not a crossbar was found, and has to succeed because
  // AddFilter did.
  EXPECT_EQ(S_OK, graph->RemoveFilter(filter));
  // A failed SetFiltergraph is no reason to stop; report it only when nothing else failed.
  return SUCCEEDED(hr) && FAILED(set) ? set : hr;
}

// A sample of a committed memory allocator, read as the sink reads it.
HRESULT ReadSample() {
  Held<IMemAllocator> allocator;
  HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                allocator.out_void());
  if (FAILED(hr)) {
    EXPECT_FALSE(allocator);
    return hr;
  }
  // One buffer of 4096 bytes, alignment 1, no prefix. The allocator takes its properties before
  // Commit, and GetBuffer needs a committed allocator, so the calls below follow that order.
  ALLOCATOR_PROPERTIES wanted = {1, 4096, 1, 0};
  ALLOCATOR_PROPERTIES actual;
  if (allocator->SetProperties(&wanted, &actual) != S_OK || allocator->Commit() != S_OK) return kChainBroken;
  Held<IMediaSample> sample;
  if (allocator->GetBuffer(sample.out(), nullptr, nullptr, 0) != S_OK) return kChainBroken;
  Held<IMediaSample2> sample2;
  hr = sample->QueryInterface(IID_IMediaSample2, sample2.out_void());
  if (FAILED(hr)) {
    EXPECT_FALSE(sample2);
  } else {
    AM_SAMPLE2_PROPERTIES properties;
    // Zeroed so that pbBuffer is known to be null beforehand. After a failed GetProperties, a
    // pointer there means that the call wrote into the record anyway.
    std::memset(&properties, 0, sizeof(properties));
    hr = sample2->GetProperties(sizeof(properties), reinterpret_cast<BYTE*>(&properties));
    if (FAILED(hr)) {
      EXPECT_EQ(nullptr, properties.pbBuffer) << "a failed read fills the record";
    }
  }
  // Both interfaces refer to the same sample. They are given up before Decommit, so that the only
  // buffer is back with its allocator by then.
  sample2.Reset();
  sample.Reset();
  EXPECT_EQ(S_OK, allocator->Decommit());
  return hr;
}

Shape Without(bool DeviceDescription::*member) {
  // Captures the pointer to the flag and clears that flag when the fixture applies the shape.
  // Without(&DeviceDescription::has_output_pin), for example, yields a filter on which
  // FindOutputPin answers S_FALSE.
  return [member](DeviceDescription& device) { device.*member = false; };
}

// A fault names an object, a call and the answer. Where two numbers follow, the first picks an
// index, or is -1 where none applies, and the second says which call is hit: E_FAIL, 1, 2 would
// fail the second read of mode 1. Rows without a fault get their answer from the shape or from
// regular behaviour.
const Row kDeviceRows[] = {
    // Device information: the enumerator, the category and the walk.
    {"device_enumerator_not_created", {}, {{"class:SystemDeviceEnum", "CoCreateInstance", REGDB_E_CLASSNOTREG}},
     [](Chain& c) { return c.CreateDeviceEnumerator(); }, REGDB_E_CLASSNOTREG},
    {"empty_category", {}, {},
     [](Chain& c) {
       // A shape can change the first device but not remove both, so the row installs an empty set
       // itself. This has to come before the enumerator is created by the next call.
       InstallDevices({});
       return c.EnumerateCategory();
     },
     S_FALSE},
    {"category_not_enumerated", {}, {{"devenum", "CreateClassEnumerator", E_OUTOFMEMORY}},
     [](Chain& c) { return c.EnumerateCategory(); }, E_OUTOFMEMORY},
    {"walk_ends_with_s_false", {}, {}, [](Chain& c) { return WalkEndsAfter(c, 2); }, S_FALSE},
    {"first_fetch_fails", {}, {{"devenum", "Next", E_UNEXPECTED, 0}}, [](Chain& c) { return WalkEndsAfter(c, 0); },
     E_UNEXPECTED},
    {"walk_breaks_off_at_second_device", {}, {{"devenum", "Next", E_FAIL, 1}},
     [](Chain& c) { return WalkEndsAfter(c, 1); }, E_FAIL},
    {"property_bag_not_bound", {}, {{"moniker:cam", "BindToStorage", E_ACCESSDENIED}},
     [](Chain& c) { return c.BindStorage(); }, E_ACCESSDENIED},
    {"no_description", {}, {}, [](Chain& c) { return c.Read(u"Description"); }, kNoSuchProperty},
    {"no_friendly_name", [](DeviceDescription& d) { d.friendly_name.reset(); }, {},
     [](Chain& c) { return c.Read(u"FriendlyName"); }, kNoSuchProperty},
    {"friendly_name_unreadable", {}, {{"bag:cam", "FriendlyName", E_FAIL}},
     [](Chain& c) { return c.Read(u"FriendlyName"); }, E_FAIL},
    {"no_device_path", [](DeviceDescription& d) { d.device_path.reset(); }, {},
     [](Chain& c) { return c.Read(u"DevicePath"); }, kNoSuchProperty},
    {"device_path_unreadable", {}, {{"bag:cam", "DevicePath", E_OUTOFMEMORY}},
     [](Chain& c) { return c.Read(u"DevicePath"); }, E_OUTOFMEMORY},
    {"filter_not_bound", {}, {{"moniker:cam", "BindToObject", HRESULT_FROM_WIN32(ERROR_BUSY)}},
     [](Chain& c) { return c.BindFilter(); }, HRESULT_FROM_WIN32(ERROR_BUSY)},

    // Capability discovery on the bound filter.
    {"no_pin_enumerator", {}, {{"device:cam", "EnumPins", E_FAIL}}, [](Chain& c) { return c.FindOutputPin(); },
     E_FAIL},
    {"no_output_pin", Without(&DeviceDescription::has_output_pin), {}, [](Chain& c) { return c.FindOutputPin(); },
     S_FALSE},
    {"not_an_external_device", {}, {}, [](Chain& c) { return Chain::Query(c.Filter(), IID_IAMExtDevice); },
     E_NOINTERFACE},
    {"external_device", [](DeviceDescription& d) { d.has_ext_device = true; }, {},
     [](Chain& c) { return Chain::Query(c.Filter(), IID_IAMExtDevice); }, S_OK},
    {"no_stream_config", Without(&DeviceDescription::has_stream_config), {},
     [](Chain& c) { return Chain::Query(c.Pin(), IID_IAMStreamConfig); }, E_NOINTERFACE},
    {"stream_config_refused_after_the_walk", {},
     {{"device:cam", "QueryInterface(IAMStreamConfig)", E_NOINTERFACE, -1, 2}}, QueryStreamConfigTwice,
     E_NOINTERFACE},
    {"no_video_control", Without(&DeviceDescription::has_video_control), {},
     [](Chain& c) { return Chain::Query(c.Filter(), IID_IAMVideoControl); }, E_NOINTERFACE},
    {"video_control_refused", {}, {{"device:cam", "QueryInterface(IAMVideoControl)", E_NOINTERFACE}},
     [](Chain& c) { return Chain::Query(c.Filter(), IID_IAMVideoControl); }, E_NOINTERFACE},
    {"capability_count_unreadable", {}, {{"device:cam", "GetNumberOfCapabilities", E_FAIL}},
     [](Chain& c) {
       int count = 0;
       // The answer is the point here. The count is meaningful on success, which the next row
       // looks at.
       return c.Capabilities(&count);
     },
     E_FAIL},
    {"no_modes", [](DeviceDescription& d) { d.modes.clear(); }, {},
     [](Chain& c) {
       int count = -1;
       const HRESULT hr = c.Capabilities(&count);
       // A device without modes is not an error: the call succeeds and reports zero. Capabilities
       // presets -1, so the zero must come from the call.
       EXPECT_EQ(0, count);
       return hr;
     },
     S_OK},
    {"mode_unreadable_in_first_pass", {}, {{"device:cam", "GetStreamCaps", E_FAIL, 1, 1}},
     [](Chain& c) { return c.ReadMode(1, 1); }, E_FAIL},
    {"mode_unreadable_in_second_pass", {}, {{"device:cam", "GetStreamCaps", VFW_E_NOT_CONNECTED, 1, 2}},
     [](Chain& c) {
       // Reads mode 0 twice first. If the fault counted all reads together, its second call would
       // be hit here and not in mode 1 below.
       EXPECT_EQ(S_OK, c.ReadMode(0, 2)) << "another mode's reads are not counted";
       return c.ReadMode(1, 2);
     },
     VFW_E_NOT_CONNECTED},
    {"mode_past_the_end", {}, {}, [](Chain& c) { return c.ReadMode(2, 1); }, S_FALSE},
    {"frame_rate_list_fails", {}, {{"device:cam", "GetFrameRateList", E_FAIL, 0}},
     [](Chain& c) {
       LONG size = 0;
       // Asks for mode 1 first to show that the fault is tied to index 0, and that one mode's
       // failure leaves the others readable.
       EXPECT_EQ(S_OK, c.FrameRates(1, &size)) << "only mode 0 fails";
       return c.FrameRates(0, &size);
     },
     E_FAIL},
    {"frame_rate_list_empty", [](DeviceDescription& d) { d.modes[0].empty_frame_rate_list = true; }, {},
     [](Chain& c) {
       LONG size = -1;
       const HRESULT hr = c.FrameRates(0, &size);
       // FrameRates has already checked that the list pointer is null. Together with the zero this
       // is a success that offers nothing to read.
       EXPECT_EQ(0, size);
       return hr;
     },
     S_OK},
    {"pin_category_unreadable", {}, {{"device:cam", "GetPinCategory", E_FAIL}},
     [](Chain& c) {
       GUID category;
       DWORD returned = 0;
       return c.PinCategory(&category, &returned);
     },
     E_FAIL},
    {"no_pin_property_set", [](DeviceDescription& d) { d.pin_category = PinCategory::None; }, {},
     [](Chain& c) { return Chain::Query(c.Pin(), IID_IKsPropertySet); }, E_NOINTERFACE},
    {"pin_property_set_refused", {}, {{"device:cam", "QueryInterface(IKsPropertySet)", E_NOINTERFACE}},
     [](Chain& c) { return Chain::Query(c.Pin(), IID_IKsPropertySet); }, E_NOINTERFACE},
    {"pin_category_of_wrong_length", [](DeviceDescription& d) { d.pin_category = PinCategory::WrongLength; }, {},
     [](Chain& c) {
       GUID category;
       DWORD returned = 0;
       const HRESULT hr = c.PinCategory(&category, &returned);
       // S_OK with 8 of 16 bytes: the returned length is the one sign that the GUID is incomplete.
       // A caller must compare it with sizeof(GUID) before using the category.
       EXPECT_EQ(8u, returned);
       return hr;
     },
     S_OK},
    {"preview_pin", [](DeviceDescription& d) { d.pin_category = PinCategory::Preview; }, {},
     [](Chain& c) {
       GUID category = GUID_NULL;
       DWORD returned = 0;
       const HRESULT hr = c.PinCategory(&category, &returned);
       // The counterpart of the row with the wrong length: all 16 bytes arrive, so the category
       // can be compared.
       EXPECT_EQ(16u, returned);
       EXPECT_TRUE(IsEqualGUID(PIN_CATEGORY_PREVIEW, category));
       return hr;
     },
     S_OK},
    {"unconnected_pin_has_no_peer", {}, {},
     [](Chain& c) {
       if (c.Pin() == nullptr) return kChainBroken;
       // A non-null marker again, so the refusal has to clear the pointer and a caller cannot take
       // the old value for a connected pin.
       IPin* peer = reinterpret_cast<IPin*>(1);
       const HRESULT hr = c.Pin()->ConnectedTo(&peer);
       EXPECT_EQ(nullptr, peer);
       return hr;
     },
     VFW_E_NOT_CONNECTED},
};

// A camcorder whose first mode is DV, for the rows of the decoder path.
Shape DvCamera() {
  // Changes mode 0 and leaves mode 1 as MJPEG. An interval of 333667 units of 100 nanoseconds is
  // about 29.97 frames a second.
  return [](DeviceDescription& d) {
    d.modes[0].format = PixelFormat::DVSD;
    d.modes[0].width = 720;
    d.modes[0].height = 480;
    d.modes[0].frame_interval = 333667;
  };
}

// Where a call happens several times in a probe, the last number of the fault selects it.
// AddFilter runs for the device, the sink and then the decoder; ConnectDirect joins the capture
// pin first and the decoder's output second.
const Row kGraphRows[] = {
    // The capture graph's set-up.
    {"graph_not_created", {}, {{"class:FilterGraph", "CoCreateInstance", E_OUTOFMEMORY}},
     [](Chain& c) { return c.CreateGraph(); }, E_OUTOFMEMORY},
    {"graph_without_media_control", {}, {{"graph", "QueryInterface(IMediaControl)", E_NOINTERFACE}},
     [](Chain& c) { return c.QueryControl(); }, E_NOINTERFACE},
    {"capture_filter_not_added", {}, {{"graph", "AddFilter", E_FAIL, -1, 1}}, [](Chain& c) { return c.AddDevice(); },
     E_FAIL},
    {"capture_filter_refuses_to_join", {}, {{"device:cam", "JoinFilterGraph", E_UNEXPECTED}},
     [](Chain& c) { return c.AddDevice(); }, E_UNEXPECTED},
    {"sink_filter_not_added", {}, {{"graph", "AddFilter", E_OUTOFMEMORY, -1, 2}}, [](Chain& c) { return c.AddSink(); },
     E_OUTOFMEMORY},
    {"graph_without_event_sink", {}, {{"graph", "QueryInterface(IMediaEventSink)", E_NOINTERFACE}},
     [](Chain& c) { return Chain::Query(c.Graph(), IID_IMediaEventSink); }, E_NOINTERFACE},
    {"connection_fails", {}, {{"graph", "ConnectDirect", VFW_E_NO_ACCEPTABLE_TYPES}},
     [](Chain& c) { return c.ConnectToSink(); }, VFW_E_NO_ACCEPTABLE_TYPES},
    {"connection_answers_s_false", {}, {{"graph", "ConnectDirect", S_FALSE}},
     [](Chain& c) {
       const HRESULT hr = c.ConnectToSink();
       IPin* peer = nullptr;
       // Looks past the code to the effect: S_FALSE is not S_OK, yet the pins must be connected. A
       // backend that took it for a failure would leave a connection behind.
       EXPECT_EQ(S_OK, c.Pin()->ConnectedTo(&peer)) << "a success code still connects";
       // ConnectedTo adds a reference to the peer. Keeping it would break the object balance that
       // is checked after the row.
       if (peer != nullptr) peer->Release();
       return hr;
     },
     S_FALSE},
    {"capture_pin_refuses_to_connect", {}, {{"device:cam", "Connect", VFW_E_TYPE_NOT_ACCEPTED}},
     [](Chain& c) { return c.ConnectToSink(); }, VFW_E_TYPE_NOT_ACCEPTED},
    {"device_in_use_refuses_to_pause", [](DeviceDescription& d) { d.in_use = true; }, {},
     [](Chain& c) { return c.PauseConnected(); }, kDeviceInUse},
    {"pause_answers_in_use", {}, {{"graph", "Pause", kDeviceInUse}}, [](Chain& c) { return c.PauseConnected(); },
     kDeviceInUse},
    {"pause_fails", {}, {{"device:cam", "Pause", E_FAIL}}, [](Chain& c) { return c.PauseConnected(); }, E_FAIL},
    {"pause_still_under_way", {}, {{"graph", "Pause", S_FALSE}},
     [](Chain& c) {
       const HRESULT hr = c.PauseConnected();
       OAFilterState state = State_Stopped;
       // The injected S_FALSE replaces the answer of Pause, not its effect. GetState then reports
       // the regular answer of a paused live source, which delivers no frame until it runs.
       EXPECT_EQ(VFW_S_CANT_CUE, c.Control()->GetState(1000, &state)) << "a success code still pauses";
       EXPECT_EQ(State_Paused, state);
       return hr;
     },
     S_FALSE},
    {"device_in_use_refuses_to_run", {}, {{"device:cam", "Run", kDeviceInUse}},
     [](Chain& c) { return c.RunPaused(); }, kDeviceInUse},
    {"run_fails", {}, {{"graph", "Run", E_FAIL}}, [](Chain& c) { return c.RunPaused(); }, E_FAIL},
    {"run_answers_s_false", {}, {{"graph", "Run", S_FALSE}},
     [](Chain& c) {
       const HRESULT hr = c.RunPaused();
       // A frame reaching the sink within five seconds is the proof that the graph runs, whatever
       // code Run gave.
       EXPECT_TRUE(c.Sink()->WaitForFrames(1, 5000)) << "a success code still runs";
       return hr;
     },
     S_FALSE},
    {"stop_fails", {}, {{"graph", "Stop", E_FAIL, -1, 1}},
     [](Chain& c) { return c.RunPaused() == S_OK ? c.Control()->Stop() : kChainBroken; }, E_FAIL},
    {"stop_answers_s_false", {}, {{"graph", "Stop", S_FALSE, -1, 1}},
     [](Chain& c) { return c.PauseConnected() == S_OK ? c.Control()->Stop() : kChainBroken; }, S_FALSE},
    {"stop_when_stopped", {}, {}, [](Chain& c) { return c.AddSink() == S_OK ? c.Control()->Stop() : kChainBroken; },
     S_OK},
    {"paused_live_source_cannot_cue", {}, {}, [](Chain& c) { return GetStateAfterPause(c, State_Paused); },
     VFW_S_CANT_CUE},
    {"state_intermediate", {}, {{"graph", "GetState", VFW_S_STATE_INTERMEDIATE}},
     [](Chain& c) { return GetStateAfterPause(c, State_Paused); }, VFW_S_STATE_INTERMEDIATE},
    {"state_unreadable_reports_none", {}, {{"graph", "GetState", E_FAIL}},
     [](Chain& c) { return GetStateAfterPause(c, State_Stopped); }, E_FAIL},
    {"running_state", {}, {},
     [](Chain& c) {
       if (c.RunPaused() != S_OK) return kChainBroken;
       OAFilterState state = State_Stopped;
       const HRESULT hr = c.Control()->GetState(1000, &state);
       // Unlike the paused state, the running one comes with a plain S_OK, so a caller has to
       // expect a different success code for each.
       EXPECT_EQ(State_Running, state);
       return hr;
     },
     S_OK},
    {"disconnect_of_an_unconnected_pin", {}, {},
     [](Chain& c) { return c.AddDevice() == S_OK ? c.Graph()->Disconnect(c.Pin()) : kChainBroken; }, S_FALSE},
    {"disconnect_fails", {}, {{"graph", "Disconnect", E_FAIL}},
     [](Chain& c) { return c.ConnectToSink() == S_OK ? c.Graph()->Disconnect(c.Pin()) : kChainBroken; }, E_FAIL},
    {"disconnect_while_paused", {}, {},
     [](Chain& c) { return c.PauseConnected() == S_OK ? c.Graph()->Disconnect(c.Pin()) : kChainBroken; },
     VFW_E_NOT_STOPPED},
    {"remove_a_filter_that_was_never_added", {}, {},
     [](Chain& c) { return c.Graph() != nullptr ? c.Graph()->RemoveFilter(c.Filter()) : kChainBroken; },
     VFW_E_NOT_FOUND},

    // The DV decoder between the capture pin and the sink.
    {"dv_decoder_connects", DvCamera(), {}, [](Chain& c) { return DecoderAnswer(c, S_OK); }, S_OK},
    {"dv_decoder_not_created", DvCamera(), {{"class:DVVideoCodec", "CoCreateInstance", REGDB_E_CLASSNOTREG}},
     [](Chain& c) { return DecoderAnswer(c, S_OK); }, REGDB_E_CLASSNOTREG},
    {"dv_decoder_not_added", DvCamera(), {{"graph", "AddFilter", E_FAIL, -1, 3}},
     [](Chain& c) { return DecoderAnswer(c, S_OK); }, E_FAIL},
    {"dv_decoder_without_input_pin", DvCamera(), {{"dv_decoder", "EnumPins:Input", E_FAIL}},
     [](Chain& c) { return DecoderAnswer(c, E_NOINTERFACE); }, E_POINTER},
    {"dv_decoder_without_output_pin", DvCamera(), {{"dv_decoder", "EnumPins:Output", E_FAIL}},
     [](Chain& c) { return DecoderAnswer(c, S_FALSE); }, E_POINTER},
    {"dv_decoder_input_not_connected", DvCamera(), {{"graph", "ConnectDirect", E_FAIL, -1, 1}},
     [](Chain& c) { return DecoderAnswer(c, S_OK); }, E_FAIL},
    {"dv_decoder_output_busy", DvCamera(), {{"graph", "ConnectDirect", kDeviceBusy, -1, 2}},
     [](Chain& c) { return DecoderAnswer(c, S_OK); }, kDeviceBusy},
};

Shape WithCrossbar(Crossbar where) {
  // The enumerator is captured by value, so the shape stays valid in the static table long after
  // this function has returned.
  return [where](DeviceDescription& d) { d.crossbar = where; };
}

// The sample rows ignore the chain, as ReadSample makes its own allocator. The crossbar rows take
// just the filter from it and build their own graph, so a fault on the class FilterGraph hits that
// temporary graph.
const Row kSampleAndDialogRows[] = {
    // The sink's allocator and samples.
    {"allocator_not_created", {}, {{"class:MemoryAllocator", "CoCreateInstance", E_OUTOFMEMORY}},
     [](Chain&) { return ReadSample(); }, E_OUTOFMEMORY},
    {"sample_without_sample2", {}, {{"sample", "QueryInterface(IMediaSample2)", E_NOINTERFACE}},
     [](Chain&) { return ReadSample(); }, E_NOINTERFACE},
    {"sample_properties_unreadable", {}, {{"sample", "GetProperties", E_FAIL}},
     [](Chain&) { return ReadSample(); }, E_FAIL},
    {"error_report_recorded", {}, {},
     [](Chain& c) {
       Held<IMediaEventSink> events;
       if (c.Graph() == nullptr || FAILED(c.Graph()->QueryInterface(IID_IMediaEventSink, events.out_void()))) {
         return kChainBroken;
       }
       // For EC_ERRORABORT the first parameter carries the HRESULT of the error, which is read
       // back from the record below.
       const HRESULT hr = events->Notify(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
       const std::vector<GraphNotification> records = GraphNotifications();
       EXPECT_EQ(1u, records.size());
       // EXPECT_EQ above does not end the probe, so the first record is touched only if there is
       // one.
       if (!records.empty()) {
         EXPECT_EQ(EC_ERRORABORT, records[0].code);
         // The event parameter is wider than an HRESULT on 64-bit platforms, so it is narrowed
         // before the comparison.
         EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, static_cast<HRESULT>(records[0].param1));
       }
       return hr;
     },
     S_OK},

    // The settings dialog.
    {"settings_shown", {}, {}, ShowSettings, S_OK},
    {"filter_without_property_pages", Without(&DeviceDescription::filter_property_pages), {}, ShowSettings,
     E_NOINTERFACE},
    {"filter_property_pages_refused", {}, {{"device:cam", "QueryInterface(ISpecifyPropertyPages)", E_NOINTERFACE}},
     ShowSettings, E_NOINTERFACE},
    {"filter_pages_unreadable", {}, {{"device:cam", "GetPages", E_OUTOFMEMORY}}, ShowSettings, E_OUTOFMEMORY},
    {"property_frame_fails", {}, {{"com", "OleCreatePropertyFrame", E_FAIL}}, ShowSettings, E_FAIL},

    // The crossbar search.
    {"crossbar_on_capture_pin", WithCrossbar(Crossbar::OnCapturePin), {}, SearchCrossbar, S_OK},
    {"crossbar_upstream_only", WithCrossbar(Crossbar::UpstreamOnly), {}, SearchCrossbar, S_OK},
    {"no_crossbar", {}, {}, SearchCrossbar, E_NOINTERFACE},
    {"capture_graph_builder_not_created", WithCrossbar(Crossbar::UpstreamOnly),
     {{"class:CaptureGraphBuilder2", "CoCreateInstance", E_OUTOFMEMORY}}, SearchCrossbar, E_OUTOFMEMORY},
    {"temporary_graph_not_created", WithCrossbar(Crossbar::UpstreamOnly),
     {{"class:FilterGraph", "CoCreateInstance", E_FAIL}}, SearchCrossbar, E_FAIL},
    {"set_filter_graph_fails", WithCrossbar(Crossbar::UpstreamOnly),
     {{"capture_graph_builder", "SetFiltergraph", E_UNEXPECTED}}, SearchCrossbar, E_UNEXPECTED},
    {"find_interface_fails", WithCrossbar(Crossbar::UpstreamOnly),
     {{"capture_graph_builder", "FindInterface", E_FAIL}}, SearchCrossbar, E_FAIL},
    {"crossbar_refused", WithCrossbar(Crossbar::OnCapturePin),
     {{"device:cam", "QueryInterface(IAMCrossbar)", E_NOINTERFACE}}, SearchCrossbar, E_NOINTERFACE},
    {"crossbar_without_property_pages",
     [](DeviceDescription& d) {
       d.crossbar = Crossbar::UpstreamOnly;
       // The crossbar itself is found, but it refuses the query for property pages. The answer
       // equals that of a device without a crossbar, since SearchCrossbar returns whichever step
       // failed.
       d.crossbar_property_pages = false;
     },
     {}, SearchCrossbar, E_NOINTERFACE},
    {"crossbar_pages_unreadable", WithCrossbar(Crossbar::OnCapturePin),
     {{"device:cam", "CrossbarGetPages", E_FAIL}}, SearchCrossbar, E_FAIL},
    {"crossbar_without_pages",
     [](DeviceDescription& d) {
       d.crossbar = Crossbar::UpstreamOnly;
       // Here the crossbar does have the interface for property pages but lists none, which ends
       // as S_FALSE and not as E_NOINTERFACE.
       d.crossbar_pages.clear();
     },
     {}, SearchCrossbar, S_FALSE},
};

std::string RowName(const ::testing::TestParamInfo<Row>& info) { return info.param.name; }

// All three tables run through the same test body. The first argument becomes the prefix of the
// test names, so one group can be selected with a filter.
INSTANTIATE_TEST_SUITE_P(Devices, FailureRows, ::testing::ValuesIn(kDeviceRows), RowName);
INSTANTIATE_TEST_SUITE_P(Graphs, FailureRows, ::testing::ValuesIn(kGraphRows), RowName);
INSTANTIATE_TEST_SUITE_P(SamplesAndDialogs, FailureRows, ::testing::ValuesIn(kSampleAndDialogRows), RowName);

// ---------------------------------------------------------------------------------------------
// Apartments: the device information initialises the multithreaded apartment on a thread that
// may already have one of either kind.
struct ApartmentCase {
  const char* name;
  DWORD first;           // the thread's own earlier initialisation
  // A thread cannot change the kind of its apartment, so a single-threaded one answers
  // RPC_E_CHANGED_MODE. A repeat of the same kind succeeds with S_FALSE.
  HRESULT second;        // what the multithreaded initialisation then answers
  // Successful initialisations count, S_FALSE included, and failed ones do not: 1 after the
  // refused change, 2 after the repeat.
  int depth_after;       // the thread's depth after both
};

class Apartments : public ::testing::TestWithParam<ApartmentCase> {};

TEST_P(Apartments, MultithreadedInitialisationOnAThreadThatHasOne) {
  ResetStandIn();
  const ApartmentCase c = GetParam();
  // Apartments belong to threads, so a new thread gives a known start without one. The capture by
  // reference is fine because join comes before c goes out of scope.
  std::thread thread([&c] {
    // A failing ASSERT returns from the lambda alone, which skips the rest of this thread's work;
    // the test still reaches join.
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, c.first));
    EXPECT_EQ(c.second, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    EXPECT_EQ(c.depth_after, ApartmentDepth());
    // Each successful initialisation needs its own CoUninitialize and a refused one must have
    // none. The S_FALSE case therefore uninitialises twice and the changed-mode case once.
    if (SUCCEEDED(c.second)) CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(0, ApartmentDepth());
  });
  thread.join();
}

INSTANTIATE_TEST_SUITE_P(
    Threads, Apartments,
    ::testing::Values(ApartmentCase{"single_threaded", COINIT_APARTMENTTHREADED, RPC_E_CHANGED_MODE, 1},
                      ApartmentCase{"multithreaded", COINIT_MULTITHREADED, S_FALSE, 2}),
    [](const ::testing::TestParamInfo<ApartmentCase>& info) { return std::string(info.param.name); });

TEST(ApartmentFault, AnInjectedFailureLeavesTheThreadWithoutAnApartment) {
  ResetStandIn();
  InjectFault({"com", "CoInitializeEx", E_OUTOFMEMORY});
  std::thread thread([] {
    EXPECT_EQ(E_OUTOFMEMORY, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    // The failed call entered no apartment, so there is nothing to undo and the thread ends
    // without CoUninitialize.
    EXPECT_EQ(0, ApartmentDepth());
  });
  thread.join();
  // This test has no fixture to clean up after it, so it resets once more to keep the injected
  // fault from reaching later tests.
  ResetStandIn();
}

// ---------------------------------------------------------------------------------------------
// Published contracts the backend relies on.
using Contracts = StandInTest;

TEST_F(Contracts, StreamCapsHandOutATaskMemoryTypeAndA128ByteCapsBlock) {
  InstallDevices({DeviceUnderTest()});
  Chain chain;
  ASSERT_NE(nullptr, chain.Config());
  // Taken after Config has built the chain, so the difference below comes from GetStreamCaps
  // alone.
  const long before = TaskMemoryLiveBlocks();
  AM_MEDIA_TYPE* type = nullptr;
  BYTE caps[128 + 16];
  // The buffer is 16 bytes longer than the published block and filled with a pattern. Bytes 128 to
  // 143 must still hold 0xab afterwards, which shows that nothing is written past the block.
  std::memset(caps, 0xab, sizeof(caps));
  ASSERT_EQ(S_OK, chain.Config()->GetStreamCaps(1, &type, caps));
  ASSERT_NE(nullptr, type);
  EXPECT_EQ(before + 2, TaskMemoryLiveBlocks()) << "the record and its format block";
  // The format block is exactly one VIDEOINFOHEADER, without colour table or extra data behind it.
  EXPECT_EQ(sizeof(VIDEOINFOHEADER), type->cbFormat);
  EXPECT_EQ(1280, reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader.biWidth);
  const VIDEO_STREAM_CONFIG_CAPS* config = reinterpret_cast<const VIDEO_STREAM_CONFIG_CAPS*>(caps);
  EXPECT_TRUE(IsEqualGUID(FORMAT_VideoInfo, config->guid));
  // The capability block and the media type are filled separately, so both are checked for the
  // width of mode 1.
  EXPECT_EQ(1280, config->MaxOutputSize.cx);
  for (size_t i = 128; i < sizeof(caps); ++i) EXPECT_EQ(0xab, caps[i]) << "written past 128 bytes at " << i;
  Chain::FreeTaskMediaType(type);
  EXPECT_EQ(before, TaskMemoryLiveBlocks());
}

TEST_F(Contracts, FrameRateListIsTaskMemoryOfHundredNanosecondIntervals) {
  InstallDevices({DeviceUnderTest()});
  Chain chain;
  Held<IAMVideoControl> control;
  ASSERT_EQ(S_OK, chain.Filter()->QueryInterface(IID_IAMVideoControl, control.out_void()));
  const long before = TaskMemoryLiveBlocks();
  LONG size = 0;
  LONGLONG* list = nullptr;
  // Index and size both describe mode 1, the one that DeviceUnderTest gives a list of two
  // intervals.
  ASSERT_EQ(S_OK, control->GetFrameRateList(chain.Pin(), 1, SIZE{1280, 720}, &size, &list));
  ASSERT_EQ(2, size);
  EXPECT_EQ(333333, list[0]);
  EXPECT_EQ(666666, list[1]);
  // The whole list is one block, so a single CoTaskMemFree returns it, however many intervals it
  // has.
  EXPECT_EQ(before + 1, TaskMemoryLiveBlocks());
  CoTaskMemFree(list);
  EXPECT_EQ(before, TaskMemoryLiveBlocks());
}

TEST_F(Contracts, GetStateWithTheBackendsTimeOutAnswersWithoutWaitingForIt) {
  InstallDevices({DeviceUnderTest()});
  Chain chain;
  ASSERT_EQ(S_OK, chain.PauseConnected());
  OAFilterState state = State_Stopped;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(VFW_S_CANT_CUE, chain.Control()->GetState(1000, &state));
  // The limit lies below the 1000 milliseconds passed in, so a call that sat out its time-out
  // would fail here. The steady clock is not affected by changes of the system time.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_EQ(State_Paused, state);
  // This fixture has no TearDown that stops a graph for a local chain, so the test does it before
  // the chain releases its objects.
  EXPECT_EQ(S_OK, chain.Control()->Stop());
}

// A crossbar search from a filter that another graph holds: the temporary graph never had it,
// so removing it there answers VFW_E_NOT_FOUND and leaves it in its own graph, connected.
TEST_F(Contracts, UpstreamSearchFromAFilterOfAnotherGraphLeavesItWhereItIs) {
  DeviceDescription card = DeviceUnderTest();
  card.crossbar = Crossbar::UpstreamOnly;
  InstallDevices({card});
  Chain chain;
  // Puts the filter into the chain's graph and connects it, which is the state that the search
  // must leave as it is.
  ASSERT_EQ(S_OK, chain.ConnectToSink());
  Held<ICaptureGraphBuilder2> builder(
      Create<ICaptureGraphBuilder2>(CLSID_CaptureGraphBuilder2, IID_ICaptureGraphBuilder2));
  Held<IGraphBuilder> temporary(Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder));
  // The builder works on the temporary graph, while the filter handed to FindInterface belongs to
  // the chain's graph. The upstream search starts from the filter and so finds the crossbar all
  // the same.
  ASSERT_EQ(S_OK, builder->SetFiltergraph(temporary.get()));
  Held<IAMCrossbar> crossbar;
  EXPECT_EQ(S_OK, builder->FindInterface(&LOOK_UPSTREAM_ONLY, nullptr, chain.Filter(), IID_IAMCrossbar,
                                         crossbar.out_void()));
  EXPECT_TRUE(crossbar);
  EXPECT_EQ(VFW_E_NOT_FOUND, temporary->RemoveFilter(chain.Filter()));
  FILTER_INFO info;
  ASSERT_EQ(S_OK, chain.Filter()->QueryFilterInfo(&info));
  // Both sides are compared as IFilterGraph, the type that FILTER_INFO holds. The name checked
  // next is the one AddDevice gave, so neither membership nor name has changed.
  EXPECT_EQ(static_cast<IFilterGraph*>(chain.Graph()), info.pGraph);
  EXPECT_EQ(std::u16string(u"VideoCaptureFilter"), std::u16string(reinterpret_cast<const char16_t*>(info.achName)));
  // QueryFilterInfo adds a reference to the graph it reports, and the caller has to release it.
  if (info.pGraph != nullptr) info.pGraph->Release();
  IPin* peer = nullptr;
  EXPECT_EQ(S_OK, chain.Pin()->ConnectedTo(&peer));
  if (peer != nullptr) peer->Release();
}

// The values the backend compares with, as the platform's headers publish them.
TEST(PublishedValues, ResultCodesAndConstants) {
  // Needs neither devices nor COM, just the headers. The values are written out so that a header
  // with a different number fails here and not as a puzzling mismatch in a row. Codes that begin
  // with 0x8 are failures, while 0x0004 marks success codes, which FAILED lets pass.
  EXPECT_EQ(static_cast<HRESULT>(0x80040209L), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(static_cast<HRESULT>(0x00040268L), VFW_S_CANT_CUE);
  EXPECT_EQ(static_cast<HRESULT>(0x00040237L), VFW_S_STATE_INTERMEDIATE);
  EXPECT_EQ(static_cast<HRESULT>(0x80040216L), VFW_E_NOT_FOUND);
  EXPECT_EQ(static_cast<HRESULT>(0x8004022AL), VFW_E_TYPE_NOT_ACCEPTED);
  EXPECT_EQ(static_cast<HRESULT>(0x80040200L), VFW_E_INVALIDMEDIATYPE);
  EXPECT_EQ(static_cast<HRESULT>(0x8004020BL), VFW_E_RUNTIME_ERROR);
  EXPECT_EQ(static_cast<HRESULT>(0x80040224L), VFW_E_NOT_STOPPED);
  EXPECT_EQ(static_cast<HRESULT>(0x80040204L), VFW_E_ALREADY_CONNECTED);
  EXPECT_EQ(static_cast<HRESULT>(0x80040207L), VFW_E_NO_ACCEPTABLE_TYPES);
  EXPECT_EQ(static_cast<HRESULT>(0x80010106L), RPC_E_CHANGED_MODE);
  EXPECT_EQ(static_cast<HRESULT>(0x800401F0L), CO_E_NOTINITIALIZED);
  EXPECT_EQ(kDeviceInUse, HRESULT_FROM_WIN32(ERROR_NO_SYSTEM_RESOURCES));
  EXPECT_EQ(kDeviceBusy, HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES));
  EXPECT_EQ(3, EC_ERRORABORT);
  // The value is the in-process server and in-process handler bits together: 1 + 2 = 3.
  EXPECT_EQ(3u, static_cast<unsigned>(CLSCTX_INPROC));
  EXPECT_EQ(0x400u, static_cast<unsigned>(LOCALE_USER_DEFAULT));
  EXPECT_EQ(0x8u, static_cast<unsigned>(AM_SAMPLE_TYPECHANGED));
  EXPECT_EQ(1u, static_cast<unsigned>(AMINTERLACE_IsInterlaced));
  EXPECT_EQ(0u, static_cast<unsigned>(AMPROPERTY_PIN_CATEGORY));
  // GUIDs are spelled out field by field and compared by content, so a mistyped definition in the
  // headers shows up although every use of the name would agree with itself.
  const GUID capture = {0xfb6c4281, 0x0353, 0x11d1, {0x90, 0x5f, 0x00, 0x00, 0xc0, 0xcc, 0x16, 0xba}};
  const GUID upstream = {0xac798be0, 0x98e3, 0x11d1, {0xb3, 0xf1, 0x00, 0xaa, 0x00, 0x37, 0x61, 0xc5}};
  const GUID pin_set = {0x9b00f101, 0x1567, 0x11d1, {0xb3, 0xf1, 0x00, 0xaa, 0x00, 0x37, 0x61, 0xc5}};
  const GUID property_set = {0x31efac30, 0x515c, 0x11d0, {0xa9, 0xaa, 0x00, 0xaa, 0x00, 0x61, 0xbe, 0x93}};
  EXPECT_TRUE(IsEqualGUID(capture, PIN_CATEGORY_CAPTURE));
  EXPECT_TRUE(IsEqualGUID(upstream, LOOK_UPSTREAM_ONLY));
  EXPECT_TRUE(IsEqualGUID(pin_set, AMPROPSETID_Pin));
  EXPECT_TRUE(IsEqualGUID(property_set, IID_IKsPropertySet));
}

}  // namespace
}  // namespace q17_testing
