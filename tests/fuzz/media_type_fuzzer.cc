// Media types from a driver, whatever they hold: the sink pin's translation, QueryAccept,
// ReceiveConnection with ConnectionMediaType and Disconnect, and a sample that carries the type
// as a type change.
//
// Input: a 12-byte head, then the format block.
//   [0]     major type: 0 video, 1 GUID_NULL, 2 audio, else video with one byte changed
//   [1]     format type: 0 VideoInfo, 1 VideoInfo2, 2 GUID_NULL, 3 DvInfo, else VideoInfo2
//           with one byte changed
//   [2]     subtype: 0 the FourCC at [4..7], 1 RGB24, 2 GUID_NULL, else the FourCC at [4..7] on
//           another base
//   [3]     bit 0: no format block (pbFormat null, cbFormat from [8..11]); bit 1: the sample
//           offers only IMediaSample (the type through GetMediaType)
//   [4..7]  FourCC, little-endian
//   [8..11] cbFormat of a missing block, little-endian
//   [12..]  the format block, in a heap block of exactly its length (none when it is empty)
#include <dshow.h>
#include <dvdmedia.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "modules/video_capture/video_capture_impl.h"
#include "modules/video_capture/windows/com_ptr.h"
#include "modules/video_capture/windows/sink_filter_ds.h"
#include "modules/video_capture/windows/sink_input_pin.h"
#include "q17_testing/dshow_control.h"
#include "sink_test_support.h"

namespace {

using q17::ComPtr;
using q17::VideoCaptureCapability;
using q17::VideoType;

constexpr size_t kHeadSize = 12;

// The filter's observer: takes frames and keeps nothing.
class NullCapture : public q17::VideoCaptureImpl {
 public:
  void AddRef() const override {}
  int32_t Release() const override { return 1; }
};

uint32_t ReadLE32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

GUID Changed(GUID guid, uint8_t selector) {
  reinterpret_cast<uint8_t*>(&guid)[selector % sizeof(GUID)] ^= static_cast<uint8_t>(selector | 1);
  return guid;
}

GUID FourCCOn(uint32_t code, bool ownBase) {
  GUID guid = q17_sink_test::FourCC("YUY2");
  guid.Data1 = code;
  if (!ownBase) guid.Data4[7] ^= 0x5A;
  return guid;
}

bool IsCaptureType(VideoType type) {
  return type == VideoType::MJPEG || type == VideoType::I420 || type == VideoType::YUY2 ||
         type == VideoType::UYVY || type == VideoType::RGB24;
}

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

// Every Receive prints a line on standard output: the fuzz runs close it (-close_fd_mask=1).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeadSize) return 0;
  const uint8_t* block = data + kHeadSize;
  const size_t blockSize = size - kHeadSize;

  // The record and its block each in a heap block of their own, so that any read past them
  // is caught.
  std::unique_ptr<AM_MEDIA_TYPE> type(new AM_MEDIA_TYPE);
  std::memset(type.get(), 0, sizeof(AM_MEDIA_TYPE));
  switch (data[0]) {
    case 0: type->majortype = MEDIATYPE_Video; break;
    case 1: type->majortype = GUID_NULL; break;
    case 2: type->majortype = MEDIATYPE_Audio; break;
    default: type->majortype = Changed(MEDIATYPE_Video, data[0]); break;
  }
  switch (data[1]) {
    case 0: type->formattype = FORMAT_VideoInfo; break;
    case 1: type->formattype = FORMAT_VideoInfo2; break;
    case 2: type->formattype = GUID_NULL; break;
    case 3: type->formattype = FORMAT_DvInfo; break;
    default: type->formattype = Changed(FORMAT_VideoInfo2, data[1]); break;
  }
  const uint32_t fourcc = ReadLE32(data + 4);
  switch (data[2]) {
    case 0: type->subtype = FourCCOn(fourcc, true); break;
    case 1: type->subtype = MEDIASUBTYPE_RGB24; break;
    case 2: type->subtype = GUID_NULL; break;
    default: type->subtype = FourCCOn(fourcc, false); break;
  }
  std::unique_ptr<BYTE[]> format;
  if (data[3] & 1) {
    type->cbFormat = ReadLE32(data + 8);
  } else if (blockSize > 0) {
    format.reset(new BYTE[blockSize]);
    std::memcpy(format.get(), block, blockSize);
    type->cbFormat = static_cast<ULONG>(blockSize);
    type->pbFormat = format.get();
  }

