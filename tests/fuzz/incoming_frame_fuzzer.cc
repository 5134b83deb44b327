// The frame intake with any declared capability, length and bytes. The bytes end where a
// page that cannot be read begins, so that reading one byte past them faults even in code
// that the address sanitizer does not see (the converter and the JPEG decoder).
//
// Input: a 16-byte head, then the frame's bytes (their number is the length handed over).
//   [0..3]   width, little-endian, signed
//   [4..7]   height, little-endian, signed
//   [8]      type: the pixel format of that value when it is one (0 to 15), else the value
//            itself as an unknown type
//   [9]      bit 0: rotation applied; bits 1-2: 0, 90, 180 or 270 degrees; bit 3: the angle
//            is 45 instead; bit 4: interlaced
//   [10..13] fps, little-endian, signed
//   [14..15] unused
//   [16..]   the bytes
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "api/video/frame_sink.h"
#include "api/video/i420_frame_buffer.h"
#include "base/reference_counted.h"
#include "modules/video_capture/video_capture_impl.h"

namespace {

using q17::VideoCaptureCapability;
using q17::VideoType;

constexpr size_t kHeadSize = 16;
// Pictures above this many pixels are left out: their buffers would cost the fuzzer more time
// than they add (the intake's size limits are tested apart).
constexpr int64_t kMaxFuzzedPixels = int64_t{1} << 24;

void Check(bool holds) {
  if (!holds) std::abort();
}

class FuzzCapture : public q17::VideoCaptureImpl {
 public:
  int32_t Feed(uint8_t* data, size_t length, const VideoCaptureCapability& capability) {
    return IncomingFrame(data, length, capability, 0);
  }
};

// Reads every byte of every plane of every converted frame.
class ReadingSink : public q17::FrameSink {
 public:
  void OnCapturedFrame(const q17::CapturedFrame& frame) override {
    const q17::RefPtr<q17::I420FrameBuffer> buffer = frame.GetFrameBuffer();
    Check(buffer.get() != nullptr);
    const int width = buffer->Width(), height = buffer->Height();
    Check(width == expectedWidth && height == expectedHeight);
    Touch(buffer->YPlane(), buffer->YStride(), width, height);
    Touch(buffer->UPlane(), buffer->UStride(), buffer->ChromaPlaneWidth(), buffer->ChromaPlaneHeight());
    Touch(buffer->VPlane(), buffer->VStride(), buffer->ChromaPlaneWidth(), buffer->ChromaPlaneHeight());
    ++frames;
  }
  void Touch(const uint8_t* plane, int stride, int width, int height) {
    Check(plane != nullptr);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) sum += plane[static_cast<size_t>(y) * stride + x];
    }
  }
  int expectedWidth = 0, expectedHeight = 0;
  volatile unsigned sum = 0;
  long frames = 0;
};

uint32_t ReadLE32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// One mapping for every input: room for the largest input, then a page that cannot be touched.
class GuardedBuffer {
 public:
  // Bytes that end exactly at the guard page.
  uint8_t* Place(const uint8_t* data, size_t size) {
    if (size > capacity_) Grow(size);
    uint8_t* start = guard_ - size;
    if (size != 0) std::memcpy(start, data, size);
    return start;
  }

 private:
  void Grow(size_t size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    if (base_ != nullptr) munmap(base_, mapped_);
    capacity_ = (size + page - 1) / page * page;
    mapped_ = capacity_ + page;
    void* base = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    Check(base != MAP_FAILED);
    base_ = static_cast<uint8_t*>(base);
    guard_ = base_ + capacity_;
    Check(mprotect(guard_, page, PROT_NONE) == 0);
  }

  uint8_t* base_ = nullptr;
  uint8_t* guard_ = nullptr;
  size_t capacity_ = 0;
  size_t mapped_ = 0;
};

GuardedBuffer g_frameBytes;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeadSize) return 0;
  VideoCaptureCapability capability;
  capability.width = static_cast<int32_t>(ReadLE32(data));
  capability.height = static_cast<int32_t>(ReadLE32(data + 4));
  capability.type = static_cast<VideoType>(data[8]);
  capability.isInterlaced = (data[9] & 0x10) != 0;
  capability.fps = static_cast<int32_t>(ReadLE32(data + 10));
  const int64_t absHeight = capability.height < 0 ? -int64_t{capability.height} : capability.height;
  if (capability.width > 0 && capability.width * absHeight > kMaxFuzzedPixels) return 0;

  static q17::RefPtr<FuzzCapture> capture(new q17::ReferenceCounted<FuzzCapture>());
  static ReadingSink sink;
  static bool registered = false;
  if (!registered) {
    capture->RegisterCaptureDataCallback(&sink);
    registered = true;
  }
  static const int32_t kAngles[] = {0, 90, 180, 270};
  const bool applied = (data[9] & 1) != 0;
  const int32_t angle = (data[9] & 8) != 0 ? 45 : kAngles[(data[9] >> 1) & 3];
  capture->SetRotationApplied(applied);
  capture->SetFrameRotation(angle);
  // The converted picture: the declared size, its sides swapped by an applied quarter turn.
  const bool swapped = applied && (angle == 90 || angle == 270);
  sink.expectedWidth = static_cast<int>(swapped ? absHeight : capability.width);
  sink.expectedHeight = static_cast<int>(swapped ? capability.width : absHeight);

  const size_t length = size - kHeadSize;
  uint8_t* bytes = g_frameBytes.Place(data + kHeadSize, length);
  // The callback reads the raw bytes it is handed, all of them.
  size_t seen = 0;
  bool called = false;
  capture->RegisterCaptureDataCallbackFun(
      [&](uint8_t* frame, size_t frameLength, const VideoCaptureCapability& info, int64_t time) {
        unsigned sum = 0;
        for (size_t i = 0; i < frameLength; ++i) sum += frame[i];
        sink.sum = sink.sum + sum;
        seen = frameLength;
        called = true;
        Check(frame == bytes && time == 0);
        Check(info.width == capability.width && info.height == capability.height && info.fps == capability.fps &&
              info.type == capability.type && info.isInterlaced == capability.isInterlaced);
        return 7;
      });
  const long framesBefore = sink.frames;
  const int32_t result = capture->Feed(bytes, length, capability);
  // Delivered: the sink first, then the callback, whose answer comes back; rejected: neither.
  if (result == -1) {
    Check(!called && sink.frames == framesBefore);
  } else {
    Check(result == 7 && called && seen == length && sink.frames == framesBefore + 1);
  }
  capture->RegisterCaptureDataCallbackFun(nullptr);
  return 0;
}
