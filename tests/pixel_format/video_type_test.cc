#include "pixel_format/video_type.h"

#include <gtest/gtest.h>

namespace q17 {
namespace {

struct SizeCase {
  VideoType type;
  int32_t width;
  int32_t height;
  uint32_t bytes;
};

TEST(FrameByteSizeTest, MatchesTheLayoutOfEachFormat) {
  const SizeCase cases[] = {
      {VideoType::I420, 640, 480, 460800},  {VideoType::I420, 3, 3, 17},
      {VideoType::I420, 1, 1, 3},           {VideoType::NV12, 641, 361, 347603},
      {VideoType::IYUV, 640, 480, 460800},  {VideoType::YV12, 2, 2, 6},
      {VideoType::NV21, 5, 1, 11},          {VideoType::YUY2, 640, 480, 614400},
      {VideoType::UYVY, 640, 480, 614400},  {VideoType::RGB565, 2, 3, 12},
      {VideoType::ARGB4444, 2, 3, 12},      {VideoType::ARGB1555, 2, 3, 12},
      {VideoType::RGB24, 640, 480, 921600}, {VideoType::ARGB, 640, 480, 1228800},
      {VideoType::BGRA, 640, 480, 1228800}, {VideoType::ABGR, 640, 480, 1228800},
      {VideoType::MJPEG, 640, 480, 0},      {VideoType::MJPEG, 1, 1, 0},
      {VideoType::Unknown, 640, 480, 0},    {static_cast<VideoType>(16), 640, 480, 0},
      {static_cast<VideoType>(-1), 640, 480, 0},
      {VideoType::I420, 0, 480, 240 * 0},   {VideoType::YUY2, 0, 0, 0},
  };
  for (const SizeCase& c : cases) {
    EXPECT_EQ(c.bytes, FrameByteSize(c.type, c.width, c.height))
        << "type " << static_cast<int>(c.type) << " " << c.width << "x" << c.height;
  }
}

TEST(VideoTypeToFourCCTest, AnswersTheConverterCodes) {
  const struct {
    VideoType type;
    const char* code;
  } cases[] = {
      {VideoType::I420, "I420"},     {VideoType::IYUV, "YV12"},  {VideoType::RGB24, "24BG"},
      {VideoType::ABGR, "ABGR"},     {VideoType::ARGB, "ARGB"},  {VideoType::ARGB4444, "R444"},
      {VideoType::RGB565, "RGBP"},   {VideoType::ARGB1555, "RGBO"}, {VideoType::YUY2, "YUY2"},
      {VideoType::YV12, "YV12"},     {VideoType::UYVY, "UYVY"},  {VideoType::MJPEG, "MJPG"},
      {VideoType::NV21, "NV21"},     {VideoType::NV12, "NV12"},  {VideoType::BGRA, "BGRA"},
  };
  for (const auto& c : cases) {
    const uint32_t expected = static_cast<uint32_t>(static_cast<uint8_t>(c.code[0])) |
                              static_cast<uint32_t>(static_cast<uint8_t>(c.code[1])) << 8 |
                              static_cast<uint32_t>(static_cast<uint8_t>(c.code[2])) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(c.code[3])) << 24;
    EXPECT_EQ(expected, VideoTypeToFourCC(c.type)) << c.code;
  }
  EXPECT_EQ(0x30323449u, VideoTypeToFourCC(VideoType::I420));
}

TEST(VideoTypeToFourCCTest, ValuesOutsideTheEnumerationHaveTheAnyCode) {
  for (int value : {0, 16, 17, -1, -100}) {
    EXPECT_EQ(0xFFFFFFFFu, VideoTypeToFourCC(static_cast<VideoType>(value))) << value;
  }
}

}  // namespace
}  // namespace q17
