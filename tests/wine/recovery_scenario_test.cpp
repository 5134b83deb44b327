// Recovery on the same VideoCapture after a start or stop that the device refused: a device that
// another program holds and then releases, one that fails to stop once and one that fails to run
// once. While the cause lasts the start answers its error; once it has passed, the next start on
// the same object delivers frames, without a new object.
#include <chrono>
#include <string>
#include <thread>

#include <windows.h>

#include "q17_sim/faults.h"
#include "scenario_fixture.h"

namespace q17_wine {
namespace {

using q17sim::DeviceDescription;
using q17sim::PixelFormat;

constexpr HRESULT kInUse = static_cast<HRESULT>(0x800705AA);

class RecoveryScenario : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    q17sim::ClearFaults();
    UseDevices({device_});
  }
  void TearDown() override {
    q17sim::ClearFaults();
    VideoCapture::Destroy(capture_);
    ScenarioTest::TearDown();
  }
  void Open() {
    capture_ = VideoCapture::Create(UniqueIdOf(device_).c_str());
    ASSERT_NE(nullptr, capture_);
    capture_->RegisterCaptureCallback(&receiver_);
  }
  // Whether frames that arrive from now on reach the host.
  bool NewFramesArrive() { return receiver_.WaitForFrames(receiver_.Count() + 2, 20000); }
  // Starts in the mode, sees frames arrive and stops.
  void CaptureOnce(const VideoCaptureCapability& mode) {
    ASSERT_EQ(0, capture_->StartCapture(mode));
    EXPECT_TRUE(capture_->CaptureStarted());
    EXPECT_TRUE(NewFramesArrive()) << "a start answered 0 without frames";
    EXPECT_EQ(0, capture_->StopCapture());
  }

  const DeviceDescription device_ = OneModeDevice("recovering", PixelFormat::YUY2, 640, 480);
  const std::string object_ = "device:" + device_.key;
  const VideoCaptureCapability mode_ = {640, 480, 30, VideoType::YUY2, false};
  const VideoCaptureCapability other_mode_ = {320, 240, 30, VideoType::YUY2, false};
  FrameReceiver receiver_{1};
  VideoCapture* capture_ = nullptr;
};

// Held by another program, the device answers 0x800705AA to Pause and Run: it opens, and every
// start answers -666, in any mode. Released, it captures on the same object in both modes.
TEST_F(RecoveryScenario, AnOccupiedDeviceCapturesOnTheSameObjectOnceReleased) {
  q17sim::InjectFault({object_, "Pause", kInUse});
  q17sim::InjectFault({object_, "Run", kInUse});
  ASSERT_NO_FATAL_FAILURE(Open());
  for (const VideoCaptureCapability& mode : {mode_, mode_, other_mode_, mode_}) {
    EXPECT_EQ(-666, capture_->StartCapture(mode)) << mode.width << "x" << mode.height;
    EXPECT_FALSE(capture_->CaptureStarted());
  }
  EXPECT_EQ(0, receiver_.Count());

  q17sim::ClearFaults();  // the other program lets the device go
  ASSERT_NO_FATAL_FAILURE(CaptureOnce(mode_));
  ASSERT_NO_FATAL_FAILURE(CaptureOnce(other_mode_));
  ASSERT_NO_FATAL_FAILURE(CaptureOnce(mode_));
}

// The device refuses to stop once: StopCapture answers -8, and the next start in the same mode
// captures again.
TEST_F(RecoveryScenario, AOneTimeStopFailureIsRecoveredInTheSameMode) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_EQ(0, capture_->StartCapture(mode_));
  ASSERT_TRUE(NewFramesArrive());
  q17sim::InjectFault({object_, "Stop", E_FAIL, -1, 1});
  EXPECT_EQ(-8, capture_->StopCapture());
  ASSERT_NO_FATAL_FAILURE(CaptureOnce(mode_));
  ASSERT_NO_FATAL_FAILURE(CaptureOnce(mode_));
}

// The device refuses to run once. The stand-in's graph reports it (-7); Wine's graph answers
// S_OK after a filter's Run failed, so there the start answers 0 and no frame comes until the
// capture is stopped. Either way the next start in the same mode captures.
TEST_F(RecoveryScenario, AOneTimeRunFailureIsRecoveredInTheSameMode) {
  ASSERT_NO_FATAL_FAILURE(Open());
  q17sim::InjectFault({object_, "Run", E_FAIL, -1, 1});
#ifdef _WIN32
  EXPECT_EQ(0, capture_->StartCapture(mode_));
#else
  EXPECT_EQ(-7, capture_->StartCapture(mode_));
#endif
  EXPECT_EQ(0, capture_->StopCapture());
  ASSERT_NO_FATAL_FAILURE(CaptureOnce(mode_));
}

}  // namespace
}  // namespace q17_wine
