// One capture mode: frame size, frame rate, pixel format and interlacing.
#pragma once

#include <cstdint>

#include "pixel_format/video_type.h"

namespace q17 {

// Crosses the exported interface by value: the field order and widths are fixed.
struct VideoCaptureCapability {
  int32_t width;
  int32_t height;  // negative only for bottom-up rows in the capability that travels with a frame
  int32_t fps;
  VideoType type;
  bool isInterlaced;
};

}  // namespace q17
