/*
 * Checks the DirectShow helpers that pick a filter's input or output pin, match a pin's category,
 * find the smallest frame interval, and release or duplicate media types. The pin helpers run over
 * a fake filter built from PinShape records, whose COM objects count references but never delete
 * themselves, so a reference kept or given back twice shows as a wrong number. They run again over
 * simulated devices, which a test must install before it binds a filter. The media type tests
 * compare the number of live task-memory blocks, and the count on a fake pUnk object, before and
 * after each call.
 */
#include "modules/video_capture/windows/help_functions_ds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "base/wide_literal.h"
#include "modules/video_capture/windows/com_ptr.h"
#include "q17_testing/dshow_control.h"
#include "tests/platform/stand_in_fixture.h"

namespace q17 {
namespace {

using q17_testing::DeviceDescription;
using q17_testing::Mode;
using q17_testing::PinCategory;
using q17_testing::PixelFormat;

// ---------------------------------------------------------------------------------------------
// A filter of pins described by data, for the pin searches: every object counts its references,
// so a test sees exactly which references a search handed out or gave back.

constexpr GUID kOtherCategory = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

// Describes one fake pin. The defaults give an unconnected output pin with a readable direction
// and no property set, so a case only states what differs.
struct PinShape {
  PIN_DIRECTION direction = PINDIR_OUTPUT;
  bool directionFails = false;
  bool connected = false;
  HRESULT connectedAnswer = S_OK;  // what ConnectedTo answers for a connected pin
  std::optional<GUID> category;    // none: no IKsPropertySet
  // A failure code makes Get return before it writes anything; a success code such as S_FALSE
  // still delivers data and length.
  HRESULT getAnswer = S_OK;
  // The length Get reports, kept apart from the 16 bytes it really copies, so a case can claim 8
  // or 17 while the buffer is filled the same way.
  DWORD returnedLength = sizeof(GUID);
};

// Reference counting for the fakes. The count starts at 1, the test's own hold, and Release never
// deletes, because the objects are locals, members or held by unique_ptr. A count of 1 therefore
// means that whatever was handed out has come back.
template <class Interface>
class Counted : public Interface {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return ++_references; }
  ULONG STDMETHODCALLTYPE Release() override { return --_references; }  // owned by the test
  ULONG references() const { return _references; }

 protected:
  std::atomic<ULONG> _references{1};
};

// Serves the category stored in the pin's shape and records how it was asked for. It shares that
// shape with its FakePin but keeps a reference count of its own.
class FakePropertySet : public Counted<IKsPropertySet> {
 public:
  explicit FakePropertySet(const PinShape& shape) : _shape(shape) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override { return E_NOTIMPL; }
  // Dereferencing the category relies on FakePin::QueryInterface, which hands out this object only
  // when a category is set.
  HRESULT STDMETHODCALLTYPE Get(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize, LPVOID data,
                                DWORD size, DWORD* returned) override {
    ++gets;
    // True only for a request for the pin category with no instance data and room for exactly one
    // GUID. Any other request is noted here but answered all the same, so the test has to check
    // the flag.
    lastSetWasPin = IsEqualGUID(set, AMPROPSETID_Pin) && id == AMPROPERTY_PIN_CATEGORY && instance == nullptr &&
                    instanceSize == 0 && size == sizeof(GUID);
    if (FAILED(_shape.getAnswer)) return _shape.getAnswer;
    memcpy(data, &*_shape.category, sizeof(GUID));
    *returned = _shape.returnedLength;
    return _shape.getAnswer;
  }
  HRESULT STDMETHODCALLTYPE QuerySupported(REFGUID, DWORD, DWORD*) override { return E_NOTIMPL; }

  int gets = 0;
  bool lastSetWasPin = false;

