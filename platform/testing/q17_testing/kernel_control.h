// Test controls of the host stand-in's kernel calls. Only tests include this header; the library
// never does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

namespace q17_testing {

// LoadLibraryW("Kernel32.dll") answers null while this is false (default true).
void SetKernel32Loadable(bool loadable);
// GetProcAddress on Kernel32 answers null for this export name (empty: none missing).
void SetMissingKernel32Export(const std::string& name);
// Number of LoadLibraryW calls since the start of the process (or the last reset).
int LoadLibraryWCallCount();
void ResetLoadLibraryWCallCount();

// timeGetTime answers these readings, in order, before it returns to the real timer.
void QueueTimerReadings(const std::vector<DWORD>& readings);
void ClearTimerReadings();

// GetLocalTime answers this time until ClearLocalTime (default: the real local time).
void SetLocalTime(const SYSTEMTIME& time);
void ClearLocalTime();

// Everything OutputDebugStringA received since the last call of this function.
std::string TakeDebuggerOutput();

// GetStdHandle answers null while this is set.
void SetStdHandlesNull(bool null_handles);

// Number of DebugBreak calls (it stops only under a debugger).
int DebugBreakCallCount();

// The name that the thread-name exception gave the calling thread, as the system keeps it
// (at most 15 characters on Linux); empty when unknown.
std::string CurrentThreadSystemName();

// Number of vectored exception handlers installed now.
int VectoredHandlerCount();

}  // namespace q17_testing
