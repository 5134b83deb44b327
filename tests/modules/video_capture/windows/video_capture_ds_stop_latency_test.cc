// How long closing frame delivery waits while a device delivers back to back and the data callback
// takes its time: a stop (and a reconfiguration of a running capture, and a destruction) waits
// for the frame in flight and the graph's own stop, never for the frames that keep arriving
// behind it; nor does any other host call that takes the capture lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "modules/video_capture/windows/platform_factories.h"
#include "pixel_format/video_type.h"
#include "video_capture_ds_fixture.h"

namespace q17_test {
namespace {

using q17::VideoCaptureCapability;
using q17::VideoType;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

constexpr VideoCaptureCapability kLarge{320, 240, 30, VideoType::YUY2, false};
constexpr VideoCaptureCapability kSmall{160, 120, 30, VideoType::YUY2, false};

// What a stop may take beyond the one frame in flight: the stand-in graph's own stop and the
// scheduling of two threads, with room for the sanitizer builds. A stop that waits behind the
// frames queued after the one in flight takes several callbacks more.
constexpr double kGraphStopAllowanceMs = 25.0;
constexpr int kStopsPerCase = 12;

DeviceDescription BackToBackDevice() {
  return FastDevice("back_to_back", "vid_4321&pid_8765",
                    {MakeMode(PixelFormat::YUY2, kLarge.width, kLarge.height, 333333, {333333}),
                     MakeMode(PixelFormat::YUY2, kSmall.width, kSmall.height, 333333, {333333})});
}

struct Latencies {
  double median_ms;
  double worst_ms;
};

Latencies Summarise(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return {samples[samples.size() / 2], samples.back()};
}

class StopLatencyTest : public CaptureModuleTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    CaptureModuleTest::SetUp();
    q17_testing::InstallDevices({BackToBackDevice()});
  }

  // Registers a data callback that spends the parameter's milliseconds on every frame.
  void SlowCallback(q17::CaptureModule* module) {
    const std::chrono::milliseconds delay(GetParam());
    module->RegisterCaptureDataCallbackFun(
        [this, delay](uint8_t*, size_t, const VideoCaptureCapability&, int64_t) -> int32_t {
          // Counted as it begins, so that a waiter that sees the count sees this frame in flight.
          in_callback_ = true;
          frames_++;
          std::this_thread::sleep_for(delay);
          in_callback_ = false;
          return 0;
        });
  }

  // Waits until frames flow back to back again and the streaming thread is inside the callback,
  // so that the measured call always meets a frame in flight and more queued behind it.
  void WaitUntilStreaming() {
    const long long seen = frames_.load();
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (frames_.load() < seen + 3 || !in_callback_.load()) {
      ASSERT_LT(Clock::now(), deadline) << "no frames";
      std::this_thread::yield();
    }
  }

  double BoundMs() const { return GetParam() + kGraphStopAllowanceMs; }

  void ExpectBounded(const char* what, const Latencies& l) {
    std::printf("%s with a %d ms callback: median %.2f ms, worst %.2f ms (bound %.0f ms)\n", what, GetParam(),
                l.median_ms, l.worst_ms, BoundMs());
    EXPECT_LE(l.worst_ms, BoundMs()) << what << " waited behind more than the frame in flight";
    // It did wait for the frame in flight.
    EXPECT_GE(l.median_ms, GetParam() * 0.25) << what << " did not wait for the frame in flight";
  }

  std::atomic<long long> frames_{0};
  std::atomic<bool> in_callback_{false};
};

TEST_P(StopLatencyTest, StopWaitsForTheFrameInFlightOnly) {
  Watchdog watchdog(std::chrono::seconds(60));
  q17::RefPtr<q17::CaptureModule> module = q17::CreateVideoCaptureDS(UniqueIdOf(BackToBackDevice()).c_str());
  ASSERT_TRUE(module);
  SlowCallback(module.get());
  std::vector<double> stops;
  for (int i = 0; i < kStopsPerCase; ++i) {
    watchdog.Phase("StartCapture " + std::to_string(i));
    ASSERT_EQ(0, module->StartCapture(kLarge));
    ASSERT_NO_FATAL_FAILURE(WaitUntilStreaming());
    watchdog.Phase("StopCapture " + std::to_string(i));
    const auto start = Clock::now();
    ASSERT_EQ(0, module->StopCapture());
    stops.push_back(Millis(Clock::now() - start).count());
    EXPECT_FALSE(in_callback_.load()) << "a frame still in the callback after StopCapture returned";
  }
  ExpectBounded("StopCapture", Summarise(stops));
}

