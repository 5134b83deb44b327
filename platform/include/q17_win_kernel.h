// Kernel, user and multimedia-timer calls of the host stand-in, declared with their Windows
// signatures. Behaviour follows the published contracts; see platform/src/kernel.cpp.
#pragma once

#include <cstdarg>

#include "q17_win_types.h"

extern "C" {

// Errors
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_MR_MID_NOT_FOUND 317L
#define ERROR_BUSY 170L

// The error code belongs to the calling thread and later calls may overwrite it, so read it
// straight after the call that failed, before any logging or cleanup.
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD error_code);

// Critical sections: the published layout; DebugInfo carries the stand-in's own lock.
typedef struct _RTL_CRITICAL_SECTION {
  // This pointer ties the section to its lock, so a section must be initialised before the first
  // enter and must not be copied by value: two copies would share one lock but count separately.
  void* DebugInfo;
  LONG LockCount;
  LONG RecursionCount;
  HANDLE OwningThread;
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
} CRITICAL_SECTION, *LPCRITICAL_SECTION;

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section);
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION section);
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section);
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section);

// Slim reader-writer locks: one pointer-sized word, no destruction call.
typedef struct _RTL_SRWLOCK {
  PVOID Ptr;
} SRWLOCK, *PSRWLOCK;
// A null word is the unlocked state, so a static lock set with this needs no InitializeSRWLock
// call.
#define SRWLOCK_INIT {0}
void WINAPI InitializeSRWLock(PSRWLOCK lock);
// The lock is not recursive: a thread that already holds it in either mode and asks again blocks
// itself. Release with the call of the same mode.
void WINAPI AcquireSRWLockExclusive(PSRWLOCK lock);
void WINAPI ReleaseSRWLockExclusive(PSRWLOCK lock);
void WINAPI AcquireSRWLockShared(PSRWLOCK lock);
void WINAPI ReleaseSRWLockShared(PSRWLOCK lock);

// Modules
HMODULE WINAPI LoadLibraryW(LPCWSTR file_name);
// Cast the result to the procedure's real signature before calling it. The pointer must not be
// used once the module has been unloaded.
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR proc_name);
BOOL WINAPI FreeLibrary(HMODULE module);

// Threads and time
void WINAPI Sleep(DWORD milliseconds);
DWORD WINAPI GetCurrentThreadId(void);
// The millisecond count wraps after about 49.7 days. Subtract as DWORD to stay right across the
// wrap: from 0xFFFFFFF0 to 0x00000010 gives 0x20, or 32 ms.
DWORD WINAPI timeGetTime(void);

typedef struct _SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
} SYSTEMTIME, *LPSYSTEMTIME;
void WINAPI GetLocalTime(LPSYSTEMTIME system_time);

// Structured exceptions, as far as raising one and handling it in a vectored handler goes.
#define EXCEPTION_MAXIMUM_PARAMETERS 15
#define EXCEPTION_CONTINUE_EXECUTION (-1)
#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_NONCONTINUABLE 0x1
typedef struct _EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  struct _EXCEPTION_RECORD* ExceptionRecord;
  PVOID ExceptionAddress;
  DWORD NumberParameters;
  // Just the first NumberParameters entries carry data, so check that count before reading an
  // index.
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
} EXCEPTION_RECORD, *PEXCEPTION_RECORD;
typedef struct _CONTEXT CONTEXT, *PCONTEXT;
typedef struct _EXCEPTION_POINTERS {
  PEXCEPTION_RECORD ExceptionRecord;
  PCONTEXT ContextRecord;
} EXCEPTION_POINTERS, *PEXCEPTION_POINTERS;
typedef LONG(WINAPI* PVECTORED_EXCEPTION_HANDLER)(PEXCEPTION_POINTERS exception_info);
// Keep the returned handle: removal takes it, not the handler's address. A nonzero first puts the
// handler ahead of those already registered.
PVOID WINAPI AddVectoredExceptionHandler(ULONG first, PVECTORED_EXCEPTION_HANDLER handler);
ULONG WINAPI RemoveVectoredExceptionHandler(PVOID handle);
void WINAPI RaiseException(DWORD code, DWORD flags, DWORD argument_count, const ULONG_PTR* arguments);

// Debugger and console output
void WINAPI OutputDebugStringA(LPCSTR text);
void WINAPI DebugBreak(void);
#define STD_INPUT_HANDLE ((DWORD)-10)
#define STD_OUTPUT_HANDLE ((DWORD)-11)
#define STD_ERROR_HANDLE ((DWORD)-12)
typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;
HANDLE WINAPI GetStdHandle(DWORD std_handle);
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes_to_write, LPDWORD bytes_written,
                      LPOVERLAPPED overlapped);

// System message texts
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
// System texts may hold inserts such as %1. Without this flag they are filled from arguments,
// which fails or reads garbage when the caller has none.
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
// With FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is really the address of an LPSTR, cast to LPSTR,
// and the caller frees the text with LocalFree. A return of 0 means failure.
DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id,
                            LPSTR buffer, DWORD size, va_list* arguments);

}  // extern "C"
