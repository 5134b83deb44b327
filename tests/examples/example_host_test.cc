// Runs the built example host on the simulated devices, as a user would from a shell, and checks
// what it prints, the file it writes and its exit status.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

q17_test::ChildResult RunExample(std::vector<std::string> args) {
  return q17_test::RunInChild([&args] {
    std::vector<char*> argv;
    static char program[] = Q17_EXAMPLE_PROGRAM;
    argv.push_back(program);
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(program, argv.data());
    std::fprintf(stderr, "cannot run %s: %s\n", program, std::strerror(errno));
    std::fflush(stderr);
    _exit(127);
  });
}

size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

#define EXPECT_CONTAINS(text, piece) EXPECT_NE((text).find(piece), std::string::npos) << "no \"" << (piece) << "\" in:\n" << (text)

TEST(ExampleHost, ListsTheDevicesWithTheirModes) {
  const q17_test::ChildResult r = RunExample({"list"});
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_CONTAINS(r.out, "4 video input devices\n[0] Q17 HD USB Camera\n    unique id:  \\\\?\\usb#vid_1d6b&pid_0102&mi_00#");
  EXPECT_CONTAINS(r.out, "    product id: usb#vid_1d6b&pid_0102\n    modes (8):\n");
  EXPECT_CONTAINS(r.out, "    #2  1280x720 5 fps YUY2\n");
  EXPECT_CONTAINS(r.out, "    #7  1920x1080 30 fps MJPEG\n");
  EXPECT_CONTAINS(r.out, "[2] Q17 DV Camcorder\n");
  EXPECT_CONTAINS(r.out, "    #0  720x480 29 fps UYVY interlaced\n");
}

TEST(ExampleHost, CapturesFromTheUsbCameraIntoAFile) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("q17_example_host_" + std::to_string(getpid()) + ".raw");
  const q17_test::ChildResult r = RunExample({"capture", "--device", "\\\\?\\usb#", "--size", "1280x720", "--fps",
                                              "5", "--type", "YUY2", "--frames", "3", "--output", file.string()});
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_CONTAINS(r.out, "capturing from [0] Q17 HD USB Camera (\\\\?\\usb#vid_1d6b&pid_0102&mi_00#");
  EXPECT_CONTAINS(r.out, "  requested      1280x720 5 fps YUY2\n  mode #2        1280x720 5 fps YUY2\n");
  EXPECT_CONTAINS(r.out, "  frames         3 (delivered as 1280x720 YUY2)\n");
  EXPECT_CONTAINS(r.out, "  bytes/frame    1843200\n  rejected       0\n  capture times  first 0, last 0\n");
  EXPECT_CONTAINS(r.out, "  output         3 frames, 5529600 bytes to " + file.string() + "\n");
  // The library prints one line of its own for every sample it is handed.
  EXPECT_GE(Count(r.out, "capture_checker_:1\n"), 3u);
  // The progress line, redrawn in place.
  EXPECT_CONTAINS(r.err, "\r  frames 3  ");

  std::ifstream in(file, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  std::filesystem::remove(file);
  ASSERT_EQ(bytes.size(), 5529600u);
  // The simulated camera puts each frame's index in its first 8 bytes: three frames in a row.
  uint64_t index[3];
  for (int i = 0; i < 3; ++i) std::memcpy(&index[i], bytes.data() + i * 1843200, sizeof index[i]);
  EXPECT_EQ(index[1], index[0] + 1);
  EXPECT_EQ(index[2], index[1] + 1);
}

TEST(ExampleHost, CapturesFromTheDvCamcorderForATime) {
  const q17_test::ChildResult r = RunExample({"capture", "--device", "2", "--seconds", "0.5", "--no-progress"});
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_CONTAINS(r.out, "capturing from [2] Q17 DV Camcorder");
  EXPECT_CONTAINS(r.out, "(delivered as 720x480 YUY2)\n");
  EXPECT_CONTAINS(r.out, "  bytes/frame    691200\n  rejected       0\n");
}

struct FailureCase {
  std::vector<std::string> args;
  int exit_code;
  std::string error;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  for (const std::string& arg : c.args) *os << arg << ' ';
}

class ExampleHostFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ExampleHostFailure, SaysWhyAndExitsWithItsStatus) {
  const q17_test::ChildResult r = RunExample(GetParam().args);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exit_code, GetParam().exit_code) << r.err;
  EXPECT_EQ(r.err, GetParam().error);
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExampleHostFailure,
    testing::Values(
        FailureCase{{"capture", "--device", "9"}, 3, "error: no device 9 (4 found)\n"},
        FailureCase{{"capture", "--device", "\\\\?\\firewire"}, 3,
                    "error: no device whose unique id begins with '\\\\?\\firewire'\n"},
        FailureCase{{"list", "--device", "\\\\?\\"}, 3, "error: '\\\\?\\' begins the unique ids of 3 devices\n"},
        FailureCase{{"capture", "--frames", "0"}, 2,
                    "error: bad frame count '0' (expected a whole number of at least 1)\nTry 'q17_capture --help'.\n"},
        FailureCase{{"capture", "--output", "/nonexistent-folder/x.raw"}, 1,
                    "error: cannot write /nonexistent-folder/x.raw: No such file or directory\n"}));

TEST(ExampleHost, HelpTellsHowToUseIt) {
  const q17_test::ChildResult r = RunExample({"--help"});
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.rfind("Usage: q17_capture [list] [--device SEL]\n", 0), 0u) << r.out;
  EXPECT_EQ(r.err, "");
}

}  // namespace
