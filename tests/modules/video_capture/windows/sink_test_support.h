// Fixtures of the sink filter's tests: a capture module that records what reaches its data
// callback, hand-made media types, a media sample whose answers a test sets, and a peer pin
// that a test can make refuse or offer what it wants.
#pragma once

#include <dshow.h>
#include <dvdmedia.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "modules/video_capture/video_capture_impl.h"
#include "modules/video_capture/windows/com_ptr.h"
#include "modules/video_capture/windows/sink_filter_ds.h"
#include "tests/platform/stand_in_fixture.h"

namespace q17_sink_test {

struct DeliveredFrame {
  std::vector<uint8_t> bytes;
  q17::VideoCaptureCapability capability;
  int64_t capture_time;
  std::thread::id thread;
  std::string thread_name;  // as the system knows the delivering thread
};

// The sink filter's observer: a capture module whose data callback keeps every accepted frame.
// It lives on the test's stack; the filter holds it without a reference.
class RecordingCapture : public q17::VideoCaptureImpl {
 public:
  RecordingCapture();
  ~RecordingCapture() override;
  void AddRef() const override {}
  int32_t Release() const override { return 1; }

  std::vector<DeliveredFrame> Frames();
  size_t FrameCount();
  // Whether at least `count` frames arrived within the time.
  bool WaitForFrames(size_t count, int timeout_ms);

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<DeliveredFrame> frames_;
};

// A new sink filter for the observer, with its first reference.
q17::ComPtr<q17::SinkFilter> NewSinkFilter(q17::VideoCaptureImpl* observer);
// The filter's input pin through its enumerator (one reference), or empty.
q17::ComPtr<IPin> SinkPinOf(IBaseFilter* filter);

q17::VideoCaptureCapability Capability(int width, int height, int fps, q17::VideoType type,
                                       bool interlaced = false);

// A video media type with a VIDEOINFOHEADER (or VIDEOINFOHEADER2) block; the test frees it with
// FreeType. cbFormat -1 gives the whole header, another value cuts (or widens) the block.
AM_MEDIA_TYPE MakeVideoMediaType(const GUID& subtype, DWORD compression, int width, int height,
                        bool video_info2 = false, int cbFormat = -1);
GUID FourCC(const char* code);
void FreeType(AM_MEDIA_TYPE& type);

// A media sample with IMediaSample2 (unless switched off) whose answers the test sets.
class FakeSample : public IMediaSample2 {
 public:
  // A sample over `size` bytes at buffer (GetSize and the record's cbBuffer), `actual` of them
  // in use.
  FakeSample(BYTE* buffer, LONG size, LONG actual);
  ~FakeSample();
  FakeSample(const FakeSample&) = delete;
  FakeSample& operator=(const FakeSample&) = delete;

  // What the sample answers.
  bool offers_sample2 = true;
  HRESULT properties_result = S_OK;
  // Runs inside GetProperties (and GetPointer without IMediaSample2), while the pin reads it.
  std::function<void()> on_read;
  // The type of a type change (IMediaSample2: the record's pMediaType with the flag; IMediaSample:
  // a task-memory copy from GetMediaType); null: no change.
  void ChangeType(const AM_MEDIA_TYPE* type);
  // Held references beyond the creator's.
  ULONG ExtraReferences() const { return refs_.load() - 1; }
  int GetMediaTypeCalls() const { return get_media_type_calls_; }
  // QueryInterface calls: the pin asks every sample it reads for IMediaSample2 first.
  int QueryInterfaceCalls() const { return query_interface_calls_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE GetPointer(BYTE** buffer) override;
  LONG STDMETHODCALLTYPE GetSize() override { return size_; }
  HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return VFW_E_SAMPLE_TIME_NOT_SET; }
  HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsSyncPoint() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsPreroll() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetPreroll(BOOL) override { return S_OK; }
  LONG STDMETHODCALLTYPE GetActualDataLength() override { return actual_; }
  HRESULT STDMETHODCALLTYPE SetActualDataLength(LONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** type) override;
  HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsDiscontinuity() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG*, LONGLONG*) override { return VFW_E_MEDIA_TIME_NOT_SET; }
  HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG*, LONGLONG*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetProperties(DWORD size, BYTE* properties) override;
  HRESULT STDMETHODCALLTYPE SetProperties(DWORD, const BYTE*) override { return E_NOTIMPL; }

 private:
  std::atomic<ULONG> refs_{1};
  BYTE* buffer_;
  LONG size_;
  LONG actual_;
  bool changes_type_ = false;
  AM_MEDIA_TYPE type_{};
  int get_media_type_calls_ = 0;
  int query_interface_calls_ = 0;
};

// An output pin (or, when told so, an input pin) standing in for the sink pin's peer. It keeps
// what it was given and answers what the test sets.
class FakePeerPin : public IPin {
 public:
  FakePeerPin();
  ~FakePeerPin();
  FakePeerPin(const FakePeerPin&) = delete;
  FakePeerPin& operator=(const FakePeerPin&) = delete;

  PIN_DIRECTION direction = PINDIR_OUTPUT;
  HRESULT receive_connection_result = S_OK;
  // The first this many ReceiveConnection calls answer VFW_E_TYPE_NOT_ACCEPTED.
  int refuse_first = 0;
  bool offers_enumerator = true;
  // Types its enumerator offers (copies; the pin frees them).
  void Offer(const AM_MEDIA_TYPE& type);
  // Frees what it offers and what it received (before a test checks the task memory).
  void Clear();
  // Copies of the types that ReceiveConnection was given, in order.
  std::vector<AM_MEDIA_TYPE> received;
  IPin* received_connector = nullptr;  // as given, no reference kept
  ULONG ExtraReferences() const { return refs_.load() - 1; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE ConnectedTo(IPin**) override { return VFW_E_NOT_CONNECTED; }
  HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE*) override { return VFW_E_NOT_CONNECTED; }
  HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* out) override {
    *out = direction;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** out) override;
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EndOfStream() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE BeginFlush() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EndFlush() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

 private:
  std::atomic<ULONG> refs_{1};
  std::vector<AM_MEDIA_TYPE> offered_;
};

// A fresh stand-in (with its balance checks at the end) and a sink filter for a recording
// capture module, with its pin as IPin and as IMemInputPin; a peer pin for connections.
class SinkTest : public q17_testing::StandInTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  RecordingCapture capture_;
  FakePeerPin peer_;
  q17::ComPtr<q17::SinkFilter> filter_;
  q17::ComPtr<IPin> pin_;
  q17::ComPtr<IMemInputPin> input_;
};

// Everything the code wrote to standard output while `body` ran (in a forked child).
std::string StandardOutputOf(const std::function<void()>& body);

}  // namespace q17_sink_test
