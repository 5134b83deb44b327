// The kernel part of the Windows API stand-in against the published behaviour the library relies on.
#include <gtest/gtest.h>

#include <windows.h>

#include <csignal>
#include <cstring>
#include <thread>

#include "q17_testing/kernel_control.h"
#include "tests/support/child_process.h"

namespace {

// Checks groups of kernel calls against fixed answers. Where a rule depends on the calling thread,
// a second std::thread makes the call and is joined before its result is read, so the locals
// captured by reference need no lock. The tests that replace the local time, the standard handles
// or this process's exception handler put them back before they end, so later tests meet the
// defaults.
TEST(KernelStandInTest, LastErrorIsPerThread) {
  SetLastError(77);
  // Starts at 1, so the 0 expected below can only have been read in the new thread.
  DWORD other = 1;
  std::thread([&] {
    other = GetLastError();
    SetLastError(5);
  }).join();
  EXPECT_EQ(0u, other);
  EXPECT_EQ(77u, GetLastError());
}

TEST(KernelStandInTest, CriticalSectionIsReentrantForItsOwnerOnly) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  // One Enter and one successful TryEnter make a count of 2, so two Leave calls are needed before
  // another thread can get in.
  EXPECT_EQ(2, section.RecursionCount);
  BOOL other = TRUE;
  std::thread([&] { other = TryEnterCriticalSection(&section); }).join();
  EXPECT_FALSE(other);
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  std::thread([&] {
    other = TryEnterCriticalSection(&section);
    // Ownership belongs to the thread that entered, so this thread has to leave the section itself
    // before it ends.
    if (other) LeaveCriticalSection(&section);
  }).join();
  EXPECT_TRUE(other);
  DeleteCriticalSection(&section);
}

