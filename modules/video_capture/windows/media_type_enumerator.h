// The media types that the sink pin offers: one VIDEOINFOHEADER type for each pixel format of a
// preference list, all at the requested size and frame rate, the requested format first.
#pragma once

#include <dshow.h>

#include <cstdint>
#include <vector>

#include "pixel_format/video_capture_capability.h"

namespace q17 {

// The subtype GUID of a four-character code: the code on the base
// {XXXXXXXX-0000-0010-8000-00AA00389B71}.
constexpr GUID FourCCSubtype(DWORD fourcc) {
  return GUID{fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
}

// One pixel format the sink pin offers and accepts, as its media types carry it. The subtype is
// held by address, so that the table is constant-initialised: the system's subtype GUIDs are
// objects of its libraries, and copying them would run code when the DLL loads.
struct SinkVideoFormat {
  VideoType type;
  const GUID* subtype;
  DWORD compression;  // biCompression
  WORD bitCount;      // biBitCount
};

// The offered formats in the default preference order: I420, YUY2, RGB24, UYVY, MJPEG.
extern const SinkVideoFormat kSinkVideoFormats[5];

// The slot order of this class is fixed: the seven IEnumMediaTypes operations, then the
// virtual destructor. AddRef and Release are left abstract for ComRefCounted. Later changes of
// the pin's requested capability do not reach an existing enumerator.
class MediaTypeEnumerator : public IEnumMediaTypes {
 public:
  explicit MediaTypeEnumerator(const VideoCaptureCapability& capability);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override = 0;
  ULONG STDMETHODCALLTYPE Release() override = 0;
  // Hands out new media types in COM task memory, owned by the caller. S_OK when all
  // cMediaTypes were handed out, S_FALSE when fewer; E_OUTOFMEMORY (nothing handed out by this
  // call, the position unchanged) when task memory runs out.
  HRESULT STDMETHODCALLTYPE Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes,
                                 ULONG* pcFetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG cMediaTypes) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** ppEnum) override;

 protected:
  virtual ~MediaTypeEnumerator();

 private:
  int32_t position_;
  VideoCaptureCapability capability_;
  std::vector<VideoType> typePreference;
};

}  // namespace q17
