#include "report.h"

#include <gtest/gtest.h>

#include <string>

namespace q17_example {
namespace {

TEST(ExampleReport, StatisticsOfAFixedLengthCaptureWithAFile) {
  StatisticsSnapshot s;
  s.frames = 3;
  s.bytes = 3 * 921600;
  s.min_length = s.max_length = 921600;
  s.first_arrival_us = 10000;
  s.last_arrival_us = 110000;
  s.width = 640;
  s.height = -480;
  s.type = VideoType::RGB24;
  OutputSummary output{"x.raw", 2, 2 * 921600, 1, false, ""};
  EXPECT_EQ(FormatStatistics(s, &output),
            "  frames         3 (delivered as 640x480 RGB24, rows bottom-up)\n"
            "  frames/second  20.00\n"
            "  bytes/frame    921600\n"
            "  rejected       0\n"
            "  capture times  0 for every frame (the library hands over no capture time)\n"
            "  received       first at 0.010 s, last at 0.110 s\n"
            "  output         2 frames, 1843200 bytes to x.raw (1 frames past the size limit not written)\n");
}

TEST(ExampleReport, StatisticsOfVariableLengthFramesAndOfNone) {
  StatisticsSnapshot s;
  s.frames = 2;
  s.rejected = 1;
  s.bytes = 3000;
  s.min_length = 1000;
  s.max_length = 2000;
  s.width = 1280;
  s.height = 720;
  s.type = VideoType::MJPEG;
  const std::string text = FormatStatistics(s, nullptr);
  EXPECT_NE(text.find("  bytes/frame    1500 (from 1000 to 2000)\n  rejected       1\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("output"), std::string::npos);

  EXPECT_NE(text.find("  frames/second  unknown (fewer than 3 frames)\n"), std::string::npos) << text;

  EXPECT_EQ(FormatStatistics(StatisticsSnapshot{}, nullptr),
            "  frames         0\n  frames/second  unknown (fewer than 3 frames)\n  bytes/frame    0\n"
            "  rejected       0\n");
}

TEST(ExampleReport, CaptureTimesWhenTheLibraryHandsSomeOver) {
  StatisticsSnapshot s;
  s.frames = 3;
  s.first_capture_time = 0;
  s.last_capture_time = 900;
  s.any_capture_time = true;
  const std::string text = FormatStatistics(s, nullptr);
  EXPECT_NE(text.find("  capture times  first 0, last 900\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  frames/second  unknown (no time between the frames)\n"), std::string::npos) << text;
}

TEST(ExampleReport, AFailedOutputSaysWhy) {
  StatisticsSnapshot s;
  OutputSummary output{"/dev/full", 0, 0, 0, true, "No space left on device"};
  EXPECT_NE(FormatStatistics(s, &output).find(
                "  output         0 frames, 0 bytes to /dev/full (writing failed: No space left on device)\n"),
            std::string::npos);
}

TEST(ExampleReport, ModesAskedMatchedAndAdjusted) {
  const VideoCaptureCapability best = {640, 360, 30, VideoType::MJPEG, false};
  const VideoCaptureCapability started = {1280, 720, 30, VideoType::MJPEG, false};
  EXPECT_EQ(FormatAskedModes("640x360 30 fps YUY2", 4, best),
            "  requested      640x360 30 fps YUY2\n  best match     #4 640x360 30 fps MJPEG\n");
  EXPECT_EQ(FormatAdjustedMode(best, best), "  adjusted to    640x360 30 fps MJPEG (unchanged)\n");
  EXPECT_EQ(FormatAdjustedMode(best, started),
            "  adjusted to    1280x720 30 fps MJPEG (by the library's rules for the device)\n");
}

TEST(ExampleReport, ProgressLine) {
  StatisticsSnapshot s;
  s.frames = 31;
  s.bytes = 31 * 4;
  s.last_arrival_us = 1000000;
  EXPECT_EQ(FormatProgress(s, 1049999), "  frames 31  30.00 fps  4 bytes/frame  rejected 0  1.0 s");
  s.frames = 2;
  EXPECT_EQ(FormatProgress(s, 1049999), "  frames 2  -- fps  62 bytes/frame  rejected 0  1.0 s");
}

}  // namespace
}  // namespace q17_example
