// Runs the built example host on the simulated devices, as a user would from a shell, and checks
// what it prints, the file it writes and its exit status.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"

namespace {

[[noreturn]] void ExecExample(std::vector<std::string>& args) {
  std::vector<char*> argv;
  static char program[] = Q17_EXAMPLE_PROGRAM;
  argv.push_back(program);
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  execv(program, argv.data());
  std::fprintf(stderr, "cannot run %s: %s\n", program, std::strerror(errno));
  std::fflush(stderr);
  _exit(127);
}

// A file without a name, for what a child writes.
int AnonymousFile() {
  char name[] = "/tmp/q17_example_host_XXXXXX";
  const int fd = mkstemp(name);
  unlink(name);
  return fd;
}

std::string ReadFrom(int fd, off_t at = 0) {
  std::string data;
  char chunk[65536];
  ssize_t n;
  while ((n = pread(fd, chunk, sizeof chunk, at + static_cast<off_t>(data.size()))) > 0) {
    data.append(chunk, static_cast<size_t>(n));
  }
  return data;
}

off_t SizeOf(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? st.st_size : -1;
}

// The example running in a child whose standard output and error go to the given descriptors.
pid_t StartExample(std::vector<std::string> args, int out_fd, int err_fd) {
  return q17_test::StartInChild([&args] { ExecExample(args); }, out_fd, err_fd);
}

struct Ending {
  bool exited = false;
  int exit_code = -1;
  bool signalled = false;
  int signal = 0;
  bool timed_out = false;  // still running at the deadline, then killed
};

Ending WaitForExample(pid_t pid, std::chrono::seconds deadline) {
  Ending ending;
  const auto until = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= until) {
      ending.timed_out = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ending.exited = WIFEXITED(status);
  ending.exit_code = ending.exited ? WEXITSTATUS(status) : -1;
  ending.signalled = WIFSIGNALED(status);
  ending.signal = ending.signalled ? WTERMSIG(status) : 0;
  return ending;
}

// Runs the example to its end, as a shell would, with its standard output and error captured
// byte for byte; one still running after a minute is killed (and neither exited nor signalled
// by itself), so that a capture that never stops fails instead of hanging the suite.
q17_test::ChildResult RunExample(std::vector<std::string> args) {
  const int out_fd = AnonymousFile();
  const int err_fd = AnonymousFile();
  const Ending ending = WaitForExample(StartExample(std::move(args), out_fd, err_fd), std::chrono::seconds(60));
  q17_test::ChildResult result;
  result.exited = ending.exited && !ending.timed_out;
  result.exit_code = ending.exit_code;
  result.signalled = ending.signalled && !ending.timed_out;
  result.signal = ending.signal;
  result.out = ReadFrom(out_fd);
  result.err = ReadFrom(err_fd);
  if (ending.timed_out) result.err += "\n(still running after 60 s: killed)\n";
  close(out_fd);
  close(err_fd);
  return result;
}

// The number after "label" up to the next blank, or -1.
int64_t NumberAfter(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return -1;
  return std::strtoll(text.c_str() + at + label.size(), nullptr, 10);
}

// A capture in the USB camera's 1280x720 YUY2 mode: 1843200 bytes a frame, each beginning with its index.
constexpr size_t kYuy2FrameBytes = 1280 * 720 * 2;
const std::vector<std::string> kUsbYuy2 = {"capture", "--device", "0", "--size", "1280x720", "--fps", "5", "--type", "YUY2"};

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The frames one after the other, each index one more than the one before.
::testing::AssertionResult WholeConsecutiveFrames(const std::string& bytes, size_t frame_bytes) {
  if (bytes.size() % frame_bytes != 0) {
    return ::testing::AssertionFailure() << bytes.size() << " bytes are not whole frames of " << frame_bytes;
  }
  for (size_t at = frame_bytes; at < bytes.size(); at += frame_bytes) {
    uint64_t previous = 0;
    uint64_t index = 0;
    std::memcpy(&previous, bytes.data() + at - frame_bytes, sizeof previous);
    std::memcpy(&index, bytes.data() + at, sizeof index);
    if (index != previous + 1) {
      return ::testing::AssertionFailure() << "frame at byte " << at << " has index " << index << " after " << previous;
    }
  }
  return ::testing::AssertionSuccess();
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
  EXPECT_CONTAINS(r.out, "  requested      1280x720 5 fps YUY2\n  best match     #2 1280x720 5 fps YUY2\n"
                         "  adjusted to    1280x720 5 fps YUY2 (unchanged)\n  frames         3 (delivered as 1280x720 YUY2)\n");
  EXPECT_CONTAINS(r.out, "  bytes/frame    1843200\n  rejected       0\n"
                         "  capture times  0 for every frame (the library hands over no capture time)\n");
  EXPECT_CONTAINS(r.out, "  output         3 frames, 5529600 bytes to " + file.string() + "\n");
  // The library prints one line of its own for every sample it is handed: moved aside and counted.
  EXPECT_EQ(Count(r.out, "capture_checker_:1\n"), 0u) << r.out;
  EXPECT_GE(NumberAfter(r.out, "  library lines  "), 3) << r.out;
  // Standard error is no terminal here: the last state of the progress as a plain line.
  EXPECT_CONTAINS(r.err, "  frames 3  ");
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;

  std::ifstream in(file, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  std::filesystem::remove(file);
  ASSERT_EQ(bytes.size(), 5529600u);
  // The simulated camera puts each frame's index in its first 8 bytes: three frames in a row.
  EXPECT_TRUE(WholeConsecutiveFrames(bytes, kYuy2FrameBytes));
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

constexpr char kBadFps[] = " (expected a whole number from 1 to 1000)";
constexpr char kBadFrames[] = " (expected a whole number of at least 1)";
constexpr char kBadSize[] = " (expected WIDTHxHEIGHT, for example 1280x720)";
constexpr char kBadSeconds[] = " (expected seconds above 0, at most 86400)";

std::string BadNumber(const std::string& what, const std::string& value, const char* expected) {
  return "error: bad " + what + " '" + value + "'" + expected + "\nTry 'q17_capture --help'.\n";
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
        FailureCase{{"list", "--device", "\\\\?\\"}, 3,
                    "error: '\\\\?\\' begins the unique ids of 3 devices:\n"
                    "  [0] Q17 HD USB Camera (\\\\?\\usb#vid_1d6b&pid_0102&mi_00#6&2c8a1f3b&0&0000#"
                    "{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global)\n"
                    "  [2] Q17 DV Camcorder (\\\\?\\avc#q17&dv_camcorder&camcorder&dv#0800460104ce2a5b#"
                    "{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global)\n"
                    "  [3] Q17 Analog Capture Card (\\\\?\\pci#ven_1131&dev_7133&subsys_00000000&rev_d1#"
                    "4&3b2f6e3c&0&18f0#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global)\n"},
        // Plain decimal numbers only: what strtol and strtod would also take is refused.
        FailureCase{{"capture", "--fps", "\t30"}, 2, BadNumber("frame rate", "\t30", kBadFps)},
        FailureCase{{"capture", "--frames", "\t+3"}, 2, BadNumber("frame count", "\t+3", kBadFrames)},
        FailureCase{{"capture", "--frames", "+3"}, 2, BadNumber("frame count", "+3", kBadFrames)},
        FailureCase{{"capture", "--size", "\t640x480"}, 2, BadNumber("size", "\t640x480", kBadSize)},
        FailureCase{{"capture", "--size", "640x\t480"}, 2, BadNumber("size", "640x\t480", kBadSize)},
        FailureCase{{"capture", "--seconds", "0x1p-3"}, 2, BadNumber("duration", "0x1p-3", kBadSeconds)},
        FailureCase{{"capture", "--seconds", "1e-9"}, 2, BadNumber("duration", "1e-9", kBadSeconds)},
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

// A signal during a capture stops it through the library: whole frames in the file, the
// statistics printed, and the documented status 5.
struct SignalCase {
  int signal;
  const char* name;
  bool to_standard_output;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name << (c.to_standard_output ? " to -" : " to a file"); }

class ExampleHostStopSignal : public testing::TestWithParam<SignalCase> {};

TEST_P(ExampleHostStopSignal, StopsTheCaptureKeepsWholeFramesAndPrintsTheStatistics) {
  const SignalCase& c = GetParam();
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("q17_example_signal_" + std::to_string(getpid()) + "_" + c.name + ".raw");
  const int out_fd = AnonymousFile();
  const int err_fd = AnonymousFile();
  const pid_t pid =
      StartExample(Joined(kUsbYuy2, {"--seconds", "120", "--no-progress", "--output",
                                     c.to_standard_output ? "-" : path.string()}),
                   out_fd, err_fd);
  ASSERT_GT(pid, 0);
  // Signalled once a few frames are out, while more keep coming.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const auto frames_out = [&] {
    return c.to_standard_output ? SizeOf(out_fd)
                                : (std::filesystem::exists(path) ? static_cast<off_t>(std::filesystem::file_size(path)) : 0);
  };
  while (frames_out() < static_cast<off_t>(2 * kYuy2FrameBytes) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, c.signal);
  const Ending ending = WaitForExample(pid, std::chrono::seconds(60));
  const std::string out = ReadFrom(out_fd);
  const std::string err = ReadFrom(err_fd);
  close(out_fd);
  close(err_fd);
  std::string bytes = out;
  if (!c.to_standard_output) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    std::filesystem::remove(path);
  }
  ASSERT_FALSE(ending.timed_out) << err;
  ASSERT_TRUE(ending.exited) << "ended by signal " << ending.signal << "\n" << err;
  EXPECT_EQ(ending.exit_code, 5) << err;
  const std::string& report = c.to_standard_output ? err : out;
  EXPECT_CONTAINS(report, std::string("  stopped        early, by ") + c.name + "\n");
  const int64_t frames = NumberAfter(report, "  frames         ");
  EXPECT_GE(frames, 2) << report;
  EXPECT_CONTAINS(report, "  output         " + std::to_string(frames) + " frames, " +
                              std::to_string(frames * kYuy2FrameBytes) + " bytes to ");
  EXPECT_EQ(bytes.size(), static_cast<size_t>(frames) * kYuy2FrameBytes);
  EXPECT_TRUE(WholeConsecutiveFrames(bytes, kYuy2FrameBytes));
}

INSTANTIATE_TEST_SUITE_P(Signals, ExampleHostStopSignal,
                         testing::Values(SignalCase{SIGINT, "SIGINT", false}, SignalCase{SIGTERM, "SIGTERM", false},
                                         SignalCase{SIGINT, "SIGINT", true}, SignalCase{SIGTERM, "SIGTERM", true}));

// Frames to standard output: it holds the frames and nothing else, byte for byte; the report and
// the count of the library's own lines are on standard error.
class ExampleHostFramesToStandardOutput : public testing::TestWithParam<std::string> {};

TEST_P(ExampleHostFramesToStandardOutput, HoldsExactlyTheFrames) {
  const q17_test::ChildResult r = RunExample(Joined(kUsbYuy2, {"--frames", "3", "--no-progress", "--output", GetParam()}));
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.size(), 3 * kYuy2FrameBytes);
  EXPECT_EQ(r.out.find("capture_checker_"), std::string::npos);
  EXPECT_EQ(r.out.find("capturing from"), std::string::npos);
  EXPECT_TRUE(WholeConsecutiveFrames(r.out, kYuy2FrameBytes));
  EXPECT_EQ(r.err.rfind("capturing from [0] Q17 HD USB Camera", 0), 0u) << r.err;
  EXPECT_CONTAINS(r.err, "  output         3 frames, 5529600 bytes to " +
                             std::string(GetParam() == "-" ? "standard output" : GetParam()) + "\n");
  EXPECT_GE(NumberAfter(r.err, "  library lines  "), 3) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Names, ExampleHostFramesToStandardOutput, testing::Values("-", "/dev/stdout"));

// Standard output and error on one terminal, as in a shell: the progress is one line redrawn in
// place, with nothing of the library's between the redraws.
TEST(ExampleHost, ProgressOnATerminalIsOneLineRedrawnInPlace) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  // Line ends as the program writes them.
  termios settings;
  ASSERT_EQ(tcgetattr(terminal, &settings), 0);
  settings.c_oflag &= ~OPOST;
  ASSERT_EQ(tcsetattr(terminal, TCSANOW, &settings), 0);

