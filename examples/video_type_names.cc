/*
 * Keeps one table of pixel formats and answers every question about them from it: name for a
 * value, value for a name, the list of names and the length of a frame. A format added to the
 * table is therefore known to all of these at once. The table is constant, so the functions share
 * no changing state.
 */
#include "video_type_names.h"

#include <cctype>

namespace q17_example {

namespace {

// How a format lays its pixels out, as far as the length of a frame goes.
enum class Layout { kNoFixedLength, kHalfSizeChroma, kTwoBytes, kThreeBytes, kFourBytes };

struct TypeInfo {
  VideoType type;
  const char* name;
  Layout layout;
};

// The order here is the order of the printed name list.
constexpr TypeInfo kTypes[] = {
    {VideoType::Unknown, "any", Layout::kNoFixedLength},   {VideoType::I420, "I420", Layout::kHalfSizeChroma},
    {VideoType::IYUV, "IYUV", Layout::kHalfSizeChroma},     {VideoType::RGB24, "RGB24", Layout::kThreeBytes},
    {VideoType::ABGR, "ABGR", Layout::kFourBytes},          {VideoType::ARGB, "ARGB", Layout::kFourBytes},
    {VideoType::ARGB4444, "ARGB4444", Layout::kTwoBytes},   {VideoType::RGB565, "RGB565", Layout::kTwoBytes},
    {VideoType::ARGB1555, "ARGB1555", Layout::kTwoBytes},   {VideoType::YUY2, "YUY2", Layout::kTwoBytes},
    {VideoType::YV12, "YV12", Layout::kHalfSizeChroma},     {VideoType::UYVY, "UYVY", Layout::kTwoBytes},
    {VideoType::MJPEG, "MJPEG", Layout::kNoFixedLength},    {VideoType::NV21, "NV21", Layout::kHalfSizeChroma},
    {VideoType::NV12, "NV12", Layout::kHalfSizeChroma},     {VideoType::BGRA, "BGRA", Layout::kFourBytes},
};

// The pointer leads into the constant table, so it stays valid and is not to be freed; null means
// the value has no row.
const TypeInfo* Find(VideoType type) {
  for (const TypeInfo& entry : kTypes) {
    if (entry.type == type) return &entry;
  }
  return nullptr;
}

bool EqualsIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    // The casts keep bytes above 127 from reaching toupper as negative values, for which its
    // behaviour is undefined.
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  // Both texts must end together, so "I42" does not match "I420".
  return i == a.size() && b[i] == '\0';
}

}  // namespace

std::string VideoTypeName(VideoType type) {
  const TypeInfo* entry = Find(type);
  return entry != nullptr ? entry->name : "type " + std::to_string(static_cast<int32_t>(type));
}

// On false, *type keeps the value it had.
bool ParseVideoType(const std::string& text, VideoType* type) {
  for (const TypeInfo& entry : kTypes) {
    if (EqualsIgnoringCase(text, entry.name)) {
      *type = entry.type;
      return true;
    }
  }
  return false;
}

std::string VideoTypeNameList() {
  std::string list;
  for (const TypeInfo& entry : kTypes) {
    if (!list.empty()) list += ' ';
    list += entry.name;
  }
  return list;
}

uint64_t ExpectedFrameLength(VideoType type, int64_t width, int64_t height) {
  const TypeInfo* entry = Find(type);
  // Negative sizes are turned away before the casts, which would make them huge unsigned numbers.
  if (entry == nullptr || width < 0 || height < 0) return 0;
  const uint64_t w = static_cast<uint64_t>(width);
  const uint64_t h = static_cast<uint64_t>(height);
  // For 5x3 with half-size chroma this gives 15 + 2 * 3 * 2 = 27 bytes; with two bytes a pixel it
  // gives 30.
  switch (entry->layout) {
    case Layout::kHalfSizeChroma:
      // Full-size luma, chroma at half size in both directions, odd sizes rounded up.
      return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
    case Layout::kTwoBytes:
      return 2 * w * h;
    case Layout::kThreeBytes:
      return 3 * w * h;
    case Layout::kFourBytes:
      return 4 * w * h;
    case Layout::kNoFixedLength:
      break;
  }
  return 0;
}

}  // namespace q17_example
