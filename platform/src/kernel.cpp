// Host stand-in for the Windows kernel, user and multimedia-timer calls that the library makes.
// Each function follows the published behaviour of its Windows namesake as far as the library and
// its tests can observe it.

#include <windows.h>

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "q17_testing/kernel_control.h"

namespace {

// Per thread, as on Windows, so a failing call in one thread never overwrites the code another
// thread is about to read, and no lock is needed.
thread_local DWORD t_last_error = 0;

// The settings that tests change and the records they read back. The mutex guards every other
// field, and it isn't recursive: code that holds it must not call another function here that locks
// it too, or it waits for itself.
struct KernelState {
  std::mutex mutex;
  bool kernel32_loadable = true;
  // One name at a time: setting another replaces it, and GetProcAddress then finds the earlier one
  // again.
  std::string missing_export;
  // Taken from the front by timeGetTime, one per call; once the queue is empty the real clock
  // answers.
  std::deque<DWORD> timer_readings;
  bool local_time_set = false;
  SYSTEMTIME local_time{};
  std::string debugger_output;
  bool std_handles_null = false;
  // In calling order: RaiseException asks the front entry first.
  std::vector<PVECTORED_EXCEPTION_HANDLER> vectored_handlers;
};

KernelState& State() {
  static KernelState* state = new KernelState;  // never destroyed: used until the process ends
  return *state;
}

// The two call counters are atomic and stay outside KernelState, so counting a call needs no lock.
std::atomic<int> g_load_library_calls{0};
std::atomic<int> g_debug_break_calls{0};

// The process-wide wait facility behind every slim reader-writer lock: all lock words change
// under one mutex, and waiters sleep on one condition variable, as the system's keyed event.
std::mutex& SrwMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
// Shared by all locks, so a wake reaches threads that wait for different locks. Releases must
// therefore use notify_all: a notify_one could wake a waiter of another lock, which would sleep
// again while the right one never hears of the release.
std::condition_variable& SrwWake() {
  static std::condition_variable* cv = new std::condition_variable;
  return *cv;
}
// A lock word is 0 when free, 1 with an exclusive holder, and twice the number of holders when
// shared: three readers make 6. Bit 0 thus tells the two modes apart, and the word fits the single
// pointer of an SRWLOCK, so a zero-filled lock is a free lock.
constexpr uintptr_t kSrwExclusive = 1;
constexpr uintptr_t kSrwShared = 2;  // one shared holder

// Lives on the heap behind the DebugInfo field. The mutex is recursive because a thread that owns
// a Windows critical section may enter it again.
struct CriticalSectionImpl {
  std::recursive_mutex mutex;
};

// A fake module handle; only its identity matters.
char g_kernel32_tag;
HMODULE Kernel32Handle() { return reinterpret_cast<HMODULE>(&g_kernel32_tag); }

// Goes through void* because FARPROC has another signature than the exports; the caller has to
// cast the result back to the true signature before calling it.
template <typename F>
FARPROC AsFarProc(F* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(function));
}

// Folds only A to Z, independent of the locale. "KERNEL32.DLL" matches "kernel32.dll", but
// "kernel32.dll2" doesn't: the loop stops at the shorter string's end and the final test wants
// both strings to end there.
bool EqualsAsciiNoCase(const WCHAR* wide, const char* narrow) {
  for (; *wide && *narrow; ++wide, ++narrow) {
    WCHAR a = *wide;
    char b = *narrow;
    if (a >= 'A' && a <= 'Z') a = static_cast<WCHAR>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != static_cast<unsigned char>(b)) return false;
  }
  return *wide == 0 && *narrow == 0;
}

// Linux reports the process id of a tracer in the TracerPid line, with 0 for none. The prefix is
// 10 characters long, so the number is parsed from offset 10, and atoi skips the tab before it. If
// the file can't be opened, the loop never runs and the answer is false.
bool IsDebuggerAttached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
  }
  return false;
}

