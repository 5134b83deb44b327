/*
 * Builds a fixed colour-bar picture in several pixel formats and marks frames with a running
 * index. ScenePicture looks a finished picture up by format and size; on the first request Render
 * picks the routine that lays out the bytes, and the picture routines take their colours from At.
 * The DV case carries a small header instead of a picture, which ParseDvFrame reads back.
 * ExpectedFrame stamps a copy, so the shared picture keeps its rendered bytes.
 */
#include "q17_sim/test_pattern.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "q17_sim/media_types.h"

#include <turbojpeg.h>

namespace q17sim {
namespace {

// Both forms are stored side by side, so no renderer converts between RGB and YUV and the expected
// sample values are exact.
struct Colour {
  uint8_t r, g, b;
  uint8_t y, u, v;  // BT.601, limited range
};

// Index 0 is the white band on top; 1..8 are the bars from left to right.
constexpr Colour kColours[] = {
    {255, 255, 255, 235, 128, 128},  // white band
    {255, 255, 255, 235, 128, 128},  // white
    {255, 255, 0, 210, 16, 146},     // yellow
    {0, 255, 255, 170, 166, 16},     // cyan
    {0, 255, 0, 145, 54, 34},        // green
    {255, 0, 255, 106, 202, 222},    // magenta
    {255, 0, 0, 81, 90, 240},        // red
    {0, 0, 255, 41, 240, 110},       // blue
    {0, 0, 0, 16, 128, 128},         // black
};

// The colour of picture position (x, y), y counted from the top.
const Colour& At(int x, int y, int width, int height) {
  // With fewer than 4 rows, height / 4 is 0 and there is no white band.
  if (y < height / 4) return kColours[0];
  // Widened to 64 bits so that the product cannot overflow int. At width 640 a bar is 80 pixels: x
  // = 79 gives 632 / 640 = 0 and index 1, x = 80 gives index 2, x = 639 gives 7 and index 8. x has
  // to stay below width, or the index leaves the table.
  return kColours[1 + (static_cast<int64_t>(x) * 8) / width];
}

constexpr char kDvMagic[8] = {'Q', '1', '7', 'D', 'V', 'F', 'R', 'M'};

// Rows of 2 bytes per pixel: an odd width ends the row in the first half of a pixel pair (its
// luma and chroma sample, in the pair's order), so that the row stays 2 x width bytes.
std::vector<uint8_t> RenderPacked422(int width, int height, bool yuyv) {
  std::vector<uint8_t> out(FrameBytes(yuyv ? PixelFormat::YUY2 : PixelFormat::UYVY, width, height));
  if (out.empty()) return out;
  uint8_t* p = out.data();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; x += 2) {
      const Colour& a = At(x, y, width, height);
      const bool whole_pair = x + 1 < width;
      // Both chroma samples come from the left pixel a; b adds only its luma. At width 5 a row is
      // 4 + 4 + 2 = 10 bytes.
      const Colour& b = At(whole_pair ? x + 1 : x, y, width, height);
      if (yuyv) {
        *p++ = a.y; *p++ = a.u;
        if (whole_pair) { *p++ = b.y; *p++ = a.v; }
      } else {
        *p++ = a.u; *p++ = a.y;
        if (whole_pair) { *p++ = a.v; *p++ = b.y; }
      }
    }
  }
  return out;
}

std::vector<uint8_t> RenderPlanar420(int width, int height, bool interleaved_chroma) {
  std::vector<uint8_t> out(FrameBytes(PixelFormat::I420, width, height));
  if (out.empty()) return out;
  // Chroma sizes round up: 5 x 3 pixels give 15 luma bytes and twice 3 x 2 chroma bytes, 27 in
  // all, which FrameBytes has to cover.
  const int cw = (width + 1) / 2, ch = (height + 1) / 2;
  uint8_t* luma = out.data();
  uint8_t* u = luma + static_cast<size_t>(width) * height;
  uint8_t* v = u + static_cast<size_t>(cw) * ch;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) luma[static_cast<size_t>(y) * width + x] = At(x, y, width, height).y;
  }
  for (int y = 0; y < ch; ++y) {
    for (int x = 0; x < cw; ++x) {
      // The chroma is that of the top left pixel of each 2 x 2 block, not an average. That pixel
      // exists even when the block is cut off by an odd size.
      const Colour& c = At(2 * x, 2 * y, width, height);
      const size_t i = static_cast<size_t>(y) * cw + x;
      if (interleaved_chroma) {
        u[2 * i] = c.u;
        u[2 * i + 1] = c.v;
      } else {
        u[i] = c.u;
        v[i] = c.v;
      }
    }
  }
  return out;
}

// Bottom-up rows: memory row 0 is the picture's last row.
std::vector<uint8_t> RenderRgb(PixelFormat format, int width, int height) {
  std::vector<uint8_t> out(FrameBytes(format, width, height), 0);
  if (out.empty()) return out;
  const size_t stride = FrameBytes(format, width, 1);
  for (int row = 0; row < height; ++row) {
    // Each row starts at a multiple of the stride, so stride bytes beyond the pixels keep their
    // initial zero.
    uint8_t* p = out.data() + stride * row;
    const int y = height - 1 - row;
    for (int x = 0; x < width; ++x) {
      const Colour& c = At(x, y, width, height);
      if (format == PixelFormat::RGB565) {
        // Red is on top and the low byte is stored first: yellow is 0xF800 | 0x07E0 = 0xFFE0,
        // bytes E0 FF.
        const uint16_t value = static_cast<uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
        *p++ = static_cast<uint8_t>(value & 0xff);
        *p++ = static_cast<uint8_t>(value >> 8);
        continue;
      }
      *p++ = c.b; *p++ = c.g; *p++ = c.r;
      if (format == PixelFormat::RGB32) *p++ = 0xff;
    }
  }
  return out;
}

