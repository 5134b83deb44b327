#include "raw_frame_file.h"

#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/child_process.h"

namespace q17_example {
namespace {

class ExampleRawFrameFileTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            ("q17_raw_frame_file_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { std::filesystem::remove(path_); }
  std::string Contents() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path path_;
};

const uint8_t kFrame[] = {'a', 'b', 'c', 'd'};

TEST_F(ExampleRawFrameFileTest, WritesWholeFramesUpToTheLimit) {
  RawFrameFile file(10);
  std::string error;
  ASSERT_TRUE(file.Open(path_.string(), &error)) << error;
  file.Write(kFrame, 4);
  file.Write(kFrame + 1, 3);
  file.Write(kFrame, 4);  // would pass 10 bytes: skipped whole
  file.Write(kFrame, 3);  // fills the file exactly
  file.Write(kFrame, 1);
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(Contents(), "abcdbcdabc");
  EXPECT_EQ(file.frames_written(), 3);
  EXPECT_EQ(file.bytes_written(), 10u);
  EXPECT_EQ(file.frames_skipped(), 2);
  EXPECT_FALSE(file.failed());
}

TEST_F(ExampleRawFrameFileTest, ReopeningEmptiesTheFileAndTheCounts) {
  RawFrameFile file;
  std::string error;
  ASSERT_TRUE(file.Open(path_.string(), &error));
  file.Write(kFrame, 4);
  ASSERT_TRUE(file.Open(path_.string(), &error));
  file.Write(kFrame, 2);
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(Contents(), "ab");
  EXPECT_EQ(file.frames_written(), 1);
}

TEST_F(ExampleRawFrameFileTest, AFileThatCannotBeMadeIsAnError) {
  RawFrameFile file;
  std::string error;
  EXPECT_FALSE(file.Open((path_ / "missing_folder" / "x.raw").string(), &error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(file.is_open());
  file.Write(kFrame, 4);  // harmless
  EXPECT_EQ(file.frames_written(), 0);
}

TEST(ExampleRawFrameFile, AFailedWriteIsReportedByClose) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  RawFrameFile file;
  std::string error;
  ASSERT_TRUE(file.Open("/dev/full", &error)) << error;
  static uint8_t big[1 << 16];
  for (int i = 0; i < 4 && !file.failed(); ++i) file.Write(big, sizeof big);
  EXPECT_FALSE(file.Close());
  EXPECT_TRUE(file.failed());
  EXPECT_EQ(file.error(), "No space left on device");
}

TEST_F(ExampleRawFrameFileTest, NoErrorWhileNothingFailed) {
  RawFrameFile file;
  std::string error;
  ASSERT_TRUE(file.Open(path_.string(), &error)) << error;
  file.Write(kFrame, 4);
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(file.error(), "");
  EXPECT_FALSE(file.is_standard_output());
}

// "-" and /dev/stdout are standard output, which then gets the frames and nothing else.
TEST(ExampleRawFrameFile, StandardOutputByItsNames) {
  for (const char* name : {"-", "/dev/stdout"}) {
    const q17_test::ChildResult r = q17_test::RunInChild([name] {
      RawFrameFile file;
      std::string error;
      if (!file.Open(name, &error)) {
        std::fprintf(stderr, "Open: %s", error.c_str());
        return;
      }
      std::fputs(file.is_standard_output() ? "standard output" : "another file", stderr);
      file.Write(kFrame, 4);
      file.Write(kFrame, 2);
      file.Close();
    });
    ASSERT_TRUE(r.exited) << name;
    EXPECT_EQ(r.err, "standard output") << name;
    EXPECT_EQ(r.out, "abcdab") << name;
  }
}

}  // namespace
}  // namespace q17_example
