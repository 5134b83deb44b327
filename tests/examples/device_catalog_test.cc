/*
 * Runs the device functions of the example program against a fake device-information object, so no
 * camera is needed. A test fills the fake's public fields, calls ReadDevices, ReadModes or
 * ChooseMode, and checks the result; for the mode choice it also checks the request that the fake
 * recorded. Device selection works on entries built by hand and does not use the fake. Error
 * messages are compared in full, so changing their wording means changing the tests.
 */
#include "device_catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace q17_example {
namespace {

// A device-information object as a host sees one: the devices and modes it is given, and a
// record of what it was asked.
class FakeDeviceInfo : public VideoCapture::DeviceInfo {
 public:
  struct Device {
    std::string name;
    std::string unique_id;
    std::string product_id;  // empty: the product-id buffer is left as it came
    // Makes GetDeviceEntry answer -1 before it writes to the buffers.
    bool fails = false;
  };
  std::vector<Device> devices;
  // Handed out unchanged, so a negative value plays a failed count.
  int32_t capability_count = 0;
  // The number of the one mode that cannot be read; -1 equals no valid number, so by default none
  // fails.
  int32_t failing_capability = -1;
  // A negative index plays "no match", and best is then not handed out.
  int32_t best_index = -1;
  VideoCaptureCapability best = {};

  // What GetBestMatchedCapability was given.
  std::string asked_id;
  VideoCaptureCapability asked = {};

  int32_t DeviceCount() override { return static_cast<int32_t>(devices.size()); }
  int32_t GetDeviceEntry(uint32_t index, char* name, uint32_t name_length, char* id, uint32_t id_length,
                         char* product, uint32_t product_length) override {
    // The range check comes first, so that devices[index] is not evaluated past the end.
    if (index >= devices.size() || devices[index].fails) return -1;
    const Device& d = devices[index];
    Fill(d.name, name, name_length);
    Fill(d.unique_id, id, id_length);
    // Leaving the buffer untouched shows whether the caller prepared it: the entry must read as
    // empty, not as leftovers from another device.
    if (!d.product_id.empty()) Fill(d.product_id, product, product_length);
    return 0;
  }
  int32_t NumberOfCapabilities(const char*) override { return capability_count; }
  int32_t GetCapability(const char*, uint32_t number, VideoCaptureCapability& capability) override {
    // Cleared before the failure check, so a failing mode hands back zeros.
    capability = {};
    if (static_cast<int32_t>(number) == failing_capability) return -1;
    // The width carries the mode's number, so a test can tell which mode landed where: number 2
    // has width 102.
    capability.width = 100 + static_cast<int32_t>(number);
    capability.height = 50;
    capability.fps = 30;
    capability.type = VideoType::YUY2;
    return 0;
  }
  int32_t GetDeviceOrientation(const char*, FrameRotation& orientation) override {
    orientation = 0;
    return -1;
  }
  int32_t GetBestMatchedCapability(const char* id, const VideoCaptureCapability& requested,
                                   VideoCaptureCapability& resulting) override {
    // Recorded before the answer is chosen, so the request can be checked even when nothing
    // matches.
    asked_id = id;
    asked = requested;
    resulting = best_index < 0 ? VideoCaptureCapability{} : best;
    return best_index;
  }
  // These fixed answers only complete the interface; nothing here configures them.
  int32_t DisplayCaptureSettingsDialogBox(const char*, const char*, HWND, uint32_t, uint32_t) override { return -1; }
  int32_t CheckIfHasCrossbarBoxAndShow(const char*, bool, HWND) override { return 0; }
  int32_t DeviceIsBusy(const char*) override { return 0; }