// Looked up by exact code: a Win32 code such as 5 and its HRESULT form 0x80070005 need an entry
// each, since the lookup doesn't reduce one to the other.
struct SystemText {
  DWORD code;
  const char* text;
};
// The system texts the stand-in knows, with the line ending the system puts behind them.
const SystemText kSystemTexts[] = {
    {0, "The operation completed successfully.\r\n"},
    {2, "The system cannot find the file specified.\r\n"},
    {5, "Access is denied.\r\n"},
    {6, "The handle is invalid.\r\n"},
    {8, "Not enough memory resources are available to process this command.\r\n"},
    {87, "The parameter is incorrect.\r\n"},
    {122, "The data area passed to a system call is too small.\r\n"},
    {126, "The specified module could not be found.\r\n"},
    {127, "The specified procedure could not be found.\r\n"},
    {170, "The requested resource is in use.\r\n"},
    {0x80004001u, "Not implemented\r\n"},
    {0x80004002u, "No such interface supported\r\n"},
    {0x80004005u, "Unspecified error\r\n"},
    {0x80070005u, "Access is denied.\r\n"},
    {0x8007000Eu, "Not enough memory resources are available to complete this operation.\r\n"},
    {0x80070057u, "The parameter is incorrect.\r\n"},
    {0x800705AAu, "Insufficient system resources exist to complete the requested service.\r\n"},
};

}  // namespace

extern "C" {

DWORD WINAPI GetLastError(void) { return t_last_error; }
void WINAPI SetLastError(DWORD error_code) { t_last_error = error_code; }

// Must run before any other call on the section, because the others use DebugInfo without a check.
// Each call allocates a new mutex, which DeleteCriticalSection frees, so the two have to be
// paired.
void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section) {
  std::memset(section, 0, sizeof(*section));
  section->DebugInfo = new CriticalSectionImpl;
  section->LockCount = -1;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section) {
  static_cast<CriticalSectionImpl*>(section->DebugInfo)->mutex.lock();
  // Written only once the mutex is held. Owner and recursion count therefore need no protection of
  // their own: only the owning thread changes them.
  section->OwningThread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId()));
  ++section->RecursionCount;
}

// Succeeds at once for the thread that already owns the section and then counts one more level, so
// every TRUE needs its own LeaveCriticalSection.
BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  if (!static_cast<CriticalSectionImpl*>(section->DebugInfo)->mutex.try_lock()) return FALSE;
  section->OwningThread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId()));
  ++section->RecursionCount;
  return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section) {
  // Both fields must be settled before the unlock; afterwards another thread may already be
  // writing its own id there. After two enters, the first leave takes the count from 2 to 1 and
  // keeps the owner, and the second clears it.
  if (--section->RecursionCount == 0) section->OwningThread = nullptr;
  static_cast<CriticalSectionImpl*>(section->DebugInfo)->mutex.unlock();
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section) {
  delete static_cast<CriticalSectionImpl*>(section->DebugInfo);
  section->DebugInfo = nullptr;
}

void WINAPI InitializeSRWLock(PSRWLOCK lock) { lock->Ptr = nullptr; }

void WINAPI AcquireSRWLockExclusive(PSRWLOCK lock) {
  std::unique_lock<std::mutex> hold(SrwMutex());
  // Waits for readers as well as for a writer, since any holder makes the word nonzero. The lock
  // isn't recursive: a thread that already holds it in either mode would wait for itself.
  SrwWake().wait(hold, [lock] { return lock->Ptr == nullptr; });
  lock->Ptr = reinterpret_cast<PVOID>(kSrwExclusive);
}

void WINAPI ReleaseSRWLockExclusive(PSRWLOCK lock) {
  {
    std::lock_guard<std::mutex> hold(SrwMutex());
    lock->Ptr = nullptr;
  }
  // Notified after the inner block has given up the mutex, so woken threads don't run straight
  // into it. Everyone is woken because several readers may now enter together.
  SrwWake().notify_all();
}

void WINAPI AcquireSRWLockShared(PSRWLOCK lock) {
  std::unique_lock<std::mutex> hold(SrwMutex());
  // Only an exclusive holder blocks a reader. A waiting writer leaves no mark in the word, so new
  // readers can still enter ahead of it.
  SrwWake().wait(hold, [lock] {
    return (reinterpret_cast<uintptr_t>(lock->Ptr) & kSrwExclusive) == 0;
  });
  lock->Ptr = reinterpret_cast<PVOID>(reinterpret_cast<uintptr_t>(lock->Ptr) + kSrwShared);
}

void WINAPI ReleaseSRWLockShared(PSRWLOCK lock) {
  bool now_free;
  {
    std::lock_guard<std::mutex> hold(SrwMutex());
    uintptr_t word = reinterpret_cast<uintptr_t>(lock->Ptr) - kSrwShared;
    lock->Ptr = reinterpret_cast<PVOID>(word);
    // Decided under the mutex, while the word is known. With two readers the word goes from 4 to 2
    // and nobody is woken, because only a writer can be waiting then and it needs 0; the last
    // reader brings it to 0 and wakes them.
    now_free = word == 0;
  }
  if (now_free) SrwWake().notify_all();
}

