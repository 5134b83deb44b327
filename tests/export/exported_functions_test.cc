// The library as a host drives it: only the public header's classes and entry points, on the
// stand-in's simulated devices. Listing, a byte-checked capture, the ids that open nothing, an
// occupied device, releasing a running capture, and the device information's lifetime.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "export/q17_video_capture.h"
#include "q17_sim/test_pattern.h"
#include "q17_testing/dshow_control.h"

namespace {

using Clock = std::chrono::steady_clock;

const char kUsbCameraId[] =
    "\\\\?\\usb#vid_1d6b&pid_0102&mi_00#6&2c8a1f3b&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";

// One device-information object for the whole program: the library keeps what stands behind it
// alive until the process ends, so the host keeps it reachable too. Its first walk over the
// devices leaves it holding its enumerator objects, which the balance of each test then includes.
VideoCapture::DeviceInfo* SharedDeviceInfo() {
  static VideoCapture::DeviceInfo* const deviceInfo = [] {
    VideoCapture::DeviceInfo* info = CreateDeviceInfoOBJ();
    info->DeviceCount();
    info->NumberOfCapabilities(kUsbCameraId);
    return info;
  }();
  return deviceInfo;
}

// Receives frames on the streaming thread; keeps the first few and counts all of them.
class FrameReceiver : public RawFrameCallback {
 public:
  int32_t OnCaptureData(uint8_t* data, size_t length, const VideoCaptureCapability& capability,
                        int64_t captureTime) override {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_frames.size() < 4) _frames.push_back({std::vector<uint8_t>(data, data + length), capability, captureTime});
    if (std::this_thread::get_id() == _hostThread) ++_onHostThread;
    ++_count;
    _arrived.notify_all();
    return 0;
  }

  // True when the total reached `count` within ten seconds.
  bool WaitFor(long long count) {
    std::unique_lock<std::mutex> lock(_mutex);
    return _arrived.wait_for(lock, std::chrono::seconds(10), [&] { return _count >= count; });
  }
  long long Count() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _count;
  }

  struct Frame {
    std::vector<uint8_t> bytes;
    VideoCaptureCapability capability;
    int64_t captureTime;
  };
  std::vector<Frame> Frames() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _frames;
  }
  int OnHostThread() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _onHostThread;
  }

 private:
  const std::thread::id _hostThread = std::this_thread::get_id();
  std::mutex _mutex;
  std::condition_variable _arrived;
  std::vector<Frame> _frames;
  long long _count = 0;
  int _onHostThread = 0;
};

