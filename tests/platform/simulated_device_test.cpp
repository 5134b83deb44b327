// The simulated capture filter as the backend sees it: stream capabilities, frame-rate lists,
// the pin category, SetFormat, the optional interfaces, property pages, MJPEG pictures and the
// pacing of its streaming thread.
#include <turbojpeg.h>

#include <chrono>
#include <thread>

#include "dshow_helpers.h"
#include "q17_sim/capture_filter.h"
#include "q17_sim/media_types.h"
#include "stand_in_fixture.h"
#include "test_sink.h"

namespace q17_testing {
namespace {

// Installs a described capture device, binds it and checks what its filter and pins answer. The
// SimulatedDevice fixture holds the filter, output pin and stream configuration: Bind fills the
// first two and Config fetches the third on first use, so Bind comes first. Descriptions are
// shaped before Bind, while faults are injected after it. Parameterised suites run one body over
// tables of shapes, sizes and analogue standards. Media types handed out belong to the test:
// DeleteMediaType frees those returned by pointer, FreeMediaType just the contents of a local
// struct.
constexpr HRESULT kUnsupported = static_cast<HRESULT>(0x80070492L);

// The interval is in units of 100 ns, so 333667 means about 29.97 frames per second. Fields not
// named here keep the defaults of Mode.
Mode MakeMode(PixelFormat format, int width, int height, int64_t interval) {
  Mode mode;
  mode.format = format;
  mode.width = width;
  mode.height = height;
  mode.frame_interval = interval;
  return mode;
}

class SimulatedDevice : public StandInTest {
 protected:
  // Makes this the one installed device and finds it again by its key. A filter is required, but a
  // missing output pin merely leaves pin_ empty, which the case without an output pin relies on.
  void Bind(const DeviceDescription& device) {
    InstallDevices({device});
    filter_.Reset(BindDevice(device.key));
    ASSERT_TRUE(filter_);
    pin_.Reset(FirstPin(filter_.get(), PINDIR_OUTPUT));
  }
  // Releases the interfaces from the innermost outwards, all before the base class cleans up.
  void TearDown() override {
    config_.Reset();
    pin_.Reset();
    filter_.Reset();
    StandInTest::TearDown();
  }
  // Fetched on first use, so that devices without a pin or without this interface can be bound
  // too. The fixture keeps the reference; callers must not release the pointer.
  IAMStreamConfig* Config() {
    if (!config_) {
      EXPECT_EQ(S_OK, pin_->QueryInterface(IID_IAMStreamConfig, config_.out_void()));
    }
    return config_.get();
  }

  // The returned length of the pin's category property (0 when it cannot be read).
  DWORD ReadPinCategory(GUID* category) {
    Held<IKsPropertySet> properties;
    DWORD returned = 0;
    // The second call runs only if the first one succeeded, so properties is not used while empty.
    // The length goes back unchecked, because a faulty device may report one other than 16.
    if (FAILED(pin_->QueryInterface(IID_IKsPropertySet, properties.out_void())) ||
        FAILED(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, category, sizeof(GUID),
                               &returned))) {
      return 0;
    }
    return returned;
  }

