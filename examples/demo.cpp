// A small host program that drives the library as an application would. The device backend is
// not there yet, so it shows what the library already does: each pixel format with its
// four-character code and frame size, and the frame intake of a capture module fed with
// generated frames: length check, conversion to I420 (rotated when asked), delivery to the frame
// sink and the raw-data callback.
#include <cstdio>
#include <vector>

#include "api/video/frame_sink.h"
#include "api/video/video_frame.h"
#include "base/reference_counted.h"
#include "modules/video_capture/video_capture_impl.h"
#include "pixel_format/video_type.h"

namespace {

const char* const kNames[] = {"Unknown", "I420",   "IYUV", "RGB24", "ABGR", "ARGB",
                              "ARGB4444", "RGB565", "ARGB1555", "YUY2", "YV12", "UYVY",
                              "MJPEG",   "NV21",   "NV12", "BGRA"};

void PrintFormats() {
  std::printf("%-9s %-5s %s\n", "format", "code", "bytes at 640x480");
  for (int value = 0; value <= 15; ++value) {
    const auto type = static_cast<q17::VideoType>(value);
    const uint32_t code = q17::VideoTypeToFourCC(type);
    char text[5] = "any ";
    if (code != q17::kAnyFourCC) {
      for (int i = 0; i < 4; ++i) text[i] = static_cast<char>((code >> (8 * i)) & 0xFF);
    }
    std::printf("%-9s %-5s %u\n", kNames[value], text, q17::FrameByteSize(type, 640, 480));
  }
}

// A capture module without a device: the demo feeds its frames itself.
class DemoCapture : public q17::VideoCaptureImpl {
 public:
  DemoCapture() { SetDeviceId("demo"); }
};

class PrintingSink : public q17::FrameSink {
 public:
  void OnCapturedFrame(const q17::CapturedFrame& frame) override {
    const q17::RefPtr<q17::I420FrameBuffer> buffer = frame.GetFrameBuffer();
    std::printf("  sink: I420 %dx%d (strides %d/%d/%d), rotation tag %d, Y/U/V at the top left %u/%u/%u\n",
                buffer->Width(), buffer->Height(), buffer->YStride(), buffer->UStride(), buffer->VStride(),
                frame.rotation(), buffer->YPlane()[0], buffer->UPlane()[0], buffer->VPlane()[0]);
  }
};

// A 640x480 YUY2 frame: a white top half over a blue bottom half.
std::vector<uint8_t> MakeYuy2Frame(int width, int height) {
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; x += 2) {
      uint8_t* p = &frame[(static_cast<size_t>(y) * width + x) * 2];
      const bool top = y < height / 2;
      p[0] = p[2] = top ? 235 : 41;   // Y
      p[1] = top ? 128 : 240;         // U
      p[3] = top ? 128 : 110;         // V
    }
  }
  return frame;
}

}  // namespace

int main() {
  PrintFormats();

  q17::RefPtr<q17::CaptureModule> module(new q17::ReferenceCounted<DemoCapture>());
  auto* capture = static_cast<DemoCapture*>(module.get());
  PrintingSink sink;
  capture->RegisterCaptureDataCallback(&sink);
  int delivered = 0;
  capture->RegisterCaptureDataCallbackFun(
      [&delivered](uint8_t*, size_t length, const q17::VideoCaptureCapability& capability, int64_t) {
        ++delivered;
        std::printf("  callback: %zu raw bytes, %dx%d type %d\n", length, capability.width, capability.height,
                    static_cast<int>(capability.type));
        return 0;
      });

  std::vector<uint8_t> frame = MakeYuy2Frame(640, 480);
  const q17::VideoCaptureCapability yuy2{640, 480, 30, q17::VideoType::YUY2, false};

  std::printf("\nA YUY2 640x480 frame:\n");
  std::printf("  answer %d\n", capture->IncomingFrame(frame.data(), frame.size(), yuy2, 0));

  std::printf("The same frame, rotated 90 degrees by the library:\n");
  capture->SetFrameRotation(90);
  capture->SetRotationApplied(true);
  std::printf("  answer %d\n", capture->IncomingFrame(frame.data(), frame.size(), yuy2, 0));

  std::printf("The same frame, only tagged with 90 degrees:\n");
  capture->SetRotationApplied(false);
  std::printf("  answer %d\n", capture->IncomingFrame(frame.data(), frame.size(), yuy2, 0));

  std::printf("A frame one byte short (rejected, nothing delivered):\n");
  std::printf("  answer %d\n", capture->IncomingFrame(frame.data(), frame.size() - 1, yuy2, 0));

  std::printf("\n%d of 4 frames reached the host's callback\n", delivered);
  return 0;
}
