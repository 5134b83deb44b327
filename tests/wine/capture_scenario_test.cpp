// Capture through the exported VideoCapture on the simulated devices: frames of every format the
// library converts reach the host's callback on the streaming thread with the device's bytes;
// start, stop and reconfigure; a stop while a slow callback holds back-to-back frames; the
// occupied device.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "q17_sim/device_registry.h"
#include "q17_sim/test_pattern.h"
#include "scenario_fixture.h"

namespace q17_wine {
namespace {

using q17sim::DeviceDescription;
using q17sim::PixelFormat;

class CaptureScenario : public ScenarioTest {
 protected:
  void TearDown() override {
    VideoCapture::Destroy(capture_);
    ScenarioTest::TearDown();
  }
  // Opens the device and registers `receiver` for its frames.
  void Open(const DeviceDescription& device, FrameReceiver* receiver) {
    capture_ = VideoCapture::Create(UniqueIdOf(device).c_str());
    ASSERT_NE(nullptr, capture_);
    capture_->RegisterCaptureCallback(receiver);
  }
  // The kept frames carry the generator's pictures of that format and size, in delivery order
  // (MJPEG pictures carry no index), with the capability the library negotiated.
  static void ExpectGeneratedFrames(const std::vector<ReceivedFrame>& frames, PixelFormat format, int width,
                                    int height, const VideoCaptureCapability& capability) {
    ASSERT_FALSE(frames.empty());
    for (size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      const std::vector<uint8_t>& bytes = frames[i].bytes;
      const uint64_t index = q17sim::ReadFrameIndex(bytes.data(), bytes.size());
      EXPECT_TRUE(q17sim::ExpectedFrame(format, width, height, index) == bytes) << bytes.size() << " bytes";
      if (i > 0 && format != PixelFormat::MJPEG) {
        EXPECT_EQ(q17sim::ReadFrameIndex(frames[i - 1].bytes.data(), frames[i - 1].bytes.size()) + 1, index);
      }
      EXPECT_EQ(capability, frames[i].capability);
      EXPECT_EQ(0, frames[i].capture_time);
      EXPECT_NE(GetCurrentThreadId(), frames[i].thread_id) << "not on the streaming thread";
    }
  }