// Waits until the device has delivered `more` frames beyond what it had delivered at the call.
bool DeviceDelivers(const std::string& key, long long more) {
  const long long target = q17_testing::DeliveredFrames(key) + more;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (q17_testing::DeliveredFrames(key) < target) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Every test starts on the default devices and must leave no stand-in object alive beyond the
// shared device information.
class ExportedFunctionsTest : public testing::Test {
 protected:
  void SetUp() override {
    q17_testing::ResetStandIn();
    SharedDeviceInfo();
    _liveObjects = q17_testing::TotalLiveObjects();
  }
  void TearDown() override {
    EXPECT_EQ(q17_testing::TotalLiveObjects(), _liveObjects) << "stand-in objects left alive";
    q17_testing::ResetStandIn();
  }

 private:
  int _liveObjects = 0;
};

TEST_F(ExportedFunctionsTest, ListsTheDevicesAndTheirModes) {
  VideoCapture::DeviceInfo* info = SharedDeviceInfo();
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(info->DeviceCount(), 4);
  std::vector<std::string> names;
  std::string usbId;
  for (uint32_t i = 0; i < 4; ++i) {
    char name[256], id[1024], product[256];
    ASSERT_EQ(info->GetDeviceEntry(i, name, sizeof name, id, sizeof id, product, sizeof product), 0);
    names.push_back(name);
    if (i == 0) usbId = id;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Q17 HD USB Camera", "Q17 Virtual Camera (software)",
                                              "Q17 DV Camcorder", "Q17 Analog Capture Card"}));
  EXPECT_EQ(usbId, kUsbCameraId);

  // The USB camera's modes: YUY2 and MJPEG at four sizes.
  ASSERT_EQ(info->NumberOfCapabilities(kUsbCameraId), 8);
  std::set<std::tuple<int, int, VideoType>> modes;
  for (uint32_t i = 0; i < 8; ++i) {
    VideoCaptureCapability capability;
    ASSERT_EQ(info->GetCapability(kUsbCameraId, i, capability), 0);
    modes.insert({capability.width, capability.height, capability.type});
  }
  std::set<std::tuple<int, int, VideoType>> expected;
  for (VideoType type : {VideoType::YUY2, VideoType::MJPEG}) {
    for (auto size : {std::pair{640, 360}, std::pair{640, 480}, std::pair{1280, 720}, std::pair{1920, 1080}}) {
      expected.insert({size.first, size.second, type});
    }
  }
  EXPECT_EQ(modes, expected);

  const VideoCaptureCapability wanted{1280, 720, 5, VideoType::YUY2, false};
  VideoCaptureCapability best;
  EXPECT_GE(info->GetBestMatchedCapability(kUsbCameraId, wanted, best), 0);
  EXPECT_EQ(best.width, 1280);
  EXPECT_EQ(best.height, 720);
  EXPECT_EQ(best.type, VideoType::YUY2);

  // Past the end: -1 and a record of zeros.
  VideoCaptureCapability past;
  std::memset(&past, 0x5A, sizeof past);
  EXPECT_EQ(info->GetCapability(kUsbCameraId, 8, past), -1);
  EXPECT_EQ(past.width | past.height | past.fps, 0);
  EXPECT_EQ(past.type, VideoType::Unknown);
  EXPECT_FALSE(past.isInterlaced);

  FrameRotation orientation = 90;
  EXPECT_EQ(info->GetDeviceOrientation(kUsbCameraId, orientation), -1);
  EXPECT_EQ(orientation, 0);
}

TEST_F(ExportedFunctionsTest, CapturesByteCheckedRawFramesOnTheStreamingThread) {
  VideoCapture* capture = CreateVideoCaptureOBJ(kUsbCameraId);
  ASSERT_NE(capture, nullptr);
  EXPECT_STREQ(capture->CurrentDeviceId(), kUsbCameraId);
  FrameReceiver receiver;
  capture->RegisterCaptureCallback(&receiver);
  // The camera's high-definition YUY2 mode, at its 5 frames per second.
  const VideoCaptureCapability mode{1280, 720, 5, VideoType::YUY2, false};
  ASSERT_EQ(capture->StartCapture(mode), 0);
  EXPECT_TRUE(capture->CaptureStarted());
  ASSERT_TRUE(receiver.WaitFor(3));
  EXPECT_EQ(capture->StopCapture(), 0);

  // Nothing arrives once StopCapture has returned.
  const long long atStop = receiver.Count();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(receiver.Count(), atStop);

  EXPECT_EQ(receiver.OnHostThread(), 0);
  const std::vector<FrameReceiver::Frame> frames = receiver.Frames();
  ASSERT_GE(frames.size(), 3u);
  uint64_t previous = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const FrameReceiver::Frame& frame = frames[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(frame.capability.width, 1280);
    EXPECT_EQ(frame.capability.height, 720);
    EXPECT_EQ(frame.capability.type, VideoType::YUY2);
    EXPECT_EQ(frame.captureTime, 0);
    const uint64_t index = q17sim::ReadFrameIndex(frame.bytes.data(), frame.bytes.size());
    if (i > 0) {
      EXPECT_GT(index, previous);
    }
    previous = index;
    EXPECT_TRUE(frame.bytes == q17sim::ExpectedFrame(q17sim::PixelFormat::YUY2, 1280, 720, index))
        << "frame " << index << " is not the device's picture";
  }

  DestroyVideoCaptureOBJ(&capture);
  EXPECT_EQ(capture, nullptr);
}

