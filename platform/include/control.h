// The graph's automation control interface.
#pragma once

#include <oaidl.h>

typedef LONG OAFilterState;
// Pointer-sized, so a window handle keeps all its bits in a 64-bit build.
typedef LONG_PTR OAHWND;
typedef LONG_PTR OAEVENT;

Q17_DEFINE_GUID(IID_IMediaControl, 0x56a868b1, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b,
                0xa7, 0x70);

// Slot order fixed: IDispatch, Run, Pause, Stop, GetState, RenderFile, AddSourceFilter,
// get_FilterCollection, get_RegFilterCollection, StopWhenReady.
struct IMediaControl : public IDispatch {
  // Slot 7, counting from 0 after three IUnknown and four IDispatch slots. S_FALSE means that some
  // filters are still changing state, so it is no failure.
  virtual HRESULT STDMETHODCALLTYPE Run() = 0;
  virtual HRESULT STDMETHODCALLTYPE Pause() = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  // Waits up to the timeout for a pending state change, so the answer can describe a transition
  // that is still unfinished.
  virtual HRESULT STDMETHODCALLTYPE GetState(LONG milliseconds_timeout, OAFilterState* state) = 0;
  virtual HRESULT STDMETHODCALLTYPE RenderFile(BSTR file) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddSourceFilter(BSTR file, IDispatch** filter_info) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FilterCollection(IDispatch** collection) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RegFilterCollection(IDispatch** collection) = 0;
  virtual HRESULT STDMETHODCALLTYPE StopWhenReady() = 0;
};
