// QueryId copies the pin's name with lstrcpyW, which the Windows headers' string-safety layer
// would otherwise rename away.
#define STRSAFE_NO_DEPRECATE
#include "modules/video_capture/windows/sink_input_pin.h"

#include <dvdmedia.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "base/diagnostic_log.h"
#include "base/thread_identity.h"
#include "modules/video_capture/video_capture_impl.h"
#include "modules/video_capture/windows/help_functions_ds.h"
#include "modules/video_capture/windows/media_type_enumerator.h"
#include "modules/video_capture/windows/sink_filter_ds.h"

namespace q17 {
namespace {

constexpr char kStreamingThreadName[] = "q17_video_capture";

// The pixel format that a subtype and compression stand for, or Unknown.
VideoType TypeOf(const GUID& subtype, DWORD compression) {
  for (const SinkVideoFormat& format : kSinkVideoFormats) {
    if (IsEqualGUID(subtype, *format.subtype)) {
      return compression == format.compression ? format.type : VideoType::Unknown;
    }
  }
  if (IsEqualGUID(subtype, FourCCSubtype(MAKEFOURCC('H', 'D', 'Y', 'C')))) return VideoType::UYVY;
  return VideoType::Unknown;
}

// Whether a candidate offered during a connection fits the partial type that was asked for.
bool MatchesPartialType(const AM_MEDIA_TYPE& candidate, const AM_MEDIA_TYPE& wanted) {
  if (!IsEqualGUID(wanted.majortype, GUID_NULL) && !IsEqualGUID(wanted.majortype, candidate.majortype)) {
    return false;
  }
  if (!IsEqualGUID(wanted.subtype, GUID_NULL) && !IsEqualGUID(wanted.subtype, candidate.subtype)) {
    return false;
  }
  if (IsEqualGUID(wanted.formattype, GUID_NULL)) return true;
  if (!IsEqualGUID(wanted.formattype, candidate.formattype) || wanted.cbFormat != candidate.cbFormat) {
    return false;
  }
  if (wanted.cbFormat == 0) return true;
  if (wanted.pbFormat == nullptr || candidate.pbFormat == nullptr) return false;
  return std::memcmp(wanted.pbFormat, candidate.pbFormat, wanted.cbFormat) == 0;
}

}  // namespace

bool TranslateMediaTypeToVideoCaptureCapability(const AM_MEDIA_TYPE* mt,
                                                VideoCaptureCapability& capability) {
  if (mt == nullptr) return false;
  if (!IsEqualGUID(mt->majortype, MEDIATYPE_Video)) return false;
  if (mt->pbFormat == nullptr) return false;
  size_t headerOffset;
  if (IsEqualGUID(mt->formattype, FORMAT_VideoInfo)) {
    headerOffset = offsetof(VIDEOINFOHEADER, bmiHeader);
  } else if (IsEqualGUID(mt->formattype, FORMAT_VideoInfo2)) {
    headerOffset = offsetof(VIDEOINFOHEADER2, bmiHeader);
  } else {
    return false;
  }
  // The format block comes from a driver: a block too short for the bitmap header is refused
  // without being read.
  if (mt->cbFormat < headerOffset + sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER header;
  std::memcpy(&header, mt->pbFormat + headerOffset, sizeof(header));

  const std::string compression = HexString(header.biCompression);
  DiagnosticAt(Info, "sink_filter_ds", 198, "TranslateMediaTypeToVideoCaptureCapability width:",
               header.biWidth, " height:", header.biHeight, " Compression:0x", compression);

  const VideoType type = TypeOf(mt->subtype, header.biCompression);
  if (type == VideoType::Unknown) return false;
  // No frame has this height, and its absolute value does not fit the capability.
  if (header.biHeight == INT32_MIN) return false;
  // An RGB24 source pads every row to a multiple of four bytes, as uncompressed bitmaps do, but
  // frames are taken as rows of exactly three bytes a pixel: only widths whose rows need no
  // padding can be read as sent.
  if (type == VideoType::RGB24 && header.biWidth % 4 != 0) return false;
  capability.type = type;
  capability.width = header.biWidth;
  if (type == VideoType::RGB24 && header.biHeight > 0) {
    capability.height = -header.biHeight;
  } else {
    capability.height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  }
  return true;
}

SinkInputPin::SinkInputPin(SinkFilter* filter)
    : wanted_capability_(),
      negotiated_capability_(),
      streaming_thread_id_(0),
      flushing_(false),
      runtime_error_(false) {
  std::memset(&pin_info_, 0, sizeof(pin_info_));
  pin_info_.pFilter = filter;
  pin_info_.dir = PINDIR_INPUT;
  std::memset(&media_type_, 0, sizeof(media_type_));
}

SinkInputPin::~SinkInputPin() {
  ReleaseMediaTypeContents(&media_type_);
  connected_pin_.Reset();
  allocator_.Reset();
}

SinkFilter* SinkInputPin::Filter() const { return static_cast<SinkFilter*>(pin_info_.pFilter); }

ULONG STDMETHODCALLTYPE SinkInputPin::AddRef() {
  Filter()->AddRef();
  return 1;
}

// The filter's last release destroys the pin with it: nothing of the pin is touched after it.
ULONG STDMETHODCALLTYPE SinkInputPin::Release() { return Filter()->Release(); }

void SinkInputPin::DropAllocator() {
  if (allocator_) {
    allocator_->Decommit();
    allocator_.Reset();
  }
}

HRESULT STDMETHODCALLTYPE SinkInputPin::QueryInterface(REFIID riid, void** ppv) {
  *ppv = nullptr;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMemInputPin)) {
    *ppv = static_cast<IMemInputPin*>(this);
  } else if (IsEqualIID(riid, IID_IPin)) {
    *ppv = static_cast<IPin*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Connection

HRESULT STDMETHODCALLTYPE SinkInputPin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) {
  if (pReceivePin == nullptr || pmt == nullptr) return E_POINTER;
  if (Filter()->state_ != State_Stopped) return VFW_E_NOT_STOPPED;
  if (connected_pin_) return VFW_E_ALREADY_CONNECTED;
  if (!IsEqualGUID(pmt->majortype, GUID_NULL) && !IsEqualGUID(pmt->formattype, GUID_NULL)) {
    return TryConnection(pReceivePin, pmt);
  }
  std::vector<AM_MEDIA_TYPE*> candidates = CollectCandidateTypes(pReceivePin, pmt);
  bool connected = false;
  for (AM_MEDIA_TYPE* candidate : candidates) {
    if (!connected && TryConnection(pReceivePin, candidate) == S_OK) connected = true;
    ReleaseMediaType(candidate);
  }
  return connected ? S_OK : VFW_E_NO_ACCEPTABLE_TYPES;
}

HRESULT SinkInputPin::TryConnection(IPin* pReceivePin, const AM_MEDIA_TYPE* mt) {
  PIN_DIRECTION direction = PINDIR_OUTPUT;
  if (SUCCEEDED(pReceivePin->QueryDirection(&direction)) && direction == pin_info_.dir) {
    return VFW_E_INVALID_DIRECTION;
  }
  if (!TranslateMediaTypeToVideoCaptureCapability(mt, negotiated_capability_)) {
    DropAllocator();
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  // The copy is made before the peer is asked, so that a copy without its format block never
  // becomes the connection's type and the peer is never left connected to a refused pin.
  AM_MEDIA_TYPE copy;
  if (FAILED(DuplicateMediaType(&copy, mt))) return E_OUTOFMEMORY;
  connected_pin_ = ComPtr<IPin>(pReceivePin);
  const HRESULT hr = pReceivePin->ReceiveConnection(static_cast<IPin*>(this), mt);
  if (FAILED(hr)) {
    connected_pin_.Reset();
    ReleaseMediaTypeContents(&copy);
    return hr;
  }
  ReleaseMediaTypeContents(&media_type_);
  media_type_ = copy;
  return S_OK;
}

std::vector<AM_MEDIA_TYPE*> SinkInputPin::CollectCandidateTypes(IPin* pReceivePin,
                                                                const AM_MEDIA_TYPE* pmt) {
  std::vector<AM_MEDIA_TYPE*> candidates;
  IPin* const sources[] = {pReceivePin, static_cast<IPin*>(this)};
  for (IPin* source : sources) {
    ComPtr<IEnumMediaTypes> types;
    source->EnumMediaTypes(types.Receive());
    if (!types) continue;
    AM_MEDIA_TYPE* type = nullptr;
    while (types->Next(1, &type, nullptr) == S_OK) {
      if (type == nullptr) continue;
      if (MatchesPartialType(*type, *pmt)) {
        candidates.push_back(type);
      } else {
        ReleaseMediaType(type);
      }
      type = nullptr;
    }
  }
  return candidates;
}

HRESULT STDMETHODCALLTYPE SinkInputPin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) {
  if (connected_pin_) return VFW_E_ALREADY_CONNECTED;
  if (pConnector == nullptr || pmt == nullptr) return E_POINTER;
  PIN_DIRECTION direction = PINDIR_OUTPUT;
  if (SUCCEEDED(pConnector->QueryDirection(&direction)) && direction == pin_info_.dir) {
    return VFW_E_INVALID_DIRECTION;
  }
  // A refusal, also for want of task memory for the copy, changes nothing: the type is read
  // into a scratch capability and copied before either becomes the pin's.
  VideoCaptureCapability negotiated = negotiated_capability_;
  if (!TranslateMediaTypeToVideoCaptureCapability(pmt, negotiated)) {
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  AM_MEDIA_TYPE copy;
  if (FAILED(DuplicateMediaType(&copy, pmt))) return E_OUTOFMEMORY;
  negotiated_capability_ = negotiated;
  connected_pin_ = ComPtr<IPin>(pConnector);
  ReleaseMediaTypeContents(&media_type_);
  media_type_ = copy;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkInputPin::Disconnect() {
  if (Filter()->state_ != State_Stopped) return VFW_E_NOT_STOPPED;
  if (!connected_pin_) return S_FALSE;
  DropAllocator();
  connected_pin_.Reset();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkInputPin::ConnectedTo(IPin** ppPin) {
  if (!connected_pin_) return VFW_E_NOT_CONNECTED;
  *ppPin = connected_pin_.Get();
  (*ppPin)->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkInputPin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) {
  if (!connected_pin_) return VFW_E_NOT_CONNECTED;
  // Without task memory for the format block the caller gets a record that owns nothing and
  // the failure, not a video type without its format.
  return DuplicateMediaType(pmt, &media_type_);
}

HRESULT STDMETHODCALLTYPE SinkInputPin::QueryPinInfo(PIN_INFO* pInfo) {
  *pInfo = pin_info_;
  if (pInfo->pFilter != nullptr) pInfo->pFilter->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkInputPin::QueryDirection(PIN_DIRECTION* pPinDir) {
  *pPinDir = PINDIR_INPUT;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkInputPin::QueryId(LPWSTR* Id) {
  const int length = lstrlenW(pin_info_.achName);
  LPWSTR copy = static_cast<LPWSTR>(CoTaskMemAlloc(static_cast<SIZE_T>(length) * 2 + 2));
  if (copy == nullptr) {
    *Id = nullptr;
    return E_OUTOFMEMORY;
  }
  lstrcpyW(copy, pin_info_.achName);
  *Id = copy;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkInputPin::QueryAccept(const AM_MEDIA_TYPE* pmt) {
  // The answer does not depend on what the scratch record held before; starting from zero keeps
  // this call, which may come on any thread, off the negotiated capability.
  VideoCaptureCapability scratch{};
  return TranslateMediaTypeToVideoCaptureCapability(pmt, scratch) ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE SinkInputPin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
  IEnumMediaTypes* types = new ComRefCounted<MediaTypeEnumerator>(wanted_capability_);
  types->AddRef();
  *ppEnum = types;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkInputPin::QueryInternalConnections(IPin** apPin, ULONG* nPin) {
  return E_NOTIMPL;
}

// ---------------------------------------------------------------------------------------------
// Stream notifications

HRESULT STDMETHODCALLTYPE SinkInputPin::EndOfStream() { return S_OK; }

HRESULT STDMETHODCALLTYPE SinkInputPin::BeginFlush() {
  flushing_.exchange(true);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkInputPin::EndFlush() {
  flushing_.exchange(false);
  runtime_error_.exchange(false);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                                   double dRate) {
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Allocator and samples

HRESULT STDMETHODCALLTYPE SinkInputPin::GetAllocator(IMemAllocator** ppAllocator) {
  if (!allocator_) {
    const HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IMemAllocator, allocator_.ReceiveVoid());
    if (FAILED(hr)) {
      allocator_.Reset();
      *ppAllocator = nullptr;
      return hr;
    }
  }
  *ppAllocator = allocator_.Get();
  (*ppAllocator)->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
  allocator_ = ComPtr<IMemAllocator>(pAllocator);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE SinkInputPin::Receive(IMediaSample* pSample) {
  std::printf("capture_checker_:%d\n", 1);
  if (flushing_.load()) return S_FALSE;
  if (runtime_error_.load()) return VFW_E_RUNTIME_ERROR;
  if (streaming_thread_id_.load(std::memory_order_relaxed) == 0) {
    streaming_thread_id_.store(GetCurrentThreadId(), std::memory_order_relaxed);
    NameCurrentThread(kStreamingThreadName);
  }

  AM_SAMPLE2_PROPERTIES properties;
  std::memset(&properties, 0, sizeof(properties));
  ScopedMediaType changedType;  // only a type that GetMediaType handed out is the pin's
  ComPtr<IMediaSample2> sample2;
  if (SUCCEEDED(pSample->QueryInterface(IID_IMediaSample2, sample2.ReceiveVoid())) && sample2) {
    // The record is larger on a 64-bit build than in the 32-bit library: ask for its real size.
    if (FAILED(sample2->GetProperties(sizeof(properties), reinterpret_cast<BYTE*>(&properties)))) {
      std::memset(&properties, 0, sizeof(properties));
    }
    sample2.Reset();
  } else {
    BYTE* buffer = nullptr;
    if (SUCCEEDED(pSample->GetPointer(&buffer))) properties.pbBuffer = buffer;
    properties.lActual = pSample->GetActualDataLength();
    AM_MEDIA_TYPE* changed = nullptr;
    const HRESULT typeChange = pSample->GetMediaType(&changed);
    changedType.reset(changed);
    if (typeChange == S_OK) {
      properties.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
      properties.pMediaType = changedType.get();
    }
  }

  if (properties.dwSampleFlags & AM_SAMPLE_TYPECHANGED) {
    if (!TranslateMediaTypeToVideoCaptureCapability(properties.pMediaType, negotiated_capability_)) {
      runtime_error_.exchange(true);
      EndOfStream();
      IMediaEventSink* events = Filter()->event_sink_;
      if (events != nullptr) {
        events->Notify(EC_ERRORABORT, static_cast<LONG_PTR>(VFW_E_TYPE_NOT_ACCEPTED), 0);
      }
      return VFW_E_INVALIDMEDIATYPE;
    }
  }

  // The sample comes from upstream: a length that its own buffer does not hold is not read,
  // and the frame is dropped as the capture module drops a frame it cannot take.
  if (properties.lActual != 0 &&
      (properties.lActual < 0 || properties.pbBuffer == nullptr || properties.lActual > pSample->GetSize())) {
    return S_OK;
  }
  Filter()->observer_->IncomingFrame(properties.pbBuffer, static_cast<size_t>(properties.lActual),
                                     negotiated_capability_, 0);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkInputPin::ReceiveMultiple(IMediaSample** pSamples, LONG nSamples,
                                                        LONG* nSamplesProcessed) {
  *nSamplesProcessed = 0;
  for (LONG i = 0; i < nSamples; ++i) {
    const HRESULT hr = Receive(pSamples[i]);
    if (hr != S_OK) return hr;
    ++*nSamplesProcessed;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SinkInputPin::ReceiveCanBlock() { return S_FALSE; }

}  // namespace q17
