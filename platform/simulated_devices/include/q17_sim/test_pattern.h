// The pictures the simulated devices deliver. Every uncompressed picture is the same scene: its
// top quarter white, below it eight vertical colour bars (white, yellow, cyan, green, magenta,
// red, blue, black), stored in the mode's layout (RGB bottom-up). The first 8 bytes of each
// delivered frame carry the frame's index (little-endian), so that tests can tell frames apart.
// MJPEG frames are the scene encoded once per size and reused unchanged. DV frames are a small
// header (index, "Q17DVFRM", width, height) that the stand-in's DV decoder turns back into the
// YUY2 picture of that index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "q17_sim/device_description.h"

namespace q17sim {

// The scene in the format, without the index stamp; MJPEG: the cached encoding.
const std::vector<uint8_t>& ScenePicture(PixelFormat format, int width, int height);
// Copies as much of the picture as a sample buffer of that capacity holds, nothing when there is
// no buffer or no capacity; answers the bytes copied.
size_t CopyPicture(const std::vector<uint8_t>& picture, uint8_t* buffer, long capacity);
// Writes the frame index into the first 8 bytes (when the frame is that long).
void StampFrameIndex(uint8_t* frame, size_t length, uint64_t index);
uint64_t ReadFrameIndex(const uint8_t* frame, size_t length);
// What the device delivers as frame `index` of that mode.
std::vector<uint8_t> ExpectedFrame(PixelFormat format, int width, int height, uint64_t index);

// DV frames: true when the bytes are a simulated DV frame; gives its index and size.
bool ParseDvFrame(const uint8_t* frame, size_t length, uint64_t* index, int* width, int* height);

}  // namespace q17sim
