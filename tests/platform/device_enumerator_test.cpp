// The system device enumerator: the video input category in installation order, S_FALSE when it
// is empty, property bags with the device's own properties, and a new, loaded filter per bind.
#include "dshow_helpers.h"
#include "stand_in_fixture.h"
#include "q17_sim/com_support.h"

namespace q17_testing {
namespace {

class DeviceEnumerator : public StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    devices_.Reset(Create<ICreateDevEnum>(CLSID_SystemDeviceEnum, IID_ICreateDevEnum));
    ASSERT_TRUE(devices_);
  }
  void TearDown() override {
    devices_.Reset();
    StandInTest::TearDown();
  }
  Held<ICreateDevEnum> devices_;
};

DeviceDescription Named(const std::string& key, const char* friendly, const char* description, const char* path) {
  DeviceDescription device = OneModeDevice(key, PixelFormat::YUY2, 640, 480);
  device.friendly_name.reset();
  device.device_path.reset();
  if (friendly != nullptr) device.friendly_name = friendly;
  if (description != nullptr) device.description = description;
  if (path != nullptr) device.device_path = path;
  return device;
}

TEST_F(DeviceEnumerator, EmptyCategoryAnswersSFalseAndNoEnumerator) {
  InstallDevices({});
  IEnumMoniker* monikers = reinterpret_cast<IEnumMoniker*>(1);
  EXPECT_EQ(S_FALSE, devices_->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0));
  EXPECT_EQ(nullptr, monikers);
}

TEST_F(DeviceEnumerator, OtherCategoriesAreEmpty) {
  IEnumMoniker* monikers = nullptr;
  EXPECT_EQ(S_FALSE, devices_->CreateClassEnumerator(MEDIATYPE_Audio, &monikers, 0));
  EXPECT_EQ(nullptr, monikers);
}

TEST_F(DeviceEnumerator, ListsDevicesInOrderAndEndsWithSFalse) {
  InstallDevices({Named("a", "Alpha", nullptr, "\\\\?\\usb#a"), Named("b", "Beta (VFW)", nullptr, nullptr),
                  Named("c", "Gamma", nullptr, "\\\\?\\usb#c")});
  EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta (VFW)", "Gamma"}), EnumeratedProperty(u"FriendlyName"));

  Held<IEnumMoniker> monikers;
  ASSERT_EQ(S_OK, devices_->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.out(), 0));
  IMoniker* batch[4] = {};
  ULONG fetched = 0;
  EXPECT_EQ(S_FALSE, monikers->Next(4, batch, &fetched));
  EXPECT_EQ(3u, fetched);
  for (ULONG i = 0; i < fetched; ++i) batch[i]->Release();
  IMoniker* none = nullptr;
  EXPECT_EQ(S_FALSE, monikers->Next(1, &none, nullptr));
  EXPECT_EQ(S_OK, monikers->Reset());
  EXPECT_EQ(S_OK, monikers->Next(1, &none, nullptr));
  none->Release();
}

TEST_F(DeviceEnumerator, PropertyBagsHoldWhatTheDeviceHas) {
  InstallDevices({Named("full", "Full Camera", "Full Camera Description", "\\\\?\\usb#vid_1234&pid_5678&mi_00#x"),
                  Named("bare", "Bare Camera", nullptr, nullptr), Named("nameless", nullptr, nullptr, nullptr)});
  EXPECT_EQ((std::vector<std::string>{"Full Camera", "Bare Camera", "<none>"}), EnumeratedProperty(u"FriendlyName"));
  EXPECT_EQ((std::vector<std::string>{"Full Camera Description", "<none>", "<none>"}),
            EnumeratedProperty(u"Description"));
  EXPECT_EQ((std::vector<std::string>{"\\\\?\\usb#vid_1234&pid_5678&mi_00#x", "<none>", "<none>"}),
            EnumeratedProperty(u"DevicePath"));
}

