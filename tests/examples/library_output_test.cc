#include "library_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "tests/support/child_process.h"

namespace q17_example {
namespace {

struct SortCase {
  std::string text;
  int64_t frame_lines;
  std::string other;
};
void PrintTo(const SortCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class ExampleSortLibraryOutput : public testing::TestWithParam<SortCase> {};

TEST_P(ExampleSortLibraryOutput, CountsTheFrameLinesAndKeepsTheRest) {
  const LibraryOutput output = SortLibraryOutput(GetParam().text);
  EXPECT_EQ(output.frame_lines, GetParam().frame_lines);
  EXPECT_EQ(output.other, GetParam().other);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExampleSortLibraryOutput,
    testing::Values(SortCase{"", 0, ""}, SortCase{"capture_checker_:1\ncapture_checker_:1\n", 2, ""},
                    SortCase{"a\ncapture_checker_:1\nb", 1, "a\nb"},
                    // Only the whole line counts.
                    SortCase{"capture_checker_:1", 0, "capture_checker_:1"},
                    SortCase{"capture_checker_:2\nxcapture_checker_:1\n", 0, "capture_checker_:2\nxcapture_checker_:1\n"},
                    SortCase{"capture_checker_:1\ncapture_checker_:10\n", 1, "capture_checker_:10\n"}));

// What the process writes to standard output between Begin and End goes aside; what it writes
// before and after stays where it went.
TEST(ExampleStandardOutputDiversion, MovesStandardOutputAsideAndPutsItBack) {
  const q17_test::ChildResult r = q17_test::RunInChild([] {
    std::fputs("before\n", stdout);
    StandardOutputDiversion diversion;
    std::string error;
    if (!diversion.Begin(&error)) {
      std::fprintf(stderr, "Begin: %s\n", error.c_str());
      return;
    }
    for (int i = 0; i < 3; ++i) std::printf("capture_checker_:%d\n", 1);
    std::fputs("other\n", stdout);
    const LibraryOutput output = diversion.End();
    std::fputs("after\n", stdout);
    std::fprintf(stderr, "%lld [%s]", static_cast<long long>(output.frame_lines), output.other.c_str());
    // Ending twice is harmless and finds nothing more.
    std::fprintf(stderr, " %lld", static_cast<long long>(diversion.End().frame_lines));
  });
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.out, "before\nafter\n");
  EXPECT_EQ(r.err, "3 [other\n] 0");
}

}  // namespace
}  // namespace q17_example