// Frames that reach the module before a callback is registered are dropped; a callback
// registered while the capture runs receives the following ones, also after DeregisterFrameSink.
TEST_F(ExportedFunctionsTest, ACallbackRegisteredWhileRunningReceivesFramesAlsoAfterDeregisterFrameSink) {
  VideoCapture* capture = VideoCapture::Create(kUsbCameraId);
  ASSERT_NE(capture, nullptr);
  ASSERT_EQ(capture->StartCapture({640, 480, 30, VideoType::YUY2, false}), 0);
  ASSERT_TRUE(DeviceDelivers("usb_camera", 2));

  FrameReceiver receiver;
  capture->RegisterCaptureCallback(&receiver);
  ASSERT_TRUE(receiver.WaitFor(1));
  capture->DeregisterFrameSink();
  const long long beforeDeregistering = receiver.Count();
  EXPECT_TRUE(receiver.WaitFor(beforeDeregistering + 2));
  EXPECT_EQ(capture->StopCapture(), 0);
  VideoCapture::Destroy(capture);
  EXPECT_EQ(capture, nullptr);
}

TEST_F(ExportedFunctionsTest, IdsWithoutADeviceOpenNothing) {
  EXPECT_EQ(VideoCapture::Create(nullptr), nullptr);
  EXPECT_EQ(CreateVideoCaptureOBJ(nullptr), nullptr);
  EXPECT_EQ(CreateVideoCaptureOBJ("\\\\?\\usb#vid_ffff&pid_ffff#no-such-device"), nullptr);
}

TEST_F(ExportedFunctionsTest, AnOccupiedDeviceOpensAndItsStartReportsIt) {
  std::vector<q17_testing::DeviceDescription> devices = q17_testing::DefaultDevices();
  devices[0].in_use = true;
  q17_testing::InstallDevices(devices);
  VideoCapture* capture = CreateVideoCaptureOBJ(kUsbCameraId);
  ASSERT_NE(capture, nullptr);
  EXPECT_EQ(capture->StartCapture({640, 480, 30, VideoType::YUY2, false}), -666);
  DestroyVideoCaptureOBJ(&capture);
  EXPECT_EQ(capture, nullptr);
}

TEST_F(ExportedFunctionsTest, DestroyingARunningCaptureStopsIt) {
  VideoCapture* capture = CreateVideoCaptureOBJ(kUsbCameraId);
  ASSERT_NE(capture, nullptr);
  FrameReceiver receiver;
  capture->RegisterCaptureCallback(&receiver);
  ASSERT_EQ(capture->StartCapture({640, 480, 30, VideoType::YUY2, false}), 0);
  ASSERT_TRUE(receiver.WaitFor(2));

  DestroyVideoCaptureOBJ(&capture);
  EXPECT_EQ(capture, nullptr);
  const long long received = receiver.Count();
  const long long delivered = q17_testing::DeliveredFrames("usb_camera");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(receiver.Count(), received);
  EXPECT_EQ(q17_testing::DeliveredFrames("usb_camera"), delivered);

  // Nothing to destroy: the pointer stays null.
  DestroyVideoCaptureOBJ(&capture);
  VideoCapture::Destroy(capture);
  EXPECT_EQ(capture, nullptr);
}

// A null address, not a pointer to null: nothing to destroy, and the objects the host holds
// live on.
TEST_F(ExportedFunctionsTest, TheDestroyEntryPointsAnswerANullAddressWithoutDoingAnything) {
  VideoCapture* capture = CreateVideoCaptureOBJ(kUsbCameraId);
  ASSERT_NE(capture, nullptr);
  DestroyVideoCaptureOBJ(nullptr);
  DestroyDeviceInfoOBJ(nullptr);
  EXPECT_STREQ(capture->CurrentDeviceId(), kUsbCameraId);
  EXPECT_EQ(SharedDeviceInfo()->DeviceCount(), 4);
  DestroyVideoCaptureOBJ(&capture);
  EXPECT_EQ(capture, nullptr);
}

TEST_F(ExportedFunctionsTest, DestroyDeviceInfoObjClearsOnlyTheHostsPointer) {
  VideoCapture::DeviceInfo* info = SharedDeviceInfo();
  VideoCapture::DeviceInfo* handle = info;
  DestroyDeviceInfoOBJ(&handle);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(info->DeviceCount(), 4);
}

}  // namespace
