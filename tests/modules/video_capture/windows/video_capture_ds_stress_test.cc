// Stopping, starting and reconfiguring a capture module while its device delivers frames back to
// back: no interleaving deadlocks, no frame is delivered after StopCapture returned, and no graph
// reconfiguration happens while a frame is being delivered.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "modules/video_capture/windows/platform_factories.h"
#include "pixel_format/video_type.h"
#include "video_capture_ds_fixture.h"

namespace q17_test {
namespace {

using q17::VideoCaptureCapability;
using q17::VideoType;

constexpr VideoCaptureCapability kLarge{320, 240, 30, VideoType::YUY2, false};
constexpr VideoCaptureCapability kSmall{160, 120, 30, VideoType::YUY2, false};

DeviceDescription StormDevice() {
  return FastDevice("storm", "vid_1234&pid_5678",
                    {MakeMode(PixelFormat::YUY2, kLarge.width, kLarge.height, 333333, {333333}),
                     MakeMode(PixelFormat::YUY2, kSmall.width, kSmall.height, 333333, {333333})});
}

// Graph calls that only a stop or a reconfiguration makes.
long long ReconfigurationCalls() {
  return q17_testing::CallCount("graph", "Stop") + q17_testing::CallCount("graph", "Disconnect") +
         q17_testing::CallCount("graph", "ConnectDirect") + q17_testing::CallCount("device:storm", "SetFormat");
}

bool SameCapability(const VideoCaptureCapability& a, const VideoCaptureCapability& b) {
  return a.width == b.width && a.height == b.height && a.fps == b.fps && a.type == b.type &&
         a.isInterlaced == b.isInterlaced;
}

// What the data callback saw that it must never see.
struct Violations {
  std::atomic<long long> after_stop{0};
  std::atomic<long long> reconfigured_during_frame{0};
  std::atomic<long long> bad_frame{0};
};

class StormTest : public CaptureModuleTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    CaptureModuleTest::SetUp();
    q17_testing::InstallDevices({StormDevice()});
  }

  // Installs the checking callback: the frame is one of the two sizes with the right length;
  // it arrives while capture is started; and for `delay` the graph is not reconfigured.
  void CheckEveryFrame(q17::CaptureModule* module, std::chrono::microseconds delay) {
    collector_.KeepFrames(0);
    module->RegisterCaptureDataCallback(&collector_);
    module->RegisterCaptureDataCallbackFun(
        [this, delay](uint8_t* data, size_t length, const VideoCaptureCapability& capability, int64_t) -> int32_t {
          if (stopped_.load()) violations_.after_stop++;
          const bool known = (capability.width == kLarge.width && capability.height == kLarge.height) ||
                             (capability.width == kSmall.width && capability.height == kSmall.height);
          if (!known || capability.type != VideoType::YUY2 || data == nullptr ||
              length != static_cast<size_t>(capability.width) * capability.height * 2) {
            violations_.bad_frame++;
          }
          const long long before = ReconfigurationCalls();
          if (delay.count() > 0) std::this_thread::sleep_for(delay);
          if (ReconfigurationCalls() != before) violations_.reconfigured_during_frame++;
          frames_++;
          return 0;
        });
  }

  // Waits until the callback has seen one more frame than `seen`.
  bool WaitForNextFrame(long long seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (frames_.load() <= seen) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }

  FrameCollector collector_;
  std::atomic<bool> stopped_{true};
  std::atomic<long long> frames_{0};
  Violations violations_;
};

// Start/stop cycles against a device streaming as fast as it can, every tenth start with the
// other capability (a reconfiguration), with the data callback taking the parameter's
// microseconds per frame.
TEST_P(StormTest, StartStopCyclesNeitherHangNorDeliverAfterStop) {
  const std::chrono::microseconds delay(GetParam());
  const int cycles = 10000;
  Watchdog watchdog(std::chrono::seconds(60));
  {
    q17::RefPtr<q17::CaptureModule> module = q17::CreateVideoCaptureDS(UniqueIdOf(StormDevice()).c_str());
    ASSERT_TRUE(module);
    CheckEveryFrame(module.get(), delay);
    long long reconfigurations = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
      const VideoCaptureCapability& wanted = (cycle / 10) % 2 == 0 ? kLarge : kSmall;
      VideoCaptureCapability before{};
      module->GetRequestedCapability(before);
      if (!SameCapability(before, wanted)) ++reconfigurations;

      watchdog.Phase("StartCapture of cycle " + std::to_string(cycle));
      stopped_ = false;
      ASSERT_EQ(0, module->StartCapture(wanted)) << "cycle " << cycle;
      watchdog.Phase("a frame after StartCapture of cycle " + std::to_string(cycle));
      ASSERT_TRUE(WaitForNextFrame(frames_.load())) << "no frame in cycle " << cycle;
      watchdog.Phase("StopCapture of cycle " + std::to_string(cycle));
      ASSERT_EQ(0, module->StopCapture()) << "cycle " << cycle;
      stopped_ = true;
    }
    EXPECT_EQ(cycles / 10, reconfigurations);
    watchdog.Phase("destroying the module");
  }
  EXPECT_EQ(0, violations_.after_stop.load()) << "frames delivered after StopCapture returned";
  EXPECT_EQ(0, violations_.reconfigured_during_frame.load()) << "graph changed while a frame was delivered";
  EXPECT_EQ(0, violations_.bad_frame.load());
  EXPECT_GE(frames_.load(), cycles);
}