 private:
  // Refers to the shape inside the owning FakePin, so this object must not outlive that pin.
  const PinShape& _shape;
};

// A pin that answers from its own copy of a PinShape. Besides the reference counting, only
// QueryInterface, QueryDirection and ConnectedTo do real work; the remaining interface methods
// return E_NOTIMPL.
class FakePin : public Counted<IPin> {
 public:
  // _properties is bound to the member _shape, not to the parameter, which is gone once the
  // constructor returns.
  explicit FakePin(PinShape shape) : _shape(shape), _properties(_shape), _peer(nullptr) {}
  void SetPeer(FakePin* peer) { _peer = peer; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // A pin without a category falls through to E_NOINTERFACE, which is how a missing property set
    // is played. The reference is added to the property set, not to the pin, so a leak can be told
    // apart by object.
    if (IsEqualGUID(iid, IID_IKsPropertySet) && _shape.category) {
      _properties.AddRef();
      *object = static_cast<IKsPropertySet*>(&_properties);
      return S_OK;
    }
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IPin)) {
      AddRef();
      *object = static_cast<IPin*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Disconnect() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override {
    if (!_shape.connected) {
      *pin = nullptr;
      return VFW_E_NOT_CONNECTED;
    }
    // The peer is handed out with a reference whatever connectedAnswer says, so a caller has to
    // release it even after S_FALSE. A connected pin needs SetPeer first, since _peer starts as
    // null.
    _peer->AddRef();
    *pin = _peer;
    return _shape.connectedAnswer;
  }
  HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override {
    // On failure *direction stays unwritten, so the caller's variable keeps whatever it held
    // before.
    if (_shape.directionFails) return E_FAIL;
    *direction = _shape.direction;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE BeginFlush() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EndFlush() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return E_NOTIMPL; }

  FakePropertySet& properties() { return _properties; }

 private:
  PinShape _shape;
  FakePropertySet _properties;
  FakePin* _peer;
};

// Walks the filter's pins with a single position. It holds a pointer to the vector because it is
// built while that vector is still empty; FakeFilter's constructor fills it afterwards.
class FakeEnumPins : public Counted<IEnumPins> {
 public:
  explicit FakeEnumPins(std::vector<std::unique_ptr<FakePin>>* pins) : _pins(pins) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) override {
    ++nextCalls;
    // COM permits a null fetched pointer only when one element is requested. Next writes pins[0]
    // alone, which fits that form. The flag is overwritten on each call, so it describes the last
    // one.
    lastNextWasOneWithoutCount = count == 1 && fetched == nullptr;
    // At the end nothing is written to pins, so a caller has to go by the result or by the value
    // it put there itself.
    if (_position >= _pins->size()) return S_FALSE;
    FakePin* pin = (*_pins)[_position++].get();
    pin->AddRef();
    pins[0] = pin;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reset() override {
    ++resets;
    _position = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumPins**) override { return E_NOTIMPL; }

  // Starts somewhere in the middle, as an enumerator another caller used would.
  void Advance() { _position = _pins->size(); }

  int nextCalls = 0;
  int resets = 0;
  // Starts true, so a search that never reaches Next does not count as a wrong request.
  bool lastNextWasOneWithoutCount = true;

 private:
  std::vector<std::unique_ptr<FakePin>>* _pins;
  size_t _position = 0;
};

// Owns its pins, one enumerator and one peer that serves as the other end of each connected pin.
// EnumPins hands out the same enumerator every time, so the position one search leaves behind is
// what the next one meets unless it calls Reset.
class FakeFilter : public Counted<IBaseFilter> {
 public:
  explicit FakeFilter(const std::vector<PinShape>& shapes) : _enumerator(&_pins), _peer(PinShape{}) {
    for (const PinShape& shape : shapes) {
      // Pins are held by pointer because their atomic counts make them neither copyable nor
      // movable, and so their addresses stay valid while the vector grows.
      _pins.push_back(std::make_unique<FakePin>(shape));
      _pins.back()->SetPeer(&_peer);
    }
    // Leaves the enumerator at its end, so a search without Reset would find nothing: with 4 pins
    // the position is 4 and the first Next answers S_FALSE.
    _enumerator.Advance();
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Pause() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetState(DWORD, FILTER_STATE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock**) override { return E_NOTIMPL; }
  // Pointer and result are set independently, so a test can pair S_OK with a null enumerator, or a
  // code other than S_OK with a usable one.
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** enumerator) override {
    if (noEnumerator) {
      *enumerator = nullptr;
      return enumPinsAnswer;
    }
    _enumerator.AddRef();
    *enumerator = &_enumerator;
    return enumPinsAnswer;
  }
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR, IPin**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph*, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

  FakePin* pin(size_t i) { return _pins[i].get(); }
  const FakeEnumPins& enumerator() const { return _enumerator; }

  // Every reference that the search took was given back, except one on the answered pin.
  void ExpectBalancedExcept(const IPin* answered) const {
    EXPECT_EQ(_enumerator.references(), 1u) << "enumerator";
    EXPECT_EQ(_peer.references(), 1u) << "peer pin";
    for (size_t i = 0; i < _pins.size(); ++i) {
      // The answered pin stands at 2: the count it was built with plus the reference the caller
      // now owns. The check therefore has to run before that reference is released. With null as
      // the argument, 1 is expected everywhere.
      EXPECT_EQ(_pins[i]->references(), _pins[i].get() == answered ? 2u : 1u) << "pin " << i;
      EXPECT_EQ(_pins[i]->properties().references(), 1u) << "property set of pin " << i;
    }
  }

  bool noEnumerator = false;
  HRESULT enumPinsAnswer = S_OK;

