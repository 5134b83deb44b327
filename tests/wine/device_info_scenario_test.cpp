// The device list, the capability lists, the best match and the crossbar and settings queries,
// through the exported VideoCapture::DeviceInfo on the simulated devices.
#include <cstring>
#include <string>
#include <vector>

#include <objbase.h>

#include "q17_sim/com_support.h"
#include "q17_sim/device_registry.h"
#include "scenario_fixture.h"

namespace q17_wine {
namespace {

using q17sim::DeviceDescription;
using q17sim::PixelFormat;

struct Entry {
  int32_t result;
  std::string name, unique_id, product_id;
};

Entry EntryAt(VideoCapture::DeviceInfo* info, uint32_t index) {
  char name[256] = "untouched", id[1024] = "untouched", product[128] = "untouched";
  const int32_t result = info->GetDeviceEntry(index, name, sizeof(name), id, sizeof(id), product, sizeof(product));
  return {result, name, id, product};
}

void ExpectEntry(const Entry& expected, const Entry& entry) {
  EXPECT_EQ(expected.result, entry.result);
  EXPECT_EQ(expected.name, entry.name);
  EXPECT_EQ(expected.unique_id, entry.unique_id);
  EXPECT_EQ(expected.product_id, entry.product_id);
}

std::vector<std::string> ListedNames(VideoCapture::DeviceInfo* info) {
  std::vector<std::string> names;
  const int32_t count = info->DeviceCount();
  for (int32_t i = 0; i < count; ++i) names.push_back(EntryAt(info, static_cast<uint32_t>(i)).name);
  return names;
}

DeviceDescription Named(const std::string& key, std::optional<std::string> friendly_name,
                        std::optional<std::string> description = std::nullopt) {
  DeviceDescription device = OneModeDevice(key, PixelFormat::YUY2, 640, 480);
  device.friendly_name = std::move(friendly_name);
  device.description = std::move(description);
  return device;
}

class DeviceInfoScenario : public ScenarioTest {};

TEST_F(DeviceInfoScenario, DefaultDevicesAreListedWithNamesUniqueIdsAndProductIds) {
  const std::vector<DeviceDescription> devices = q17sim::DefaultDevices();
  ASSERT_EQ(4, Info()->DeviceCount());
  const Entry expected[] = {
      {0, "Q17 HD USB Camera", *devices[0].device_path, "usb#vid_1d6b&pid_0102"},
      // No path: the description is its name and its unique id; the product id stays as it was.
      {0, "Q17 Virtual Camera (software)", "Q17 Virtual Camera (software)", "untouched"},
      {0, "Q17 DV Camcorder", *devices[2].device_path, "avc#q17&dv_camcorder"},
      {0, "Q17 Analog Capture Card", *devices[3].device_path, "pci#ven_1131&dev_7133"},
  };
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ExpectEntry(expected[i], EntryAt(Info(), i));
  }
  // No such device: every buffer is left holding an empty text, not what the host put there.
  ExpectEntry({-1, "", "", ""}, EntryAt(Info(), 4));
}

TEST_F(DeviceInfoScenario, SkipRulesLeaveOutVfwRemoteAdaptersAndNamelessDevices) {
  UseDevices({Named("a", "Alpha"), Named("b", "Beta (VFW)"), Named("c", "remote CAMERA adapter 2"),
              Named("d", "USB Remote Camera Adapter"), Named("e", std::nullopt),
              Named("f", "Ignored", "Described")});
  EXPECT_EQ((std::vector<std::string>{"Alpha", "USB Remote Camera Adapter", "Described"}), ListedNames(Info()));
}

// A property kept as a number (REG_DWORD) is no name and no path: the device is still listed by
// the string property after it, and the id it is listed under opens it.
TEST_F(DeviceInfoScenario, DevicesWithANumberForAPropertyAreListedAndOpenable) {
  DeviceDescription numbered_description = Named("numbered_description", "Numbered Description Cam");
  numbered_description.device_path = "\\\\?\\usb#vid_1234&pid_0001&mi_00#q17";
  numbered_description.number_properties["Description"] = 3;
  DeviceDescription numbered_path = Named("numbered_path", "Numbered Path Cam");
  numbered_path.number_properties["DevicePath"] = 42;
  const DeviceDescription plain = Named("plain", "Plain");
  UseDevices({numbered_description, numbered_path, plain});
  ASSERT_EQ(3, Info()->DeviceCount());
  const Entry expected[] = {{0, "Numbered Description Cam", *numbered_description.device_path, "usb#vid_1234&pid_0001"},
                            // No string path: the name stands in for it.
                            {0, "Numbered Path Cam", "Numbered Path Cam", "untouched"},
                            {0, "Plain", *plain.device_path, "usb#vid_0001&pid_0002"}};
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Entry entry = EntryAt(Info(), i);
    ExpectEntry(expected[i], entry);
    EXPECT_EQ(1, Info()->NumberOfCapabilities(entry.unique_id.c_str())) << "the listed id finds the device";
    VideoCapture* capture = VideoCapture::Create(entry.unique_id.c_str());
    EXPECT_NE(nullptr, capture) << "opened by its listed id";
    VideoCapture::Destroy(capture);
  }
}