  Held<IBaseFilter> filter_;
  Held<IPin> pin_;
  Held<IAMStreamConfig> config_;
};

// The tests address these modes by index, so their order matters: 0 is plain YUY2, 1 is UYVY with
// a VideoInfo2 header and two frame rates, 2 is NV12 with an empty rate list.
DeviceDescription ThreeModes() {
  DeviceDescription device = OneModeDevice("cam", PixelFormat::YUY2, 640, 480);
  Mode interlaced = MakeMode(PixelFormat::UYVY, 720, 480, 333667);
  interlaced.video_info2 = true;
  // Gives 0x5, which the capabilities test reads back from dwInterlaceFlags.
  interlaced.interlace_flags = 0x1 | 0x4;
  // The smallest and largest entries come back as MinFrameInterval and MaxFrameInterval in the
  // capabilities.
  interlaced.frame_rate_list = {333667, 666667};
  Mode empty_list = MakeMode(PixelFormat::NV12, 320, 240, 666666);
  // Makes GetFrameRateList succeed with a size of 0 and a null array, which callers must tell
  // apart from a failure.
  empty_list.empty_frame_rate_list = true;
  device.modes.push_back(interlaced);
  device.modes.push_back(empty_list);
  return device;
}

TEST_F(SimulatedDevice, FactoryMakesFiltersThatHaveNoPinsUntilLoaded) {
  Held<IClassFactory> factory;
  ASSERT_EQ(S_OK, q17sim::CreateCaptureFilterFactory(factory.out()));
  Held<IBaseFilter> filter;
  // Any outer object that is not null asks for aggregation, so the factory itself serves as one
  // here.
  EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(factory.get(), IID_IBaseFilter, filter.out_void()));
  ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IBaseFilter, filter.out_void()));
  CLSID id = GUID_NULL;
  ASSERT_EQ(S_OK, filter->GetClassID(&id));
  EXPECT_TRUE(IsEqualGUID(q17sim::kSimulatedCaptureFilterClass, id));
  // No device description has been loaded into this filter, so there is no pin to find.
  Held<IPin> pin(FirstPin(filter.get(), PINDIR_OUTPUT));
  EXPECT_FALSE(pin);
}

TEST_F(SimulatedDevice, StreamCapsDescribeEachModeInTheDevicesOrder) {
  Bind(ThreeModes());
  int count = 0, size = 0;
  ASSERT_EQ(S_OK, Config()->GetNumberOfCapabilities(&count, &size));
  EXPECT_EQ(3, count);
  // The size of VIDEO_STREAM_CONFIG_CAPS, which tells callers how large a buffer GetStreamCaps
  // needs.
  EXPECT_EQ(128, size);

  VIDEO_STREAM_CONFIG_CAPS caps;
  AM_MEDIA_TYPE* type = nullptr;
  ASSERT_EQ(S_OK, Config()->GetStreamCaps(0, &type, reinterpret_cast<BYTE*>(&caps)));
  EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Video, type->majortype));
  EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_YUY2, type->subtype));
  ASSERT_TRUE(IsEqualGUID(FORMAT_VideoInfo, type->formattype));
  // Asserted before the cast below, since reading the header is valid only when the block has this
  // type and size.
  ASSERT_EQ(sizeof(VIDEOINFOHEADER), type->cbFormat);
  const VIDEOINFOHEADER* info = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
  EXPECT_EQ(640, info->bmiHeader.biWidth);
  EXPECT_EQ(480, info->bmiHeader.biHeight);
  // 10,000,000 units of 100 ns divided by 333333 gives 30 frames per second.
  EXPECT_EQ(333333, info->AvgTimePerFrame);
  EXPECT_EQ(static_cast<DWORD>(MAKEFOURCC('Y', 'U', 'Y', '2')), info->bmiHeader.biCompression);
  // YUY2 takes two bytes per pixel, which makes 614,400 bytes.
  EXPECT_EQ(640u * 480u * 2u, info->bmiHeader.biSizeImage);
  EXPECT_TRUE(IsEqualGUID(FORMAT_VideoInfo, caps.guid));
  EXPECT_EQ(640, caps.MaxOutputSize.cx);
  // type is reused for the next mode, so the first one has to be freed here.
  q17sim::DeleteMediaType(type);

  ASSERT_EQ(S_OK, Config()->GetStreamCaps(1, &type, reinterpret_cast<BYTE*>(&caps)));
  ASSERT_TRUE(IsEqualGUID(FORMAT_VideoInfo2, type->formattype));
  const VIDEOINFOHEADER2* info2 = reinterpret_cast<const VIDEOINFOHEADER2*>(type->pbFormat);
  EXPECT_EQ(0x5u, info2->dwInterlaceFlags);
  EXPECT_EQ(720, info2->bmiHeader.biWidth);
  EXPECT_EQ(333667, caps.MinFrameInterval);
  EXPECT_EQ(666667, caps.MaxFrameInterval);
  q17sim::DeleteMediaType(type);

  // Index 3 is one past the last mode. S_FALSE counts as success for SUCCEEDED, so a caller has to
  // compare the result or the pointer; the marker shows that the null is written by the call.
  type = reinterpret_cast<AM_MEDIA_TYPE*>(1);
  EXPECT_EQ(S_FALSE, Config()->GetStreamCaps(3, &type, reinterpret_cast<BYTE*>(&caps)));
  EXPECT_EQ(nullptr, type);
  EXPECT_EQ(E_INVALIDARG, Config()->GetStreamCaps(-1, &type, reinterpret_cast<BYTE*>(&caps)));
}

