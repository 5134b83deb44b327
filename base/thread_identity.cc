#include "base/thread_identity.h"

#include <windows.h>

namespace q17 {
namespace {

constexpr DWORD kThreadNameException = 0x406D1388;

// The record a debugger reads the name from: four 32-bit words.
struct ThreadNameRecord {
  DWORD type;         // 0x1000
  const char* name;
  DWORD thread_id;    // 0xFFFFFFFF: the calling thread
  DWORD flags;
};

// Catches the thread-name exception once no debugger has taken it. A vectored handler stands in
// for a structured handler around the raise, which the compiler does not offer; it is installed
// only for the raise so that it never outlives the library.
LONG WINAPI ContinueAfterThreadName(PEXCEPTION_POINTERS info) {
  if (info->ExceptionRecord->ExceptionCode == kThreadNameException) {
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

uint32_t CurrentThreadIdentifier() { return GetCurrentThreadId(); }

void NameCurrentThread(const char* name) {
  ThreadNameRecord record;
  record.type = 0x1000;
  record.name = name;
  record.thread_id = 0xFFFFFFFFu;
  record.flags = 0;
  const ULONG_PTR words[4] = {record.type, reinterpret_cast<ULONG_PTR>(record.name),
                              record.thread_id, record.flags};
  PVOID handler = AddVectoredExceptionHandler(1, &ContinueAfterThreadName);
  RaiseException(kThreadNameException, 0, 4, words);
  if (handler != nullptr) RemoveVectoredExceptionHandler(handler);
}

}  // namespace q17
