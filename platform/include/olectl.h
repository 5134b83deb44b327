// OLE control calls: the modal property frame.
#pragma once

#include <ocidl.h>

extern "C" {

// Shows the property pages of the given objects in a modal frame and returns once it is closed.
// The stand-in records every call (owner, position, caption, objects, pages, locale) for tests
// and answers at once, as a dialog the user closed straight away.
HRESULT WINAPI OleCreatePropertyFrame(HWND owner, UINT x, UINT y, LPCOLESTR caption, ULONG objects,
                                      LPUNKNOWN* object_array, ULONG pages, LPCLSID page_ids,
                                      LCID locale, DWORD reserved, LPVOID reserved_pointer);

}  // extern "C"