TEST_F(SimulatedDevice, StreamCapsFaultsAtAnIndexOrOnTheNthCall) {
  Bind(ThreeModes());
  // The last number is the capability index: index 1 fails in both passes, while 0 and 2 keep
  // working.
  InjectFault({"device:cam", "GetStreamCaps", E_FAIL, 1});
  // Here -1 leaves the index open and 2 picks the second call, so the first and third calls
  // succeed.
  InjectFault({"device:cam", "GetNumberOfCapabilities", E_UNEXPECTED, -1, 2});
  VIDEO_STREAM_CONFIG_CAPS caps;
  std::vector<HRESULT> results;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 3; ++i) {
      AM_MEDIA_TYPE* type = nullptr;
      results.push_back(Config()->GetStreamCaps(i, &type, reinterpret_cast<BYTE*>(&caps)));
      // Runs after the failed calls too, so type has to start as null in each round.
      q17sim::DeleteMediaType(type);
    }
  }
  EXPECT_EQ((std::vector<HRESULT>{S_OK, E_FAIL, S_OK, S_OK, E_FAIL, S_OK}), results);
  int count = 0, size = 0;
  EXPECT_EQ(S_OK, Config()->GetNumberOfCapabilities(&count, &size));
  EXPECT_EQ(E_UNEXPECTED, Config()->GetNumberOfCapabilities(&count, &size));
  EXPECT_EQ(S_OK, Config()->GetNumberOfCapabilities(&count, &size));
}

TEST_F(SimulatedDevice, FrameRateListsPerModeEmptyOrFailing) {
  Bind(ThreeModes());
  InjectFault({"device:cam", "GetFrameRateList", kUnsupported, 0});
  Held<IAMVideoControl> control;
  ASSERT_EQ(S_OK, filter_->QueryInterface(IID_IAMVideoControl, control.out_void()));
  LONG size = -1;
  LONGLONG* rates = nullptr;
  // The fault is tied to index 0, so the lists of modes 1 and 2 can still be read below.
  EXPECT_EQ(kUnsupported, control->GetFrameRateList(pin_.get(), 0, SIZE{640, 480}, &size, &rates));
  ASSERT_EQ(S_OK, control->GetFrameRateList(pin_.get(), 1, SIZE{720, 480}, &size, &rates));
  ASSERT_EQ(2, size);
  EXPECT_EQ(333667, rates[0]);
  EXPECT_EQ(666667, rates[1]);
  // The array was allocated for the caller, who frees it with CoTaskMemFree.
  CoTaskMemFree(rates);
  // A marker that is not null, to show that an empty list sets the pointer to null.
  rates = reinterpret_cast<LONGLONG*>(1);
  ASSERT_EQ(S_OK, control->GetFrameRateList(pin_.get(), 2, SIZE{320, 240}, &size, &rates));
  EXPECT_EQ(0, size);
  EXPECT_EQ(nullptr, rates);
}