  VideoCapture* capture_ = nullptr;
};

struct FormatCase {
  PixelFormat format;
  int width, height;
  VideoType type;          // as the device's mode is listed
  PixelFormat delivered;   // what the host's callback receives (DV arrives decoded)
  int frame_height;        // the height in a frame's capability
};

class EveryConvertedFormat : public CaptureScenario, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(EveryConvertedFormat, FramesReachTheHostWithTheDevicesBytes) {
  const FormatCase c = GetParam();
  const DeviceDescription device = OneModeDevice("camera", c.format, c.width, c.height);
  UseDevices({device});
  FrameReceiver receiver(3);
  ASSERT_NO_FATAL_FAILURE(Open(device, &receiver));
  ASSERT_EQ(0, capture_->StartCapture({c.width, c.height, 30, c.type, false}));
  EXPECT_TRUE(receiver.WaitForFrames(3, 20000));
  EXPECT_EQ(0, capture_->StopCapture());
  ExpectGeneratedFrames(receiver.Frames(), c.delivered, c.width, c.height,
                        {c.width, c.frame_height, 0, c.type, false});
}

INSTANTIATE_TEST_SUITE_P(
    Formats, EveryConvertedFormat,
    ::testing::Values(FormatCase{PixelFormat::YUY2, 640, 480, VideoType::YUY2, PixelFormat::YUY2, 480},
                      FormatCase{PixelFormat::UYVY, 320, 240, VideoType::UYVY, PixelFormat::UYVY, 240},
                      FormatCase{PixelFormat::HDYC, 1280, 720, VideoType::UYVY, PixelFormat::HDYC, 720},
                      FormatCase{PixelFormat::I420, 640, 360, VideoType::I420, PixelFormat::I420, 360},
                      // Bottom-up rows: the frame's height is negative.
                      FormatCase{PixelFormat::RGB24, 320, 240, VideoType::RGB24, PixelFormat::RGB24, -240},
                      FormatCase{PixelFormat::MJPEG, 1280, 720, VideoType::MJPEG, PixelFormat::MJPEG, 720},
                      FormatCase{PixelFormat::DVSD, 720, 480, VideoType::YUY2, PixelFormat::YUY2, 480}));

TEST_F(CaptureScenario, StartStopAndReconfigure) {
  const DeviceDescription camera = q17sim::DefaultDevices()[1];  // virtual_camera, at its frame rate
  FrameReceiver first(3);
  ASSERT_NO_FATAL_FAILURE(Open(camera, &first));
  EXPECT_FALSE(capture_->CaptureStarted());
  ASSERT_EQ(0, capture_->StartCapture({640, 480, 30, VideoType::RGB24, false}));
  EXPECT_TRUE(capture_->CaptureStarted());
  EXPECT_TRUE(first.WaitForFrames(3, 10000));
  EXPECT_EQ(0, capture_->StopCapture());
  EXPECT_FALSE(capture_->CaptureStarted());
  ExpectGeneratedFrames(first.Frames(), PixelFormat::RGB24, 640, 480, {640, -480, 0, VideoType::RGB24, false});
  const long long stopped_at = first.Count();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(stopped_at, first.Count()) << "frames after StopCapture";

  // Another mode: the graph is taken apart and connected again in that mode.
  FrameReceiver second(3);
  capture_->RegisterCaptureCallback(&second);
  ASSERT_EQ(0, capture_->StartCapture({1280, 720, 30, VideoType::UYVY, false}));
  EXPECT_TRUE(second.WaitForFrames(3, 10000));
  VideoCaptureCapability requested = {};
  EXPECT_EQ(0, capture_->GetRequestedCapability(requested));
  EXPECT_EQ((VideoCaptureCapability{1280, 720, 30, VideoType::UYVY, false}), requested);
  EXPECT_EQ(0, capture_->StopCapture());
  ExpectGeneratedFrames(second.Frames(), PixelFormat::UYVY, 1280, 720, {1280, 720, 0, VideoType::UYVY, false});
  EXPECT_EQ(stopped_at, first.Count());

  // The same mode again runs the graph as it stands; without the internal frame sink the
  // host's callback still receives every frame.
  FrameReceiver third(3);
  capture_->RegisterCaptureCallback(&third);
  capture_->DeregisterFrameSink();
  ASSERT_EQ(0, capture_->StartCapture({1280, 720, 30, VideoType::UYVY, false}));
  EXPECT_TRUE(third.WaitForFrames(3, 10000));
  EXPECT_EQ(0, capture_->StopCapture());
  ExpectGeneratedFrames(third.Frames(), PixelFormat::UYVY, 1280, 720, {1280, 720, 0, VideoType::UYVY, false});
}

TEST_F(CaptureScenario, StopWhileTheCallbackIsSlowAndFramesArriveBackToBack) {
  const DeviceDescription device = OneModeDevice("fast", PixelFormat::YUY2, 640, 480);
  UseDevices({device});
  FrameReceiver receiver(1);
  receiver.SetDelay(100);
  ASSERT_NO_FATAL_FAILURE(Open(device, &receiver));
  ASSERT_EQ(0, capture_->StartCapture({640, 480, 30, VideoType::YUY2, false}));
  EXPECT_TRUE(receiver.WaitForFrames(2, 10000));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, capture_->StopCapture());
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_LT(took.count(), 5000) << "StopCapture waited " << took.count() << " ms";
  EXPECT_EQ(0, receiver.InCall()) << "a callback still runs after StopCapture returned";
  const long long stopped_at = receiver.Count();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(stopped_at, receiver.Count()) << "frames after StopCapture";
}

// The same stop measured: frames back to back, a callback of 1, 5 or 20 ms, the stop made while a
// frame is in the callback. It waits for that frame and the graph's own stop, never for the
// frames queued behind it.
class StopBehindASlowCallback : public CaptureScenario, public ::testing::WithParamInterface<int> {};

TEST_P(StopBehindASlowCallback, WaitsForTheFrameInFlightOnly) {
  const int callback_ms = GetParam();
  const DeviceDescription device = OneModeDevice("fast", PixelFormat::YUY2, 320, 240);
  UseDevices({device});
  FrameReceiver receiver(1);
  receiver.SetDelay(callback_ms);
  ASSERT_NO_FATAL_FAILURE(Open(device, &receiver));
  std::vector<double> stops;
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(0, capture_->StartCapture({320, 240, 30, VideoType::YUY2, false}));
    ASSERT_TRUE(receiver.WaitForFrames(receiver.Count() + 3, 10000));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (receiver.InCall() == 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no frame in the callback";
      std::this_thread::yield();
    }
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(0, capture_->StopCapture());
    stops.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    EXPECT_EQ(0, receiver.InCall()) << "a callback still runs after StopCapture returned";
  }
  std::sort(stops.begin(), stops.end());
  const double median = stops[stops.size() / 2];
  const double worst = stops.back();
  std::printf("StopCapture behind a %d ms callback: median %.2f ms, worst %.2f ms\n", callback_ms, median, worst);
  // The graph's own stop is a few milliseconds; a stop that waits behind the queued frames takes
  // many callbacks.
  EXPECT_LE(worst, 3.0 * callback_ms + 100.0);
}

INSTANTIATE_TEST_SUITE_P(CallbackMilliseconds, StopBehindASlowCallback, ::testing::Values(1, 5, 20),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Callback" + std::to_string(info.param) + "ms";
                         });

