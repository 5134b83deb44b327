#include "sink_test_support.h"

#include <chrono>
#include <cstring>

#include "q17_sim/com_support.h"
#include "q17_testing/kernel_control.h"
#include "q17_sim/media_types.h"
#include "tests/support/child_process.h"

namespace q17_sink_test {

using q17::ComPtr;
using q17::ComRefCounted;
using q17::SinkFilter;
using q17::VideoCaptureCapability;

RecordingCapture::RecordingCapture() {
  RegisterCaptureDataCallbackFun([this](uint8_t* data, size_t length, const VideoCaptureCapability& capability,
                                        int64_t capture_time) {
    DeliveredFrame frame;
    frame.bytes.assign(data, data + length);
    frame.capability = capability;
    frame.capture_time = capture_time;
    frame.thread = std::this_thread::get_id();
    frame.thread_name = q17_testing::CurrentThreadSystemName();
    std::lock_guard<std::mutex> hold(mutex_);
    frames_.push_back(std::move(frame));
    arrived_.notify_all();
    return 0;
  });
}

RecordingCapture::~RecordingCapture() = default;

std::vector<DeliveredFrame> RecordingCapture::Frames() {
  std::lock_guard<std::mutex> hold(mutex_);
  return frames_;
}

size_t RecordingCapture::FrameCount() {
  std::lock_guard<std::mutex> hold(mutex_);
  return frames_.size();
}

bool RecordingCapture::WaitForFrames(size_t count, int timeout_ms) {
  std::unique_lock<std::mutex> hold(mutex_);
  return arrived_.wait_for(hold, std::chrono::milliseconds(timeout_ms), [&] { return frames_.size() >= count; });
}

ComPtr<SinkFilter> NewSinkFilter(q17::VideoCaptureImpl* observer) {
  return ComPtr<SinkFilter>(new ComRefCounted<SinkFilter>(observer));
}

ComPtr<IPin> SinkPinOf(IBaseFilter* filter) {
  ComPtr<IEnumPins> pins;
  ComPtr<IPin> pin;
  if (SUCCEEDED(filter->EnumPins(pins.Receive())) && pins) pins->Next(1, pin.Receive(), nullptr);
  return pin;
}

VideoCaptureCapability Capability(int width, int height, int fps, q17::VideoType type, bool interlaced) {
  VideoCaptureCapability capability{};
  capability.width = width;
  capability.height = height;
  capability.fps = fps;
  capability.type = type;
  capability.isInterlaced = interlaced;
  return capability;
}

AM_MEDIA_TYPE MakeVideoMediaType(const GUID& subtype, DWORD compression, int width, int height,
                                 bool video_info2, int cbFormat) {
  AM_MEDIA_TYPE type;
  std::memset(&type, 0, sizeof(type));
  type.majortype = MEDIATYPE_Video;
  type.subtype = subtype;
  type.bFixedSizeSamples = TRUE;
  type.formattype = video_info2 ? FORMAT_VideoInfo2 : FORMAT_VideoInfo;
  const size_t whole = video_info2 ? sizeof(VIDEOINFOHEADER2) : sizeof(VIDEOINFOHEADER);
  const size_t size = cbFormat < 0 ? whole : static_cast<size_t>(cbFormat);
  if (size == 0) return type;
  // The header is built whole and then cut to the block's size, as a faulty driver would.
  std::vector<BYTE> header(whole > size ? whole : size, 0);
  BITMAPINFOHEADER* bitmap = video_info2 ? &reinterpret_cast<VIDEOINFOHEADER2*>(header.data())->bmiHeader
                                         : &reinterpret_cast<VIDEOINFOHEADER*>(header.data())->bmiHeader;
  bitmap->biSize = sizeof(BITMAPINFOHEADER);
  bitmap->biWidth = width;
  bitmap->biHeight = height;
  bitmap->biPlanes = 1;
  bitmap->biCompression = compression;
  type.cbFormat = static_cast<ULONG>(size);
  type.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(size));
  std::memcpy(type.pbFormat, header.data(), size);
  return type;
}

GUID FourCC(const char* code) {
  return q17sim::FourCCSubtype(MAKEFOURCC(code[0], code[1], code[2], code[3]));
}

void FreeType(AM_MEDIA_TYPE& type) { q17sim::FreeMediaType(type); }

// ---------------------------------------------------------------------------------------------