HMODULE WINAPI LoadLibraryW(LPCWSTR file_name) {
  // Counted before any check, so failed loads count too.
  g_load_library_calls.fetch_add(1);
  std::lock_guard<std::mutex> hold(State().mutex);
  // With the name refused by the test setting, or any other module asked for, the caller sees the
  // same error as for a module that doesn't exist.
  if (file_name != nullptr && State().kernel32_loadable &&
      (EqualsAsciiNoCase(file_name, "kernel32.dll") || EqualsAsciiNoCase(file_name, "kernel32"))) {
    return Kernel32Handle();
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

// Finds the slim-lock functions by exact, case-sensitive name. The name must be a terminated
// string. A name held in missing_export is skipped although the table has it, which lets a test
// play a system without that export.
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR proc_name) {
  struct Export {
    const char* name;
    FARPROC function;
  };
  static const Export kExports[] = {
      {"InitializeSRWLock", AsFarProc(&InitializeSRWLock)},
      {"AcquireSRWLockExclusive", AsFarProc(&AcquireSRWLockExclusive)},
      {"ReleaseSRWLockExclusive", AsFarProc(&ReleaseSRWLockExclusive)},
      {"AcquireSRWLockShared", AsFarProc(&AcquireSRWLockShared)},
      {"ReleaseSRWLockShared", AsFarProc(&ReleaseSRWLockShared)},
  };
  if (module != Kernel32Handle() || proc_name == nullptr) {
    // A null module gives the invalid-handle error; a foreign module, or a null name with the
    // right module, counts as a procedure not found.
    SetLastError(module == nullptr ? ERROR_INVALID_HANDLE : ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(State().mutex);
  for (const Export& e : kExports) {
    if (std::strcmp(e.name, proc_name) == 0 && State().missing_export != proc_name) {
      return e.function;
    }
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

// Keeps no load count: the handle stays usable after any number of calls.
BOOL WINAPI FreeLibrary(HMODULE module) { return module == Kernel32Handle() ? TRUE : FALSE; }

void WINAPI Sleep(DWORD milliseconds) {
  // Zero gives up the rest of the time slice without a delay, as on Windows.
  if (milliseconds == 0) {
    sched_yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

DWORD WINAPI GetCurrentThreadId(void) { return static_cast<DWORD>(syscall(SYS_gettid)); }

// Queued readings win over the clock, so a test can dictate the exact sequence a caller sees,
// including a jump or a wrap.
DWORD WINAPI timeGetTime(void) {
  {
    std::lock_guard<std::mutex> hold(State().mutex);
    if (!State().timer_readings.empty()) {
      DWORD reading = State().timer_readings.front();
      State().timer_readings.pop_front();
      return reading;
    }
  }
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // 12 s and 345678901 ns give 12000 + 345 = 12345 ms. The sum is built in 64 bits and then cut to
  // 32, so it wraps to 0 after 4294967296 ms, about 49.7 days; callers should compare readings by
  // unsigned subtraction.
  uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<DWORD>(ms);
}

void WINAPI GetLocalTime(LPSYSTEMTIME system_time) {
  {
    std::lock_guard<std::mutex> hold(State().mutex);
    // A time set by a test is handed out unchanged on each call; it doesn't advance.
    if (State().local_time_set) {
      *system_time = State().local_time;
      return;
    }
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  time_t seconds = now.tv_sec;
  tm local{};
  localtime_r(&seconds, &local);
  // tm counts years from 1900 and months from 0, SYSTEMTIME from year 0 and month 1: tm_year 124
  // and tm_mon 0 become 2024 and 1. The weekday needs no shift, as both count from Sunday = 0.
  system_time->wYear = static_cast<WORD>(local.tm_year + 1900);
  system_time->wMonth = static_cast<WORD>(local.tm_mon + 1);
  system_time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  system_time->wDay = static_cast<WORD>(local.tm_mday);
  system_time->wHour = static_cast<WORD>(local.tm_hour);
  system_time->wMinute = static_cast<WORD>(local.tm_min);
  system_time->wSecond = static_cast<WORD>(local.tm_sec);
  system_time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

PVOID WINAPI AddVectoredExceptionHandler(ULONG first, PVECTORED_EXCEPTION_HANDLER handler) {
  std::lock_guard<std::mutex> hold(State().mutex);
  auto& handlers = State().vectored_handlers;
  if (first != 0) {
    handlers.insert(handlers.begin(), handler);
  } else {
    handlers.push_back(handler);
  }
  // The function pointer itself is the handle. A handler registered twice has two entries with
  // equal handles, and each removal takes out the one nearest the front.
  return reinterpret_cast<PVOID>(handler);
}

ULONG WINAPI RemoveVectoredExceptionHandler(PVOID handle) {
  std::lock_guard<std::mutex> hold(State().mutex);
  auto& handlers = State().vectored_handlers;
  for (auto it = handlers.begin(); it != handlers.end(); ++it) {
    if (reinterpret_cast<PVOID>(*it) == handle) {
      handlers.erase(it);
      return 1;
    }
  }
  return 0;
}

// What an attached debugger does with the thread-name exception: it names the thread.
static void ApplyThreadNameConvention(const EXCEPTION_RECORD& record) {
  constexpr DWORD kThreadNameException = 0x406D1388;
  // Anything that doesn't match the whole pattern is left to the handlers as an ordinary
  // exception. The null test on the name matters because the pointer is read below.
  if (record.ExceptionCode != kThreadNameException || record.NumberParameters != 4 ||
      static_cast<DWORD>(record.ExceptionInformation[0]) != 0x1000 ||
      static_cast<DWORD>(record.ExceptionInformation[2]) != 0xFFFFFFFFu ||
      record.ExceptionInformation[1] == 0) {
    return;
  }
  // Linux allows 15 characters plus the terminator and refuses a longer name outright, so the name
  // is cut to fit: "AudioRenderThread01" becomes "AudioRenderThre". strncpy writes no terminator
  // when it cuts, hence the explicit one.
  char name[16];
  std::strncpy(name, reinterpret_cast<const char*>(record.ExceptionInformation[1]), sizeof(name) - 1);
  name[sizeof(name) - 1] = '\0';
  pthread_setname_np(pthread_self(), name);
}

// Names the thread if asked, then offers the exception to the handlers in order until one
// continues execution. Returns only in that case, and only for a continuable exception; otherwise
// it ends the process. This holds for the thread-name exception too, so a caller needs a handler
// that continues it.
void WINAPI RaiseException(DWORD code, DWORD flags, DWORD argument_count, const ULONG_PTR* arguments) {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = code;
  record.ExceptionFlags = flags & EXCEPTION_NONCONTINUABLE;
  // Clamped to the size of ExceptionInformation, so the copy below can't run past it. With null
  // arguments the count is kept and the slots stay zero.
  record.NumberParameters = argument_count > EXCEPTION_MAXIMUM_PARAMETERS ? EXCEPTION_MAXIMUM_PARAMETERS : argument_count;
  for (DWORD i = 0; i < record.NumberParameters && arguments != nullptr; ++i) {
    record.ExceptionInformation[i] = arguments[i];
  }
  ApplyThreadNameConvention(record);

  std::vector<PVECTORED_EXCEPTION_HANDLER> handlers;
  {
    std::lock_guard<std::mutex> hold(State().mutex);
    // The handlers run from a copy, without the mutex. A handler may then add or remove handlers,
    // write debugger output or raise again without a deadlock; changes to the list take effect
    // from the next exception.
    handlers = State().vectored_handlers;
  }
  // There is no CPU context here, so a handler must not read through the second pointer.
  EXCEPTION_POINTERS pointers{&record, nullptr};
  for (PVECTORED_EXCEPTION_HANDLER handler : handlers) {
    if (handler(&pointers) == EXCEPTION_CONTINUE_EXECUTION) {
      if (record.ExceptionFlags & EXCEPTION_NONCONTINUABLE) break;
      return;
    }
  }
  // No handler took it: the process ends, as an unhandled exception ends it on Windows.
  std::fprintf(stderr, "unhandled exception 0x%08X\n", static_cast<unsigned>(code));
  std::fflush(stderr);
  std::abort();
}

void WINAPI OutputDebugStringA(LPCSTR text) {
  if (text == nullptr) return;
  std::lock_guard<std::mutex> hold(State().mutex);
  State().debugger_output += text;
}

// The call is counted whether or not a debugger is attached, so tests can see it.
void WINAPI DebugBreak(void) {
  g_debug_break_calls.fetch_add(1);
  // Without a debugger the break would end the process before the caller's own abort; on the
  // host it stops only when a debugger can take it.
  if (IsDebuggerAttached()) raise(SIGTRAP);
}

HANDLE WINAPI GetStdHandle(DWORD std_handle) {
  {
    std::lock_guard<std::mutex> hold(State().mutex);
    if (State().std_handles_null) return nullptr;
  }
  switch (std_handle) {
    case STD_INPUT_HANDLE:
      // The descriptor plus 1000 serves as the handle. Descriptor 0 would otherwise look like a
      // null handle; this way the three are 1000, 1001 and 1002, and WriteFile subtracts the
      // offset again.
      return reinterpret_cast<HANDLE>(static_cast<intptr_t>(1000 + STDIN_FILENO));
    case STD_OUTPUT_HANDLE:
      return reinterpret_cast<HANDLE>(static_cast<intptr_t>(1000 + STDOUT_FILENO));
    case STD_ERROR_HANDLE:
      return reinterpret_cast<HANDLE>(static_cast<intptr_t>(1000 + STDERR_FILENO));
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return INVALID_HANDLE_VALUE;
  }
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes_to_write, LPDWORD bytes_written,
                      LPOVERLAPPED overlapped) {
  intptr_t value = reinterpret_cast<intptr_t>(file);
  if (bytes_written != nullptr) *bytes_written = 0;
  if (value < 1000 || value > 1002 || (buffer == nullptr && bytes_to_write != 0)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  int fd = static_cast<int>(value - 1000);
  const char* bytes = static_cast<const char*>(buffer);
  DWORD done = 0;
  // write may take fewer bytes than offered, so the rest is sent again from where it stopped: of
  // 100 bytes with 60 taken, the next round offers 40. A result of 0 or less ends the loop, and
  // the caller learns how many bytes went out before it.
  while (done < bytes_to_write) {
    ssize_t n = write(fd, bytes + done, bytes_to_write - done);
    if (n <= 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      if (bytes_written != nullptr) *bytes_written = done;
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (bytes_written != nullptr) *bytes_written = done;
  return TRUE;
}

DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id,
                            LPSTR buffer, DWORD size, va_list* arguments) {
  // Only system texts without inserts into a caller's buffer.
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0 ||
      buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (const SystemText& entry : kSystemTexts) {
    if (entry.code != message_id) continue;
    size_t length = std::strlen(entry.text);
    // The terminator must fit too, but isn't part of the result: "Not implemented" with its line
    // ending has 17 characters, needs a size of 18 and returns 17. A smaller buffer is left
    // untouched.
    if (length + 1 > size) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(buffer, entry.text, length + 1);
    return static_cast<DWORD>(length);
  }
  SetLastError(ERROR_MR_MID_NOT_FOUND);
  return 0;
}

}  // extern "C"

namespace q17_testing {

void SetKernel32Loadable(bool loadable) {
  std::lock_guard<std::mutex> hold(State().mutex);
  State().kernel32_loadable = loadable;
}

void SetMissingKernel32Export(const std::string& name) {
  std::lock_guard<std::mutex> hold(State().mutex);
  State().missing_export = name;
}

int LoadLibraryWCallCount() { return g_load_library_calls.load(); }
void ResetLoadLibraryWCallCount() { g_load_library_calls.store(0); }

// Appends behind readings that are still waiting; it doesn't replace them.
void QueueTimerReadings(const std::vector<DWORD>& readings) {
  std::lock_guard<std::mutex> hold(State().mutex);
  State().timer_readings.insert(State().timer_readings.end(), readings.begin(), readings.end());
}

void ClearTimerReadings() {
  std::lock_guard<std::mutex> hold(State().mutex);
  State().timer_readings.clear();
}

void SetLocalTime(const SYSTEMTIME& time) {
  std::lock_guard<std::mutex> hold(State().mutex);
  State().local_time = time;
  // Time and flag change under one lock, so GetLocalTime can't see the flag with a half-written
  // time.
  State().local_time_set = true;
}

void ClearLocalTime() {
  std::lock_guard<std::mutex> hold(State().mutex);
  State().local_time_set = false;
}

std::string TakeDebuggerOutput() {
  std::lock_guard<std::mutex> hold(State().mutex);
  std::string out;
  // Swapping with an empty string returns and clears in one step under the lock: each piece of
  // output is handed out once.
  out.swap(State().debugger_output);
  return out;
}

void SetStdHandlesNull(bool null_handles) {
  std::lock_guard<std::mutex> hold(State().mutex);
  State().std_handles_null = null_handles;
}

int DebugBreakCallCount() { return g_debug_break_calls.load(); }

std::string CurrentThreadSystemName() {
  char name[64] = {0};
  // Reads the name of the calling thread, so a test must call it on the thread that raised the
  // exception. A failure gives an empty string.
  if (pthread_getname_np(pthread_self(), name, sizeof(name)) != 0) return std::string();
  return name;
}

int VectoredHandlerCount() {
  std::lock_guard<std::mutex> hold(State().mutex);
  return static_cast<int>(State().vectored_handlers.size());
}

}  // namespace q17_testing
