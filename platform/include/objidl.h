// COM persistence and moniker interfaces, as far as the device enumerator needs them. Slot
// orders are binary contracts and follow the published interfaces exactly. IStream, IBindCtx
// and IEnumString are only ever passed through, so they stay incomplete here.
#pragma once

#include <unknwn.h>

struct IStream;
struct IBindCtx;
struct IEnumString;
// IMoniker hands out enumerators and IEnumMoniker hands out monikers, so both names must be known
// before either definition.
struct IMoniker;
struct IEnumMoniker;

// The six identifiers here differ only in their first field, so a slip there still compiles and
// names another interface.
Q17_DEFINE_GUID(IID_IPersist, 0x0000010c, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x46);
Q17_DEFINE_GUID(IID_IPersistStream, 0x00000109, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x00, 0x46);
Q17_DEFINE_GUID(IID_IMoniker, 0x0000000f, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x46);
Q17_DEFINE_GUID(IID_IEnumMoniker, 0x00000102, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x00, 0x46);
// IBindCtx and IStream have identifiers although their types stay incomplete: the ids can be
// compared or passed on, but no method can be called through such a pointer.
Q17_DEFINE_GUID(IID_IBindCtx, 0x0000000e, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x46);
Q17_DEFINE_GUID(IID_IStream, 0x0000000c, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x46);

// Slot order fixed: IUnknown, GetClassID.
struct IPersist : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* class_id) = 0;
};

// Slot order fixed: IPersist, IsDirty, Load, Save, GetSizeMax.
struct IPersistStream : public IPersist {
  // Answers S_OK for dirty and S_FALSE for unchanged. Both pass SUCCEEDED, so compare with S_OK.
  virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
  virtual HRESULT STDMETHODCALLTYPE Load(IStream* stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clear_dirty) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) = 0;
};

// Slot order fixed: IPersistStream, then the fifteen moniker operations in published order.
struct IMoniker : public IPersistStream {
  // Slot 8, counting from 0: three for IUnknown, one for GetClassID and four for IPersistStream
  // come first. IsSystemMoniker, the last of the fifteen, is therefore slot 22.
  virtual HRESULT STDMETHODCALLTYPE BindToObject(IBindCtx* bind_context, IMoniker* left,
                                                 REFIID riid, void** result) = 0;
  // For a device moniker this is the way to its properties: ask for IID_IPropertyBag, then read by
  // name. The caller releases the returned interface.
  virtual HRESULT STDMETHODCALLTYPE BindToStorage(IBindCtx* bind_context, IMoniker* left,
                                                  REFIID riid, void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reduce(IBindCtx* bind_context, DWORD how_far,
                                           IMoniker** to_left, IMoniker** reduced) = 0;
  virtual HRESULT STDMETHODCALLTYPE ComposeWith(IMoniker* right, BOOL only_if_not_generic,
                                                IMoniker** composite) = 0;
  virtual HRESULT STDMETHODCALLTYPE Enum(BOOL forward, IEnumMoniker** enumerator) = 0;
  // Inequality is S_FALSE, a success code, so SUCCEEDED would treat different monikers as equal.
  virtual HRESULT STDMETHODCALLTYPE IsEqual(IMoniker* other) = 0;
  virtual HRESULT STDMETHODCALLTYPE Hash(DWORD* hash) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsRunning(IBindCtx* bind_context, IMoniker* left,
                                              IMoniker* newly_running) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTimeOfLastChange(IBindCtx* bind_context, IMoniker* left,
                                                        FILETIME* time) = 0;
  virtual HRESULT STDMETHODCALLTYPE Inverse(IMoniker** inverse) = 0;
  virtual HRESULT STDMETHODCALLTYPE CommonPrefixWith(IMoniker* other, IMoniker** prefix) = 0;
  virtual HRESULT STDMETHODCALLTYPE RelativePathTo(IMoniker* other, IMoniker** relative) = 0;
  // The string comes back in task memory, and the caller frees it with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE GetDisplayName(IBindCtx* bind_context, IMoniker* left,
                                                   LPOLESTR* display_name) = 0;
  // On return, eaten tells how many characters of the name were consumed, which can be fewer than
  // its length.
  virtual HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx* bind_context, IMoniker* left,
                                                     LPOLESTR display_name, ULONG* eaten,
                                                     IMoniker** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsSystemMoniker(DWORD* moniker_kind) = 0;
};

// Slot order fixed: IUnknown, Next, Skip, Reset, Clone.
struct IEnumMoniker : public IUnknown {
  // Answers S_OK only when all the requested monikers were delivered; a short or empty batch gives
  // S_FALSE. A loop that tests SUCCEEDED would run past the end, so test for S_OK. The caller
  // releases each moniker it receives, and fetched may be null only when count is 1.
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IMoniker** monikers, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  // The copy starts at the current position of this enumerator, and the two then advance
  // independently.
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumMoniker** clone) = 0;
};