// The balance that every scenario ends with counts the task memory of both sides.
TEST_F(DeviceInfoScenario, TheBalanceSeesTaskMemory) {
  const long before = LiveTaskMemoryBlocks();
  void* block = CoTaskMemAlloc(16);
  EXPECT_EQ(before + 1, LiveTaskMemoryBlocks());
  CoTaskMemFree(block);
  EXPECT_EQ(before, LiveTaskMemoryBlocks());
}

TEST_F(DeviceInfoScenario, ANameThatDoesNotFitItsBufferFailsTheEntry) {
  char name[8] = "", id[256] = "";
  EXPECT_EQ(-1, Info()->GetDeviceEntry(0, name, sizeof(name), id, sizeof(id), nullptr, 0));
  char fits[18] = "";
  EXPECT_EQ(0, Info()->GetDeviceEntry(0, fits, sizeof(fits), id, sizeof(id), nullptr, 0));
  EXPECT_STREQ("Q17 HD USB Camera", fits);
}

// A buffer that cannot take its text is refused, with or without a device path, and the buffers
// given are left holding texts; nothing goes through a null buffer.
TEST_F(DeviceInfoScenario, AnUnusableBufferIsRefusedForEveryDevice) {
  const int32_t count = Info()->DeviceCount();
  ASSERT_EQ(4, count);
  for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i) {
    SCOPED_TRACE(i);
    char name[64];
    std::memset(name, '#', sizeof(name));
    EXPECT_EQ(-1, Info()->GetDeviceEntry(i, name, sizeof(name), nullptr, 64, nullptr, 0));
    EXPECT_NE(nullptr, std::memchr(name, 0, sizeof(name)));
    EXPECT_EQ(-1, Info()->GetDeviceEntry(i, nullptr, 0, nullptr, 64, nullptr, 0));
    char one[1] = {'#'};
    char id[256];
    std::memset(id, '#', sizeof(id));
    EXPECT_EQ(-1, Info()->GetDeviceEntry(i, one, sizeof(one), id, sizeof(id), nullptr, 0));
    EXPECT_EQ(0, one[0]);
    EXPECT_NE(nullptr, std::memchr(id, 0, sizeof(id)));
  }
}

struct CapabilityCase {
  const char* key;
  std::vector<VideoCaptureCapability> expected;
};

class DefaultDeviceModes : public DeviceInfoScenario, public ::testing::WithParamInterface<CapabilityCase> {};

constexpr VideoType kYuy2 = VideoType::YUY2;
constexpr VideoType kMjpeg = VideoType::MJPEG;

TEST_P(DefaultDeviceModes, ListTheModesTheLibraryCanConvert) {
  for (const DeviceDescription& device : q17sim::DefaultDevices()) {
    if (device.key != GetParam().key) continue;
    EXPECT_EQ(GetParam().expected, CapabilitiesOf(Info(), UniqueIdOf(device)));
    return;
  }
  FAIL() << "no device " << GetParam().key;
}

