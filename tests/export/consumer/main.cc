// Lists the video input devices through the installed public header and library.
#include <q17_video_capture.h>

#include <cstdio>

namespace {
// The device information stays with the host until it exits.
VideoCapture::DeviceInfo* g_deviceInfo = nullptr;
}  // namespace

int main() {
  g_deviceInfo = CreateDeviceInfoOBJ();
  const int32_t count = g_deviceInfo->DeviceCount();
  std::printf("devices: %d\n", static_cast<int>(count));
  for (int32_t i = 0; i < count; ++i) {
    char name[256];
    char id[1024];
    char product[256];
    if (g_deviceInfo->GetDeviceEntry(static_cast<uint32_t>(i), name, sizeof name, id, sizeof id, product,
                                     sizeof product) == 0) {
      std::printf("%s\n", name);
    }
  }
  return count > 0 ? 0 : 1;
}
