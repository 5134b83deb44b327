// The daily log files that the library writes when a switch file stands in the current
// directory: one device file and one capture file per day, every line in the writer's layout with
// CRLF line ends, the same text on every platform; lines written at once through the capture
// file's two handles (the streaming thread's and the host thread's) all arrive whole, in order
// per writer.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scenario_fixture.h"

namespace q17_wine {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file's lines without their CRLF ends; a line feed without its carriage return, or a
// carriage return alone, fails the test.
std::vector<std::string> SplitCrlfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "carriage return alone at byte " << i;
    } else if (text[i] == '\n') {
      EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "line feed without carriage return at byte " << i;
      lines.push_back(text.substr(start, i - 1 - start));
      start = i + 1;
    }
  }
  EXPECT_EQ(text.size(), start) << "the file does not end with a line end";
  return lines;
}

// "Y-M-D h:m:s:ms , Function line N: text" (a text that ended in "\n " leaves its blank at the
// start of the next line).
const std::regex& LineLayout() {
  static const std::regex layout(R"(^ ?\d{4}-\d{1,2}-\d{1,2} \d{1,2}:\d{1,2}:\d{1,2}:\d{1,3} , ~?\w+ line \d+: .*$)");
  return layout;
}

// The line without its timestamp: what must be the same on every platform.
std::string WithoutTime(const std::string& line) {
  static const std::regex stamp(R"(^ ?\d{4}-\d{1,2}-\d{1,2} \d{1,2}:\d{1,2}:\d{1,2}:\d{1,3} , )");
  return std::regex_replace(line, stamp, "");
}

// The files' text as it must be on every platform: each line without its timestamp, prefixed by
// its kind. The streaming thread's per-frame lines are left out: how many frames arrive before
// the stop, and where the stop's first line (written before the capture lock) falls among them,
// depends on timing.
std::string PlatformIndependentText(const std::vector<std::string>& lines, const std::string& kind) {
  std::string joined;
  for (const std::string& line : lines) {
    const std::string text = WithoutTime(line);
    if (text.rfind("IncomingFrame line ", 0) != 0) joined += kind + " " + text + "\n";
  }
  return joined;
}

// The per-frame lines: "in" then the capture time, for each frame.
void ExpectFramePairs(const std::vector<std::string>& lines, long long at_least) {
  long long pairs = 0;
  bool open = false;
  for (const std::string& line : lines) {
    const std::string text = WithoutTime(line);
    if (text == "IncomingFrame line 226: [Q17Capture]::IncomingFrame: in ") {
      EXPECT_FALSE(open) << "two frames began at once";
      open = true;
    } else if (text == "IncomingFrame line 234: [Q17Capture]::IncomingFrame: capture_time=0 ") {
      EXPECT_TRUE(open) << "a capture time without its frame";
      open = false;
      ++pairs;
    }
  }
  EXPECT_FALSE(open);
  EXPECT_GE(pairs, at_least);
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

class DailyLogScenario : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    previous_ = fs::current_path();
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    directory_ = fs::temp_directory_path() / ("q17-daily-log-" + std::to_string(now) + "-" + std::to_string(++runs_));
    fs::remove_all(directory_);
    fs::create_directories(directory_ / "logs");
    fs::current_path(directory_);
    // The switch file names the log directory, relative to the current directory; its last byte
    // (the line feed) is dropped.
    std::ofstream(directory_ / "q17.pc", std::ios::binary) << "logs\n";
  }
  void TearDown() override {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
    ScenarioTest::TearDown();
  }

  // The day's file of that kind ("Q17DEV" or "Q17CAP"), the only one of its kind.
  fs::path DayFile(const char* kind) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char name[64];
    std::snprintf(name, sizeof(name), "%s_%d-%d-%d.log", kind, now.wYear, now.wMonth, now.wDay);
    return directory_ / "logs" / name;
  }
  std::vector<std::string> LogFileNames() {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory_ / "logs")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path directory_;
  fs::path previous_;
  static int runs_;
};

int DailyLogScenario::runs_ = 0;

