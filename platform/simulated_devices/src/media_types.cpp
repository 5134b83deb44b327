/*
 * Translates between a device Mode and the DirectShow media type that describes it. BuildMediaType
 * fills a type from a mode using the fact table, FrameBytes and PictureAspectRatio;
 * BitmapHeaderOf, FrameIntervalOf and TypeMatchesMode read types back and check the format block
 * first. The copy, free, create and delete functions carry the ownership rule: a type owns its
 * format block, allocated with CoTaskMemAlloc, and one reference on pUnk.
 */
#include "q17_sim/media_types.h"

#include <cstdlib>
#include <cstring>

namespace q17sim {
namespace {

struct FormatFacts {
  PixelFormat format;
  DWORD fourcc;       // 0: a subtype outside the FourCC base
  DWORD compression;  // biCompression
  WORD bit_count;
};

constexpr DWORD kYuy2 = MAKEFOURCC('Y', 'U', 'Y', '2');
constexpr DWORD kUyvy = MAKEFOURCC('U', 'Y', 'V', 'Y');
constexpr DWORD kHdyc = MAKEFOURCC('H', 'D', 'Y', 'C');
constexpr DWORD kI420 = MAKEFOURCC('I', '4', '2', '0');
constexpr DWORD kIyuv = MAKEFOURCC('I', 'Y', 'U', 'V');
constexpr DWORD kNv12 = MAKEFOURCC('N', 'V', '1', '2');
constexpr DWORD kMjpg = MAKEFOURCC('M', 'J', 'P', 'G');
constexpr DWORD kDvsd = MAKEFOURCC('d', 'v', 's', 'd');
constexpr DWORD kDvsl = MAKEFOURCC('d', 'v', 's', 'l');
constexpr DWORD kDvhd = MAKEFOURCC('d', 'v', 'h', 'd');

// One row per format. The bit count describes the stored picture: 12 for 4:2:0, 16 for packed
// 4:2:2, and 24 as the nominal depth of the compressed formats.
constexpr FormatFacts kFacts[] = {
    {PixelFormat::YUY2, kYuy2, kYuy2, 16},  {PixelFormat::UYVY, kUyvy, kUyvy, 16},
    {PixelFormat::HDYC, kHdyc, kHdyc, 16},  {PixelFormat::I420, kI420, kI420, 12},
    {PixelFormat::IYUV, kIyuv, kIyuv, 12},  {PixelFormat::NV12, kNv12, kNv12, 12},
    {PixelFormat::RGB24, 0, BI_RGB, 24},    {PixelFormat::RGB32, 0, BI_RGB, 32},
    {PixelFormat::RGB565, 0, BI_BITFIELDS, 16}, {PixelFormat::MJPEG, kMjpg, kMjpg, 24},
    {PixelFormat::DVSD, kDvsd, kDvsd, 24},  {PixelFormat::DVSL, kDvsl, kDvsl, 24},
    {PixelFormat::DVHD, kDvhd, kDvhd, 24},
};

const FormatFacts& FactsOf(PixelFormat format) {
  for (const FormatFacts& facts : kFacts) {
    if (facts.format == format) return facts;
  }
  // A format without a row is treated as YUY2.
  return kFacts[0];
}

// Published RGB subtypes (not on the FourCC base).
constexpr GUID kRgb24 = {0xe436eb7d, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
constexpr GUID kRgb32 = {0xe436eb7e, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
constexpr GUID kRgb565 = {0xe436eb7b, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};

}  // namespace

// Puts the code into the first field of the common FourCC base. MAKEFOURCC stores the first letter
// in the lowest byte, so 'YUY2' becomes 0x32595559.
GUID FourCCSubtype(DWORD fourcc) {
  return GUID{fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
}

GUID SubtypeOf(PixelFormat format) {
  switch (format) {
    // The RGB rows have a FourCC of 0, so their subtypes must be chosen here before the default
    // builds one from the code.
    case PixelFormat::RGB24: return kRgb24;
    case PixelFormat::RGB32: return kRgb32;
    case PixelFormat::RGB565: return kRgb565;
    default: return FourCCSubtype(FactsOf(format).fourcc);
  }
}

DWORD CompressionOf(PixelFormat format) { return FactsOf(format).compression; }
WORD BitCountOf(PixelFormat format) { return FactsOf(format).bit_count; }

bool IsDv(PixelFormat format) {
  return format == PixelFormat::DVSD || format == PixelFormat::DVSL || format == PixelFormat::DVHD;
}

bool IsRgb(PixelFormat format) {
  return format == PixelFormat::RGB24 || format == PixelFormat::RGB32 || format == PixelFormat::RGB565;
}

// Gives the bytes needed for one frame, or 0 when the size is not usable. DV sizes are fixed by
// the format and depend only on whether the height is above 480, so they return before the check
// on the dimensions.
size_t FrameBytes(PixelFormat format, int width, int height) {
  const bool pal = height > 480;
  switch (format) {
    case PixelFormat::DVSD: return pal ? 144000 : 120000;
    case PixelFormat::DVSL: return pal ? 72000 : 60000;
    case PixelFormat::DVHD: return pal ? 288000 : 240000;
    default: break;
  }
  // No picture has a size of zero or below; none is larger than a sample's LONG length can say.
  // Sizes are worked out in 64 bits, which hold every product of two int values and a factor.
  if (width <= 0 || height <= 0) return 0;
  const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
  uint64_t bytes;
  switch (format) {
    case PixelFormat::I420:
    case PixelFormat::IYUV:
    case PixelFormat::NV12:
      // Chroma planes are rounded up for odd sizes: 3x3 needs 9 + 2 * (2 * 2) = 17 bytes, and
      // 640x480 needs 460800.
      bytes = w * h + 2 * (((w + 1) / 2) * ((h + 1) / 2));
      break;
    case PixelFormat::RGB24:
    case PixelFormat::RGB32:
    case PixelFormat::RGB565:
      // RGB rows are padded to four bytes: an RGB24 row of 5 pixels has 120 bits and takes 16
      // bytes, not 15.
      bytes = ((w * BitCountOf(format) + 31) / 32) * 4 * h;
      break;
    // A compressed frame has no fixed size, so this reserves as much as a 24-bit picture would
    // take.
    case PixelFormat::MJPEG: bytes = w * h * 3; break;
    default: bytes = w * h * 2; break;
  }
  // A frame above the limit gives 0 rather than a clipped size, which would describe a buffer too
  // small for the picture.
  return bytes <= kLargestFrameBytes ? static_cast<size_t>(bytes) : 0;
}

void PictureAspectRatio(int width, int height, DWORD* x, DWORD* y) {
  // The standard-definition rasters sample a 4:3 picture with non-square pixels: 480 or 576
  // lines (and the 240 / 288 lines of one field or of SIF / CIF) at the 720 / 704 widths of the
  // digital studio standard, or at the 352 of their half-width forms.
  const bool sd_width = width == 720 || width == 704 || width == 352;
  const bool sd_height = height == 480 || height == 576 || height == 240 || height == 288;
  if (sd_width && sd_height) {
    *x = 4;
    *y = 3;
    return;
  }
  // Every other size has square pixels: its picture is as wide as its frame.
  DWORD a = static_cast<DWORD>(width > 0 ? width : 0), b = static_cast<DWORD>(height > 0 ? height : 0);
  DWORD gcd_a = a, gcd_b = b;
  // Euclid's algorithm: 1280 and 720 go through 560, 160 and 80 to a common divisor of 80, which
  // gives 16:9. With both sizes 0 the divisor is 0, and the checks below avoid dividing by it.
  while (gcd_b != 0) {
    const DWORD rest = gcd_a % gcd_b;
    gcd_a = gcd_b;
    gcd_b = rest;
  }
  *x = gcd_a != 0 ? a / gcd_a : a;
  *y = gcd_a != 0 ? b / gcd_a : b;
}

HRESULT BuildAnalogVideoType(const DeviceDescription& device, AM_MEDIA_TYPE* type) {
  std::memset(type, 0, sizeof(*type));
  // A card digitising 576-line frames takes PAL; otherwise the signal is NTSC.
  bool pal = false;
  // One mode with 576 or 288 lines is enough to make the whole signal PAL.
  for (const Mode& mode : device.modes) pal = pal || mode.height == 576 || mode.height == 288;
  const LONG width = 720, lines = pal ? 576 : 480;
  ANALOGVIDEOINFO* info = static_cast<ANALOGVIDEOINFO*>(CoTaskMemAlloc(sizeof(ANALOGVIDEOINFO)));
  if (info == nullptr) return E_OUTOFMEMORY;
  std::memset(info, 0, sizeof(*info));
  info->rcSource = {0, 0, width, lines};
  info->rcTarget = info->rcSource;
  info->dwActiveWidth = static_cast<DWORD>(width);
  info->dwActiveHeight = static_cast<DWORD>(lines);
  // 400000 units of 100 ns are 25 frames a second, and 333667 are about 29.97.
  info->AvgTimePerFrame = pal ? 400000 : 333667;
  type->majortype = MEDIATYPE_AnalogVideo;
  type->subtype = pal ? MEDIASUBTYPE_AnalogVideo_PAL_B : MEDIASUBTYPE_AnalogVideo_NTSC_M;
  // No samples travel over an analogue connection: no sample size.
  type->formattype = FORMAT_AnalogVideo;
  type->cbFormat = sizeof(ANALOGVIDEOINFO);
  type->pbFormat = reinterpret_cast<BYTE*>(info);
  return S_OK;
}

HRESULT BuildMediaType(const Mode& mode, int64_t frame_interval, AM_MEDIA_TYPE* type) {
  // Cleared before the allocation, so after a failure the type holds no block and no reference,
  // and FreeMediaType can still be called on it.
  std::memset(type, 0, sizeof(*type));
  const size_t block = mode.video_info2 ? sizeof(VIDEOINFOHEADER2) : sizeof(VIDEOINFOHEADER);
  BYTE* format = static_cast<BYTE*>(CoTaskMemAlloc(block));
  if (format == nullptr) return E_OUTOFMEMORY;
  std::memset(format, 0, block);
  // A caller passes zero or less to take the mode's own interval.
  const int64_t interval = frame_interval > 0 ? frame_interval : mode.frame_interval;
  const DWORD image = static_cast<DWORD>(FrameBytes(mode.format, mode.width, mode.height));
  // Both format blocks embed the same bitmap header at different offsets, so the branches only set
  // this pointer and the common fields are filled once below.
  BITMAPINFOHEADER* header = nullptr;
  if (mode.video_info2) {
    VIDEOINFOHEADER2* info = reinterpret_cast<VIDEOINFOHEADER2*>(format);
    info->AvgTimePerFrame = interval;
    info->dwInterlaceFlags = mode.interlace_flags;
    PictureAspectRatio(mode.width, mode.height, &info->dwPictAspectRatioX, &info->dwPictAspectRatioY);
    header = &info->bmiHeader;
  } else {
    VIDEOINFOHEADER* info = reinterpret_cast<VIDEOINFOHEADER*>(format);
    info->AvgTimePerFrame = interval;
    header = &info->bmiHeader;
  }
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = mode.width;
  header->biHeight = mode.height;
  header->biPlanes = 1;
  header->biBitCount = BitCountOf(mode.format);
  header->biCompression = CompressionOf(mode.format);
  header->biSizeImage = image;

  type->majortype = mode.interleaved ? MEDIATYPE_Interleaved : MEDIATYPE_Video;
  type->subtype = SubtypeOf(mode.format);
  // MJPEG and DV samples are not marked as fixed in size; for them lSampleSize serves as the upper
  // bound.
  const bool compressed = mode.format == PixelFormat::MJPEG || IsDv(mode.format);
  type->bFixedSizeSamples = compressed ? FALSE : TRUE;
  type->bTemporalCompression = FALSE;
  type->lSampleSize = image;
  type->formattype = mode.video_info2 ? FORMAT_VideoInfo2 : FORMAT_VideoInfo;
  type->cbFormat = static_cast<ULONG>(block);
  type->pbFormat = format;
  // A negative format_block_size keeps the full block. A value of 40 reports 40 bytes although the
  // whole block stays allocated, and BitmapHeaderOf then rejects the type.
  if (mode.format_block_size >= 0 && static_cast<size_t>(mode.format_block_size) < block) {
    // A faulty driver's type: no format block, or one cut short.
    type->cbFormat = static_cast<ULONG>(mode.format_block_size);
    // The block must be freed here, since FreeMediaType frees pbFormat only when cbFormat is not
    // zero.
    if (type->cbFormat == 0) {
      CoTaskMemFree(format);
      type->pbFormat = nullptr;
    }
  }
  return S_OK;
}

// The pointer leads into the type's own format block and is valid only as long as that block. A
// missing, short or unknown block gives null.
const BITMAPINFOHEADER* BitmapHeaderOf(const AM_MEDIA_TYPE& type) {
  if (type.pbFormat == nullptr) return nullptr;
  if (IsEqualGUID(type.formattype, FORMAT_VideoInfo) && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
    return &reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
  }
  if (IsEqualGUID(type.formattype, FORMAT_VideoInfo2) && type.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
    return &reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
  }
  return nullptr;
}

bool FrameIntervalOf(const AM_MEDIA_TYPE& type, int64_t* interval) {
  // A bitmap header implies a complete block, so the eight bytes read below exist. On false the
  // interval is left as it was.
  if (BitmapHeaderOf(type) == nullptr) return false;
  // AvgTimePerFrame sits at byte 40 in both format blocks.
  std::memcpy(interval, type.pbFormat + offsetof(VIDEOINFOHEADER, AvgTimePerFrame), sizeof(*interval));
  return true;
}

// Compares the types, width and height but not the frame interval, so one mode matches a type at
// any rate.
bool TypeMatchesMode(const AM_MEDIA_TYPE& type, const Mode& mode) {
  const GUID major = mode.interleaved ? MEDIATYPE_Interleaved : MEDIATYPE_Video;
  const GUID format_type = mode.video_info2 ? FORMAT_VideoInfo2 : FORMAT_VideoInfo;
  if (!IsEqualGUID(type.majortype, major) || !IsEqualGUID(type.formattype, format_type) ||
      !IsEqualGUID(type.subtype, SubtypeOf(mode.format))) {
    return false;
  }
  const BITMAPINFOHEADER* header = BitmapHeaderOf(type);
  return header != nullptr && header->biWidth == mode.width &&
         std::abs(header->biHeight) == mode.height;
}

// Overwrites the target without freeing it, so the target must not own anything yet.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE& source) {
  *target = source;
  if (source.cbFormat != 0) {
    target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source.cbFormat));
    if (target->pbFormat == nullptr) {
      target->cbFormat = 0;
      // The reference on pUnk has not been taken yet, so the pointer is cleared; otherwise
      // FreeMediaType would release a reference that belongs to the source.
      target->pUnk = nullptr;
      return E_OUTOFMEMORY;
    }
    std::memcpy(target->pbFormat, source.pbFormat, source.cbFormat);
  }
  if (target->pUnk != nullptr) target->pUnk->AddRef();
  return S_OK;
}

// Frees what the type owns but not the record itself. The fields are cleared, so a second call
// does nothing.
void FreeMediaType(AM_MEDIA_TYPE& type) {
  if (type.cbFormat != 0) {
    CoTaskMemFree(type.pbFormat);
    type.cbFormat = 0;
    type.pbFormat = nullptr;
  }
  if (type.pUnk != nullptr) {
    type.pUnk->Release();
    type.pUnk = nullptr;
  }
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE& source) {
  AM_MEDIA_TYPE* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (type == nullptr) return nullptr;
  if (FAILED(CopyMediaType(type, source))) {
    // A failed copy leaves nothing owned inside the record, so only the record is freed.
    CoTaskMemFree(type);
    return nullptr;
  }
  return type;
}

// Counterpart of CreateMediaType: the contents must go first, because the record holds the only
// pointers to them.
void DeleteMediaType(AM_MEDIA_TYPE* type) {
  if (type == nullptr) return;
  FreeMediaType(*type);
  CoTaskMemFree(type);
}

}  // namespace q17sim