TEST_F(DeviceEnumerator, ReadingAMissingPropertyFailsAndLeavesTheVariantEmpty) {
  InstallDevices({Named("bare", "Bare", nullptr, nullptr)});
  Held<IEnumMoniker> monikers;
  ASSERT_EQ(S_OK, devices_->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.out(), 0));
  Held<IMoniker> moniker;
  ASSERT_EQ(S_OK, monikers->Next(1, moniker.out(), nullptr));
  Held<IPropertyBag> bag;
  ASSERT_EQ(S_OK, moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.out_void()));
  VARIANT value;
  VariantInit(&value);
  EXPECT_TRUE(FAILED(bag->Read(u"DevicePath", &value, nullptr)));
  EXPECT_EQ(VT_EMPTY, value.vt);
  EXPECT_TRUE(FAILED(bag->Read(u"NoSuchThing", &value, nullptr)));
}

struct ReadCase {
  const char* name;
  const char16_t* property;
  VARTYPE asked;  // the variant's type on entry
  HRESULT result;
  VARTYPE answered;  // the variant's type afterwards
  std::string text;  // VT_BSTR: the string
  LONG number;       // VT_I4: the number
};

class PropertyReads : public DeviceEnumerator, public ::testing::WithParamInterface<ReadCase> {};

// The variant's type on entry is the type asked for (VT_EMPTY: the stored one); a value that
// cannot be given as that type fails the read and leaves the variant as it was.
TEST_P(PropertyReads, TheTypeAskedForDecides) {
  DeviceDescription device = Named("cam", "Camera", nullptr, "\\\\?\\usb#cam");
  device.number_properties["Description"] = -7;
  device.number_properties["Index"] = 12;
  InstallDevices({device, Named("numeric", "2147483647", nullptr, "-2147483648")});
  Held<IEnumMoniker> monikers;
  ASSERT_EQ(S_OK, devices_->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.out(), 0));
  const ReadCase& c = GetParam();
  const bool second = std::string(c.name).rfind("Numeric", 0) == 0;
  Held<IMoniker> moniker;
  ASSERT_EQ(S_OK, monikers->Next(1, moniker.out(), nullptr));
  if (second) ASSERT_EQ(S_OK, monikers->Next(1, moniker.out(), nullptr));
  Held<IPropertyBag> bag;
  ASSERT_EQ(S_OK, moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.out_void()));
  VARIANT value;
  VariantInit(&value);
  value.vt = c.asked;
  EXPECT_EQ(c.result, bag->Read(c.property, &value, nullptr));
  EXPECT_EQ(c.answered, value.vt);
  if (value.vt == VT_BSTR) {
    EXPECT_EQ(c.text, q17sim::NarrowToUtf8(value.bstrVal));
    VariantClear(&value);
  }
  if (value.vt == VT_I4) {
    EXPECT_EQ(c.number, value.lVal);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Types, PropertyReads,
    ::testing::Values(ReadCase{"StringAsStored", u"FriendlyName", VT_EMPTY, S_OK, VT_BSTR, "Camera", 0},
                      ReadCase{"StringAsString", u"FriendlyName", VT_BSTR, S_OK, VT_BSTR, "Camera", 0},
                      ReadCase{"StringAsNumber", u"FriendlyName", VT_I4, E_FAIL, VT_I4, "", 0},
                      ReadCase{"StringAsDouble", u"DevicePath", VT_R8, E_FAIL, VT_R8, "", 0},
                      ReadCase{"NumberAsStored", u"Description", VT_EMPTY, S_OK, VT_I4, "", -7},
                      ReadCase{"NumberAsNumber", u"Index", VT_I4, S_OK, VT_I4, "", 12},
                      ReadCase{"NumberAsString", u"Description", VT_BSTR, S_OK, VT_BSTR, "-7", 0},
                      ReadCase{"NumberAsBoolean", u"Index", VT_BOOL, E_FAIL, VT_BOOL, "", 0},
                      ReadCase{"NumericStringAsNumber", u"FriendlyName", VT_I4, S_OK, VT_I4, "", 2147483647},
                      ReadCase{"NumericStringAtTheLowEnd", u"DevicePath", VT_I4, S_OK, VT_I4, "", -2147483647 - 1},
                      ReadCase{"MissingAsNumber", u"Nothing", VT_I4, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), VT_I4, "",
                               0}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceEnumerator, EachBindIsANewFilterThatKnowsItsDevice) {
  Held<IBaseFilter> first(BindDevice("usb_camera"));
  Held<IBaseFilter> second(BindDevice("usb_camera"));
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_NE(first.get(), second.get());
  Held<IPin> pin(FirstPin(first.get(), PINDIR_OUTPUT));
  ASSERT_TRUE(pin);
  Held<IAMStreamConfig> config;
  ASSERT_EQ(S_OK, pin->QueryInterface(IID_IAMStreamConfig, config.out_void()));
  int count = 0, size = 0;
  ASSERT_EQ(S_OK, config->GetNumberOfCapabilities(&count, &size));
  EXPECT_EQ(static_cast<int>(DefaultDevices()[0].modes.size()), count);
  EXPECT_EQ(2, LiveObjectCount("SimulatedCaptureFilter"));
}

