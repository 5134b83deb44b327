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
  OutputSummary output{"x.raw", 2, 2 * 921600, 1, false};
  EXPECT_EQ(FormatStatistics(s, &output),
            "  frames         3 (delivered as 640x480 RGB24, rows bottom-up)\n"
            "  frames/second  20.00\n"
            "  bytes/frame    921600\n"
            "  rejected       0\n"
            "  capture times  first 0, last 0\n"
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

  EXPECT_EQ(FormatStatistics(StatisticsSnapshot{}, nullptr),
            "  frames         0\n  frames/second  0.00\n  bytes/frame    0\n  rejected       0\n");
}

TEST(ExampleReport, ProgressLine) {
  StatisticsSnapshot s;
  s.frames = 31;
  s.bytes = 31 * 4;
  s.last_arrival_us = 1000000;
  EXPECT_EQ(FormatProgress(s, 1049999), "  frames 31  30.00 fps  4 bytes/frame  rejected 0  1.0 s");
}

}  // namespace
}  // namespace q17_example
