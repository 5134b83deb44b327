// Names of the pixel formats, for the command line and the listings.
#pragma once

#include <cstdint>
#include <string>

#include "q17_video_capture.h"

namespace q17_example {

// "I420", "YUY2", ...; "any" for Unknown; "type <n>" for a value outside the enumeration.
std::string VideoTypeName(VideoType type);

// Accepts the names above in any letter case ("any" for Unknown); false for anything else.
bool ParseVideoType(const std::string& text, VideoType* type);

// The names a user can give, separated by blanks.
std::string VideoTypeNameList();

// Bytes one frame of the format takes at width x height; 0 for a format without a fixed length
// (MJPEG, Unknown) and for a negative size. The caller passes the absolute value of a
// bottom-up height.
uint64_t ExpectedFrameLength(VideoType type, int64_t width, int64_t height);

}  // namespace q17_example