  const pid_t pid = StartExample(Joined(kUsbYuy2, {"--frames", "8"}), terminal, terminal);
  close(terminal);
  ASSERT_GT(pid, 0);
  std::string shown;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool ended = false;
  int status = 0;
  for (;;) {
    pollfd p = {master, POLLIN, 0};
    char chunk[4096];
    if (poll(&p, 1, 50) > 0) {
      const ssize_t n = read(master, chunk, sizeof chunk);
      if (n > 0) {
        shown.append(chunk, static_cast<size_t>(n));
        continue;
      }
      if (ended) break;  // the terminal is closed and drained
    } else if (ended) {
      break;
    }
    if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
    if (std::chrono::steady_clock::now() >= until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      FAIL() << "still running:\n" << shown;
    }
  }
  close(master);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  EXPECT_EQ(shown.find("capture_checker_:1\n"), std::string::npos) << shown;
  const size_t first = shown.find("\r  frames ");
  ASSERT_NE(first, std::string::npos) << shown;
  const size_t line_end = shown.find('\n', first);
  ASSERT_NE(line_end, std::string::npos) << shown;
  const std::string line = shown.substr(first, line_end - first);
  // 8 frames at 5 fps, redrawn 4 times a second.
  EXPECT_GE(Count(line, "\r  frames "), 3u) << line;
  EXPECT_CONTAINS(line, "\r  frames 8  ");
  EXPECT_CONTAINS(shown.substr(line_end), "  frames         8 (delivered as 1280x720 YUY2)\n");
}