INSTANTIATE_TEST_SUITE_P(CallbackDelay, StormTest, ::testing::Values(0, 1000),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? std::string("FastCallback") : std::string("OneMillisecondCallback");
                         });

class StopWhileFrameInFlightTest : public StormTest {};

// The streaming thread sits in the data callback, holding the capture lock, when the host stops
// (or reconfigures) the graph; its next frame then needs the lock while the graph waits for the
// thread. The host must not be holding the lock while it waits, and the frame in flight is
// finished before the call returns.
TEST_F(StopWhileFrameInFlightTest, StopAndReconfigureWaitForTheFrameAndNeverDeadlock) {
  Watchdog watchdog(std::chrono::seconds(60));
  q17::RefPtr<q17::CaptureModule> module = q17::CreateVideoCaptureDS(UniqueIdOf(StormDevice()).c_str());
  ASSERT_TRUE(module);
  for (int round = 0; round < 20; ++round) {
    const bool reconfigure = round % 2 == 1;
    std::atomic<bool> host_calling{false};
    std::atomic<bool> frame_in_flight{false};
    std::atomic<bool> frame_finished{false};
    std::atomic<int> held{0};
    module->RegisterCaptureDataCallbackFun(
        [&](uint8_t*, size_t, const VideoCaptureCapability&, int64_t) -> int32_t {
          if (held.fetch_add(1) == 0) {
            frame_in_flight = true;
            while (!host_calling.load()) std::this_thread::yield();
            // Long enough for the host thread to be inside its call.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            frame_finished = true;
          }
          return 0;
        });
    watchdog.Phase("StartCapture of round " + std::to_string(round));
    ASSERT_EQ(0, module->StartCapture(round % 4 < 2 ? kLarge : kSmall));
    while (!frame_in_flight.load()) std::this_thread::yield();

    host_calling = true;
    if (reconfigure) {
      watchdog.Phase("a reconfiguring StartCapture while a frame is in flight, round " + std::to_string(round));
      ASSERT_EQ(0, module->StartCapture(round % 4 < 2 ? kSmall : kLarge));
      EXPECT_TRUE(frame_finished.load());
      watchdog.Phase("StopCapture after the reconfiguration, round " + std::to_string(round));
      ASSERT_EQ(0, module->StopCapture());
    } else {
      watchdog.Phase("StopCapture while a frame is in flight, round " + std::to_string(round));
      ASSERT_EQ(0, module->StopCapture());
      EXPECT_TRUE(frame_finished.load()) << "StopCapture returned before the frame in flight was done";
    }
    const int after_stop = held.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(after_stop, held.load()) << "a frame arrived after StopCapture returned";
  }
  watchdog.Phase("destroying the module");
}

// Host threads query and re-register while another starts, stops and reconfigures: every copy of
// the requested capability is one whole record, and nothing hangs.
TEST_F(StopWhileFrameInFlightTest, HostThreadsQueryWhileTheGraphIsRebuilt) {
  Watchdog watchdog(std::chrono::seconds(60));
  q17::RefPtr<q17::CaptureModule> module = q17::CreateVideoCaptureDS(UniqueIdOf(StormDevice()).c_str());
  ASSERT_TRUE(module);
  CheckEveryFrame(module.get(), std::chrono::microseconds(200));
  // From here on the requested capability is always one of the two.
  stopped_ = false;
  ASSERT_EQ(0, module->StartCapture(kSmall));
  std::atomic<bool> done{false};
  std::atomic<long long> torn{0};
  std::thread reader([&] {
    while (!done.load()) {
      VideoCaptureCapability copy{};
      EXPECT_EQ(0, module->GetRequestedCapability(copy));
      if (!SameCapability(copy, kLarge) && !SameCapability(copy, kSmall)) torn++;
      module->CaptureStarted();
      module->RegisterCaptureDataCallback(&collector_);
      module->SetFrameRotation(0);
    }
  });
  for (int cycle = 0; cycle < 300; ++cycle) {
    watchdog.Phase("cycle " + std::to_string(cycle));
    stopped_ = false;
    ASSERT_EQ(0, module->StartCapture(cycle % 2 == 0 ? kLarge : kSmall));
    if (cycle % 3 == 0) {
      ASSERT_TRUE(WaitForNextFrame(frames_.load()));
    }
    ASSERT_EQ(0, module->StopCapture());
    stopped_ = true;
  }
  done = true;
  reader.join();
  EXPECT_EQ(0, torn.load());
  EXPECT_EQ(0, violations_.after_stop.load());
  EXPECT_EQ(0, violations_.reconfigured_during_frame.load());
  EXPECT_EQ(0, violations_.bad_frame.load());
}

}  // namespace
}  // namespace q17_test
