// Includes the public header first and alone, as a host does, and implements the callback a host
// implements: the build fails if the header needs anything it does not include itself.
#include "q17_video_capture.h"

namespace {

class HostCallback : public RawFrameCallback {
 public:
  int32_t OnCaptureData(uint8_t* data, size_t length, const VideoCaptureCapability& capability,
                        int64_t captureTime) override {
    return 0;
  }
};

}  // namespace

void q17_public_header_check(VideoCapture* capture, HWND window) {
  static HostCallback callback;
  capture->RegisterCaptureCallback(&callback);
  capture->CheckIfHasCrossbarBoxAndShow(capture->CurrentDeviceId(), false, window);
}