 private:
  std::vector<std::unique_ptr<FakePin>> _pins;
  FakeEnumPins _enumerator;
  FakePin _peer;
};

PinShape In(bool connected = false) {
  PinShape shape;
  shape.direction = PINDIR_INPUT;
  shape.connected = connected;
  return shape;
}
// Without a category the pin offers no property set at all, which is a different case from one
// whose Get fails; WithGet builds the latter.
PinShape Out(std::optional<GUID> category = std::nullopt, bool connected = false) {
  PinShape shape;
  shape.direction = PINDIR_OUTPUT;
  shape.category = category;
  shape.connected = connected;
  return shape;
}

// Answers the index of the pin that came back (-1 for null) and hands the reference back.
int IndexOf(FakeFilter& filter, size_t pinCount, IPin* answered) {
  int index = -1;
  for (size_t i = 0; i < pinCount; ++i) {
    if (answered == filter.pin(i)) index = static_cast<int>(i);
  }
  // The balance is checked while the answered reference is still held, because it expects 2 on
  // that pin; the Release below brings it back to 1.
  filter.ExpectBalancedExcept(answered);
  if (answered != nullptr) answered->Release();
  return index;
}

// ---------------------------------------------------------------------------------------------
// SmallestFrameInterval

struct IntervalCase {
  std::vector<int64_t> intervals;
  int64_t smallest;
};

class SmallestFrameIntervalTest : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(SmallestFrameIntervalTest, AnswersTheSmallestSignedValue) {
  const IntervalCase& c = GetParam();
  EXPECT_EQ(SmallestFrameInterval(c.intervals.data(), static_cast<int32_t>(c.intervals.size())), c.smallest);
}

// Besides order and duplicates, these lists fix that zero and negative values take part as
// ordinary signed numbers: {333333, -1, 5} gives -1, not 5, and INT64_MIN wins over 0.
INSTANTIATE_TEST_SUITE_P(
    Lists, SmallestFrameIntervalTest,
    ::testing::Values(IntervalCase{{333333}, 333333}, IntervalCase{{333333, 400000, 333333}, 333333},
                      IntervalCase{{666666, 333333, 400000}, 333333}, IntervalCase{{333333, 0}, 0},
                      IntervalCase{{333333, -1, 5}, -1},
                      IntervalCase{{INT64_MAX, INT64_MIN, 0}, INT64_MIN}));

// The third value, 1, is the smallest in the array, so the answer 333333 shows that it was left
// out with a count of 2.
TEST(SmallestFrameIntervalTest, ReadsNoFurtherThanTheCount) {
  const int64_t intervals[] = {400000, 333333, 1};
  EXPECT_EQ(SmallestFrameInterval(intervals, 2), 333333);
}

// ---------------------------------------------------------------------------------------------
// Pin searches over the fake filter

struct PinSearchCase {
  const char* name;
  std::vector<PinShape> pins;
  bool input;      // GetInputPin, else GetOutputPin
  // GUID_NULL accepts an output pin whatever its category, even one without a property set. Input
  // cases carry it only to fill the field.
  GUID category;   // for GetOutputPin
  int expected;    // index of the answered pin, -1 for null
};

class PinSearchTest : public ::testing::TestWithParam<PinSearchCase> {};

TEST_P(PinSearchTest, AnswersTheFirstPinThatPassesAndGivesBackTheRest) {
  const PinSearchCase& c = GetParam();
  FakeFilter filter(c.pins);
  IPin* answered = c.input ? GetInputPin(&filter) : GetOutputPin(&filter, c.category);
  EXPECT_EQ(IndexOf(filter, c.pins.size(), answered), c.expected);
  // The enumerator starts at its end, so finding a pin already depends on a rewind. The exact
  // count also rules out a second pass, and it applies to a filter with no pins too.
  EXPECT_EQ(filter.enumerator().resets, 1) << "the walk starts from the first pin";
  EXPECT_TRUE(filter.enumerator().lastNextWasOneWithoutCount);
}

// The shape keeps its direction, but QueryDirection fails before reading it. The search is
// expected to pass over such a pin and go on to the next, not to stop.
PinShape Unreadable(PinShape shape) {
  shape.directionFails = true;
  return shape;
}
PinShape ConnectedAnswering(HRESULT answer) {
  PinShape shape = In(true);
  shape.connectedAnswer = answer;
  return shape;
}

// InputSkipsConnected, traced: pin 0 is an output, pin 1 is connected, pin 2 is the first free
// input, so 2 is expected and pin 3 does not matter. In OutputByCategory pin 0 has another
// category, pin 1 has no property set and pin 2 matches. OutputAnyConnected expects the connected
// pin 1, because being taken rules out input pins only.
INSTANTIATE_TEST_SUITE_P(
    Filters, PinSearchTest,
    ::testing::Values(
        PinSearchCase{"InputSkipsConnected", {Out(), In(true), In(), In()}, true, GUID_NULL, 2},
        PinSearchCase{"OnlyInputConnected", {Out(), In(true)}, true, GUID_NULL, -1},
        PinSearchCase{"NoPins", {}, true, GUID_NULL, -1},
        PinSearchCase{"InputDirectionUnreadable", {Unreadable(In()), In()}, true, GUID_NULL, 1},
        // Only S_OK from ConnectedTo means taken; another success code leaves the pin free.
        PinSearchCase{"ConnectedToSFalse", {ConnectedAnswering(S_FALSE)}, true, GUID_NULL, 0},
        PinSearchCase{"OutputAnyConnected", {In(), Out(std::nullopt, true), Out()}, false, GUID_NULL, 1},
        PinSearchCase{"OutputNeverAnInput", {In(), In()}, false, GUID_NULL, -1},
        PinSearchCase{"OutputByCategory",
                      {Out(PIN_CATEGORY_PREVIEW), Out(), Out(PIN_CATEGORY_CAPTURE), Out(PIN_CATEGORY_CAPTURE)},
                      false, PIN_CATEGORY_CAPTURE, 2},
        PinSearchCase{"InputWithCategoryNeverOutput", {[] {
                                                         // Built by hand because In takes no category and Out
                                                         // fixes the direction. The category matches, so only
                                                         // the direction can rule this pin out.
                                                         PinShape s = In();
                                                         s.category = PIN_CATEGORY_CAPTURE;
                                                         return s;
                                                       }()},
                      false, PIN_CATEGORY_CAPTURE, -1},
        PinSearchCase{"NoPropertySetNoCategory", {Out(), Out()}, false, PIN_CATEGORY_CAPTURE, -1},
        PinSearchCase{"OutputDirectionUnreadable", {Unreadable(Out(PIN_CATEGORY_CAPTURE)), Out(PIN_CATEGORY_CAPTURE)},
                      false, PIN_CATEGORY_CAPTURE, 1}),
    [](const ::testing::TestParamInfo<PinSearchCase>& info) { return std::string(info.param.name); });

// EnumPins writes null and answers S_OK in one pass and E_FAIL in the other. The searches have to
// look at the pointer, since going by S_OK alone would mean a call through null.
TEST(PinSearchTest, AFilterWithoutEnumeratorYieldsNullWhateverItAnswers) {
  for (const HRESULT answer : {S_OK, E_FAIL}) {
    FakeFilter filter({In(), Out()});
    filter.noEnumerator = true;
    filter.enumPinsAnswer = answer;
    EXPECT_EQ(GetInputPin(&filter), nullptr);
    EXPECT_EQ(GetOutputPin(&filter, GUID_NULL), nullptr);
    filter.ExpectBalancedExcept(nullptr);
  }
}

// S_FALSE is a success code other than S_OK and comes here with a valid enumerator. The output pin
// at index 1 must still be found, and IndexOf checks that the enumerator's reference came back.
TEST(PinSearchTest, AFailedEnumPinsWithAnEnumeratorStillWalks) {
  FakeFilter filter({In(), Out()});
  filter.enumPinsAnswer = S_FALSE;
  EXPECT_EQ(IndexOf(filter, 2, GetOutputPin(&filter, GUID_NULL)), 1);
}

// ---------------------------------------------------------------------------------------------
// PinHasCategory

struct CategoryCase {
  const char* name;
  PinShape pin;
  GUID asked;
  bool has;
};

class PinHasCategoryTest : public ::testing::TestWithParam<CategoryCase> {};

TEST_P(PinHasCategoryTest, OnlyAnExactSixteenByteAnswerMatches) {
  const CategoryCase& c = GetParam();
  FakeFilter filter({c.pin});
  EXPECT_EQ(PinHasCategory(filter.pin(0), c.asked), c.has);
  // PinHasCategory answers a bool and hands out no pin, so every count, including that of the
  // property set, must be back at 1.
  filter.ExpectBalancedExcept(nullptr);
  // A pin without a category offers no property set, so there is no Get to look at. Otherwise
  // exactly one Get is expected, even when it fails.
  if (c.pin.category) {
    EXPECT_EQ(filter.pin(0)->properties().gets, 1);
    EXPECT_TRUE(filter.pin(0)->properties().lastSetWasPin) << "the pin category of the pin property set";
  }
}

// Result and length are set separately, so each can be the only thing wrong while the category
// itself matches.
PinShape WithGet(GUID category, HRESULT answer, DWORD length) {
  PinShape shape = Out(category);
  shape.getAnswer = answer;
  shape.returnedLength = length;
  return shape;
}

// A success code and a length of exactly 16 decide the match: S_FALSE with 16 passes, S_OK with 8
// or 17 does not, although the same correct bytes are copied each time. NoPropertySetNull shows
// that GUID_NULL is no wildcard here, unlike in GetOutputPin.
INSTANTIATE_TEST_SUITE_P(
    Answers, PinHasCategoryTest,
    ::testing::Values(CategoryCase{"Same", Out(PIN_CATEGORY_CAPTURE), PIN_CATEGORY_CAPTURE, true},
                      CategoryCase{"Other", Out(kOtherCategory), PIN_CATEGORY_CAPTURE, false},
                      CategoryCase{"NoPropertySet", Out(), PIN_CATEGORY_CAPTURE, false},
                      CategoryCase{"NoPropertySetNull", Out(), GUID_NULL, false},
                      CategoryCase{"GetFails", WithGet(PIN_CATEGORY_CAPTURE, E_NOTIMPL, 16),
                                   PIN_CATEGORY_CAPTURE, false},
                      CategoryCase{"GetSFalse", WithGet(PIN_CATEGORY_CAPTURE, S_FALSE, 16), PIN_CATEGORY_CAPTURE,
                                   true},
                      CategoryCase{"ShortLength", WithGet(PIN_CATEGORY_CAPTURE, S_OK, 8), PIN_CATEGORY_CAPTURE,
                                   false},
                      CategoryCase{"LongLength", WithGet(PIN_CATEGORY_CAPTURE, S_OK, 17), PIN_CATEGORY_CAPTURE,
                                   false}),
    [](const ::testing::TestParamInfo<CategoryCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The same searches on the stand-in's simulated devices

class HelperStandInTest : public q17_testing::StandInTest {
 protected:
  // The capture filter of the only installed device.
  ComPtr<IBaseFilter> BindOnlyDevice() {
    // Takes the usual DirectShow route: device enumerator, moniker enumerator, first moniker,
    // bound filter. The checks are EXPECT because GoogleTest's ASSERT macros return void and
    // cannot be used in a function with a result.
    ComPtr<ICreateDevEnum> devices;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC, IID_ICreateDevEnum,
                                     devices.ReceiveVoid()));
    ComPtr<IEnumMoniker> monikers;
    // For a category without devices this call answers S_FALSE and a null enumerator, so a device
    // has to be installed before the method is called.
    EXPECT_EQ(S_OK, devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.Receive(), 0));
    ComPtr<IMoniker> moniker;
    EXPECT_EQ(S_OK, monikers->Next(1, moniker.Receive(), nullptr));
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(S_OK, moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.ReceiveVoid()));
    return filter;
  }
  // A camera with one default mode, in which only the pin category varies. A test that needs
  // another format replaces the modes afterwards.
  static DeviceDescription Camera(PinCategory category) {
    DeviceDescription device;
    device.key = "camera";
    device.friendly_name = "Camera";
    device.device_path = "\\\\?\\usb#vid_0001&pid_0002&mi_00#1";
    device.modes = {Mode{}};
    device.pin_category = category;
    return device;
  }
};

