// The public header's named results, as a host meets them: each case sets up a simulated device
// (and a fault where one is needed), opens it through the plain entry points and checks that
// StartCapture or StopCapture answers the named constant.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "export/q17_video_capture.h"
#include "q17_testing/dshow_control.h"

namespace {

const char kUsbCameraId[] =
    "\\\\?\\usb#vid_1d6b&pid_0102&mi_00#6&2c8a1f3b&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
constexpr HRESULT kDeviceHeld = static_cast<HRESULT>(0x800705AA);

struct ResultCase {
  const char* name;
  bool deviceInUse;  // the USB camera is held by another program
  // Injected just before the call that is checked (for StopCapture: after a successful start).
  std::vector<q17_testing::Fault> faults;
  VideoCaptureCapability request;  // what StartCapture is asked for
  bool checkStop;                  // StopCapture's answer is checked, not StartCapture's
  int32_t expected;
};

void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }

// The USB camera with an IYUV mode added, a type the library lists but its sink does not take.
std::vector<q17_testing::DeviceDescription> DevicesFor(const ResultCase& c) {
  std::vector<q17_testing::DeviceDescription> devices = q17_testing::DefaultDevices();
  q17_testing::Mode iyuv;
  iyuv.format = q17_testing::PixelFormat::IYUV;
  iyuv.width = 320;
  iyuv.height = 240;
  devices[0].modes.push_back(iyuv);
  devices[0].in_use = c.deviceInUse;
  return devices;
}

const VideoCaptureCapability kYuy2 = {640, 480, 30, VideoType::YUY2, false};

const ResultCase kCases[] = {
    {"started", false, {}, kYuy2, false, Q17_CAPTURE_OK},
    {"stopped", false, {}, kYuy2, true, Q17_CAPTURE_OK},
    {"held by another program", true, {}, kYuy2, false, Q17_CAPTURE_DEVICE_IN_USE},
    {"refused to run", false, {{"graph", "Run", E_FAIL, -1, 1}}, kYuy2, false, Q17_CAPTURE_RUN_FAILED},
    {"refused to stop", false, {{"graph", "Stop", E_FAIL, -1, 1}}, kYuy2, true, Q17_CAPTURE_STOP_FAILED},
    {"no mode near a height of 0", false, {}, {640, 0, 30, VideoType::YUY2, false}, false,
     Q17_CAPTURE_NO_MATCHING_MODE},
    {"a mode the sink does not take", false, {}, {320, 240, 30, VideoType::IYUV, false}, false,
     Q17_CAPTURE_CONNECT_FAILED},
};

class ResultCodesTest : public testing::TestWithParam<ResultCase> {
 protected:
  void SetUp() override { q17_testing::ResetStandIn(); }
  void TearDown() override { q17_testing::ResetStandIn(); }
};

TEST_P(ResultCodesTest, StartAndStopAnswerTheNamedResult) {
  const ResultCase& c = GetParam();
  q17_testing::InstallDevices(DevicesFor(c));
  VideoCapture* capture = CreateVideoCaptureOBJ(kUsbCameraId);
  ASSERT_NE(capture, nullptr);
  auto injectFaults = [&] {
    for (const q17_testing::Fault& fault : c.faults) q17_testing::InjectFault(fault);
  };
  if (!c.checkStop) injectFaults();
  const int32_t started = capture->StartCapture(c.request);
  if (c.checkStop) {
    ASSERT_EQ(started, Q17_CAPTURE_OK);
    injectFaults();
    EXPECT_EQ(capture->StopCapture(), c.expected);
  } else {
    EXPECT_EQ(started, c.expected);
    capture->StopCapture();
  }
  q17_testing::ClearFaults();
  DestroyVideoCaptureOBJ(&capture);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResultCodesTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ResultCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p != '\0'; ++p) {
                             name += (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') ? *p : '_';
                           }
                           return name;
                         });

}  // namespace