TEST_F(SimulatedDevice, PinCategoryIsASixteenByteGuid) {
  Bind(OneModeDevice("cam", PixelFormat::YUY2, 640, 480));
  GUID category = GUID_NULL;
  EXPECT_EQ(16u, ReadPinCategory(&category));
  EXPECT_TRUE(IsEqualGUID(PIN_CATEGORY_CAPTURE, category));
  Held<IKsPropertySet> properties;
  ASSERT_EQ(S_OK, pin_->QueryInterface(IID_IKsPropertySet, properties.out_void()));
  DWORD returned = 0;
  // A pin category is not the identifier of a property set, so Get has to refuse it even though
  // the buffer is large enough.
  EXPECT_TRUE(FAILED(properties->Get(PIN_CATEGORY_CAPTURE, 0, nullptr, 0, &category, sizeof(category), &returned)));
}

struct OptionalCase {
  // Becomes the test's name in the suite, so it may hold only letters, digits and underscores and
  // must be unique.
  const char* name;
  // Changes the description before it is bound. As a plain function pointer it takes only lambdas
  // that capture nothing.
  void (*shape)(DeviceDescription*);
  // The expected answers: stream_config and pin_property are asked of the pin, the last three of
  // the filter. Without an output pin the first three are therefore false.
  bool output_pin, stream_config, pin_property, video_control, ext_device, pages;
};

// A class of its own, because TEST_P needs a parameter that the plain tests on SimulatedDevice do
// not have.
class OptionalInterfaces : public SimulatedDevice, public ::testing::WithParamInterface<OptionalCase> {};

TEST_P(OptionalInterfaces, OfferedExactlyAsDescribed) {
  const OptionalCase c = GetParam();
  DeviceDescription device = OneModeDevice("cam", PixelFormat::YUY2, 640, 480);
  c.shape(&device);
  Bind(device);
  EXPECT_EQ(c.output_pin, static_cast<bool>(pin_));
  // Answers false for a null object, so the case without an output pin needs no branch of its own.
  // Held releases the interface once the answer is known.
  auto offers = [](IUnknown* object, REFIID riid) {
    Held<IUnknown> found;
    return object != nullptr && SUCCEEDED(object->QueryInterface(riid, found.out_void()));
  };
  EXPECT_EQ(c.stream_config, offers(pin_.get(), IID_IAMStreamConfig));
  EXPECT_EQ(c.pin_property, offers(pin_.get(), IID_IKsPropertySet));
  EXPECT_EQ(c.video_control, offers(filter_.get(), IID_IAMVideoControl));
  EXPECT_EQ(c.ext_device, offers(filter_.get(), IID_IAMExtDevice));
  EXPECT_EQ(c.pages, offers(filter_.get(), IID_ISpecifyPropertyPages));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, OptionalInterfaces,
    ::testing::Values(
        OptionalCase{"webcam", [](DeviceDescription*) {}, true, true, true, true, false, true},
        OptionalCase{"no_output_pin", [](DeviceDescription* d) { d->has_output_pin = false; }, false, false, false,
                     true, false, true},
        OptionalCase{"bare", [](DeviceDescription* d) {
                       // Switches off each optional part, which leaves just the filter and its
                       // output pin.
                       d->has_stream_config = false;
                       d->pin_category = PinCategory::None;
                       d->has_video_control = false;
                       d->filter_property_pages = false;
                     }, true, false, false, false, false, false},
        OptionalCase{"camcorder", [](DeviceDescription* d) { d->has_ext_device = true; }, true, true, true, true, true,
                     true}),
    [](const ::testing::TestParamInfo<OptionalCase>& info) { return std::string(info.param.name); });

