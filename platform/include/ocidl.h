// Control interfaces used by devices: property-bag persistence and property pages.
#pragma once

#include <objidl.h>
#include <oaidl.h>

// A counted array of GUIDs in task memory (the caller frees pElems with CoTaskMemFree).
typedef struct tagCAUUID {
  ULONG cElems;
  GUID* pElems;
} CAUUID;

Q17_DEFINE_GUID(IID_IPersistPropertyBag, 0x37d84f60, 0x42cb, 0x11ce, 0x81, 0x35, 0x00, 0xaa, 0x00,
                0x4b, 0xb8, 0x51);
Q17_DEFINE_GUID(IID_ISpecifyPropertyPages, 0xb196b28b, 0xbab4, 0x101a, 0xb6, 0x9c, 0x00, 0xaa, 0x00,
                0x34, 0x1d, 0x07);

// Slot order fixed: IPersist, InitNew, Load, Save.
struct IPersistPropertyBag : public IPersist {
  virtual HRESULT STDMETHODCALLTYPE InitNew() = 0;
  virtual HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* error_log) = 0;
  virtual HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL clear_dirty,
                                         BOOL save_all_properties) = 0;
};

// Slot order fixed: IUnknown, GetPages.
struct ISpecifyPropertyPages : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) = 0;
};
