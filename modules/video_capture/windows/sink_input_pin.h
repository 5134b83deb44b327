// The sink filter's one input pin: it accepts a video connection, negotiates the allocator and
// hands every media sample's bytes to the capture module on the streaming thread.
#pragma once

#include <dshow.h>

#include <atomic>
#include <vector>

#include "modules/video_capture/windows/com_ptr.h"
#include "pixel_format/video_capture_capability.h"

namespace q17 {

class SinkFilter;

// Whether the pin accepts the media type: a video type with a VIDEOINFOHEADER or
// VIDEOINFOHEADER2 block whose subtype and compression form one of the known pairs. On true it
// writes width, height (negative for bottom-up RGB24 rows) and type into capability and leaves
// fps and isInterlaced alone; on false it writes nothing. A format block too short for the
// bitmap header is refused without being read, and so is an RGB24 type whose width is not a
// multiple of four (its rows would carry padding).
bool TranslateMediaTypeToVideoCaptureCapability(const AM_MEDIA_TYPE* mt,
                                                VideoCaptureCapability& capability);

// The slot order of this class is fixed: the IMemInputPin side (whose nine operations are
// followed by the virtual destructor) is the object's identity, the IPin side comes second.
//
// The pin has no count of its own: both sides' AddRef and Release are its filter's, so that
// whoever holds the pin keeps the filter (which the pin reaches for every frame) alive, and the
// filter, which owns the pin and destroys it with itself, holds no reference that would keep
// itself alive. AddRef answers 1; Release answers the filter's Release: 0 when it destroyed the
// filter and its pin, 1 otherwise.
class SinkInputPin : public IMemInputPin, public IPin {
 public:
  // The pin of `filter`, which owns it.
  explicit SinkInputPin(SinkFilter* filter);

  // Shared by both sides.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IMemInputPin
  HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** ppAllocator) override;
  HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
  HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* pSample) override;
  HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** pSamples, LONG nSamples,
                                            LONG* nSamplesProcessed) override;
  HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override;

 protected:
  virtual ~SinkInputPin();

 public:
  // IPin
  HRESULT STDMETHODCALLTYPE Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** ppPin) override;
  HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
  HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* pInfo) override;
  HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* pPinDir) override;
  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* Id) override;
  HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* pmt) override;
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                       double dRate) override;

 private:
  friend class SinkFilter;

  HRESULT TryConnection(IPin* pReceivePin, const AM_MEDIA_TYPE* mt);
  // Media types of the peer and then of the pin itself that match the partial type pmt; the
  // caller owns them.
  std::vector<AM_MEDIA_TYPE*> CollectCandidateTypes(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt);
  void DropAllocator();
  SinkFilter* Filter() const;

  VideoCaptureCapability wanted_capability_;
  VideoCaptureCapability negotiated_capability_;
  // Written by the filter's Run and read by Receive; atomic so that a source that already
  // streams while the graph goes from paused to running races with nothing.
  std::atomic<DWORD> streaming_thread_id_;
  ComPtr<IMemAllocator> allocator_;
  ComPtr<IPin> connected_pin_;
  std::atomic<bool> flushing_;
  std::atomic<bool> runtime_error_;
  PIN_INFO pin_info_;
  AM_MEDIA_TYPE media_type_;
};

}  // namespace q17