TEST_F(SimulatedDevice, FaultyDriverShapes) {
  DeviceDescription device = ThreeModes();
  // Replaces the real size of the format block: 0 gives a type with a null block, and 20 gives one
  // too short for any video header, so only its length is looked at.
  device.modes[0].format_block_size = 0;
  device.modes[1].format_block_size = 20;
  device.pin_category = PinCategory::WrongLength;
  // The interface is still offered, but its list is empty; in the bare case above the interface
  // itself is missing.
  device.filter_pages.clear();
  Bind(device);
  VIDEO_STREAM_CONFIG_CAPS caps;
  AM_MEDIA_TYPE* type = nullptr;
  ASSERT_EQ(S_OK, Config()->GetStreamCaps(0, &type, reinterpret_cast<BYTE*>(&caps)));
  EXPECT_EQ(0u, type->cbFormat);
  EXPECT_EQ(nullptr, type->pbFormat);
  q17sim::DeleteMediaType(type);
  ASSERT_EQ(S_OK, Config()->GetStreamCaps(1, &type, reinterpret_cast<BYTE*>(&caps)));
  EXPECT_EQ(20u, type->cbFormat);
  q17sim::DeleteMediaType(type);

  GUID category = GUID_NULL;
  // Half the size of a GUID, although the call succeeds, so a reader has to check the returned
  // length before using the category.
  EXPECT_EQ(8u, ReadPinCategory(&category));

  Held<ISpecifyPropertyPages> pages;
  ASSERT_EQ(S_OK, filter_->QueryInterface(IID_ISpecifyPropertyPages, pages.out_void()));
  CAUUID list{};
  ASSERT_EQ(S_OK, pages->GetPages(&list));
  EXPECT_EQ(0u, list.cElems);
  CoTaskMemFree(list.pElems);
}

TEST_F(SimulatedDevice, PropertyPagesOfTheFilterAndOfTheCrossbar) {
  DeviceDescription card = OneModeDevice("card", PixelFormat::UYVY, 720, 480);
  // Puts the crossbar within reach of QueryInterface on the capture pin, which the second half of
  // the test uses.
  card.crossbar = Crossbar::OnCapturePin;
  Bind(card);
  Held<ISpecifyPropertyPages> pages;
  ASSERT_EQ(S_OK, filter_->QueryInterface(IID_ISpecifyPropertyPages, pages.out_void()));
  CAUUID list{};
  ASSERT_EQ(S_OK, pages->GetPages(&list));
  ASSERT_EQ(2u, list.cElems);
  // The order counts: the settings page is the first of the filter's two pages.
  EXPECT_TRUE(IsEqualGUID(q17sim::kSettingsPage, list.pElems[0]));
  CoTaskMemFree(list.pElems);

  Held<IAMCrossbar> crossbar;
  ASSERT_EQ(S_OK, pin_->QueryInterface(IID_IAMCrossbar, crossbar.out_void()));
  Held<ISpecifyPropertyPages> crossbar_pages;
  ASSERT_EQ(S_OK, crossbar->QueryInterface(IID_ISpecifyPropertyPages, crossbar_pages.out_void()));
  ASSERT_EQ(S_OK, crossbar_pages->GetPages(&list));
  ASSERT_EQ(1u, list.cElems);
  EXPECT_TRUE(IsEqualGUID(q17sim::kCrossbarPage, list.pElems[0]));
  CoTaskMemFree(list.pElems);
  // Injected last, because it makes GetPages fail on this device and the lists above have to be
  // read first.
  InjectFault({"device:card", "GetPages", E_OUTOFMEMORY});
  EXPECT_EQ(E_OUTOFMEMORY, pages->GetPages(&list));
}

// The picture aspect ratio of VideoInfo2 modes, in the capabilities and in the offered types:
// 4:3 for the standard-definition rasters, else width:height in lowest terms.
struct AspectCase {
  // The size goes into the mode; x and y are the aspect ratio expected in the header.
  int width, height;
  DWORD x, y;
};

class PictureAspect : public SimulatedDevice, public ::testing::WithParamInterface<AspectCase> {};