INSTANTIATE_TEST_SUITE_P(
    Devices, DefaultDeviceModes,
    ::testing::Values(
        // Frame rates from IAMVideoControl's lists.
        CapabilityCase{"usb_camera",
                       {{640, 360, 30, kYuy2, false}, {640, 480, 30, kYuy2, false}, {1280, 720, 5, kYuy2, false},
                        {1920, 1080, 5, kYuy2, false}, {640, 360, 30, kMjpeg, false}, {640, 480, 30, kMjpeg, false},
                        {1280, 720, 30, kMjpeg, false}, {1920, 1080, 30, kMjpeg, false}}},
        // No IAMVideoControl: rates from the frame times; NV12 and RGB32 are not listed.
        CapabilityCase{"virtual_camera",
                       {{640, 480, 30, VideoType::I420, false}, {640, 480, 30, VideoType::RGB24, false},
                        {1280, 720, 30, VideoType::UYVY, false}}},
        CapabilityCase{"dv_camcorder", {{720, 480, 29, kYuy2, false}}},
        // VideoInfo2 only, one mode interlaced.
        CapabilityCase{"capture_card", {{720, 480, 29, VideoType::UYVY, true}, {640, 480, 30, kYuy2, false}}}));

TEST_F(DeviceInfoScenario, TheFrameRateListWinsOverTheFrameTimeOnlyWithIAMVideoControl) {
  DeviceDescription with_control = OneModeDevice("with", PixelFormat::YUY2, 640, 480);
  with_control.modes[0].frame_interval = 333333;
  with_control.modes[0].frame_rate_list = {666666, 400000};
  DeviceDescription without_control = with_control;
  without_control.key = "without";
  without_control.device_path = "\\\\?\\usb#vid_0001&pid_0003&mi_00#without";
  without_control.has_video_control = false;
  UseDevices({with_control, without_control});
  EXPECT_EQ((std::vector<VideoCaptureCapability>{{640, 480, 25, kYuy2, false}}),
            CapabilitiesOf(Info(), UniqueIdOf(with_control)));
  EXPECT_EQ((std::vector<VideoCaptureCapability>{{640, 480, 30, kYuy2, false}}),
            CapabilitiesOf(Info(), UniqueIdOf(without_control)));
}

struct BestMatchCase {
  VideoCaptureCapability requested;
  int32_t index;
  VideoCaptureCapability resulting;
};

class BestMatch : public DeviceInfoScenario, public ::testing::WithParamInterface<BestMatchCase> {};

TEST_P(BestMatch, OnTheUsbCamera) {
  const std::string id = *q17sim::DefaultDevices()[0].device_path;
  VideoCaptureCapability resulting = {1, 2, 3, VideoType::ARGB, true};
  EXPECT_EQ(GetParam().index, Info()->GetBestMatchedCapability(id.c_str(), GetParam().requested, resulting));
  EXPECT_EQ(GetParam().resulting, resulting);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, BestMatch,
    ::testing::Values(
        // The size first: a higher frame rate of another type beats the type asked for.
        BestMatchCase{{1280, 720, 30, kYuy2, false}, 6, {1280, 720, 30, kMjpeg, false}},
        BestMatchCase{{1280, 720, 5, kYuy2, false}, 2, {1280, 720, 5, kYuy2, false}},
        BestMatchCase{{640, 480, 15, kMjpeg, false}, 5, {640, 480, 30, kMjpeg, false}},
        BestMatchCase{{100, 100, 30, VideoType::Unknown, false}, 0, {640, 360, 30, kYuy2, false}},
        BestMatchCase{{3840, 2160, 60, VideoType::I420, false}, 7, {1920, 1080, 30, kMjpeg, false}}));

