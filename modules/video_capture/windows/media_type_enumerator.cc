#include "modules/video_capture/windows/media_type_enumerator.h"

#include <algorithm>
#include <cstring>

#include "base/diagnostic_log.h"
#include "modules/video_capture/windows/help_functions_ds.h"

namespace q17 {

constexpr GUID kI420Subtype = FourCCSubtype(MAKEFOURCC('I', '4', '2', '0'));

const SinkVideoFormat kSinkVideoFormats[5] = {
    {VideoType::I420, &kI420Subtype, MAKEFOURCC('I', '4', '2', '0'), 12},
    {VideoType::YUY2, &MEDIASUBTYPE_YUY2, MAKEFOURCC('Y', 'U', 'Y', '2'), 16},
    {VideoType::RGB24, &MEDIASUBTYPE_RGB24, BI_RGB, 24},
    {VideoType::UYVY, &MEDIASUBTYPE_UYVY, MAKEFOURCC('U', 'Y', 'V', 'Y'), 16},
    {VideoType::MJPEG, &MEDIASUBTYPE_MJPG, MAKEFOURCC('M', 'J', 'P', 'G'), 12},
};

namespace {

const SinkVideoFormat* FindFormat(VideoType type) {
  for (const SinkVideoFormat& format : kSinkVideoFormats) {
    if (format.type == type) return &format;
  }
  return nullptr;
}

// (bitCount / 4) x height x width / 2 in wrapping 32-bit arithmetic, each division truncating.
int32_t ImageSize(WORD bitCount, int32_t width, int32_t height) {
  const uint32_t product = static_cast<uint32_t>(bitCount / 4) * static_cast<uint32_t>(height) *
                           static_cast<uint32_t>(width);
  return static_cast<int32_t>(product) / 2;
}

// A new media type for the format at the capability's size and rate, or null when task memory
// runs out (then nothing is left allocated).
AM_MEDIA_TYPE* NewOfferedType(const SinkVideoFormat& format, const VideoCaptureCapability& capability) {
  AM_MEDIA_TYPE* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (type == nullptr) return nullptr;
  std::memset(type, 0, sizeof(*type));
  VIDEOINFOHEADER* info = static_cast<VIDEOINFOHEADER*>(CoTaskMemAlloc(sizeof(VIDEOINFOHEADER)));
  if (info == nullptr) {
    ReleaseMediaType(type);
    return nullptr;
  }
  std::memset(info, 0, sizeof(*info));
  SetRectEmpty(&info->rcSource);
  SetRectEmpty(&info->rcTarget);
  if (capability.fps != 0) info->AvgTimePerFrame = static_cast<REFERENCE_TIME>(10000000 / capability.fps);
  const int32_t imageSize = ImageSize(format.bitCount, capability.width, capability.height);
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = capability.width;
  info->bmiHeader.biHeight = capability.height;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = format.bitCount;
  info->bmiHeader.biCompression = format.compression;
  info->bmiHeader.biSizeImage = static_cast<DWORD>(imageSize);

  type->majortype = MEDIATYPE_Video;
  type->subtype = *format.subtype;
  type->bFixedSizeSamples = TRUE;
  type->bTemporalCompression = FALSE;
  type->lSampleSize = static_cast<ULONG>(imageSize);
  type->formattype = FORMAT_VideoInfo;
  type->pUnk = nullptr;
  type->cbFormat = sizeof(VIDEOINFOHEADER);
  type->pbFormat = reinterpret_cast<BYTE*>(info);
  return type;
}

}  // namespace

MediaTypeEnumerator::MediaTypeEnumerator(const VideoCaptureCapability& capability)
    : position_(0), capability_(capability) {
  for (const SinkVideoFormat& format : kSinkVideoFormats) typePreference.push_back(format.type);
  const int requested = static_cast<int>(capability_.type);
  auto found = std::find(typePreference.begin(), typePreference.end(), capability_.type);
  if (found != typePreference.end()) {
    DiagnosticAt(Info, "sink_filter_ds", 249, "Selected video type: ", requested);
    std::rotate(typePreference.begin(), found, found + 1);
  } else {
    DiagnosticAt(Warning, "sink_filter_ds", 257, "Unsupported video type: ", requested,
                 ", using default preference list.");
  }
}

MediaTypeEnumerator::~MediaTypeEnumerator() = default;

HRESULT STDMETHODCALLTYPE MediaTypeEnumerator::QueryInterface(REFIID riid, void** ppv) {
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumMediaTypes)) {
    *ppv = static_cast<IEnumMediaTypes*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE MediaTypeEnumerator::Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes,
                                                    ULONG* pcFetched) {
  if (pcFetched != nullptr) *pcFetched = 0;
  const int32_t start = position_;
  ULONG handedOut = 0;
  while (handedOut < cMediaTypes && position_ < static_cast<int32_t>(typePreference.size())) {
    AM_MEDIA_TYPE* type = NewOfferedType(*FindFormat(typePreference[position_]), capability_);
    if (type == nullptr) {
      // The caller owns nothing from a failed call.
      for (ULONG i = 0; i < handedOut; ++i) {
        ReleaseMediaType(ppMediaTypes[i]);
        ppMediaTypes[i] = nullptr;
      }
      position_ = start;
      if (pcFetched != nullptr) *pcFetched = 0;
      return E_OUTOFMEMORY;
    }
    ppMediaTypes[handedOut++] = type;
    ++position_;
    if (pcFetched != nullptr) ++*pcFetched;
  }
  return handedOut == cMediaTypes ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE MediaTypeEnumerator::Skip(ULONG cMediaTypes) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE MediaTypeEnumerator::Reset() {
  position_ = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE MediaTypeEnumerator::Clone(IEnumMediaTypes** ppEnum) { return E_NOTIMPL; }

}  // namespace q17