struct EnumeratorFault {
  const char* name;
  Fault fault;
};

class EnumeratorFaults : public DeviceEnumerator, public ::testing::WithParamInterface<EnumeratorFault> {};

// Each step of the device walk can be made to fail on its own.
TEST_P(EnumeratorFaults, TheNamedStepAnswersTheInjectedResult) {
  InstallDevices({Named("cam", "Camera", nullptr, "\\\\?\\usb#cam")});
  InjectFault(GetParam().fault);
  const HRESULT expected = GetParam().fault.result;
  Held<IEnumMoniker> monikers;
  const HRESULT created = devices_->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.out(), 0);
  if (GetParam().fault.object == "devenum") {
    EXPECT_EQ(expected, created);
    return;
  }
  ASSERT_EQ(S_OK, created);
  Held<IMoniker> moniker;
  ASSERT_EQ(S_OK, monikers->Next(1, moniker.out(), nullptr));
  Held<IPropertyBag> bag;
  const HRESULT stored = moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.out_void());
  Held<IBaseFilter> filter;
  const HRESULT bound = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.out_void());
  if (GetParam().fault.method == "BindToStorage") {
    EXPECT_EQ(expected, stored);
    EXPECT_FALSE(bag);
    return;
  }
  if (GetParam().fault.method == "BindToObject") {
    EXPECT_EQ(expected, bound);
    EXPECT_FALSE(filter);
    return;
  }
  VARIANT value;
  VariantInit(&value);
  EXPECT_EQ(expected, bag->Read(u"FriendlyName", &value, nullptr));
  VariantClear(&value);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, EnumeratorFaults,
    ::testing::Values(EnumeratorFault{"enumerator", {"devenum", "CreateClassEnumerator", E_OUTOFMEMORY}},
                      EnumeratorFault{"storage", {"moniker:cam", "BindToStorage", E_ACCESSDENIED}},
                      EnumeratorFault{"object", {"moniker:cam", "BindToObject", HRESULT_FROM_WIN32(ERROR_BUSY)}},
                      EnumeratorFault{"property", {"bag:cam", "FriendlyName", E_FAIL}}),
    [](const ::testing::TestParamInfo<EnumeratorFault>& info) { return std::string(info.param.name); });

TEST_F(DeviceEnumerator, DefaultSetHasTheDocumentedDevices) {
  const std::vector<DeviceDescription> defaults = DefaultDevices();
  ASSERT_GE(defaults.size(), 3u);
  const DeviceDescription& usb = defaults[0];
  ASSERT_TRUE(usb.device_path.has_value());
  EXPECT_NE(std::string::npos, usb.device_path->find("\\\\?\\usb#vid_1d6b&pid_0102&"));
  bool yuy2_1080 = false, mjpeg_360 = false;
  for (const Mode& mode : usb.modes) {
    yuy2_1080 |= mode.format == PixelFormat::YUY2 && mode.width == 1920 && mode.height == 1080;
    mjpeg_360 |= mode.format == PixelFormat::MJPEG && mode.width == 640 && mode.height == 360;
  }
  EXPECT_TRUE(yuy2_1080);
  EXPECT_TRUE(mjpeg_360);
  EXPECT_FALSE(defaults[1].device_path.has_value());
  EXPECT_EQ(PixelFormat::DVSD, defaults[2].modes.at(0).format);
  EXPECT_TRUE(defaults[2].has_ext_device);
}

}  // namespace
}  // namespace q17_testing
