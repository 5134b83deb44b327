/*
 * A one-item COM enumerator: position_ is 0 while the pin is still to be handed out and 1
 * afterwards, and Reset rewinds it.
 */
#include "modules/video_capture/windows/pin_enumerator.h"

namespace q17 {

PinEnumerator::PinEnumerator(IPin* pin) : pin_(pin), position_(0) {}

PinEnumerator::~PinEnumerator() = default;

HRESULT STDMETHODCALLTYPE PinEnumerator::QueryInterface(REFIID riid, void** ppv) {
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumPins)) {
    *ppv = static_cast<IEnumPins*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE PinEnumerator::Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) {
  if (pcFetched != nullptr) *pcFetched = 0;
  if (cPins == 0) return S_OK;
  // A null pin makes the enumeration empty from the start, even after Reset.
  if (position_ > 0 || !pin_) return S_FALSE;
  position_ = 1;
  ppPins[0] = pin_.Get();
  ppPins[0]->AddRef();
  if (pcFetched != nullptr) *pcFetched = 1;
  // Asked for three, it delivers one pin, reports 1 and answers S_FALSE.
  return cPins == 1 ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE PinEnumerator::Skip(ULONG cPins) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE PinEnumerator::Reset() {
  position_ = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE PinEnumerator::Clone(IEnumPins** ppEnum) { return E_NOTIMPL; }

}  // namespace q17