TEST_P(PictureAspect, OfTheOfferedVideoInfo2Types) {
  const AspectCase& c = GetParam();
  DeviceDescription device = OneModeDevice("cam", PixelFormat::UYVY, c.width, c.height);
  device.modes[0].video_info2 = true;
  Bind(device);
  AM_MEDIA_TYPE* caps_type = nullptr;
  VIDEO_STREAM_CONFIG_CAPS caps;
  ASSERT_EQ(S_OK, Config()->GetStreamCaps(0, &caps_type, reinterpret_cast<BYTE*>(&caps)));
  Held<IEnumMediaTypes> types;
  ASSERT_EQ(S_OK, pin_->EnumMediaTypes(types.out()));
  AM_MEDIA_TYPE* offered = nullptr;
  ASSERT_EQ(S_OK, types->Next(1, &offered, nullptr));
  // The capabilities and the pin's own list must agree, so both types go through the same checks.
  for (const AM_MEDIA_TYPE* type : {caps_type, offered}) {
    ASSERT_TRUE(IsEqualGUID(FORMAT_VideoInfo2, type->formattype));
    ASSERT_EQ(sizeof(VIDEOINFOHEADER2), type->cbFormat);
    const VIDEOINFOHEADER2* info = reinterpret_cast<const VIDEOINFOHEADER2*>(type->pbFormat);
    EXPECT_EQ(c.x, info->dwPictAspectRatioX);
    EXPECT_EQ(c.y, info->dwPictAspectRatioY);
  }
  q17sim::DeleteMediaType(caps_type);
  q17sim::DeleteMediaType(offered);
}

