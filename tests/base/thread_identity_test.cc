/*
 * Checks thread identifiers, thread names and the trace functions when no hook is installed.
 * Naming runs on short-lived threads, so the test runner's own thread keeps its name, and the
 * results are read after the join.
 */
#include "base/thread_identity.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "base/trace_hooks.h"
#include "q17_testing/kernel_control.h"

namespace q17 {
namespace {

TEST(ThreadIdentityTest, IdentifierIsTheCallingThreads) {
  const uint32_t mine = CurrentThreadIdentifier();
  EXPECT_EQ(GetCurrentThreadId(), mine);
  uint32_t other = mine;
  std::thread([&] { other = CurrentThreadIdentifier(); }).join();
  // The calling thread is alive throughout, so the system cannot have given its identifier to the
  // other one.
  EXPECT_NE(mine, other);
}

TEST(ThreadIdentityTest, NamingReturnsNormallyAndNamesTheThread) {
  std::string name;
  int handlers_during = -1;
  std::thread([&] {
    NameCurrentThread("q17_video_capture");
    name = q17_testing::CurrentThreadSystemName();
    // Read after naming has returned, so a handler left registered would be counted here.
    handlers_during = q17_testing::VectoredHandlerCount();
  }).join();
  // The name given has 17 characters, so its last two are cut off.
  EXPECT_EQ("q17_video_captu", name);  // the system keeps 15 characters
  EXPECT_EQ(0, handlers_during);       // the handler does not outlive the call
}

TEST(ThreadIdentityTest, NamingTwiceRenames) {
  std::string name;
  std::thread([&] {
    NameCurrentThread("first");
    NameCurrentThread("second");
    name = q17_testing::CurrentThreadSystemName();
  }).join();
  EXPECT_EQ("second", name);
}

TEST(TraceHooksTest, CategoriesAreDisabledWithoutAHook) {
  const unsigned char* flag = QueryTraceCategory("q17");
  ASSERT_NE(nullptr, flag);
  EXPECT_EQ(0, *flag);
  // Without a hook every name is answered with the same flag, so the pointers are equal.
  EXPECT_EQ(flag, QueryTraceCategory("anything else"));
  const char* names[] = {"capture_time"};
  const unsigned char types[] = {3};
  const uint64_t values[] = {42};
  EmitTraceEvent('B', flag, "VC::IncomingFrame", 0, 1, names, types, values, 0);  // no hook: no effect
}

}  // namespace
}  // namespace q17
