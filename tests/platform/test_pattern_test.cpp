// The simulated devices' pictures and their sizes: every picture is exactly as long as its mode's
// frame size, whatever size a test installs (odd widths, zero, negative and huge sizes), and a
// picture goes into a sample buffer no further than the buffer's capacity.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "q17_sim/media_types.h"
#include "q17_sim/test_pattern.h"

namespace q17_testing {
namespace {

using q17sim::FrameBytes;
using q17sim::PixelFormat;
using q17sim::ScenePicture;

constexpr PixelFormat kEveryFormat[] = {PixelFormat::YUY2,  PixelFormat::UYVY,   PixelFormat::HDYC,
                                        PixelFormat::I420,  PixelFormat::IYUV,   PixelFormat::NV12,
                                        PixelFormat::RGB24, PixelFormat::RGB32,  PixelFormat::RGB565,
                                        PixelFormat::MJPEG, PixelFormat::DVSD,   PixelFormat::DVSL,
                                        PixelFormat::DVHD};

struct SizeCase {
  const char* name;
  PixelFormat format;
  int width, height;
  size_t bytes;
};

class FrameSizes : public ::testing::TestWithParam<SizeCase> {};

// The frame size of the mode, and a picture of exactly that many bytes (ASan sees any byte
// drawn past it).
TEST_P(FrameSizes, ThePictureIsAsLongAsTheFrame) {
  const SizeCase& c = GetParam();
  EXPECT_EQ(c.bytes, FrameBytes(c.format, c.width, c.height));
  EXPECT_EQ(c.bytes, ScenePicture(c.format, c.width, c.height).size());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FrameSizes,
    ::testing::Values(SizeCase{"Yuy2OddWidth", PixelFormat::YUY2, 641, 3, 641 * 3 * 2},
                      SizeCase{"Yuy2OnePixel", PixelFormat::YUY2, 1, 1, 2},
                      SizeCase{"UyvyOddWidth", PixelFormat::UYVY, 3, 2, 12},
                      SizeCase{"HdycOddWidth", PixelFormat::HDYC, 5, 1, 10},
                      SizeCase{"I420OddSizes", PixelFormat::I420, 3, 3, 9 + 2 * 4},
                      SizeCase{"Nv12OddSizes", PixelFormat::NV12, 5, 1, 5 + 2 * 3},
                      // Rows padded to 4 bytes.
                      SizeCase{"Rgb24PaddedRows", PixelFormat::RGB24, 642, 4, 1928 * 4},
                      SizeCase{"Rgb565PaddedRows", PixelFormat::RGB565, 3, 2, 16},
                      // A DV frame has its system's size, and fits any drawing of its header.
                      SizeCase{"DvOddWidth", PixelFormat::DVSD, 721, 480, 120000},
                      SizeCase{"DvPalOddWidth", PixelFormat::DVSL, 719, 576, 72000},
                      SizeCase{"DvNegative", PixelFormat::DVHD, -720, -480, 240000},
                      // Sizes whose products wrap 32 bits, or pass what a sample's length holds.
                      SizeCase{"Yuy2Huge", PixelFormat::YUY2, 65536, 65536, 0},
                      SizeCase{"Yuy2JustTooLarge", PixelFormat::YUY2, 32768, 32768, 0},
                      SizeCase{"Rgb24WidestRow", PixelFormat::RGB24, INT_MAX, 1, 0},
                      SizeCase{"Rgb32Huge", PixelFormat::RGB32, 46341, 46341, 0},
                      SizeCase{"I420Huge", PixelFormat::I420, INT_MAX, INT_MAX, 0},
                      SizeCase{"MjpegHuge", PixelFormat::MJPEG, 40000, 40000, 0}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// Zero and negative sizes have no picture in any format but DV (which has its fixed frame).
TEST(FrameSizes, ZeroAndNegativeSizesHaveNoPicture) {
  const int sizes[][2] = {{0, 480}, {640, 0}, {-640, 480}, {640, -480}, {-1, -1}, {INT_MIN, 2}, {2, INT_MIN}};
  for (PixelFormat format : kEveryFormat) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::to_string(static_cast<int>(format)) + ": " + std::to_string(size[0]) + "x" +
                   std::to_string(size[1]));
      const size_t bytes = FrameBytes(format, size[0], size[1]);
      if (q17sim::IsDv(format)) {
        EXPECT_GE(bytes, 60000u);
      } else {
        EXPECT_EQ(0u, bytes);
      }
      EXPECT_EQ(bytes, ScenePicture(format, size[0], size[1]).size());
    }
  }
}

// An odd-width packed row ends in the first half of its last pixel pair: luma then chroma
// (YUY2), chroma then luma (UYVY); the rows stay 2 x width bytes apart.
TEST(FrameSizes, AnOddWidthPackedRowEndsInHalfAPair) {
  const std::vector<uint8_t>& yuy2 = ScenePicture(PixelFormat::YUY2, 3, 8);
  const std::vector<uint8_t>& uyvy = ScenePicture(PixelFormat::UYVY, 3, 8);
  ASSERT_EQ(48u, yuy2.size());
  ASSERT_EQ(48u, uyvy.size());
  // Row 7 lies in the bars; its last pixel (x = 2) is bar 2 * 8 / 3 = 5 from the left: red.
  const size_t last = 7 * 6 + 4;
  EXPECT_EQ(81, yuy2[last]);
  EXPECT_EQ(90, yuy2[last + 1]);
  EXPECT_EQ(90, uyvy[last]);
  EXPECT_EQ(81, uyvy[last + 1]);
}

struct CopyCase {
  const char* name;
  size_t picture;
  long capacity;
  bool buffer;
  size_t copied;
};

class PictureCopies : public ::testing::TestWithParam<CopyCase> {};

// Into a guarded buffer of the capacity: never a byte past it, nothing without a buffer.
TEST_P(PictureCopies, StayInsideTheSampleBuffer) {
  const CopyCase& c = GetParam();
  std::vector<uint8_t> picture(c.picture);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i + 1);
  const size_t room = c.capacity > 0 ? static_cast<size_t>(c.capacity) : 0;
  std::vector<uint8_t> bytes(room + 16, 0xEE);
  EXPECT_EQ(c.copied, q17sim::CopyPicture(picture, c.buffer ? &bytes[8] : nullptr, c.capacity));
  for (size_t i = 0; i < bytes.size(); ++i) {
    const bool copied = i >= 8 && i < 8 + c.copied;
    EXPECT_EQ(copied ? static_cast<uint8_t>(i - 8 + 1) : 0xEE, bytes[i]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Capacities, PictureCopies,
                         ::testing::Values(CopyCase{"Whole", 24, 32, true, 24},
                                           CopyCase{"Exact", 24, 24, true, 24},
                                           CopyCase{"CutToTheBuffer", 24, 10, true, 10},
                                           CopyCase{"NoCapacity", 24, 0, true, 0},
                                           CopyCase{"NegativeCapacity", 24, -5, true, 0},
                                           CopyCase{"NoBuffer", 24, 32, false, 0},
                                           CopyCase{"EmptyPicture", 0, 32, true, 0}),
                         [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace q17_testing