 private:
  // Copies as much as fits, terminated when there is room, as a driver might not be.
  static void Fill(const std::string& text, char* buffer, uint32_t length) {
    // The terminator counts as one more character. "Broken" copies 7 bytes into a large buffer,
    // while a text of length or more characters fills it to the last byte and leaves no
    // terminator, so a reader must stop at the buffer's end.
    const size_t n = std::min<size_t>(text.size() + 1, length);
    std::memcpy(buffer, text.c_str(), n);
  }
};

TEST(ExampleReadDevices, ReadsEveryEntryAndMarksTheUnreadableOnes) {
  FakeDeviceInfo info;
  info.devices = {{"Q17 HD USB Camera", "\\\\?\\usb#vid_1d6b&pid_0102&mi_00#1", "usb#vid_1d6b&pid_0102"},
                  {"Broken", "x", "", true},
                  {"Q17 Virtual Camera", "Q17 Virtual Camera", ""},
                  // A name that fills its whole buffer without a terminator.
                  {std::string(kNameBufferSize + 10, 'n'), "long", ""}};
  const std::vector<DeviceEntry> devices = ReadDevices(info);
  // The unreadable device keeps its place in the list, so a position remains the device's index.
  ASSERT_EQ(devices.size(), 4u);
  EXPECT_TRUE(devices[0].readable);
  EXPECT_EQ(devices[0].name, "Q17 HD USB Camera");
  EXPECT_EQ(devices[0].unique_id, "\\\\?\\usb#vid_1d6b&pid_0102&mi_00#1");
  EXPECT_EQ(devices[0].product_id, "usb#vid_1d6b&pid_0102");
  EXPECT_FALSE(devices[1].readable);
  EXPECT_EQ(devices[1].name, "");
  // A device without a path leaves the product-id buffer alone: it reads as empty.
  EXPECT_TRUE(devices[2].readable);
  EXPECT_EQ(devices[2].unique_id, "Q17 Virtual Camera");
  EXPECT_EQ(devices[2].product_id, "");
  // Ten characters did not fit; the name must stop at the buffer size and not run on into the
  // memory behind it.
  EXPECT_EQ(devices[3].name, std::string(kNameBufferSize, 'n'));
}

TEST(ExampleReadModes, ReadsEveryModeOrFails) {
  FakeDeviceInfo info;
  info.capability_count = 3;
  std::vector<VideoCaptureCapability> modes;
  ASSERT_TRUE(ReadModes(info, "id", &modes));
  ASSERT_EQ(modes.size(), 3u);
  EXPECT_EQ(modes[2].width, 102);

  // The failure lies in the middle of three modes: one unreadable mode fails the whole read,
  // although mode 0 was fine.
  info.failing_capability = 1;
  EXPECT_FALSE(ReadModes(info, "id", &modes));
  info.capability_count = -1;
  EXPECT_FALSE(ReadModes(info, "id", &modes));
  // Nothing from the earlier reads is left in the list after a failed count.
  EXPECT_TRUE(modes.empty());
}

// The index means something only when ok is true; rows that fail carry 0 there, and the test does
// not compare it.
struct SelectCase {
  std::string selector;
  bool ok;
  size_t index;
  std::string error;
};
// The quotes keep the empty selector visible in failure messages.
void PrintTo(const SelectCase& c, std::ostream* os) { *os << "'" << c.selector << "'"; }

class ExampleSelectDeviceTable : public testing::TestWithParam<SelectCase> {};

TEST_P(ExampleSelectDeviceTable, PicksByIndexOrUniqueIdPrefix) {
  std::vector<DeviceEntry> devices(4);
  devices[0] = {true, "Q17 HD USB Camera", "\\\\?\\usb#vid_1d6b&pid_0102&mi_00#1", "usb#vid_1d6b&pid_0102"};
  devices[1] = {true, "Other USB Camera", "\\\\?\\usb#vid_0c45&pid_6340&mi_00#2", "usb#vid_0c45&pid_6340"};
  devices[2] = {true, "Q17 Virtual Camera", "Q17 Virtual Camera", ""};
  // It still takes up index 3 and counts among the "4 found", but choosing it is an error.
  devices[3] = {};  // an entry that could not be read
  const SelectCase& c = GetParam();
  const DeviceChoice choice = SelectDevice(devices, c.selector);
  EXPECT_EQ(choice.ok, c.ok);
  EXPECT_EQ(choice.error, c.error);
  if (c.ok) {
    EXPECT_EQ(choice.index, c.index);
  }
}

// An empty selector picks device 0, and one made of digits is a decimal index, so "002" means 2.
// 99999999999 does not fit in 32 bits and must be reported as absent, not wrapped to some other
// index. Other text must begin exactly one unique id: the prefix up to "usb" fits two devices and
// is refused with a list of both, while adding "#vid_0c45" leaves one.
INSTANTIATE_TEST_SUITE_P(
    Table, ExampleSelectDeviceTable,
    testing::Values(SelectCase{"", true, 0, ""}, SelectCase{"1", true, 1, ""}, SelectCase{"002", true, 2, ""},
                    SelectCase{"3", false, 0, "device 3 cannot be read"},
                    SelectCase{"4", false, 0, "no device 4 (4 found)"},
                    SelectCase{"99999999999", false, 0, "no device 99999999999 (4 found)"},
                    SelectCase{"\\\\?\\usb#vid_0c45", true, 1, ""},
                    SelectCase{"\\\\?\\usb#vid_1d6b&pid_0102&mi_00#1", true, 0, ""},
                    SelectCase{"\\\\?\\usb", false, 0,
                               "'\\\\?\\usb' begins the unique ids of 2 devices:\n"
                               "  [0] Q17 HD USB Camera (\\\\?\\usb#vid_1d6b&pid_0102&mi_00#1)\n"
                               "  [1] Other USB Camera (\\\\?\\usb#vid_0c45&pid_6340&mi_00#2)"},
                    SelectCase{"Q17 V", true, 2, ""},
                    // Letter case counts, and the name of a device with a path is not its id.
                    SelectCase{"q17 v", false, 0, "no device whose unique id begins with 'q17 v'"},
                    SelectCase{"Q17 HD", false, 0, "no device whose unique id begins with 'Q17 HD'"}));

TEST(ExampleSelectDevice, NoDeviceAtAll) {
  // An empty list gets its own message, even though the empty selector would otherwise pick the
  // first device.
  const DeviceChoice choice = SelectDevice({}, "");
  EXPECT_FALSE(choice.ok);
  EXPECT_EQ(choice.error, "no video input device found");
}

TEST(ExampleChooseMode, AsksForTheRequestAndAnswersTheLibrarysChoice) {
  FakeDeviceInfo info;
  info.best_index = 5;
  info.best = {1280, 720, 5, VideoType::YUY2, false};
  ModeRequest request;
  request.width = 1280;
  request.height = 720;
  request.fps = 5;
  request.type = VideoType::YUY2;
  // The fake answers with best whatever it is asked, so the request is checked separately through
  // asked_id and asked.
  const ModeChoice choice = ChooseMode(info, "\\\\?\\usb#vid_1d6b&pid_0102&mi_00#1", request);
  ASSERT_TRUE(choice.ok);
  EXPECT_EQ(choice.index, 5);
  EXPECT_EQ(choice.capability.width, 1280);
  EXPECT_EQ(choice.capability.height, 720);
  EXPECT_EQ(choice.capability.fps, 5);
  EXPECT_EQ(choice.capability.type, VideoType::YUY2);
  EXPECT_EQ(info.asked_id, "\\\\?\\usb#vid_1d6b&pid_0102&mi_00#1");
  EXPECT_EQ(info.asked.width, 1280);
  EXPECT_EQ(info.asked.height, 720);
  EXPECT_EQ(info.asked.fps, 5);
  EXPECT_EQ(info.asked.type, VideoType::YUY2);
  // The request sets no interlacing, so the library must be asked for a progressive mode.
  EXPECT_FALSE(info.asked.isInterlaced);
}

TEST(ExampleChooseMode, NoMatchingModeIsABadMode) {
  FakeDeviceInfo info;
  // The fake then hands back a zeroed capability, so the 640x480 in the message has to come from
  // the request.
  info.best_index = -1;
  ModeRequest request;  // 640x480 at 30, any format
  const ModeChoice choice = ChooseMode(info, "id", request);
  EXPECT_FALSE(choice.ok);
  EXPECT_EQ(choice.error, "no mode of the device matches 640x480 30 fps any");
}

TEST(ExampleDescribeMode, SizeRateFormatAndInterlacing) {
  EXPECT_EQ(DescribeMode({720, 480, 29, VideoType::UYVY, true}), "720x480 29 fps UYVY interlaced");
  // A format value without a known name is printed as its number, and the interlaced suffix
  // appears only when the flag is set.
  EXPECT_EQ(DescribeMode({640, 480, 30, static_cast<VideoType>(99), false}), "640x480 30 fps type 99");
}

}  // namespace
}  // namespace q17_example
