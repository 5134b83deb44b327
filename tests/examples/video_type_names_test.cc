#include "video_type_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

namespace q17_example {
namespace {

TEST(ExampleVideoTypeNames, EveryNameParsesBackInAnyLetterCase) {
  for (int32_t value = 0; value <= 15; ++value) {
    const VideoType type = static_cast<VideoType>(value);
    const std::string name = VideoTypeName(type);
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    VideoType parsed = VideoType::BGRA;
    ASSERT_TRUE(ParseVideoType(lower, &parsed)) << name;
    EXPECT_EQ(parsed, type) << name;
  }
  EXPECT_EQ(VideoTypeName(static_cast<VideoType>(16)), "type 16");
}

TEST(ExampleVideoTypeNames, OtherTextsAreRefused) {
  VideoType parsed = VideoType::I420;
  for (const char* text : {"", "YUY", "YUY22", "MJPG", "type 9", "9"}) {
    EXPECT_FALSE(ParseVideoType(text, &parsed)) << text;
  }
  EXPECT_EQ(parsed, VideoType::I420);
}

struct LengthCase {
  VideoType type;
  int64_t width;
  int64_t height;
  uint64_t length;
};
void PrintTo(const LengthCase& c, std::ostream* os) {
  *os << "type " << static_cast<int>(c.type) << " " << c.width << "x" << c.height;
}

class ExampleExpectedLength : public testing::TestWithParam<LengthCase> {};

TEST_P(ExampleExpectedLength, OfOneFrame) {
  EXPECT_EQ(ExpectedFrameLength(GetParam().type, GetParam().width, GetParam().height), GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(Table, ExampleExpectedLength,
                         testing::Values(LengthCase{VideoType::I420, 640, 480, 460800},
                                         LengthCase{VideoType::I420, 3, 3, 17}, LengthCase{VideoType::I420, 1, 1, 3},
                                         LengthCase{VideoType::NV12, 641, 361, 347603},
                                         LengthCase{VideoType::YUY2, 640, 480, 614400},
                                         LengthCase{VideoType::RGB24, 640, 480, 921600},
                                         LengthCase{VideoType::ARGB, 640, 480, 1228800},
                                         LengthCase{VideoType::MJPEG, 640, 480, 0},
                                         LengthCase{VideoType::Unknown, 640, 480, 0},
                                         LengthCase{static_cast<VideoType>(16), 640, 480, 0},
                                         LengthCase{VideoType::YUY2, -2, 480, 0},
                                         // Far beyond 32 bits, without wrapping.
                                         LengthCase{VideoType::ARGB, 65536, 65536, 17179869184ull}));

}  // namespace
}  // namespace q17_example