TEST_F(DailyLogScenario, ACaptureWritesOneDeviceFileAndOneCaptureFileInTheWritersLayout) {
  const q17sim::DeviceDescription device = OneModeDevice("logged", q17sim::PixelFormat::YUY2, 320, 240);
  UseDevices({device});
  FrameReceiver receiver(1);
  VideoCapture* capture = VideoCapture::Create(UniqueIdOf(device).c_str());
  ASSERT_NE(nullptr, capture);
  capture->RegisterCaptureCallback(&receiver);
  ASSERT_EQ(0, capture->StartCapture({320, 240, 30, VideoType::YUY2, false}));
  EXPECT_TRUE(receiver.WaitForFrames(3, 10000));
  EXPECT_EQ(0, capture->StopCapture());
  VideoCapture::Destroy(capture);

  EXPECT_EQ((std::vector<std::string>{DayFile("Q17CAP").filename().string(), DayFile("Q17DEV").filename().string()}),
            LogFileNames());
  for (const char* kind : {"Q17DEV", "Q17CAP"}) {
    SCOPED_TRACE(kind);
    const std::vector<std::string> lines = SplitCrlfLines(ReadFile(DayFile(kind)));
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, LineLayout())) << line;
  }

  // The host's run of this scenario leaves its text where the Windows run compares with it
  // (scripts/run_wine_tests.sh names that file in Q17_DAILY_LOG_TEXT_REFERENCE).
  const std::vector<std::string> capture_lines = SplitCrlfLines(ReadFile(DayFile("Q17CAP")));
  ExpectFramePairs(capture_lines, 3);
  const std::string text = PlatformIndependentText(SplitCrlfLines(ReadFile(DayFile("Q17DEV"))), "DEV") +
                           PlatformIndependentText(capture_lines, "CAP");
#ifdef Q17_DAILY_LOG_TEXT_OUT
  std::ofstream(Q17_DAILY_LOG_TEXT_OUT, std::ios::binary) << text;
#endif
  const std::string reference = Environment("Q17_DAILY_LOG_TEXT_REFERENCE");
  if (!reference.empty()) EXPECT_EQ(ReadFile(reference), text) << "differs from the host's text in " << reference;
}

// The streaming thread writes two lines per frame through one handle while the host thread
// writes two lines per CaptureStarted call through the other. A C-runtime append stream seeks
// and then writes, so two of them on one file overwrite each other's lines (seen under Wine as
// lines that begin in the middle of another); every line must arrive whole.
TEST_F(DailyLogScenario, LinesThroughBothHandlesOfTheCaptureFileArriveWholeAndInOrder) {
  const q17sim::DeviceDescription device = OneModeDevice("busy", q17sim::PixelFormat::YUY2, 160, 120);
  UseDevices({device});
  FrameReceiver receiver(0);
  VideoCapture* capture = VideoCapture::Create(UniqueIdOf(device).c_str());
  ASSERT_NE(nullptr, capture);
  capture->RegisterCaptureCallback(&receiver);
  ASSERT_EQ(0, capture->StartCapture({160, 120, 30, VideoType::YUY2, false}));
  EXPECT_TRUE(receiver.WaitForFrames(1, 10000));
  constexpr int kQueries = 400;
  for (int i = 0; i < kQueries; ++i) EXPECT_TRUE(capture->CaptureStarted());
  EXPECT_EQ(0, capture->StopCapture());
  VideoCapture::Destroy(capture);
  const long long frames = receiver.Count();

  const std::vector<std::string> lines = SplitCrlfLines(ReadFile(DayFile("Q17CAP")));
  int begins = 0, states = 0, frame_ins = 0, frame_times = 0;
  for (const std::string& line : lines) {
    ASSERT_TRUE(std::regex_match(line, LineLayout())) << "broken line: " << line;
    const std::string text = WithoutTime(line);
    if (text.rfind("CaptureStarted line 347: ", 0) == 0) {
      EXPECT_EQ(begins, states) << "CaptureStarted lines out of order";
      ++begins;
    } else if (text.rfind("CaptureStarted line 359: ", 0) == 0) {
      ++states;
      EXPECT_EQ(begins, states) << "CaptureStarted lines out of order";
    } else if (text.rfind("IncomingFrame line 226: ", 0) == 0) {
      EXPECT_EQ(frame_ins, frame_times) << "IncomingFrame lines out of order";
      ++frame_ins;
    } else if (text.rfind("IncomingFrame line 234: ", 0) == 0) {
      ++frame_times;
    }
  }
  EXPECT_EQ(kQueries, begins);
  EXPECT_EQ(kQueries, states);
  // Every frame that reached the host was logged (frames may be logged and then dropped).
  EXPECT_GE(frame_ins, frames);
  EXPECT_EQ(frame_ins, frame_times);
}

}  // namespace
}  // namespace q17_wine