// A StartCapture and a StopCapture from two threads at once, many times, on a device that
// delivers as fast as frames are taken; the stopper leaves a little later from trial to trial, so
// that the two calls meet at every point of each other's way into the module and land in both
// orders. The capture ends in the state of the call that finished last, running and delivering or
// stopped and silent, never running with every frame dropped.
TEST_F(CaptureScenario, StartAndStopFromTwoThreadsEndInTheStateOfTheCallThatFinishedLast) {
  const DeviceDescription device = OneModeDevice("fast", PixelFormat::YUY2, 320, 240);
  UseDevices({device});
  FrameReceiver receiver(1);
  ASSERT_NO_FATAL_FAILURE(Open(device, &receiver));
  const VideoCaptureCapability mode{320, 240, 30, VideoType::YUY2, false};
  const int trials = 300;
  int running = 0, silent_while_running = 0, delivering_while_stopped = 0;
  for (int trial = 0; trial < trials; ++trial) {
    std::atomic<int> ready{0};
    // Both threads leave together; the stopper then lags by a few steps that vary per trial.
    auto together = [&ready](int lag) {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      for (volatile int i = 0; i < lag; i = i + 1) {
      }
    };
    std::thread starter([&] {
      together(0);
      capture_->StartCapture(mode);
    });
    std::thread stopper([&] {
      together((trial % 16) * 64);
      capture_->StopCapture();
    });
    starter.join();
    stopper.join();
    const long long before = receiver.Count();
    if (capture_->CaptureStarted()) {
      ++running;
      if (!receiver.WaitForFrames(before + 2, 5000)) ++silent_while_running;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (receiver.Count() != before) ++delivering_while_stopped;
    }
    ASSERT_EQ(0, capture_->StopCapture());
  }
  std::printf("%d of %d races ended running\n", running, trials);
  EXPECT_EQ(0, silent_while_running) << "of " << running << " races that ended running";
  EXPECT_EQ(0, delivering_while_stopped) << "of " << trials - running << " races that ended stopped";
}

TEST_F(CaptureScenario, AnOccupiedDeviceOpensAndReportsItselfWhenStarted) {
  DeviceDescription device = OneModeDevice("held", PixelFormat::YUY2, 640, 480);
  device.in_use = true;
  UseDevices({device});
  FrameReceiver receiver(1);
  ASSERT_NO_FATAL_FAILURE(Open(device, &receiver));
  // A mode other than the one the graph was built for: the graph is built again and refuses to run.
  EXPECT_EQ(-666, capture_->StartCapture({640, 480, 30, VideoType::YUY2, false}));
  EXPECT_FALSE(capture_->CaptureStarted());
  EXPECT_EQ(0, receiver.Count());
}

TEST_F(CaptureScenario, DestroyingARunningCaptureStopsIt) {
  const DeviceDescription device = OneModeDevice("running", PixelFormat::YUY2, 320, 240);
  UseDevices({device});
  FrameReceiver receiver(1);
  ASSERT_NO_FATAL_FAILURE(Open(device, &receiver));
  ASSERT_EQ(0, capture_->StartCapture({320, 240, 30, VideoType::YUY2, false}));
  EXPECT_TRUE(receiver.WaitForFrames(3, 10000));
  DestroyVideoCaptureOBJ(&capture_);
  EXPECT_EQ(nullptr, capture_);
  const long long destroyed_at = receiver.Count();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(destroyed_at, receiver.Count()) << "frames after the capture was destroyed";
}

// Listed among the device's modes, but the library's sink takes neither: a device with nothing
// else cannot be opened.
TEST_F(CaptureScenario, ModesTheSinkRefusesOpenNothing) {
  for (PixelFormat format : {PixelFormat::IYUV, PixelFormat::RGB565}) {
    const DeviceDescription device = OneModeDevice("refused", format, 320, 240);
    UseDevices({device});
    EXPECT_EQ(1u, CapabilitiesOf(Info(), UniqueIdOf(device)).size());
    EXPECT_EQ(nullptr, VideoCapture::Create(UniqueIdOf(device).c_str()));
  }
}

TEST_F(CaptureScenario, NoDeviceNoCapture) {
  EXPECT_EQ(nullptr, VideoCapture::Create(nullptr));
  EXPECT_EQ(nullptr, CreateVideoCaptureOBJ("no such device"));
}

// A null address, not a pointer to null: the entry points have nothing to destroy.
TEST_F(CaptureScenario, TheDestroyEntryPointsAnswerANullAddressWithoutDoingAnything) {
  const DeviceDescription camera = q17sim::DefaultDevices()[1];
  FrameReceiver receiver(1);
  ASSERT_NO_FATAL_FAILURE(Open(camera, &receiver));
  DestroyVideoCaptureOBJ(nullptr);
  DestroyDeviceInfoOBJ(nullptr);
  EXPECT_EQ(UniqueIdOf(camera), capture_->CurrentDeviceId());
  EXPECT_EQ(4, Info()->DeviceCount());
}

TEST_F(CaptureScenario, TheOpenedCaptureCardFindsItsCrossbar) {
  const DeviceDescription card = q17sim::DefaultDevices()[3];
  FrameReceiver receiver(1);
  ASSERT_NO_FATAL_FAILURE(Open(card, &receiver));
  EXPECT_STREQ(card.device_path->c_str(), capture_->CurrentDeviceId());
  EXPECT_EQ(1, capture_->CheckIfHasCrossbarBoxAndShow(card.device_path->c_str(), false, nullptr));
}

}  // namespace
}  // namespace q17_wine
