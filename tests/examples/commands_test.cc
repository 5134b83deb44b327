// The two commands in this process, on device sets and faults that a shell cannot arrange: no
// device, a device that another program holds, a device whose frames never arrive.
#include "commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "exit_codes.h"
#include "q17_testing/dshow_control.h"

namespace q17_example {
namespace {

struct Printed {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadBack(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
  std::fclose(file);
  return text;
}

Printed RunCommand(const std::vector<std::string>& args) {
  const ParseResult parsed = ParseOptions(args);
  EXPECT_TRUE(parsed.ok) << parsed.error;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Printed printed;
  printed.status = parsed.options.command == Command::kList ? RunList(parsed.options, out, err)
                                                            : RunCapture(parsed.options, out, err);
  printed.out = ReadBack(out);
  printed.err = ReadBack(err);
  return printed;
}

class ExampleCommands : public testing::Test {
 protected:
  void SetUp() override { q17_testing::ResetStandIn(); }
  void TearDown() override { q17_testing::ResetStandIn(); }
};

TEST_F(ExampleCommands, NoDeviceAtAll) {
  q17_testing::InstallDevices({});
  const Printed list = RunCommand({"list"});
  EXPECT_EQ(list.status, kExitOk);
  EXPECT_EQ(list.out, "0 video input devices\n");
  const Printed capture = RunCommand({"capture", "--frames", "1"});
  EXPECT_EQ(capture.status, kExitUnknownDevice);
  EXPECT_EQ(capture.err, "error: no video input device found\n");
  EXPECT_EQ(capture.out, "");
}

TEST_F(ExampleCommands, ADeviceHeldByAnotherProgram) {
  std::vector<q17_testing::DeviceDescription> devices = q17_testing::DefaultDevices();
  devices[0].in_use = true;
  q17_testing::InstallDevices(devices);
  const Printed capture = RunCommand({"capture", "--device", "0", "--frames", "1", "--no-progress"});
  EXPECT_EQ(capture.status, kExitFailure);
  EXPECT_EQ(capture.err, "error: the device is in use by another application\n");
  EXPECT_NE(capture.out.find("capturing from [0] Q17 HD USB Camera"), std::string::npos) << capture.out;
  EXPECT_EQ(capture.out.find("frames/second"), std::string::npos) << capture.out;
}

// Every sample comes without its bytes, so the library hands nothing on: the capture gives up
// after its stall limit and says so, with the statistics of what it got.
TEST_F(ExampleCommands, FramesThatNeverArrive) {
  q17_testing::InjectFault({"sample", "GetProperties", E_FAIL});
  const Printed capture = RunCommand({"capture", "--device", "1", "--frames", "5", "--no-progress"});
  EXPECT_EQ(capture.status, kExitFailure);
  EXPECT_EQ(capture.err, "error: no frame for 5 s\n");
  EXPECT_NE(capture.out.find("  frames         0\n"), std::string::npos) << capture.out;
}

}  // namespace
}  // namespace q17_example
