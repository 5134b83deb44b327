// The wrapper behind an exported VideoCapture::DeviceInfo, around a device-information object
// with two modes: the slot order seen from a host's own declaration, the records written whole,
// the wrapper without an inner object and who owns what.
#include "export/device_info_wrapper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "export/q17_video_capture.h"
#include "modules/video_capture/device_info_impl.h"
#include "tests/export/virtual_slot.h"

namespace q17 {
namespace {

const char kDevice[] = "usb#scripted";

std::string Text(const char* text) { return text != nullptr ? text : "(null)"; }

// The capability list and best-match come from the real base; the device operations record
// their arguments and answer distinct values.
class ScriptedDeviceInfo : public DeviceInfoImpl {
 public:
  explicit ScriptedDeviceInfo(bool* destroyed) : _destroyed(destroyed) {}
  ~ScriptedDeviceInfo() override { *_destroyed = true; }

  int32_t DeviceCount() override {
    calls.push_back("DeviceCount");
    return 31;
  }
  int32_t GetDeviceEntry(uint32_t deviceIndex, char* deviceNameUTF8, uint32_t deviceNameLength,
                         char* deviceUniqueIdUTF8, uint32_t deviceUniqueIdLength, char* productIdUTF8,
                         uint32_t productIdLength) override {
    calls.push_back("GetDeviceEntry:" + std::to_string(deviceIndex) + ":" + std::to_string(deviceNameLength) + ":" +
                    std::to_string(deviceUniqueIdLength) + ":" + std::to_string(productIdLength));
    std::strcpy(deviceNameUTF8, "name");
    std::strcpy(deviceUniqueIdUTF8, kDevice);
    std::strcpy(productIdUTF8, "pid");
    return 0;
  }
  int32_t NumberOfCapabilities(const char* deviceUniqueIdUTF8) override {
    calls.push_back(std::string("NumberOfCapabilities:") + Text(deviceUniqueIdUTF8));
    return DeviceInfoImpl::NumberOfCapabilities(deviceUniqueIdUTF8);
  }
  int32_t GetCapability(const char* deviceUniqueIdUTF8, uint32_t deviceCapabilityNumber,
                        VideoCaptureCapability& capability) override {
    calls.push_back(std::string("GetCapability:") + Text(deviceUniqueIdUTF8) + ":" + std::to_string(deviceCapabilityNumber));
    return DeviceInfoImpl::GetCapability(deviceUniqueIdUTF8, deviceCapabilityNumber, capability);
  }
  int32_t GetDeviceOrientation(const char* deviceUniqueIdUTF8, FrameRotation& orientation) override {
    calls.push_back(std::string("GetDeviceOrientation:") + Text(deviceUniqueIdUTF8));
    return DeviceInfoImpl::GetDeviceOrientation(deviceUniqueIdUTF8, orientation);
  }
  int32_t GetBestMatchedCapability(const char* deviceUniqueIdUTF8, const VideoCaptureCapability& requested,
                                   VideoCaptureCapability& resulting) override {
    calls.push_back(std::string("GetBestMatchedCapability:") + Text(deviceUniqueIdUTF8) + ":" +
                    std::to_string(requested.width) + "x" + std::to_string(requested.height) + "@" +
                    std::to_string(requested.fps) + ":" + std::to_string(static_cast<int>(requested.type)) +
                    (requested.isInterlaced ? ":i" : ":p"));
    return DeviceInfoImpl::GetBestMatchedCapability(deviceUniqueIdUTF8, requested, resulting);
  }
  int32_t DisplayCaptureSettingsDialogBox(const char* deviceUniqueIdUTF8, const char* dialogTitleUTF8,
                                          HWND parentWindow, uint32_t positionX, uint32_t positionY) override {
    calls.push_back(std::string("DisplayCaptureSettingsDialogBox:") + Text(deviceUniqueIdUTF8) + ":" + dialogTitleUTF8 +
                    (parentWindow == reinterpret_cast<HWND>(0x1234) ? ":window:" : ":other:") +
                    std::to_string(positionX) + ":" + std::to_string(positionY));
    return 32;
  }
  int32_t CheckIfHasCrossbarBoxAndShow(const char* deviceUniqueIdUTF8, bool bShow, HWND parentWindow) override {
    calls.push_back(std::string("CheckIfHasCrossbarBoxAndShow:") + Text(deviceUniqueIdUTF8) + (bShow ? ":1" : ":0") +
                    (parentWindow == reinterpret_cast<HWND>(0x1234) ? ":window" : ":other"));
    return -3;
  }
  int32_t DeviceIsBusy(const char* deviceUniqueIdUTF8) override {
    calls.push_back(std::string("DeviceIsBusy:") + Text(deviceUniqueIdUTF8));
    return 33;
  }
  int32_t Init() override { return 0; }
  int32_t CreateCapabilityMap(const char* deviceUniqueIdUTF8) override {
    _capabilityList = {{640, 480, 30, VideoType::YUY2, false}, {1280, 720, 15, VideoType::MJPEG, true}};
    SetCachedDeviceId(deviceUniqueIdUTF8);
    return static_cast<int32_t>(_capabilityList.size());
  }

