/*
 * Checks which requests are answered with null, that returned blocks are aligned and writable from
 * first to last byte, and that an allocation that cannot be met ends the process with a report.
 * The start of the underlying block is kept in the word before the returned pointer, so blocks go
 * back through AlignedRelease.
 */
#include "base/memory/aligned_malloc.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <csignal>
#include <cstdint>

#include "tests/support/child_process.h"

namespace q17 {
namespace {

TEST(AlignedMallocTest, InvalidRequestsAnswerNull) {
  const struct {
    size_t size, alignment;
  } cases[] = {{0, 64}, {0, 0}, {16, 0}, {16, 48}, {16, 3}, {16, 65}};
  for (const auto& c : cases) {
    EXPECT_EQ(nullptr, AlignedMalloc(c.size, c.alignment)) << c.size << " " << c.alignment;
  }
}

TEST(AlignedMallocTest, AnswersAlignedWritableBlocks) {
  for (size_t alignment : {1u, 2u, 8u, 16u, 64u, 4096u}) {
    for (size_t size : {1u, 7u, 100u, 4097u}) {
      auto* p = static_cast<uint8_t*>(AlignedMalloc(size, alignment));
      ASSERT_NE(nullptr, p);
      EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % alignment);
      p[0] = 1;
      p[size - 1] = 2;  // AddressSanitizer reports a block that is too short
      AlignedRelease(p);
    }
  }
}

TEST(AlignedMallocTest, AlignmentOneAnswersTheBlockStartPlusOneWord) {
  void* p = AlignedMalloc(10, 1);
  ASSERT_NE(nullptr, p);
  // With alignment 1 no padding is needed, so the result lies exactly one pointer past the stored
  // start.
  void* block_start = static_cast<void**>(p)[-1];
  EXPECT_EQ(static_cast<char*>(block_start) + sizeof(void*), p);
  AlignedRelease(p);
}

TEST(AlignedMallocTest, ReleaseOfNullDoesNothing) { AlignedRelease(nullptr); }

TEST(AlignedMallocTest, ExhaustionEndsTheProcessWithTheReport) {
  // A size whose padding does not fit in size_t cannot be allocated.
  const q17_test::ChildResult child = q17_test::RunInChild([] {
    SetLastError(8);
    // The alignment is valid, so this is not refused with null. Adding 63 bytes of padding would
    // wrap the size around to 54.
    AlignedMalloc(SIZE_MAX - 8, 64);
  });
  EXPECT_TRUE(child.signalled);
  EXPECT_EQ(SIGABRT, child.signal);
  EXPECT_EQ(
      "\n\n#\n# Fatal error in: ../../base/memory/aligned_malloc, line 66\n# last system error: 8\n"
      "# Check failed: memory_pointer\n# Couldn't allocate memory in AlignedMalloc",
      child.err);
}

}  // namespace
}  // namespace q17