TEST_F(HelperStandInTest, TheCapturePinIsFoundByItsCategoryOnly) {
  struct Row {
    PinCategory category;
    bool capture;
  };
  // Each pass installs a camera with the row's category and binds a filter anew. The search with
  // GUID_NULL must succeed in all four rows, the search for PIN_CATEGORY_CAPTURE only in the
  // first.
  for (const Row& row : {Row{PinCategory::Capture, true}, Row{PinCategory::Preview, false},
                         Row{PinCategory::WrongLength, false}, Row{PinCategory::None, false}}) {
    q17_testing::InstallDevices({Camera(row.category)});
    ComPtr<IBaseFilter> filter = BindOnlyDevice();
    ASSERT_TRUE(filter);
    // The search returns a pin whose reference belongs to the caller, as the count of 2 in
    // ExpectBalancedExcept shows. Here a ComPtr takes charge of it instead of a Release by hand.
    ComPtr<IPin> any = ComPtr<IPin>::Adopt(GetOutputPin(filter.Get(), GUID_NULL));
    ASSERT_TRUE(any) << "every device has an output pin";
    // Starts at the opposite value, so the check below cannot pass on a variable that was never
    // written.
    PIN_DIRECTION direction = PINDIR_INPUT;
    EXPECT_EQ(S_OK, any->QueryDirection(&direction));
    EXPECT_EQ(direction, PINDIR_OUTPUT);
    ComPtr<IPin> capture = ComPtr<IPin>::Adopt(GetOutputPin(filter.Get(), PIN_CATEGORY_CAPTURE));
    EXPECT_EQ(static_cast<bool>(capture), row.capture) << static_cast<int>(row.category);
    if (capture) {
      // Asking by category must lead to the very pin that the search without a category gave, not
      // merely to some output pin.
      EXPECT_EQ(capture.Get(), any.Get());
    }
    EXPECT_EQ(GetInputPin(filter.Get()), nullptr) << "a source filter has no input pin";
  }
}