  // The translation itself: on false nothing is written; on true one of the capture types with
  // the height rule for bottom-up rows.
  const VideoCaptureCapability before{-7, -7, 7, VideoType::BGRA, true};
  VideoCaptureCapability capability = before;
  const bool translatable = q17::TranslateMediaTypeToVideoCaptureCapability(type.get(), capability);
  if (!translatable) {
    Check(capability.width == before.width && capability.height == before.height &&
          capability.fps == before.fps && capability.type == before.type &&
          capability.isInterlaced == before.isInterlaced);
  } else {
    Check(IsCaptureType(capability.type));
    Check(capability.fps == before.fps && capability.isInterlaced == before.isInterlaced);
    Check(capability.type == VideoType::RGB24 || capability.height >= 0);
    // RGB24 rows are taken only where they carry no padding.
    Check(capability.type != VideoType::RGB24 || capability.width % 4 == 0);
  }

  // The same type through the pin, which gives back every block of task memory it takes.
  const long taskBlocks = q17_testing::TaskMemoryLiveBlocks();
  {
    NullCapture capture;
    ComPtr<q17::SinkFilter> filter = q17_sink_test::NewSinkFilter(&capture);
    ComPtr<IPin> pin = q17_sink_test::SinkPinOf(filter.Get());
    Check(static_cast<bool>(pin));
    Check(pin->QueryAccept(type.get()) == (translatable ? S_OK : S_FALSE));

    q17_sink_test::FakePeerPin peer;
    const HRESULT connected = pin->ReceiveConnection(&peer, type.get());
    Check(connected == (translatable ? S_OK : VFW_E_TYPE_NOT_ACCEPTED));
    if (connected == S_OK) {
      AM_MEDIA_TYPE copy;
      std::memset(&copy, 0, sizeof(copy));
      Check(pin->ConnectionMediaType(&copy) == S_OK);
      Check(copy.cbFormat == type->cbFormat);
      if (copy.cbFormat != 0 && copy.pbFormat != nullptr) {
        Check(std::memcmp(copy.pbFormat, type->pbFormat, copy.cbFormat) == 0);
      }
      q17_sink_test::FreeType(copy);
      Check(pin->Disconnect() == S_OK);
    }

    // A sample that changes to this type: delivered when translatable, refused otherwise.
    ComPtr<IMemInputPin> input;
    pin->QueryInterface(IID_IMemInputPin, input.ReceiveVoid());
    Check(static_cast<bool>(input));
    BYTE bytes[16] = {};
    q17_sink_test::FakeSample sample(bytes, sizeof(bytes), sizeof(bytes));
    sample.offers_sample2 = (data[3] & 2) == 0;
    // The sample keeps a copy; a missing block is copied as an empty one (the copy would
    // otherwise read cbFormat bytes from nowhere), which the translation refuses all the same.
    AM_MEDIA_TYPE carried = *type;
    if (carried.pbFormat == nullptr) carried.cbFormat = 0;
    sample.ChangeType(&carried);
    const HRESULT received = input->Receive(&sample);
    Check(received == (translatable ? S_OK : VFW_E_INVALIDMEDIATYPE));
    sample.ChangeType(nullptr);
  }
  Check(q17_testing::TaskMemoryLiveBlocks() == taskBlocks);
  return 0;
}
