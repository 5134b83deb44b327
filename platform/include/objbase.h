// COM runtime calls of the host stand-in: apartments, object creation over the stand-in's class
// table, task memory and GUID text. Interfaces come from unknwn.h and objidl.h.
#pragma once

#include <objidl.h>
#include <oaidl.h>

typedef enum tagCOINIT {
  COINIT_MULTITHREADED = 0x0,
  COINIT_APARTMENTTHREADED = 0x2,
  COINIT_DISABLE_OLE1DDE = 0x4,
  COINIT_SPEED_OVER_MEMORY = 0x8
} COINIT;

typedef enum tagCLSCTX {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_INPROC_HANDLER = 0x2,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_REMOTE_SERVER = 0x10
} CLSCTX;
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

extern "C" {

// Apartments are per thread. The first CoInitializeEx of a thread answers S_OK, each further one
// with the same model S_FALSE, one with the other model RPC_E_CHANGED_MODE (which needs no
// CoUninitialize). Every successful call is balanced by one CoUninitialize.
HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD co_init);
HRESULT WINAPI CoInitialize(LPVOID reserved);
void WINAPI CoUninitialize(void);

// In-process creation over the stand-in's class table (system device enumerator, filter graph,
// capture graph builder, memory allocator, DV video decoder). A thread without an apartment
// gets CO_E_NOTINITIALIZED; an unknown class REGDB_E_CLASSNOTREG; an outer object
// CLASS_E_NOAGGREGATION.
HRESULT WINAPI CoCreateInstance(REFCLSID class_id, LPUNKNOWN outer, DWORD context, REFIID riid,
                                LPVOID* object);

// Task memory; the stand-in counts the live blocks (see the testing header).
LPVOID WINAPI CoTaskMemAlloc(SIZE_T size);
LPVOID WINAPI CoTaskMemRealloc(LPVOID block, SIZE_T size);
void WINAPI CoTaskMemFree(LPVOID block);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case: 38 characters and the terminator.
// Answers the number of characters written with the terminator (39), or 0 when the buffer holds
// fewer than 39.
int WINAPI StringFromGUID2(REFGUID guid, LPOLESTR text, int size);

}  // extern "C"