TEST(KernelStandInTest, Kernel32ExportsTheSlimLockFunctions) {
  HMODULE upper = LoadLibraryW(u"Kernel32.dll");
  HMODULE lower = LoadLibraryW(u"kernel32.dll");
  ASSERT_NE(nullptr, upper);
  // Module names are matched without regard to case, and both loads give the same handle.
  EXPECT_EQ(upper, lower);
  for (const char* name : {"InitializeSRWLock", "AcquireSRWLockExclusive", "ReleaseSRWLockExclusive",
                           "AcquireSRWLockShared", "ReleaseSRWLockShared"}) {
    EXPECT_NE(nullptr, GetProcAddress(upper, name)) << name;
  }
  // Cleared first, so the code read below must come from the failed lookup.
  SetLastError(0);
  EXPECT_EQ(nullptr, GetProcAddress(upper, "NoSuchFunction"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), GetLastError());
  EXPECT_EQ(nullptr, LoadLibraryW(u"missing.dll"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
}

TEST(KernelStandInTest, SlimLockSharedThenExclusive) {
  SRWLOCK lock = SRWLOCK_INIT;
  InitializeSRWLock(&lock);
  AcquireSRWLockShared(&lock);
  AcquireSRWLockShared(&lock);
  bool exclusive_taken = false;
  std::thread writer([&] {
    AcquireSRWLockExclusive(&lock);
    exclusive_taken = true;
    ReleaseSRWLockExclusive(&lock);
  });
  ReleaseSRWLockShared(&lock);
  // Gives the writer time to reach its exclusive acquire while one shared hold remains; the
  // release after it lets the writer in.
  Sleep(20);
  ReleaseSRWLockShared(&lock);
  writer.join();
  EXPECT_TRUE(exclusive_taken);
  EXPECT_EQ(nullptr, lock.Ptr);
}

TEST(KernelStandInTest, FormatMessageGivesSystemTextsWithTheirLineEnd) {
  char buffer[256];
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, 5,
                                      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, sizeof(buffer), nullptr);
  EXPECT_EQ(std::strlen("Access is denied.\r\n"), length);
  EXPECT_STREQ("Access is denied.\r\n", buffer);
  // The text takes 19 characters and a terminator, so a buffer of 4 is refused with length 0.
  EXPECT_EQ(0u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, buffer, 4, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(0u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x12345, 0, buffer, sizeof(buffer), nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND), GetLastError());
}

TEST(KernelStandInTest, LocalTimeCanBeSet) {
  SYSTEMTIME set{};
  set.wYear = 2027;
  set.wMonth = 1;
  set.wDay = 2;
  set.wHour = 0;
  set.wMilliseconds = 7;
  q17_testing::SetLocalTime(set);
  SYSTEMTIME got{};
  GetLocalTime(&got);
  EXPECT_EQ(2027, got.wYear);
  EXPECT_EQ(2, got.wDay);
  EXPECT_EQ(7, got.wMilliseconds);
  q17_testing::ClearLocalTime();
  GetLocalTime(&got);
  EXPECT_GE(got.wYear, 2024);
}

TEST(KernelStandInTest, TimerAnswersQueuedReadingsThenTheRealTimer) {
  q17_testing::QueueTimerReadings({1, 0xFFFFFFFFu});
  EXPECT_EQ(1u, timeGetTime());
  EXPECT_EQ(0xFFFFFFFFu, timeGetTime());
  const DWORD a = timeGetTime();
  Sleep(5);
  // Unsigned subtraction stays right when the timer wraps: from 0xFFFFFFFE to 3 is 5. The bound of
  // 4 allows for one tick of rounding in a sleep of 5.
  EXPECT_GE(timeGetTime() - a, 4u);
}

LONG WINAPI ContinueAll(PEXCEPTION_POINTERS) { return EXCEPTION_CONTINUE_EXECUTION; }
LONG WINAPI PassAll(PEXCEPTION_POINTERS) { return EXCEPTION_CONTINUE_SEARCH; }

TEST(KernelStandInTest, RaisedExceptionContinuesOnlyWhenAHandlerTakesIt) {
  PVOID handler = AddVectoredExceptionHandler(1, &ContinueAll);
  RaiseException(0xE0000001u, 0, 0, nullptr);  // returns
  EXPECT_EQ(1u, RemoveVectoredExceptionHandler(handler));
  EXPECT_EQ(0u, RemoveVectoredExceptionHandler(handler));

  // An exception that every handler passes on ends the process, so it is raised in a child and the
  // parent looks at the signal.
  const q17_test::ChildResult child = q17_test::RunInChild([] {
    AddVectoredExceptionHandler(1, &PassAll);
    RaiseException(0xE0000002u, 0, 0, nullptr);
  });
  EXPECT_TRUE(child.signalled);
  EXPECT_EQ(SIGABRT, child.signal);
}

TEST(KernelStandInTest, StandardErrorHandleWritesAllBytes) {
  testing::internal::CaptureStderr();
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  // The zero byte in the middle shows that the given count decides the length, not a terminator.
  EXPECT_TRUE(WriteFile(error, "abc\0d", 5, &written, nullptr));
  EXPECT_EQ(5u, written);
  EXPECT_EQ(std::string("abc\0d", 5), testing::internal::GetCapturedStderr());
  q17_testing::SetStdHandlesNull(true);
  EXPECT_EQ(nullptr, GetStdHandle(STD_ERROR_HANDLE));
  q17_testing::SetStdHandlesNull(false);
}

TEST(KernelStandInTest, DebuggerOutputIsRecorded) {
  // Drops whatever was recorded earlier, so the comparison sees just the two strings below.
  q17_testing::TakeDebuggerOutput();
  OutputDebugStringA("one ");
  OutputDebugStringA("two");
  EXPECT_EQ("one two", q17_testing::TakeDebuggerOutput());
  const int before = q17_testing::DebugBreakCallCount();
  DebugBreak();  // no debugger: returns
  EXPECT_EQ(before + 1, q17_testing::DebugBreakCallCount());
}

}  // namespace