std::vector<uint8_t> EncodeJpeg(int width, int height) {
  std::vector<uint8_t> rgb(FrameBytes(PixelFormat::MJPEG, width, height));
  if (rgb.empty()) return rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Colour& c = At(x, y, width, height);
      uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = c.r; p[1] = c.g; p[2] = c.b;
    }
  }
  std::vector<uint8_t> out;
  tjhandle handle = tjInitCompress();
  if (handle == nullptr) return out;
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // Pitch 0 means tightly packed rows. With jpeg null the library allocates the output, which
  // therefore goes back through tjFree; a failed call leaves out empty.
  if (tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_422, 90,
                  TJFLAG_FASTDCT) == 0) {
    out.assign(jpeg, jpeg + size);
  }
  tjFree(jpeg);
  tjDestroy(handle);
  return out;
}

std::vector<uint8_t> RenderDv(PixelFormat format, int width, int height) {
  std::vector<uint8_t> out(FrameBytes(format, width, height), 0);
  // Bytes 0 to 7 are left for the frame index; the magic fills 8 to 15 and the size 16 to 23, in
  // host byte order. ParseDvFrame depends on these offsets.
  std::memcpy(out.data() + 8, kDvMagic, sizeof(kDvMagic));
  const uint32_t dims[2] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  std::memcpy(out.data() + 16, dims, sizeof(dims));
  return out;
}

std::vector<uint8_t> Render(PixelFormat format, int width, int height) {
  switch (format) {
    case PixelFormat::YUY2: return RenderPacked422(width, height, true);
    case PixelFormat::UYVY:
    case PixelFormat::HDYC: return RenderPacked422(width, height, false);
    case PixelFormat::I420:
    case PixelFormat::IYUV: return RenderPlanar420(width, height, false);
    case PixelFormat::NV12: return RenderPlanar420(width, height, true);
    case PixelFormat::RGB24:
    case PixelFormat::RGB32:
    case PixelFormat::RGB565: return RenderRgb(format, width, height);
    case PixelFormat::MJPEG: return EncodeJpeg(width, height);
    default: return RenderDv(format, width, height);
  }
}

}  // namespace

const std::vector<uint8_t>& ScenePicture(PixelFormat format, int width, int height) {
  // Rendered (and, for MJPEG, encoded) once per format and size for the whole process.
  static std::mutex* mutex = new std::mutex;
  static auto* cache = new std::map<std::tuple<PixelFormat, int, int>, std::unique_ptr<std::vector<uint8_t>>>;
  std::lock_guard<std::mutex> lock(*mutex);
  auto& slot = (*cache)[std::make_tuple(format, width, height)];
  // Rendering happens under the lock, so a second thread asking for the same picture waits and
  // finds it done. Entries are never removed, so the returned reference stays valid while the map
  // grows.
  if (!slot) slot = std::make_unique<std::vector<uint8_t>>(Render(format, width, height));
  return *slot;
}

size_t CopyPicture(const std::vector<uint8_t>& picture, uint8_t* buffer, long capacity) {
  if (buffer == nullptr || capacity <= 0) return 0;
  // A smaller buffer gets the front of the picture: 100 bytes into a capacity of 64 copies and
  // returns 64.
  const size_t length = picture.size() < static_cast<size_t>(capacity) ? picture.size() : static_cast<size_t>(capacity);
  if (length != 0) std::memcpy(buffer, picture.data(), length);
  return length;
}

void StampFrameIndex(uint8_t* frame, size_t length, uint64_t index) {
  if (length < sizeof(index)) return;
  // Lowest byte first on any host: index 258 is stored as 02 01 and six zeros.
  for (size_t i = 0; i < sizeof(index); ++i) frame[i] = static_cast<uint8_t>(index >> (8 * i));
}

uint64_t ReadFrameIndex(const uint8_t* frame, size_t length) {
  uint64_t index = 0;
  // A frame too short to hold an index answers 0, just like one stamped with index 0.
  if (length < sizeof(index)) return 0;
  for (size_t i = 0; i < sizeof(index); ++i) index |= static_cast<uint64_t>(frame[i]) << (8 * i);
  return index;
}

std::vector<uint8_t> ExpectedFrame(PixelFormat format, int width, int height, uint64_t index) {
  std::vector<uint8_t> frame = ScenePicture(format, width, height);
  // A stamp would overwrite the JPEG start marker, so MJPEG frames carry no index.
  if (format != PixelFormat::MJPEG) StampFrameIndex(frame.data(), frame.size(), index);
  return frame;
}

bool ParseDvFrame(const uint8_t* frame, size_t length, uint64_t* index, int* width, int* height) {
  // 24 bytes are the index, the magic and the two dimensions, 8 each. When this check fails the
  // outputs are left untouched.
  if (frame == nullptr || length < 24 || std::memcmp(frame + 8, kDvMagic, sizeof(kDvMagic)) != 0) {
    return false;
  }
  uint32_t dims[2];
  std::memcpy(dims, frame + 16, sizeof(dims));
  *index = ReadFrameIndex(frame, length);
  *width = static_cast<int>(dims[0]);
  *height = static_cast<int>(dims[1]);
  return true;
}

}  // namespace q17sim
