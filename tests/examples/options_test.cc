#include "options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace q17_example {
namespace {

struct GoodCase {
  std::vector<std::string> args;
  Command command;
  std::string device;
  int32_t width, height, fps;
  VideoType type;
  int64_t frames;
  double seconds;
  std::string output;
  bool progress;
};

std::string Joined(const std::vector<std::string>& args) {
  std::string text = "'";
  for (const std::string& arg : args) text += (text.size() > 1 ? " " : "") + arg;
  return text + "'";
}
void PrintTo(const GoodCase& c, std::ostream* os) { *os << Joined(c.args); }

class ExampleGoodCommandLine : public testing::TestWithParam<GoodCase> {};

TEST_P(ExampleGoodCommandLine, GivesItsOptions) {
  const GoodCase& c = GetParam();
  const ParseResult result = ParseOptions(c.args);
  ASSERT_TRUE(result.ok) << result.error;
  const Options& o = result.options;
  EXPECT_EQ(o.command, c.command);
  EXPECT_EQ(o.device, c.device);
  EXPECT_EQ(o.mode.width, c.width);
  EXPECT_EQ(o.mode.height, c.height);
  EXPECT_EQ(o.mode.fps, c.fps);
  EXPECT_EQ(o.mode.type, c.type);
  EXPECT_EQ(o.frames, c.frames);
  EXPECT_DOUBLE_EQ(o.seconds, c.seconds);
  EXPECT_EQ(o.output, c.output);
  EXPECT_EQ(o.progress, c.progress);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExampleGoodCommandLine,
    testing::Values(
        GoodCase{{}, Command::kList, "", 640, 480, 30, VideoType::Unknown, 0, 0, "", true},
        GoodCase{{"list"}, Command::kList, "", 640, 480, 30, VideoType::Unknown, 0, 0, "", true},
        GoodCase{{"list", "--device", "1"}, Command::kList, "1", 640, 480, 30, VideoType::Unknown, 0, 0, "", true},
        GoodCase{{"--help"}, Command::kHelp, "", 640, 480, 30, VideoType::Unknown, 0, 0, "", true},
        // --help ends the parsing: what follows it is not looked at.
        GoodCase{{"capture", "--frames", "3", "-h", "--bogus"}, Command::kHelp, "", 640, 480, 30,
                 VideoType::Unknown, 3, 0, "", true},
        // Neither limit: the default duration.
        GoodCase{{"capture"}, Command::kCapture, "", 640, 480, 30, VideoType::Unknown, 0, kDefaultSeconds, "", true},
        GoodCase{{"capture", "--size", "1280x720", "--fps", "5", "--type", "yuy2", "--frames", "10"},
                 Command::kCapture, "", 1280, 720, 5, VideoType::YUY2, 10, 0, "", true},
        GoodCase{{"capture", "--size=1920X1080", "--seconds=0.5", "--output=x.raw", "--no-progress",
                  "--device=\\\\?\\usb#"},
                 Command::kCapture, "\\\\?\\usb#", 1920, 1080, 30, VideoType::Unknown, 0, 0.5, "x.raw", false},
        GoodCase{{"capture", "--type", "any", "--frames", "3", "--seconds", "1", "--type", "MJPEG"},
                 Command::kCapture, "", 640, 480, 30, VideoType::MJPEG, 3, 1, "", true},
        GoodCase{{"capture", "--device", "Q17 Virtual Camera", "--type", "Any"}, Command::kCapture,
                 "Q17 Virtual Camera", 640, 480, 30, VideoType::Unknown, 0, kDefaultSeconds, "", true},
        // Plain decimals in every spelling; leading zeros are still decimal.
        GoodCase{{"capture", "--seconds", ".5", "--fps", "007", "--size", "0640x0480", "--output", "-"},
                 Command::kCapture, "", 640, 480, 7, VideoType::Unknown, 0, 0.5, "-", true},
        GoodCase{{"capture", "--seconds", "3."}, Command::kCapture, "", 640, 480, 30, VideoType::Unknown, 0, 3, "", true},
        GoodCase{{"capture", "--seconds", "0.0000005"}, Command::kCapture, "", 640, 480, 30, VideoType::Unknown, 0,
                 0.0000005, "", true}));

struct BadCase {
  std::vector<std::string> args;
  std::string error;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << Joined(c.args); }

class ExampleBadCommandLine : public testing::TestWithParam<BadCase> {};

TEST_P(ExampleBadCommandLine, IsRefusedWithItsError) {
  const ParseResult result = ParseOptions(GetParam().args);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, GetParam().error);
}

const char kBadSize[] = " (expected WIDTHxHEIGHT, for example 1280x720)";
const char kBadFps[] = " (expected a whole number from 1 to 1000)";
const char kBadFrames[] = " (expected a whole number of at least 1)";
const char kBadSeconds[] = " (expected seconds above 0, at most 86400)";

