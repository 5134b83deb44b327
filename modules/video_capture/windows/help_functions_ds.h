// Small DirectShow helpers shared by the backend: pin searches on a filter, the pin-category test,
// the three media-type operations (free contents, delete, deep copy), the owner of a handed-out
// media type, the stream configuration's capabilities block and the shortest frame interval of a
// frame-rate list. None of them keeps state, takes a lock or writes a log line.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace q17 {

// The smallest of count (at least 1) signed 64-bit intervals; the first one wins a tie.
int64_t SmallestFrameInterval(const int64_t* intervals, int32_t count);

// The first unconnected input pin of the filter with one reference for the caller, or null.
IPin* GetInputPin(IBaseFilter* filter);

// The first output pin of the category (GUID_NULL: any) with one reference for the caller, or null.
// Whether the pin is connected does not matter.
IPin* GetOutputPin(IBaseFilter* filter, REFGUID category);

// Whether the pin's property set reports exactly this 16-byte category.
bool PinHasCategory(IPin* pin, REFGUID category);

// Frees the format block (when cbFormat is not 0) and the pUnk reference of a media type and
// clears them; the record itself stays and the other fields keep their values. Null does nothing.
void ReleaseMediaTypeContents(AM_MEDIA_TYPE* mediaType);

// ReleaseMediaTypeContents, then frees the record itself (COM task memory). Null does nothing.
void ReleaseMediaType(AM_MEDIA_TYPE* mediaType);

// Deep copy: the whole record, a new format block and one more reference on pUnk. The target's
// earlier contents are overwritten, not freed. E_OUTOFMEMORY leaves the target owning nothing.
HRESULT DuplicateMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);

// A media type that a call handed out (COM task memory), deleted with ReleaseMediaType on every
// path.
struct MediaTypeDeleter {
  void operator()(AM_MEDIA_TYPE* mediaType) const { ReleaseMediaType(mediaType); }
};
using ScopedMediaType = std::unique_ptr<AM_MEDIA_TYPE, MediaTypeDeleter>;

// The block to hand IAMStreamConfig::GetStreamCaps, which writes as many bytes as the driver's
// GetNumberOfCapabilities reported: that many, never fewer than the published record. Empty for a
// reported size that no capabilities record comes near (over 64 KiB), which is not allocated.
std::vector<BYTE> StreamCapsBlock(int reportedSize);

}  // namespace q17