TEST_F(DeviceInfoScenario, AnUnknownDeviceHasNoModesAndNoBestMatch) {
  VideoCaptureCapability resulting = {1, 2, 3, VideoType::ARGB, true};
  EXPECT_EQ(-1, Info()->GetBestMatchedCapability("no such device", {640, 480, 30, kYuy2, false}, resulting));
  EXPECT_EQ((VideoCaptureCapability{0, 0, 0, VideoType::Unknown, false}), resulting);
  EXPECT_EQ(-1, Info()->NumberOfCapabilities("no such device"));
}

TEST_F(DeviceInfoScenario, OrientationIsUnsupportedAndNoDeviceIsBusy) {
  const std::string id = *q17sim::DefaultDevices()[0].device_path;
  FrameRotation orientation = 90;
  EXPECT_EQ(-1, Info()->GetDeviceOrientation(id.c_str(), orientation));
  EXPECT_EQ(0, orientation);
  EXPECT_EQ(0, Info()->DeviceIsBusy(id.c_str()));
}

// Only the capture card has a crossbar (upstream of its capture filter, with a property page);
// the search needs the whole device path.
TEST_F(DeviceInfoScenario, OnlyTheCaptureCardHasACrossbar) {
  const std::vector<DeviceDescription> devices = q17sim::DefaultDevices();
  const std::string card = *devices[3].device_path;
  EXPECT_EQ(1, Info()->CheckIfHasCrossbarBoxAndShow(card.c_str(), false, nullptr));
  EXPECT_EQ(0, Info()->CheckIfHasCrossbarBoxAndShow(devices[0].device_path->c_str(), false, nullptr));
  EXPECT_EQ(0, Info()->CheckIfHasCrossbarBoxAndShow(card.substr(0, 20).c_str(), false, nullptr));
}

// The pages are the device's, each given the one object it belongs to (which only Windows tells).
void ExpectPages(const std::vector<ShownPage>& shown, const std::vector<GUID>& pages, const std::string& object) {
  ASSERT_EQ(pages.size(), shown.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    WCHAR text[40] = {};
    StringFromGUID2(pages[i], text, 40);
    EXPECT_EQ(q17sim::NarrowToUtf8(text), shown[i].page);
#ifdef _WIN32
    EXPECT_EQ(std::vector<std::string>{object}, shown[i].objects);
#endif
  }
}

// The dialogs are modal: each call returns once its dialog is closed.
TEST_F(DeviceInfoScenario, TheSettingsDialogShowsTheHostsTitle) {
  const std::string id = *q17sim::DefaultDevices()[0].device_path;
  DialogWatcher dialogs;
  EXPECT_EQ(0, Info()->DisplayCaptureSettingsDialogBox(id.c_str(), "Q17 camera settings", nullptr, 20, 20));
  const std::vector<std::string> captions = dialogs.Captions();
  ASSERT_EQ(1u, captions.size());
  EXPECT_NE(std::string::npos, captions[0].find("Q17 camera settings")) << captions[0];
  ExpectPages(dialogs.Pages(), {q17sim::kSettingsPage, q17sim::kFormatPage}, "capture filter");
}

TEST_F(DeviceInfoScenario, ADeviceWithoutPropertyPagesShowsNoSettingsDialog) {
  const std::string id = *q17sim::DefaultDevices()[1].description;  // virtual_camera
  DialogWatcher dialogs;
  EXPECT_EQ(-1, Info()->DisplayCaptureSettingsDialogBox(id.c_str(), "none", nullptr, 0, 0));
  EXPECT_TRUE(dialogs.Captions().empty());
}

TEST_F(DeviceInfoScenario, TheCrossbarDialogShowsOnRequest) {
  const std::string card = *q17sim::DefaultDevices()[3].device_path;
  DialogWatcher dialogs;
  EXPECT_EQ(1, Info()->CheckIfHasCrossbarBoxAndShow(card.c_str(), true, nullptr));
  EXPECT_EQ(1u, dialogs.Captions().size());
  ExpectPages(dialogs.Pages(), {q17sim::kCrossbarPage}, "crossbar");
}

}  // namespace
}  // namespace q17_wine