// Some expected values differ from plain reduction: 720x480 would give 3:2 and 352x288 would give
// 11:9, yet both must answer 4:3. For other sizes the common divisor is taken out: 1024x600
// divided by 8 gives 128:75. 721x480 has no common divisor and stays as it is, which shows that a
// width one pixel off is not treated as standard.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PictureAspect,
    ::testing::Values(AspectCase{720, 480, 4, 3}, AspectCase{720, 576, 4, 3}, AspectCase{704, 480, 4, 3},
                      AspectCase{704, 576, 4, 3}, AspectCase{352, 288, 4, 3}, AspectCase{352, 240, 4, 3},
                      AspectCase{720, 240, 4, 3}, AspectCase{640, 480, 4, 3}, AspectCase{1280, 720, 16, 9},
                      AspectCase{1920, 1080, 16, 9}, AspectCase{640, 360, 16, 9}, AspectCase{1024, 600, 128, 75},
                      AspectCase{720, 720, 1, 1}, AspectCase{721, 480, 721, 480}),
    [](const ::testing::TestParamInfo<AspectCase>& info) {
      // Gives names such as 1280x720, which stay unique as long as no size is listed twice.
      return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

// The connection between a card's crossbar and its capture filter carries the analogue signal:
// MEDIATYPE_AnalogVideo with an ANALOGVIDEOINFO block, NTSC M for a 480-line card, PAL B for a
// card with 576-line modes; both pins answer it, and offer it.
struct AnalogCase {
  const char* name;
  int height;
  // Points to one of the library's GUID constants, so the table holds no copy of it.
  const GUID* standard;
  DWORD lines;
  REFERENCE_TIME frame_time;
};

class CrossbarConnection : public SimulatedDevice, public ::testing::WithParamInterface<AnalogCase> {};

TEST_P(CrossbarConnection, CarriesTheCardsAnalogueVideo) {
  const AnalogCase& c = GetParam();
  DeviceDescription card = OneModeDevice("card", PixelFormat::UYVY, 720, c.height);
  card.crossbar = Crossbar::UpstreamOnly;
  Bind(card);
  // The filter's input pin is the near end of the connection; ConnectedTo then leads to the
  // crossbar's output pin at the far end.
  Held<IPin> input(FirstPin(filter_.get(), PINDIR_INPUT));
  ASSERT_TRUE(input);
  Held<IPin> crossbar_output;
  ASSERT_EQ(S_OK, input->ConnectedTo(crossbar_output.out()));
  // Both ends have to give the same answers, so each check runs once per pin.
  for (IPin* pin : {input.get(), crossbar_output.get()}) {
    // ConnectionMediaType fills this struct in place, so only its contents are freed below, while
    // the type from Next is freed as a whole.
    AM_MEDIA_TYPE connected;
    ASSERT_EQ(S_OK, pin->ConnectionMediaType(&connected));
    Held<IEnumMediaTypes> types;
    ASSERT_EQ(S_OK, pin->EnumMediaTypes(types.out()));
    AM_MEDIA_TYPE* offered = nullptr;
    ASSERT_EQ(S_OK, types->Next(1, &offered, nullptr));
    const AM_MEDIA_TYPE* answered = &connected;
    // The cast gives both list entries the same const type; without it the compiler could not
    // deduce the list's element type.
    for (const AM_MEDIA_TYPE* type : {answered, static_cast<const AM_MEDIA_TYPE*>(offered)}) {
      EXPECT_TRUE(IsEqualGUID(MEDIATYPE_AnalogVideo, type->majortype));
      EXPECT_TRUE(IsEqualGUID(*c.standard, type->subtype));
      ASSERT_TRUE(IsEqualGUID(FORMAT_AnalogVideo, type->formattype));
      ASSERT_EQ(sizeof(ANALOGVIDEOINFO), type->cbFormat);
      const ANALOGVIDEOINFO* info = reinterpret_cast<const ANALOGVIDEOINFO*>(type->pbFormat);
      EXPECT_EQ(720u, info->dwActiveWidth);
      EXPECT_EQ(c.lines, info->dwActiveHeight);
      EXPECT_EQ(static_cast<LONG>(c.lines), info->rcSource.bottom);
      EXPECT_EQ(c.frame_time, info->AvgTimePerFrame);
    }
    AM_MEDIA_TYPE* more = nullptr;
    EXPECT_EQ(S_FALSE, types->Next(1, &more, nullptr));  // the one type only
    q17sim::DeleteMediaType(more);
    q17sim::FreeMediaType(connected);
    q17sim::DeleteMediaType(offered);
  }
}

// The frame times are in units of 100 ns: 333667 is about 29.97 frames per second for NTSC, and
// 400000 is exactly 25 for PAL.
INSTANTIATE_TEST_SUITE_P(Standards, CrossbarConnection,
                         ::testing::Values(AnalogCase{"ntsc", 480, &MEDIASUBTYPE_AnalogVideo_NTSC_M, 480, 333667},
                                           AnalogCase{"pal", 576, &MEDIASUBTYPE_AnalogVideo_PAL_B, 576, 400000}),
                         [](const ::testing::TestParamInfo<AnalogCase>& info) { return std::string(info.param.name); });

TEST_F(SimulatedDevice, SetFormatChoosesTheModeTheConnectionUses) {
  DeviceDescription device = ThreeModes();
  Bind(device);
  AM_MEDIA_TYPE wanted;
  // Asks for 666667 although the mode's own interval is 333667, so finding 666667 on the
  // connection proves that the chosen type was used and not the mode's default.
  ASSERT_EQ(S_OK, q17sim::BuildMediaType(device.modes[1], 666667, &wanted));
  EXPECT_EQ(S_OK, Config()->SetFormat(&wanted));
  AM_MEDIA_TYPE foreign;
  ASSERT_EQ(S_OK, q17sim::BuildMediaType(MakeMode(PixelFormat::RGB24, 99, 99, 0), 0, &foreign));
  // No mode is 99x99 RGB24, so the type is refused; the connection below shows that the earlier
  // choice still stands.
  EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, Config()->SetFormat(&foreign));
  q17sim::FreeMediaType(foreign);

  Held<IGraphBuilder> graph(Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder));
  Held<TestSink> sink(TestSink::Create());
  ASSERT_EQ(S_OK, graph->AddFilter(filter_.get(), u"Capture"));
  ASSERT_EQ(S_OK, graph->AddFilter(sink.get(), u"Sink"));
  // The null type leaves the choice to the pins, so the format set above decides what is
  // connected.
  ASSERT_EQ(S_OK, graph->ConnectDirect(pin_.get(), sink->InputPin(), nullptr));
  AM_MEDIA_TYPE connected = sink->ConnectionType();
  EXPECT_TRUE(q17sim::TypeMatchesMode(connected, device.modes[1]));
  int64_t interval = 0;
  ASSERT_TRUE(q17sim::FrameIntervalOf(connected, &interval));
  EXPECT_EQ(666667, interval);
  q17sim::FreeMediaType(connected);
  // The format cannot be changed while the pin is connected, not even to the one already in use.
  EXPECT_EQ(VFW_E_ALREADY_CONNECTED, Config()->SetFormat(&wanted));
  AM_MEDIA_TYPE* current = nullptr;
  ASSERT_EQ(S_OK, Config()->GetFormat(&current));
  EXPECT_TRUE(q17sim::TypeMatchesMode(*current, device.modes[1]));
  q17sim::DeleteMediaType(current);
  q17sim::FreeMediaType(wanted);
  // The graph and sink are locals and go before TearDown runs, so the fixture's pin references are
  // dropped ahead of them.
  config_.Reset();
  pin_.Reset();
}

