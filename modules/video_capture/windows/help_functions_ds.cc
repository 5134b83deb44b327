#include "modules/video_capture/windows/help_functions_ds.h"

#include <algorithm>

#include <cstring>

#include "modules/video_capture/windows/com_ptr.h"

namespace q17 {
namespace {

// The first pin of the filter's enumeration that passes the test, with the reference that the
// enumerator gave; every other pin is released before the next one is fetched.
template <class Test>
IPin* FindPin(IBaseFilter* filter, Test passes) {
  ComPtr<IEnumPins> pins;
  filter->EnumPins(pins.Receive());
  if (!pins) return nullptr;
  pins->Reset();
  ComPtr<IPin> pin;
  while (pins->Next(1, pin.Receive(), nullptr) == S_OK) {
    PIN_DIRECTION direction;
    if (FAILED(pin->QueryDirection(&direction))) continue;
    if (passes(pin.Get(), direction)) return pin.Detach();
  }
  return nullptr;
}

}  // namespace

int64_t SmallestFrameInterval(const int64_t* intervals, int32_t count) {
  int64_t smallest = intervals[0];
  for (int32_t i = 1; i < count; ++i) {
    if (intervals[i] < smallest) smallest = intervals[i];
  }
  return smallest;
}

IPin* GetInputPin(IBaseFilter* filter) {
  return FindPin(filter, [](IPin* pin, PIN_DIRECTION direction) {
    if (direction != PINDIR_INPUT) return false;
    ComPtr<IPin> peer;
    // Only S_OK says the pin is taken; then the peer's reference goes back at once.
    return pin->ConnectedTo(peer.Receive()) != S_OK;
  });
}

IPin* GetOutputPin(IBaseFilter* filter, REFGUID category) {
  return FindPin(filter, [&category](IPin* pin, PIN_DIRECTION direction) {
    return direction == PINDIR_OUTPUT && (IsEqualGUID(category, GUID_NULL) || PinHasCategory(pin, category));
  });
}

bool PinHasCategory(IPin* pin, REFGUID category) {
  ComPtr<IKsPropertySet> properties;
  if (FAILED(pin->QueryInterface(IID_IKsPropertySet, properties.ReceiveVoid())) || !properties) return false;
  GUID pinCategory;
  DWORD returned = 0;
  const HRESULT hr = properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &pinCategory,
                                     sizeof(pinCategory), &returned);
  return SUCCEEDED(hr) && returned == sizeof(pinCategory) && IsEqualGUID(pinCategory, category);
}

void ReleaseMediaTypeContents(AM_MEDIA_TYPE* mediaType) {
  if (mediaType == nullptr) return;
  if (mediaType->cbFormat != 0) {
    CoTaskMemFree(mediaType->pbFormat);
    mediaType->cbFormat = 0;
    mediaType->pbFormat = nullptr;
  }
  if (mediaType->pUnk != nullptr) {
    mediaType->pUnk->Release();
    mediaType->pUnk = nullptr;
  }
}

void ReleaseMediaType(AM_MEDIA_TYPE* mediaType) {
  if (mediaType == nullptr) return;
  ReleaseMediaTypeContents(mediaType);
  CoTaskMemFree(mediaType);
}

HRESULT DuplicateMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
  *target = *source;
  if (source->cbFormat != 0) {
    target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
    if (target->pbFormat == nullptr) {
      target->cbFormat = 0;
      target->pUnk = nullptr;
      return E_OUTOFMEMORY;
    }
    memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
  }
  if (target->pUnk != nullptr) target->pUnk->AddRef();
  return S_OK;
}

std::vector<BYTE> StreamCapsBlock(int reportedSize) {
  constexpr int kLargestCapsBlock = 64 * 1024;
  if (reportedSize > kLargestCapsBlock) return {};
  return std::vector<BYTE>(std::max<size_t>(sizeof(VIDEO_STREAM_CONFIG_CAPS), reportedSize > 0 ? reportedSize : 0));
}

}  // namespace q17