TEST_F(HelperStandInTest, TheDecoderInputIsFreeUntilConnected) {
  q17_testing::InstallDevices({[] {
    DeviceDescription device = Camera(PinCategory::Capture);
    // The decoder takes DV video, so the camera offers DVSD as its one mode. ConnectDirect gets no
    // media type below, which leaves the two pins to agree on one themselves.
    device.modes = {Mode{PixelFormat::DVSD, 720, 480, 333667}};
    return device;
  }()});
  ComPtr<IBaseFilter> camera = BindOnlyDevice();
  ComPtr<IBaseFilter> decoder;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DVVideoCodec, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   decoder.ReceiveVoid()));
  ComPtr<IGraphBuilder> graph;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   graph.ReceiveVoid()));
  // Both filters must be in the graph before ConnectDirect can join their pins.
  ASSERT_TRUE(SUCCEEDED(graph->AddFilter(camera.Get(), Q17_WIDE("camera"))));
  ASSERT_TRUE(SUCCEEDED(graph->AddFilter(decoder.Get(), Q17_WIDE("decoder"))));

  // Fetched and kept before connecting, since afterwards GetInputPin no longer answers this pin
  // and the cleanup still needs it.
  ComPtr<IPin> input = ComPtr<IPin>::Adopt(GetInputPin(decoder.Get()));
  ASSERT_TRUE(input);
  ComPtr<IPin> output = ComPtr<IPin>::Adopt(GetOutputPin(camera.Get(), PIN_CATEGORY_CAPTURE));
  ASSERT_TRUE(output);
  ASSERT_EQ(S_OK, graph->ConnectDirect(output.Get(), input.Get(), nullptr));
  EXPECT_EQ(GetInputPin(decoder.Get()), nullptr) << "its only input pin is taken";
  // Connecting the input must not affect the search for an output pin.
  ComPtr<IPin> decoderOutput = ComPtr<IPin>::Adopt(GetOutputPin(decoder.Get(), GUID_NULL));
  EXPECT_TRUE(decoderOutput);

  // Disconnect breaks only the end it is given, so it is called for both pins, and before the
  // filters leave the graph.
  graph->Disconnect(output.Get());
  graph->Disconnect(input.Get());
  graph->RemoveFilter(camera.Get());
  graph->RemoveFilter(decoder.Get());
}