// Standard error into a file: plain lines now and then, never redraws.
TEST(ExampleHost, ProgressIntoAFileIsPlainLinesAtAModestRate) {
  // Two seconds: the line of the second second and the closing one may say the same.
  const q17_test::ChildResult r = RunExample({"capture", "--device", "2", "--seconds", "2"});
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
  // At 1 s and 2 s, and the last state.
  EXPECT_GE(Count(r.err, "\n"), 2u) << r.err;
  EXPECT_LE(Count(r.err, "\n"), 3u) << r.err;
  EXPECT_EQ(Count(r.err, "  frames "), Count(r.err, "\n")) << r.err;
  EXPECT_EQ(r.err.back(), '\n');
  std::string previous;
  for (size_t begin = 0, end; (end = r.err.find('\n', begin)) != std::string::npos; begin = end + 1) {
    const std::string line = r.err.substr(begin, end - begin);
    EXPECT_NE(line, previous) << "a line repeated:\n" << r.err;
    previous = line;
  }
}

// A positive duration, however short, ends the capture.
class ExampleHostShortDuration : public testing::TestWithParam<std::string> {};

TEST_P(ExampleHostShortDuration, EndsTheCapture) {
  const auto began = std::chrono::steady_clock::now();
  const q17_test::ChildResult r = RunExample({"capture", "--device", "2", "--no-progress", "--seconds", GetParam()});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  ASSERT_TRUE(r.exited) << r.out << r.err;
  EXPECT_LT(seconds, 10.0);
  EXPECT_CONTAINS(r.out, "  frames         ");
  // Perhaps no frame came in that time, which is then said.
  if (r.exit_code != 0) {
    EXPECT_EQ(r.err, "error: no frames received\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Durations, ExampleHostShortDuration, testing::Values("0.0000005", ".000001", "0.01"));

TEST(ExampleHost, AFailedWriteSaysTheSystemsReason) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const q17_test::ChildResult r = RunExample(Joined(kUsbYuy2, {"--frames", "2", "--no-progress", "--output", "/dev/full"}));
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "error: writing /dev/full failed: No space left on device\n");
  EXPECT_CONTAINS(r.out, "  output         0 frames, 0 bytes to /dev/full (writing failed: No space left on device)\n");
}

// No frame rate from one or two frames.
TEST(ExampleHost, NoFrameRateFromFewerThanThreeFrames) {
  for (const char* frames : {"1", "2"}) {
    const q17_test::ChildResult r = RunExample(Joined(kUsbYuy2, {"--frames", frames, "--no-progress"}));
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_CONTAINS(r.out, std::string("  frames         ") + frames + " (delivered as 1280x720 YUY2)\n"
                           "  frames/second  unknown (fewer than 3 frames)\n");
  }
}

// What was asked, what the best match gave and what the device was started in and delivered
// differ where the library's rules for devices change the mode.
struct ModeCase {
  std::vector<std::string> args;
  std::string modes;      // requested, best match, adjusted to
  std::string delivered;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
  for (const std::string& arg : c.args) *os << arg << ' ';
}

class ExampleHostModes : public testing::TestWithParam<ModeCase> {};

TEST_P(ExampleHostModes, ShowsAskedMatchedAdjustedAndDelivered) {
  const q17_test::ChildResult r = RunExample(Joined({"capture", "--frames", "3", "--no-progress"}, GetParam().args));
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_CONTAINS(r.out, GetParam().modes);
  EXPECT_CONTAINS(r.out, "  frames         3 (delivered as " + GetParam().delivered + ")\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExampleHostModes,
    testing::Values(
        ModeCase{{"--device", "0", "--size", "640x360", "--type", "YUY2"},
                 "  requested      640x360 30 fps YUY2\n  best match     #4 640x360 30 fps MJPEG\n"
                 "  adjusted to    1280x720 30 fps MJPEG (by the library's rules for the device)\n",
                 "1280x720 MJPEG"},
        ModeCase{{"--device", "2"},
                 "  requested      640x480 30 fps any\n  best match     #0 720x480 29 fps YUY2\n"
                 "  adjusted to    640x360 29 fps YUY2 (by the library's rules for the device)\n",
                 "720x480 YUY2"},
        ModeCase{{"--device", "0", "--size", "1280x720", "--fps", "5", "--type", "YUY2"},
                 "  requested      1280x720 5 fps YUY2\n  best match     #2 1280x720 5 fps YUY2\n"
                 "  adjusted to    1280x720 5 fps YUY2 (unchanged)\n",
                 "1280x720 YUY2"}));

}  // namespace
