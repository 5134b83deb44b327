// Pixel formats of captured frames, their four-character codes and their frame sizes.
#pragma once

#include <cstdint>

namespace q17 {

// The values are part of the exported interface: do not reorder.
enum class VideoType : int32_t {
  Unknown = 0,
  I420 = 1,
  IYUV = 2,
  RGB24 = 3,
  ABGR = 4,
  ARGB = 5,
  ARGB4444 = 6,
  RGB565 = 7,
  ARGB1555 = 8,
  YUY2 = 9,
  YV12 = 10,
  UYVY = 11,
  MJPEG = 12,
  NV21 = 13,
  NV12 = 14,
  BGRA = 15,
};

// The converter's code for "any format", which it rejects.
constexpr uint32_t kAnyFourCC = 0xFFFFFFFFu;

// Expected byte length of one frame; 0 where the format has no fixed length (MJPEG, Unknown,
// values outside the enumeration). The caller passes the absolute value of a bottom-up height.
uint32_t FrameByteSize(VideoType type, int32_t width, int32_t height);

// The converter's four-character code of the format; kAnyFourCC outside 1..15.
uint32_t VideoTypeToFourCC(VideoType type);

}  // namespace q17
