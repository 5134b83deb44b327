// A small host program that drives the library as an application would. The capture path is not
// there yet, so it shows what the library already does: each pixel format with its
// four-character code and the size of a 640 x 480 frame, and one converted-frame buffer.
#include <cstdio>

#include "api/video/i420_frame_buffer.h"
#include "api/video/video_frame.h"
#include "base/clock.h"
#include "pixel_format/video_type.h"

namespace {

const char* const kNames[] = {"Unknown", "I420",   "IYUV", "RGB24", "ABGR", "ARGB",
                              "ARGB4444", "RGB565", "ARGB1555", "YUY2", "YV12", "UYVY",
                              "MJPEG",   "NV21",   "NV12", "BGRA"};

void PrintFourCC(uint32_t code) {
  if (code == q17::kAnyFourCC) {
    std::printf("(any)");
    return;
  }
  for (int i = 0; i < 4; ++i) std::putchar(static_cast<int>((code >> (8 * i)) & 0xFF));
  std::printf(" ");
}

}  // namespace

int main() {
  std::printf("%-9s %-5s %s\n", "format", "code", "bytes at 640x480");
  for (int value = 0; value <= 15; ++value) {
    const auto type = static_cast<q17::VideoType>(value);
    std::printf("%-9s ", kNames[value]);
    PrintFourCC(q17::VideoTypeToFourCC(type));
    std::printf(" %u\n", q17::FrameByteSize(type, 640, 480));
  }

  auto buffer = q17::CreateI420FrameBuffer(640, 480, 640, 320, 320);
  const q17::CapturedFrame frame =
      q17::CapturedFrameBuilder().SetBuffer(buffer).SetTimestampMillis(q17::ClockMillis()).SetRotation(90).Build();
  std::printf("\nI420 frame %dx%d, strides %d/%d/%d, rotation tag %d, timestamp %lld us\n", frame.width(),
              frame.height(), buffer->YStride(), buffer->UStride(), buffer->VStride(), frame.rotation(),
              static_cast<long long>(frame.timestamp_us()));
  return 0;
}