  std::vector<std::string> calls;

 private:
  bool* _destroyed;
};

// Every output of every operation, pre-filled with a pattern so that a write shows.
struct Outputs {
  Outputs() {
    std::memset(name, 'n', sizeof name);
    std::memset(id, 'i', sizeof id);
    std::memset(product, 'p', sizeof product);
    std::memset(&capability, 0x5A, sizeof capability);
  }
  char name[32];
  char id[32];
  char product[32];
  ::VideoCaptureCapability capability;
  FrameRotation orientation = 77;
};

struct SlotCase {
  const char* call;  // what the inner object records; empty: it is not called
  int32_t (*invoke)(void*, Outputs*);
  int32_t result;
};

const ::VideoCaptureCapability kRequest{1280, 700, 15, ::VideoType::MJPEG, true};
const HWND kWindow = reinterpret_cast<HWND>(0x1234);

const SlotCase kSlotCases[] = {
    {"DeviceCount", [](void* h, Outputs*) { return CallSlot<int32_t>(h, 0); }, 31},
    {"GetDeviceEntry:2:32:32:32",
     [](void* h, Outputs* o) {
       return CallSlot<int32_t, uint32_t, char*, uint32_t, char*, uint32_t, char*, uint32_t>(
           h, 1, 2, o->name, sizeof o->name, o->id, sizeof o->id, o->product, sizeof o->product);
     },
     0},
    {"NumberOfCapabilities:usb#scripted", [](void* h, Outputs*) { return CallSlot<int32_t, const char*>(h, 2, kDevice); }, 2},
    {"GetCapability:usb#scripted:1",
     [](void* h, Outputs* o) {
       return CallSlot<int32_t, const char*, uint32_t, ::VideoCaptureCapability&>(h, 3, kDevice, 1, o->capability);
     }, 0},
    {"GetDeviceOrientation:usb#scripted",
     [](void* h, Outputs* o) { return CallSlot<int32_t, const char*, FrameRotation&>(h, 4, kDevice, o->orientation); }, -1},
    {"GetBestMatchedCapability:usb#scripted:1280x700@15:12:i",
     [](void* h, Outputs* o) {
       return CallSlot<int32_t, const char*, const ::VideoCaptureCapability&, ::VideoCaptureCapability&>(
           h, 5, kDevice, kRequest, o->capability);
     }, 1},
    {"DisplayCaptureSettingsDialogBox:usb#scripted:Settings:window:10:20",
     [](void* h, Outputs*) {
       return CallSlot<int32_t, const char*, const char*, HWND, uint32_t, uint32_t>(h, 6, kDevice, "Settings", kWindow,
                                                                                   10, 20);
     }, 32},
    {"CheckIfHasCrossbarBoxAndShow:usb#scripted:1:window",
     [](void* h, Outputs*) { return CallSlot<int32_t, const char*, bool, HWND>(h, 7, kDevice, true, kWindow); }, -3},
    {"DeviceIsBusy:usb#scripted", [](void* h, Outputs*) { return CallSlot<int32_t, const char*>(h, 8, kDevice); }, 33},
};

class DeviceInfoWrapperTest : public testing::Test {
 protected:
  bool innerDestroyed = false;
  ScriptedDeviceInfo inner{&innerDestroyed};
};

TEST_F(DeviceInfoWrapperTest, EachSlotReachesTheSameOperationAndAnswersItsResult) {
  DeviceInfoWrapper wrapper(&inner);
  void* host = static_cast<::VideoCapture::DeviceInfo*>(&wrapper);  // the pointer a host holds
  for (const SlotCase& c : kSlotCases) {
    SCOPED_TRACE(c.call);
    inner.calls.clear();
    Outputs outputs;
    EXPECT_EQ(c.invoke(host, &outputs), c.result);
    EXPECT_EQ(inner.calls, std::vector<std::string>{c.call});
  }
}

TEST_F(DeviceInfoWrapperTest, OutputsArriveWhole) {
  DeviceInfoWrapper wrapper(&inner);
  Outputs outputs;
  ASSERT_EQ(wrapper.GetDeviceEntry(0, outputs.name, sizeof outputs.name, outputs.id, sizeof outputs.id,
                                   outputs.product, sizeof outputs.product),
            0);
  EXPECT_STREQ(outputs.name, "name");
  EXPECT_STREQ(outputs.id, kDevice);
  EXPECT_STREQ(outputs.product, "pid");

  ASSERT_EQ(wrapper.GetCapability(kDevice, 1, outputs.capability), 0);
  EXPECT_EQ(outputs.capability.width, 1280);
  EXPECT_EQ(outputs.capability.height, 720);
  EXPECT_EQ(outputs.capability.fps, 15);
  EXPECT_EQ(outputs.capability.type, ::VideoType::MJPEG);
  EXPECT_TRUE(outputs.capability.isInterlaced);

  Outputs best;
  const ::VideoCaptureCapability request{640, 480, 30, ::VideoType::YUY2, false};
  ASSERT_EQ(wrapper.GetBestMatchedCapability(kDevice, request, best.capability), 0);
  EXPECT_EQ(best.capability.width, 640);
  EXPECT_EQ(best.capability.height, 480);
  EXPECT_EQ(best.capability.fps, 30);
  EXPECT_EQ(best.capability.type, ::VideoType::YUY2);
  EXPECT_FALSE(best.capability.isInterlaced);

  // Orientation is not supported: 0 written, -1 answered.
  EXPECT_EQ(wrapper.GetDeviceOrientation(kDevice, outputs.orientation), -1);
  EXPECT_EQ(outputs.orientation, 0);
}

TEST_F(DeviceInfoWrapperTest, AFailedQueryLeavesTheHostsRecordAllZero) {
  DeviceInfoWrapper wrapper(&inner);
  struct Case {
    const char* what;
    int32_t (*query)(DeviceInfoWrapper*, ::VideoCaptureCapability&);
  };
  const Case cases[] = {
      {"GetCapability past the end",
       [](DeviceInfoWrapper* w, ::VideoCaptureCapability& c) { return w->GetCapability(kDevice, 2, c); }},
      {"GetBestMatchedCapability for a null id",
       [](DeviceInfoWrapper* w, ::VideoCaptureCapability& c) { return w->GetBestMatchedCapability(nullptr, kRequest, c); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outputs outputs;
    EXPECT_EQ(c.query(&wrapper, outputs.capability), -1);
    EXPECT_EQ(outputs.capability.width, 0);
    EXPECT_EQ(outputs.capability.height, 0);
    EXPECT_EQ(outputs.capability.fps, 0);
    EXPECT_EQ(outputs.capability.type, ::VideoType::Unknown);
    EXPECT_FALSE(outputs.capability.isInterlaced);
  }
}

TEST(DeviceInfoWrapperWithoutObjectTest, EveryOperationAnswersMinusOneAndWritesNothing) {
  DeviceInfoWrapper wrapper(nullptr);
  void* host = static_cast<::VideoCapture::DeviceInfo*>(&wrapper);  // the pointer a host holds
  const Outputs untouched;
  for (const SlotCase& c : kSlotCases) {
    SCOPED_TRACE(c.call);
    Outputs outputs;
    EXPECT_EQ(c.invoke(host, &outputs), -1);
    EXPECT_EQ(std::memcmp(outputs.name, untouched.name, sizeof outputs.name), 0);
    EXPECT_EQ(std::memcmp(outputs.id, untouched.id, sizeof outputs.id), 0);
    EXPECT_EQ(std::memcmp(outputs.product, untouched.product, sizeof outputs.product), 0);
    EXPECT_EQ(std::memcmp(&outputs.capability, &untouched.capability, sizeof outputs.capability), 0);
    EXPECT_EQ(outputs.orientation, 77);
  }
}

TEST_F(DeviceInfoWrapperTest, ReleasingTheWrapperLeavesTheObjectBehindIt) {
  ::VideoCapture::DeviceInfo* info = new DeviceInfoWrapper(&inner);
  ::VideoCapture::DeviceInfo* copy = info;
  DestroyDeviceInfoOBJ(&info);
  EXPECT_EQ(info, nullptr);
  EXPECT_EQ(copy->DeviceCount(), 31);

  delete copy;  // frees the wrapper alone
  EXPECT_FALSE(innerDestroyed);
  EXPECT_EQ(inner.DeviceCount(), 31);
}

}  // namespace
}  // namespace q17