INSTANTIATE_TEST_SUITE_P(
    Table, ExampleBadCommandLine,
    testing::Values(
        BadCase{{"grab"}, "unknown command 'grab' (expected list or capture)"},
        BadCase{{"capture", "--frobnicate"}, "unknown option '--frobnicate'"},
        BadCase{{"capture", "-x"}, "unknown option '-x'"},
        BadCase{{"capture", "extra"}, "unexpected argument 'extra'"},
        BadCase{{"capture", "list"}, "unexpected argument 'list'"},
        BadCase{{"capture", "--size"}, "option --size needs a value"},
        BadCase{{"--device"}, "option --device needs a value"},
        BadCase{{"capture", "--device="}, "--device needs an index or a unique-id prefix"},
        BadCase{{"capture", "--size", "1280"}, std::string("bad size '1280'") + kBadSize},
        BadCase{{"capture", "--size", "0x720"}, std::string("bad size '0x720'") + kBadSize},
        BadCase{{"capture", "--size", "1280x"}, std::string("bad size '1280x'") + kBadSize},
        BadCase{{"capture", "--size", "-1x5"}, std::string("bad size '-1x5'") + kBadSize},
        BadCase{{"capture", "--size", "1280x720x3"}, std::string("bad size '1280x720x3'") + kBadSize},
        BadCase{{"capture", "--size", "16385x10"}, std::string("bad size '16385x10'") + kBadSize},
        BadCase{{"capture", "--fps", "0"}, std::string("bad frame rate '0'") + kBadFps},
        BadCase{{"capture", "--fps", "1001"}, std::string("bad frame rate '1001'") + kBadFps},
        BadCase{{"capture", "--fps", "29.97"}, std::string("bad frame rate '29.97'") + kBadFps},
        BadCase{{"capture", "--fps", " 30"}, std::string("bad frame rate ' 30'") + kBadFps},
        BadCase{{"capture", "--type", "H264"},
                "unknown pixel format 'H264' (one of: any I420 IYUV RGB24 ABGR ARGB ARGB4444 RGB565 ARGB1555 YUY2 "
                "YV12 UYVY MJPEG NV21 NV12 BGRA)"},
        BadCase{{"capture", "--frames", "0"}, std::string("bad frame count '0'") + kBadFrames},
        BadCase{{"capture", "--frames", "-3"}, std::string("bad frame count '-3'") + kBadFrames},
        BadCase{{"capture", "--frames", "1e3"}, std::string("bad frame count '1e3'") + kBadFrames},
        BadCase{{"capture", "--frames", "99999999999999999999"},
                std::string("bad frame count '99999999999999999999'") + kBadFrames},
        BadCase{{"capture", "--seconds", "0"}, std::string("bad duration '0'") + kBadSeconds},
        BadCase{{"capture", "--seconds", "-1"}, std::string("bad duration '-1'") + kBadSeconds},
        BadCase{{"capture", "--seconds", "nan"}, std::string("bad duration 'nan'") + kBadSeconds},
        BadCase{{"capture", "--seconds", "1x"}, std::string("bad duration '1x'") + kBadSeconds},
        BadCase{{"capture", "--seconds", "86401"}, std::string("bad duration '86401'") + kBadSeconds},
        // Only plain decimal numbers: nothing of what strtol and strtod would also take.
        BadCase{{"capture", "--fps", "\t30"}, std::string("bad frame rate '\t30'") + kBadFps},
        BadCase{{"capture", "--fps", "30 "}, std::string("bad frame rate '30 '") + kBadFps},
        BadCase{{"capture", "--fps", "+30"}, std::string("bad frame rate '+30'") + kBadFps},
        BadCase{{"capture", "--fps", "0x1e"}, std::string("bad frame rate '0x1e'") + kBadFps},
        BadCase{{"capture", "--frames", "\n3"}, std::string("bad frame count '\n3'") + kBadFrames},
        BadCase{{"capture", "--frames", "\t+3"}, std::string("bad frame count '\t+3'") + kBadFrames},
        BadCase{{"capture", "--frames", "\t-3"}, std::string("bad frame count '\t-3'") + kBadFrames},
        BadCase{{"capture", "--size", "\t640x480"}, std::string("bad size '\t640x480'") + kBadSize},
        BadCase{{"capture", "--size", "640x 480"}, std::string("bad size '640x 480'") + kBadSize},
        BadCase{{"capture", "--size", "640x+480"}, std::string("bad size '640x+480'") + kBadSize},
        BadCase{{"capture", "--seconds", "0x1p-3"}, std::string("bad duration '0x1p-3'") + kBadSeconds},
        BadCase{{"capture", "--seconds", "0x10"}, std::string("bad duration '0x10'") + kBadSeconds},
        BadCase{{"capture", "--seconds", "1e-9"}, std::string("bad duration '1e-9'") + kBadSeconds},
        BadCase{{"capture", "--seconds", "2E1"}, std::string("bad duration '2E1'") + kBadSeconds},
        BadCase{{"capture", "--seconds", "+1"}, std::string("bad duration '+1'") + kBadSeconds},
        BadCase{{"capture", "--seconds", ".\t5"}, std::string("bad duration '.\t5'") + kBadSeconds},
        BadCase{{"capture", "--seconds", "1..5"}, std::string("bad duration '1..5'") + kBadSeconds},
        BadCase{{"capture", "--seconds", "."}, std::string("bad duration '.'") + kBadSeconds},
        BadCase{{"capture", "--seconds", "inf"}, std::string("bad duration 'inf'") + kBadSeconds},
        BadCase{{"capture", "--seconds", "0.000"}, std::string("bad duration '0.000'") + kBadSeconds},
        BadCase{{"capture", "--output="}, "--output needs a file name"},
        BadCase{{"list", "--frames", "3"}, "capture options given without the capture command"},
        BadCase{{"--no-progress"}, "capture options given without the capture command"},
        BadCase{{"--help=yes"}, "option --help takes no value"}));

TEST(ExampleUsage, NamesEveryOptionAndTheExitStatuses) {
  const std::string usage = UsageText("q17_capture");
  for (const char* option : {"--device", "--size", "--fps", "--type", "--frames", "--seconds", "--output",
                             "--no-progress", "--help"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  EXPECT_NE(usage.find("Exit status: 0 done, 1 the capture or the output file failed, 2 bad arguments,\n"
                       "  3 unknown device, 4 no mode matches the request,\n"
                       "  5 the capture was stopped early by SIGINT or SIGTERM (1 when something failed as well).\n"),
            std::string::npos)
      << usage;
}

}  // namespace
}  // namespace q17_example
