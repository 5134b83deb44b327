// The exported capability record and the library's own one have the same fields in the same
// order; the wrappers copy them field by field across the boundary.
#pragma once

#include <cstddef>

#include "export/q17_video_capture.h"
#include "pixel_format/video_capture_capability.h"

namespace q17 {

// Stops the build when the sizes or the offsets of the last two fields drift apart. A field added
// to one record must be added to the other and to both functions below.
static_assert(sizeof(::VideoCaptureCapability) == sizeof(VideoCaptureCapability) &&
                  offsetof(::VideoCaptureCapability, type) == offsetof(VideoCaptureCapability, type) &&
                  offsetof(::VideoCaptureCapability, isInterlaced) ==
                      offsetof(VideoCaptureCapability, isInterlaced),
              "the exported capability record must match the library's");
// The functions below carry the type across as a bare number, so a format must have the same value
// on both sides. Four values spread over the range are compared here.
static_assert(static_cast<int32_t>(::VideoType::I420) == static_cast<int32_t>(VideoType::I420) &&
                  static_cast<int32_t>(::VideoType::YUY2) == static_cast<int32_t>(VideoType::YUY2) &&
                  static_cast<int32_t>(::VideoType::MJPEG) == static_cast<int32_t>(VideoType::MJPEG) &&
                  static_cast<int32_t>(::VideoType::BGRA) == static_cast<int32_t>(VideoType::BGRA),
              "the exported pixel-format values must match the library's");

// Inside this namespace the plain name means the library's record, and the leading :: means the
// exported one. A type number without a name of its own passes through unchanged.
inline ::VideoCaptureCapability ToExportedCapability(const VideoCaptureCapability& capability) {
  ::VideoCaptureCapability exported;
  exported.width = capability.width;
  exported.height = capability.height;
  exported.fps = capability.fps;
  exported.type = static_cast<::VideoType>(capability.type);
  exported.isInterlaced = capability.isInterlaced;
  return exported;
}

// The reverse direction, used for requests coming from the host.
inline VideoCaptureCapability ToModuleCapability(const ::VideoCaptureCapability& capability) {
  VideoCaptureCapability module;
  module.width = capability.width;
  module.height = capability.height;
  module.fps = capability.fps;
  module.type = static_cast<VideoType>(capability.type);
  module.isInterlaced = capability.isInterlaced;
  return module;
}

}  // namespace q17