// ---------------------------------------------------------------------------------------------
// Media types

class CountedUnknown : public Counted<IUnknown> {
 public:
  // Plays the object behind pUnk. Only its reference count matters to these tests, so it offers no
  // interface, not even IUnknown.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
};

// The tests take the number of live task-memory blocks at their start and compare against it, so
// blocks that exist already do not disturb the result.
class MediaTypeTest : public q17_testing::StandInTest {
 protected:
  // A media type in task memory with a format block of the given bytes.
  static AM_MEDIA_TYPE* NewType(const std::vector<BYTE>& format, IUnknown* unknown) {
    // Takes one block for an empty format and two otherwise, the record and its bytes. The caller
    // owns the record and passes it to ReleaseMediaType in the end.
    auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    // CoTaskMemAlloc does not clear memory. Zeroing leaves pbFormat and pUnk null when the
    // branches below are skipped.
    memset(type, 0, sizeof(*type));
    type->majortype = MEDIATYPE_Video;
    type->subtype = MEDIASUBTYPE_RGB24;
    type->bFixedSizeSamples = TRUE;
    type->lSampleSize = 921600;
    type->formattype = FORMAT_VideoInfo;
    type->cbFormat = static_cast<ULONG>(format.size());
    if (!format.empty()) {
      type->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(format.size()));
      memcpy(type->pbFormat, format.data(), format.size());
    }
    if (unknown != nullptr) {
      // The record gets a reference of its own, which raises the test's object from 1 to 2.
      unknown->AddRef();
      type->pUnk = unknown;
    }
    return type;
  }
};

TEST_F(MediaTypeTest, NullRecordsAreLeftAlone) {
  const long blocks = q17_testing::TaskMemoryLiveBlocks();
  ReleaseMediaTypeContents(nullptr);
  ReleaseMediaType(nullptr);
  EXPECT_EQ(q17_testing::TaskMemoryLiveBlocks(), blocks);
}