TEST_F(SimulatedDevice, MjpegPicturesAreJpegsOfTheModesSizeEncodedOnce) {
  const std::vector<uint8_t>& first = q17sim::ScenePicture(PixelFormat::MJPEG, 640, 360);
  const std::vector<uint8_t>& again = q17sim::ScenePicture(PixelFormat::MJPEG, 640, 360);
  // Equal addresses mean that the second request got the stored picture and nothing was encoded
  // again. The first reference has to stay valid across the second call.
  EXPECT_EQ(first.data(), again.data());
  tjhandle handle = tjInitDecompress();
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  // Reads just the JPEG header, which is enough for the size; 0 means success.
  ASSERT_EQ(0, tjDecompressHeader3(handle, first.data(), static_cast<unsigned long>(first.size()), &width, &height,
                                   &subsampling, &colourspace));
  tjDestroy(handle);
  EXPECT_EQ(640, width);
  EXPECT_EQ(360, height);
}

TEST_F(SimulatedDevice, PacedDeviceDeliversAtItsFrameRate) {
  DeviceDescription device = OneModeDevice("paced", PixelFormat::YUY2, 160, 120);
  device.pacing = Pacing::FrameRate;
  // Frames follow the mode's interval of 100000 units, which is 10 ms each.
  device.modes[0].frame_interval = 100000;  // 100 frames per second
  Bind(device);
  Held<IGraphBuilder> graph(Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder));
  Held<IMediaControl> control;
  ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaControl, control.out_void()));
  Held<TestSink> sink(TestSink::Create());
  ASSERT_EQ(S_OK, graph->AddFilter(filter_.get(), u"Capture"));
  ASSERT_EQ(S_OK, graph->AddFilter(sink.get(), u"Sink"));
  ASSERT_EQ(S_OK, graph->ConnectDirect(pin_.get(), sink->InputPin(), nullptr));
  ASSERT_EQ(S_OK, control->Run());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Stopped before counting, so that both checks below see the same final number.
  ASSERT_EQ(S_OK, control->Stop());
  // 300 ms at 10 ms per frame makes about 30 frames. The lower bound of 10 allows for a slow start
  // or a busy machine, and the upper bound of 45 still catches a thread that does not wait between
  // frames.
  EXPECT_GE(sink->FrameCount(), 10);
  EXPECT_LE(sink->FrameCount(), 45);
  pin_.Reset();
}

}  // namespace
}  // namespace q17_testing