TEST_P(StopLatencyTest, ReconfiguringARunningCaptureWaitsForTheFrameInFlightOnly) {
  Watchdog watchdog(std::chrono::seconds(60));
  q17::RefPtr<q17::CaptureModule> module = q17::CreateVideoCaptureDS(UniqueIdOf(BackToBackDevice()).c_str());
  ASSERT_TRUE(module);
  SlowCallback(module.get());
  ASSERT_EQ(0, module->StartCapture(kLarge));
  std::vector<double> reconfigurations;
  for (int i = 0; i < kStopsPerCase; ++i) {
    ASSERT_NO_FATAL_FAILURE(WaitUntilStreaming());
    watchdog.Phase("reconfiguring StartCapture " + std::to_string(i));
    const auto start = Clock::now();
    ASSERT_EQ(0, module->StartCapture(i % 2 == 0 ? kSmall : kLarge));
    reconfigurations.push_back(Millis(Clock::now() - start).count());
  }
  ASSERT_EQ(0, module->StopCapture());
  ExpectBounded("A reconfiguring StartCapture", Summarise(reconfigurations));
}

TEST_P(StopLatencyTest, DestroyingARunningCaptureWaitsForTheFrameInFlightOnly) {
  Watchdog watchdog(std::chrono::seconds(60));
  std::vector<double> destructions;
  for (int i = 0; i < kStopsPerCase / 2; ++i) {
    q17::RefPtr<q17::CaptureModule> module = q17::CreateVideoCaptureDS(UniqueIdOf(BackToBackDevice()).c_str());
    ASSERT_TRUE(module);
    SlowCallback(module.get());
    ASSERT_EQ(0, module->StartCapture(kLarge));
    ASSERT_NO_FATAL_FAILURE(WaitUntilStreaming());
    watchdog.Phase("destroying module " + std::to_string(i));
    const auto start = Clock::now();
    module.reset();
    destructions.push_back(Millis(Clock::now() - start).count());
    EXPECT_FALSE(in_callback_.load());
  }
  ExpectBounded("Destroying a running capture", Summarise(destructions));
}

// The host calls that take the capture lock while a capture runs: each waits for the frame in
// flight, never for the frames queued behind it, although the lock is not fair.
TEST_P(StopLatencyTest, HostCallsOnTheCaptureLockWaitForTheFrameInFlightOnly) {
  Watchdog watchdog(std::chrono::seconds(60));
  q17::RefPtr<q17::CaptureModule> module = q17::CreateVideoCaptureDS(UniqueIdOf(BackToBackDevice()).c_str());
  ASSERT_TRUE(module);
  SlowCallback(module.get());
  ASSERT_EQ(0, module->StartCapture(kLarge));
  const struct {
    const char* name;
    std::function<void()> call;
  } calls[] = {
      {"GetRequestedCapability",
       [&] {
         VideoCaptureCapability capability{};
         EXPECT_EQ(0, module->GetRequestedCapability(capability));
       }},
      {"SetFrameRotation", [&] { EXPECT_EQ(0, module->SetFrameRotation(90)); }},
      {"RegisterCaptureDataCallback", [&] { module->RegisterCaptureDataCallback(nullptr); }},
      {"DeregisterFrameSink", [&] { module->DeregisterFrameSink(); }},
  };
  for (const auto& c : calls) {
    std::vector<double> durations;
    for (int i = 0; i < kStopsPerCase; ++i) {
      ASSERT_NO_FATAL_FAILURE(WaitUntilStreaming());
      watchdog.Phase(std::string(c.name) + " " + std::to_string(i));
      const auto start = Clock::now();
      c.call();
      durations.push_back(Millis(Clock::now() - start).count());
    }
    ExpectBounded(c.name, Summarise(durations));
  }
  ASSERT_EQ(0, module->StopCapture());
}

INSTANTIATE_TEST_SUITE_P(CallbackMilliseconds, StopLatencyTest, ::testing::Values(1, 5, 20),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Callback" + std::to_string(info.param) + "ms";
                         });

}  // namespace
}  // namespace q17_test
