// OLE Automation calls: BSTR allocation and VARIANT lifetime.
#pragma once

#include <oaidl.h>

extern "C" {

// A BSTR is a length-prefixed, terminated UTF-16 string in task memory; SysAllocString(null)
// answers null, SysFreeString(null) does nothing.
BSTR WINAPI SysAllocString(const OLECHAR* text);
BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length);
void WINAPI SysFreeString(BSTR text);
UINT WINAPI SysStringLen(BSTR text);

// VariantInit makes the variant VT_EMPTY; VariantClear frees what it owns (a BSTR, an interface
// reference) and leaves it VT_EMPTY. Unknown types answer DISP_E_BADVARTYPE.
void WINAPI VariantInit(VARIANTARG* variant);
HRESULT WINAPI VariantClear(VARIANTARG* variant);

}  // extern "C"