TEST_F(MediaTypeTest, ReleasingContentsFreesBlockAndReferenceOnceAndKeepsTheRest) {
  CountedUnknown unknown;
  const long blocks = q17_testing::TaskMemoryLiveBlocks();
  AM_MEDIA_TYPE* type = NewType({1, 2, 3, 4}, &unknown);
  EXPECT_EQ(q17_testing::TaskMemoryLiveBlocks(), blocks + 2);
  EXPECT_EQ(unknown.references(), 2u);

  ReleaseMediaTypeContents(type);
  EXPECT_EQ(q17_testing::TaskMemoryLiveBlocks(), blocks + 1) << "the block went, the record stays";
  EXPECT_EQ(unknown.references(), 1u);
  // Resetting the length and both pointers is what lets the second release further down find
  // nothing left to free.
  EXPECT_EQ(type->cbFormat, 0u);
  EXPECT_EQ(type->pbFormat, nullptr);
  EXPECT_EQ(type->pUnk, nullptr);
  EXPECT_TRUE(IsEqualGUID(type->majortype, MEDIATYPE_Video));
  EXPECT_TRUE(IsEqualGUID(type->subtype, MEDIASUBTYPE_RGB24));
  EXPECT_TRUE(IsEqualGUID(type->formattype, FORMAT_VideoInfo));
  EXPECT_EQ(type->lSampleSize, 921600u);
  EXPECT_EQ(type->bFixedSizeSamples, TRUE);

  ReleaseMediaTypeContents(type);  // the second time frees nothing
  EXPECT_EQ(q17_testing::TaskMemoryLiveBlocks(), blocks + 1);
  EXPECT_EQ(unknown.references(), 1u);
  // Frees the record as well, which takes the count from blocks + 1 back to blocks.
  ReleaseMediaType(type);
  EXPECT_EQ(q17_testing::TaskMemoryLiveBlocks(), blocks);
}

TEST_F(MediaTypeTest, AZeroLengthBlockIsNeitherFreedNorChanged) {
  const long blocks = q17_testing::TaskMemoryLiveBlocks();
  AM_MEDIA_TYPE* type = NewType({}, nullptr);
  // Lives on the stack, so its address must never reach CoTaskMemFree. Finding it unchanged
  // afterwards shows that the field was not cleared either.
  BYTE marker = 0;
  type->pbFormat = &marker;  // not owned while cbFormat is 0
  ReleaseMediaTypeContents(type);
  EXPECT_EQ(type->pbFormat, &marker);
  ReleaseMediaType(type);
  EXPECT_EQ(q17_testing::TaskMemoryLiveBlocks(), blocks);
}

TEST_F(MediaTypeTest, ADuplicateOwnsItsOwnBlockAndOneMoreReference) {
  CountedUnknown unknown;
  const long blocks = q17_testing::TaskMemoryLiveBlocks();
  const std::vector<BYTE> format = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  AM_MEDIA_TYPE* source = NewType(format, &unknown);
  AM_MEDIA_TYPE copy;
  // Fills the target with junk, so a field that DuplicateMediaType failed to write would stand
  // out. It also fixes that the target counts as raw memory, not as a record whose old contents
  // are released first.
  memset(&copy, 0xAB, sizeof(copy));
  ASSERT_EQ(DuplicateMediaType(&copy, source), S_OK);
  // Three blocks: the source record, its format bytes and the copy's format bytes, while the copy
  // itself is a local. The 3 references belong to the test, the source and the copy.
  EXPECT_EQ(q17_testing::TaskMemoryLiveBlocks(), blocks + 3);
  EXPECT_EQ(unknown.references(), 3u);
  EXPECT_NE(copy.pbFormat, source->pbFormat);
  EXPECT_EQ(copy.cbFormat, format.size());
  EXPECT_EQ(std::vector<BYTE>(copy.pbFormat, copy.pbFormat + copy.cbFormat), format);
  EXPECT_EQ(copy.pUnk, &unknown);
  EXPECT_TRUE(IsEqualGUID(copy.majortype, source->majortype));
  EXPECT_TRUE(IsEqualGUID(copy.subtype, source->subtype));
  EXPECT_TRUE(IsEqualGUID(copy.formattype, source->formattype));
  EXPECT_EQ(copy.bFixedSizeSamples, source->bFixedSizeSamples);
  EXPECT_EQ(copy.bTemporalCompression, source->bTemporalCompression);
  EXPECT_EQ(copy.lSampleSize, source->lSampleSize);

  ReleaseMediaType(source);  // the copy stands on its own
  EXPECT_EQ(std::vector<BYTE>(copy.pbFormat, copy.pbFormat + copy.cbFormat), format);
  // Only the contents are released, because the record is a local and ReleaseMediaType would try
  // to free it as task memory.
  ReleaseMediaTypeContents(&copy);
  EXPECT_EQ(unknown.references(), 1u);
  EXPECT_EQ(q17_testing::TaskMemoryLiveBlocks(), blocks);
}

