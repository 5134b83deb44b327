// Media type helpers shared by the simulated devices and the stand-in's own filters: building
// the media type of a mode, deep copies and frees in COM task memory, and the sizes of frames.
#pragma once

#include <dshow.h>
#include <dvdmedia.h>

#include <cstddef>
#include <cstdint>

#include "q17_sim/device_description.h"

namespace q17sim {

// The FourCC subtype {XXXXXXXX-0000-0010-8000-00AA00389B71}.
GUID FourCCSubtype(DWORD fourcc);
GUID SubtypeOf(PixelFormat format);
DWORD CompressionOf(PixelFormat format);  // biCompression
WORD BitCountOf(PixelFormat format);
bool IsDv(PixelFormat format);
bool IsRgb(PixelFormat format);
// The largest frame a simulated device makes: what a sample's LONG length can hold.
inline constexpr uint64_t kLargestFrameBytes = 0x7FFFFFFF;
// Bytes of one frame (RGB rows padded to 4 bytes; the largest allowed for MJPEG; packed 4:2:2
// rows of an odd width end in half a pixel pair). 0 for a size of zero or below, or one whose
// frame would be larger than kLargestFrameBytes: such a mode has no picture. DV frames have the
// fixed size of their system (625 lines above a height of 480).
size_t FrameBytes(PixelFormat format, int width, int height);

// The picture aspect ratio of a frame size (VIDEOINFOHEADER2::dwPictAspectRatioX / Y): 4:3 for
// the standard-definition rasters (720, 704 or 352 wide, 480, 576, 240 or 288 high), else the
// width:height reduced by their greatest common divisor.
void PictureAspectRatio(int width, int height, DWORD* x, DWORD* y);
// The MEDIATYPE_AnalogVideo type that a capture card's crossbar passes to its capture filter:
// FORMAT_AnalogVideo with an ANALOGVIDEOINFO block (task memory), NTSC M, or PAL B when the card
// has 576-line modes.
HRESULT BuildAnalogVideoType(const DeviceDescription& device, AM_MEDIA_TYPE* type);

// Builds the media type of a mode into *type (format block in task memory); frame_interval of 0
// takes the mode's own.
HRESULT BuildMediaType(const Mode& mode, int64_t frame_interval, AM_MEDIA_TYPE* type);
// The bitmap header and the frame interval inside a video media type, or null / false when the
// type has no (or too short a) VIDEOINFOHEADER / VIDEOINFOHEADER2 block.
const BITMAPINFOHEADER* BitmapHeaderOf(const AM_MEDIA_TYPE& type);
bool FrameIntervalOf(const AM_MEDIA_TYPE& type, int64_t* interval);
// Whether the type describes this mode (major type, format type, subtype, width, |height|).
bool TypeMatchesMode(const AM_MEDIA_TYPE& type, const Mode& mode);

HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE& source);
void FreeMediaType(AM_MEDIA_TYPE& type);
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE& source);  // task memory, or null
void DeleteMediaType(AM_MEDIA_TYPE* type);

}  // namespace q17sim
