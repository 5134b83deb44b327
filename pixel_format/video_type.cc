/*
 * Maps each pixel format to two facts: the byte size of a frame and the four-character code the
 * converter uses. Both public functions are pure switches over VideoType, share no state and can
 * be called in any order. A value outside the enumeration matches no case and falls through to the
 * last return.
 */
#include "pixel_format/video_type.h"

namespace q17 {
namespace {

constexpr uint32_t FourCC(char a, char b, char c, char d) {
  // Each char passes through uint8_t first, so a negative char cannot sign-extend into the higher
  // bytes. The first letter lands in the lowest byte: I420 gives 0x30323449.
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
         static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

}  // namespace

uint32_t FrameByteSize(VideoType type, int32_t width, int32_t height) {
  // 32-bit arithmetic throughout, as the converter's callers expect; lengths that do not fit are
  // outside the supported range. Unsigned to keep the wrap defined.
  const uint32_t w = static_cast<uint32_t>(width);
  const uint32_t h = static_cast<uint32_t>(height);
  switch (type) {
    case VideoType::I420:
    case VideoType::IYUV:
    case VideoType::YV12:
    case VideoType::NV21:
    case VideoType::NV12:
      // A full luma plane plus two quarter-size chroma planes, with odd sizes rounded up. For 5x3
      // that is 15 + 2 * 6 = 27 bytes.
      return w * h + ((h + 1) >> 1) * ((w + 1) & ~1u);
    case VideoType::RGB24:
      // Rows are counted without padding, so 5x3 gives 45 bytes.
      return 3 * w * h;
    case VideoType::ABGR:  // same layout width as ARGB and BGRA
    case VideoType::ARGB:
    case VideoType::BGRA:
      return 4 * w * h;
    case VideoType::ARGB4444:
    case VideoType::RGB565:
    case VideoType::ARGB1555:
    case VideoType::YUY2:
    case VideoType::UYVY:
      return 2 * w * h;
    case VideoType::Unknown:
    case VideoType::MJPEG:
      return 0;
  }
  // Reached only by values outside the enumeration, since each enumerator returns above.
  return 0;
}

uint32_t VideoTypeToFourCC(VideoType type) {
  switch (type) {
    case VideoType::I420: return FourCC('I', '4', '2', '0');
    case VideoType::IYUV: return FourCC('Y', 'V', '1', '2');  // the code of YV12, as the converter knows it
    case VideoType::RGB24: return FourCC('2', '4', 'B', 'G');
    case VideoType::ABGR: return FourCC('A', 'B', 'G', 'R');
    case VideoType::ARGB: return FourCC('A', 'R', 'G', 'B');
    case VideoType::ARGB4444: return FourCC('R', '4', '4', '4');
    case VideoType::RGB565: return FourCC('R', 'G', 'B', 'P');
    case VideoType::ARGB1555: return FourCC('R', 'G', 'B', 'O');
    case VideoType::YUY2: return FourCC('Y', 'U', 'Y', '2');
    case VideoType::YV12: return FourCC('Y', 'V', '1', '2');
    case VideoType::UYVY: return FourCC('U', 'Y', 'V', 'Y');
    case VideoType::MJPEG: return FourCC('M', 'J', 'P', 'G');
    case VideoType::NV21: return FourCC('N', 'V', '2', '1');
    case VideoType::NV12: return FourCC('N', 'V', '1', '2');
    case VideoType::BGRA: return FourCC('B', 'G', 'R', 'A');
    case VideoType::Unknown: break;
  }
  return kAnyFourCC;
}

}  // namespace q17