TEST_F(MediaTypeTest, ADuplicateOfABlocklessTypeCopiesThePointerValue) {
  const long blocks = q17_testing::TaskMemoryLiveBlocks();
  AM_MEDIA_TYPE* source = NewType({}, nullptr);
  BYTE marker = 0;
  // With cbFormat at 0 the pointer is plain data: the copy receives the same address, and neither
  // of the two releases below may free it.
  source->pbFormat = &marker;
  AM_MEDIA_TYPE copy;
  ASSERT_EQ(DuplicateMediaType(&copy, source), S_OK);
  EXPECT_EQ(copy.cbFormat, 0u);
  EXPECT_EQ(copy.pbFormat, &marker);
  EXPECT_EQ(copy.pUnk, nullptr);
  EXPECT_EQ(q17_testing::TaskMemoryLiveBlocks(), blocks + 1) << "no block was allocated";
  ReleaseMediaTypeContents(&copy);
  ReleaseMediaType(source);
  EXPECT_EQ(q17_testing::TaskMemoryLiveBlocks(), blocks);
}

struct DuplicateWithoutMemoryCase {
  const char* name;
  std::vector<BYTE> format;
  HRESULT result;
  ULONG references_after;  // of the pUnk object, the source's one included
  long blocks_after;       // task-memory blocks of the copy
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const DuplicateWithoutMemoryCase& c, std::ostream* out) { *out << c.name; }

// Parameters come in through WithParamInterface because MediaTypeTest already derives from
// ::testing::Test, and TestWithParam would add a second such base.
class DuplicateWithoutMemory : public MediaTypeTest,
                               public ::testing::WithParamInterface<DuplicateWithoutMemoryCase> {};

// Only a format block needs task memory: when it cannot be had the copy owns nothing, neither a
// block nor a reference, and its contents can be released like any other; a type without a
// block is copied whole all the same.
TEST_P(DuplicateWithoutMemory, TheTargetOwnsNothingOnFailure) {
  const DuplicateWithoutMemoryCase& c = GetParam();
  CountedUnknown unknown;
  const long blocks = q17_testing::TaskMemoryLiveBlocks();
  // Built before the fault is set, because NewType itself allocates with CoTaskMemAlloc.
  AM_MEDIA_TYPE* source = NewType(c.format, &unknown);
  const long with_source = q17_testing::TaskMemoryLiveBlocks();
  q17_testing::InjectFault({"com", "CoTaskMemAlloc", E_OUTOFMEMORY});
  AM_MEDIA_TYPE copy;
  // With junk in the target, the null checks after a failure hold only if the call cleared these
  // fields itself.
  memset(&copy, 0xAB, sizeof(copy));
  EXPECT_EQ(DuplicateMediaType(&copy, source), c.result);
  // Cleared at once, so the fault covers nothing but the duplication.
  q17_testing::ClearFaults();
  EXPECT_EQ(q17_testing::TaskMemoryLiveBlocks(), with_source + c.blocks_after);
  EXPECT_EQ(unknown.references(), c.references_after);
  if (FAILED(c.result)) {
    EXPECT_EQ(copy.cbFormat, 0u);
    EXPECT_EQ(copy.pbFormat, nullptr);
    EXPECT_EQ(copy.pUnk, nullptr);
  } else {
    EXPECT_EQ(copy.pUnk, &unknown);
    EXPECT_EQ(copy.cbFormat, source->cbFormat);
  }
  // Checked after failure too: the type GUIDs are copied even when the format block cannot be had.
  EXPECT_TRUE(IsEqualGUID(copy.majortype, source->majortype));
  EXPECT_TRUE(IsEqualGUID(copy.formattype, source->formattype));
  // After a failure this finds nothing to release and the count stays at 2, the test's and the
  // source's. After success it drops the copy's reference, from 3 to 2.
  ReleaseMediaTypeContents(&copy);
  EXPECT_EQ(unknown.references(), 2u);
  ReleaseMediaType(source);
  EXPECT_EQ(unknown.references(), 1u);
  EXPECT_EQ(q17_testing::TaskMemoryLiveBlocks(), blocks);
}

// With 5 format bytes the copy needs a block, the allocation fails and 2 references remain. With
// none, no allocation is tried, so the fault is not met, the answer is S_OK and the copy holds a
// third reference. Neither copy ends up with a block, hence 0 in both cases.
INSTANTIATE_TEST_SUITE_P(
    Sources, DuplicateWithoutMemory,
    ::testing::Values(DuplicateWithoutMemoryCase{"WithFormatBlock", {1, 2, 3, 4, 5}, E_OUTOFMEMORY, 2u, 0},
                      DuplicateWithoutMemoryCase{"WithoutFormatBlock", {}, S_OK, 3u, 0}),
    [](const ::testing::TestParamInfo<DuplicateWithoutMemoryCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace q17
