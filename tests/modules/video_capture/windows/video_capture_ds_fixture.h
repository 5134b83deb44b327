// Test support for the DirectShow capture module: a fresh stand-in per test with the balance
// checks at its end, simulated devices made to measure, a receiver of converted and raw frames,
// the capture daily log read back, and a watchdog for scenarios that could hang.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/reference_counted.h"
#include "log_directory.h"
#include "modules/video_capture/capture_module.h"
#include "q17_testing/dshow_control.h"

namespace q17_test {

using q17_testing::DeviceDescription;
using q17_testing::Mode;
using q17_testing::PixelFormat;

// Each test starts from the default device set without faults or records and must give back
// every task-memory block, BSTR and stand-in object it made, and leave no COM apartment behind.
class CaptureModuleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The unique id of a device: its path, or its name when it has none.
std::string UniqueIdOf(const DeviceDescription& device);
// The device of the installed set with this key.
DeviceDescription InstalledDevice(const std::string& key);

Mode MakeMode(PixelFormat format, int width, int height, int64_t interval = 333333,
              std::vector<int64_t> rates = {});
// A device delivering as fast as the consumer takes frames, with a path that holds `path_part`.
DeviceDescription FastDevice(const std::string& key, const std::string& path_part, std::vector<Mode> modes);

// What reached the frame sink and the data callback.
struct RawFrame {
  std::vector<uint8_t> bytes;
  q17::VideoCaptureCapability capability;
  int64_t capture_time;
};
struct ConvertedFrame {
  int width, height;
  std::vector<uint8_t> y, u, v;  // packed planes
  int32_t rotation;
};

class FrameCollector : public q17::FrameSink {
 public:
  // Frames whose contents are kept (the others are only counted); default 4.
  void KeepFrames(size_t count);
  // Called on the streaming thread inside the data callback, before it answers.
  void OnData(std::function<void(const RawFrame&)> hook);

  void OnCapturedFrame(const q17::CapturedFrame& frame) override;
  q17::CaptureDataCallbackFun Callback();

  bool WaitForFrames(long long count, int timeout_ms);
  long long SinkCount();
  long long DataCount();
  std::vector<RawFrame> Raw();
  std::vector<ConvertedFrame> Converted();

 private:
  int32_t OnRaw(uint8_t* data, size_t length, const q17::VideoCaptureCapability& capability, int64_t time);

  std::mutex mutex_;
  std::condition_variable arrived_;
  size_t keep_ = 4;
  std::function<void(const RawFrame&)> hook_;
  long long sink_count_ = 0;
  long long data_count_ = 0;
  std::vector<RawFrame> raw_;
  std::vector<ConvertedFrame> converted_;
};

// The capture daily file of the fixed test date, as written; lines end in "\r\n".
std::string CaptureLog(const ScopedLogDirectory& directory);
// Its lines without the time stamp and line end ("<function> line <n>: <text>").
std::vector<std::string> CaptureLogLines(const ScopedLogDirectory& directory);
// Sets the stand-in's local time to the fixed test date.
void UseFixedLogDate();
// The time stamp of every line written on the fixed test date.
std::string FixedLogStamp();

// A fresh current directory whose switch file turns the daily logs on, on the fixed test date.
class LoggingDirectory : public ScopedLogDirectory {
 public:
  LoggingDirectory() {
    EnableLogging();
    UseFixedLogDate();
  }
};

// Fails the process with a message naming what did not finish when a phase makes no progress
// for `stall` (a hang turns into a clear failure instead of waiting for ctest's limit).
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds stall);
  ~Watchdog();
  // Names what the test waits for now and counts as progress.
  void Phase(const std::string& what);

 private:
  void Watch();

  std::chrono::seconds stall_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string phase_ = "start";
  long long progress_ = 0;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace q17_test
