// Windows base types at their Windows widths, for the host stand-in. LONG, ULONG, DWORD and
// HRESULT are 32-bit whatever the host's long is; WCHAR is one 16-bit UTF-16 code unit.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define APIENTRY
#define CALLBACK
#define STDMETHODCALLTYPE
#define WINBASEAPI
#define DECLSPEC_NOTHROW
#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif

typedef void VOID;
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned char UCHAR;
typedef unsigned char BOOLEAN;
typedef uint16_t WORD;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int INT;
typedef unsigned int UINT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int64_t LONG64;
typedef uint64_t DWORD64;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef char CHAR;
// This is a distinct type from wchar_t, so literals for these strings are written u"..." and not
// L"...". A character outside the basic plane takes two units.
typedef char16_t WCHAR;
typedef WCHAR OLECHAR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BOOL* LPBOOL;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef void* HANDLE;
typedef HANDLE* PHANDLE;
// Pointers to different undefined structs keep these handles apart at compile time, whereas HANDLE
// is void* and takes any object pointer.
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HWND__* HWND;
typedef LONG HRESULT;
typedef DWORD LCID;
typedef LONG_PTR LPARAM;
typedef UINT_PTR WPARAM;
typedef intptr_t(WINAPI* FARPROC)();

// The cast through LONG_PTR widens -1 to pointer width first, so all bits are set. It is not null,
// so a null test does not catch it.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
// The sublanguage sits above the low ten bits: MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT) is 1 <<
// 10, or 0x0400.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
