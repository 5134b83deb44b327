// The exported abstract class's own members and the two release entry points: everything that
// needs no capture module. They are defined here, in the library, so that the DLL exports them
// together with the class's virtual table.
#include "export/q17_video_capture.h"

VideoCapture::VideoCapture() {}

VideoCapture::VideoCapture(const VideoCapture& other) {}

VideoCapture& VideoCapture::operator=(const VideoCapture& other) { return *this; }

VideoCapture::~VideoCapture() {}

void VideoCapture::Destroy(VideoCapture*& capture) {
  if (capture != nullptr) delete capture;
  capture = nullptr;
}

extern "C" {

// A null address holds no pointer: there is nothing to destroy or clear.
void DestroyVideoCaptureOBJ(VideoCapture** capture) {
  if (capture != nullptr) VideoCapture::Destroy(*capture);
}

// Hosts may hold other copies of the pointer, so the object stays alive.
void DestroyDeviceInfoOBJ(VideoCapture::DeviceInfo** deviceInfo) {
  if (deviceInfo != nullptr) *deviceInfo = nullptr;
}

}  // extern "C"
