// The sink filter's pin enumeration: it hands out the filter's one pin.
#pragma once

#include <dshow.h>

#include <cstdint>

#include "modules/video_capture/windows/com_ptr.h"

namespace q17 {

// The slot order of this class is fixed: the seven IEnumPins operations, then the virtual
// destructor. AddRef and Release are left abstract for ComRefCounted.
class PinEnumerator : public IEnumPins {
 public:
  // Takes one reference to the pin (none when it is null) for its whole life.
  explicit PinEnumerator(IPin* pin);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override = 0;
  ULONG STDMETHODCALLTYPE Release() override = 0;
  // The pin once, with a reference for the caller, until Reset. Asked for no pin, it writes
  // nothing and answers S_OK.
  HRESULT STDMETHODCALLTYPE Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG cPins) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumPins** ppEnum) override;

 protected:
  virtual ~PinEnumerator();

 private:
  ComPtr<IPin> pin_;
  int32_t position_;
};

}  // namespace q17