FakeSample::FakeSample(BYTE* buffer, LONG size, LONG actual)
    : buffer_(buffer), size_(size), actual_(actual) {}

FakeSample::~FakeSample() { q17sim::FreeMediaType(type_); }

void FakeSample::ChangeType(const AM_MEDIA_TYPE* type) {
  q17sim::FreeMediaType(type_);
  changes_type_ = type != nullptr;
  if (type != nullptr) q17sim::CopyMediaType(&type_, *type);
}

HRESULT STDMETHODCALLTYPE FakeSample::QueryInterface(REFIID riid, void** out) {
  ++query_interface_calls_;
  if (IsEqualGUID(riid, IID_IMediaSample2) && !offers_sample2) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  return q17sim::QueryTable(riid, out, {{&IID_IUnknown, this}, {&IID_IMediaSample, this}, {&IID_IMediaSample2, this}});
}

HRESULT STDMETHODCALLTYPE FakeSample::GetPointer(BYTE** buffer) {
  if (on_read) on_read();
  *buffer = buffer_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeSample::GetMediaType(AM_MEDIA_TYPE** type) {
  ++get_media_type_calls_;
  *type = nullptr;
  if (!changes_type_) return S_FALSE;
  *type = q17sim::CreateMediaType(type_);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeSample::GetProperties(DWORD size, BYTE* properties) {
  if (on_read) on_read();
  if (FAILED(properties_result)) {
    // A failing sample may still have scribbled over the record.
    std::memset(properties, 0xA5, size);
    return properties_result;
  }
  AM_SAMPLE2_PROPERTIES record;
  std::memset(&record, 0, sizeof(record));
  record.cbData = sizeof(record);
  record.dwSampleFlags = changes_type_ ? AM_SAMPLE_TYPECHANGED : 0;
  record.lActual = actual_;
  record.pMediaType = changes_type_ ? &type_ : nullptr;
  record.pbBuffer = buffer_;
  record.cbBuffer = size_;
  std::memcpy(properties, &record, size < sizeof(record) ? size : sizeof(record));
  return S_OK;
}

// ---------------------------------------------------------------------------------------------

FakePeerPin::FakePeerPin() = default;

FakePeerPin::~FakePeerPin() { Clear(); }

void FakePeerPin::Clear() {
  for (AM_MEDIA_TYPE& type : received) q17sim::FreeMediaType(type);
  for (AM_MEDIA_TYPE& type : offered_) q17sim::FreeMediaType(type);
  received.clear();
  offered_.clear();
}

void FakePeerPin::Offer(const AM_MEDIA_TYPE& type) {
  AM_MEDIA_TYPE copy;
  q17sim::CopyMediaType(&copy, type);
  offered_.push_back(copy);
}

HRESULT STDMETHODCALLTYPE FakePeerPin::QueryInterface(REFIID riid, void** out) {
  return q17sim::QueryTable(riid, out, {{&IID_IUnknown, this}, {&IID_IPin, this}});
}

HRESULT STDMETHODCALLTYPE FakePeerPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  received_connector = connector;
  AM_MEDIA_TYPE copy;
  q17sim::CopyMediaType(&copy, *type);
  received.push_back(copy);
  if (refuse_first > 0) {
    --refuse_first;
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  return receive_connection_result;
}

HRESULT STDMETHODCALLTYPE FakePeerPin::EnumMediaTypes(IEnumMediaTypes** out) {
  if (!offers_enumerator) {
    *out = nullptr;
    return E_NOTIMPL;
  }
  return q17sim::CreateMediaTypeEnumerator(offered_, out);
}

void SinkTest::SetUp() {
  StandInTest::SetUp();
  filter_ = NewSinkFilter(&capture_);
  pin_ = SinkPinOf(filter_.Get());
  ASSERT_TRUE(pin_);
  ASSERT_EQ(S_OK, pin_.As(IID_IMemInputPin, &input_));
}

void SinkTest::TearDown() {
  input_.Reset();
  pin_.Reset();
  filter_.Reset();
  EXPECT_EQ(0u, peer_.ExtraReferences()) << "the peer pin is still held";
  peer_.Clear();
  StandInTest::TearDown();
}

std::string StandardOutputOf(const std::function<void()>& body) {
  return q17_test::RunInChild(body).out;
}

}  // namespace q17_sink_test
