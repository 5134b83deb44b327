// Fixture of the DirectShow device-information tests: a fresh stand-in with the test thread in
// the multithreaded apartment (and every task-memory block, BSTR and COM object given back at the
// end), a log directory with the switch file, a fixed local time and a diagnostic recorder.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <q17_testing/kernel_control.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diagnostic_recorder.h"
#include "log_directory.h"
#include "modules/video_capture/windows/device_info_ds.h"
#include "q17_testing/dshow_control.h"
#include "tests/platform/stand_in_fixture.h"

namespace q17_test {

// The prefix of every daily-log line that the fixture's clock stamps.
inline const std::string kStamp = "2022-7-9 14:3:5:6 , ";

// Device paths of the stand-in's default devices.
inline constexpr const char* kUsbPath =
    "\\\\?\\usb#vid_1d6b&pid_0102&mi_00#6&2c8a1f3b&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
inline constexpr const char* kDvPath =
    "\\\\?\\avc#q17&dv_camcorder&camcorder&dv#0800460104ce2a5b#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
inline constexpr const char* kCardPath =
    "\\\\?\\pci#ven_1131&dev_7133&subsys_00000000&rev_d1#4&3b2f6e3c&0&18f0#{65e8773d-8f56-11d0-a3b9-00a0c9223196}"
    "\\global";

// One daily-log line as the file holds it: the text after the tag, without its final line feed.
inline std::string LogLine(const std::string& function, int line, const std::string& text) {
  return kStamp + function + " line " + std::to_string(line) + ": [Q17Device]::" + text + "\r\n";
}

// A simulated device with a path (none when empty), a name and the given modes.
inline q17sim::DeviceDescription Device(const std::string& key, const std::string& name, const std::string& path,
                                        std::vector<q17sim::Mode> modes = {q17sim::Mode{}}) {
  q17sim::DeviceDescription device;
  device.key = key;
  device.friendly_name = name;
  if (!path.empty()) device.device_path = path;
  device.modes = std::move(modes);
  return device;
}

inline q17sim::Mode MakeMode(q17sim::PixelFormat format, int width, int height, int64_t interval = 333333) {
  q17sim::Mode mode;
  mode.format = format;
  mode.width = width;
  mode.height = height;
  mode.frame_interval = interval;
  return mode;
}

// Runs a probe inside every diagnostic message whose text holds the marker (for instance
// "(device_info_ds:1000)"), that is, while the operation that emits it is still running.
class MessageProbe : public q17::DiagnosticStream {
 public:
  MessageProbe(std::string marker, std::function<void()> probe)
      : _marker(std::move(marker)), _probe(std::move(probe)) {
    q17::diagnostic_testing::AddStream(this);
  }
  ~MessageProbe() override { q17::diagnostic_testing::RemoveStream(this); }
  void OnDiagnosticMessage(const std::string& text, q17::DiagnosticSeverity) override {
    if (text.find(_marker) != std::string::npos) _probe();
  }

 private:
  const std::string _marker;
  const std::function<void()> _probe;
};

class DeviceInfoDSTest : public q17_testing::StandInTest {
 protected:
  void SetUp() override {
    q17_testing::StandInTest::SetUp();
    q17_testing::SetLocalTime(MakeLocalTime(2022, 7, 9, 14, 3, 5, 6));
    dir_.EnableLogging();
  }
  void TearDown() override {
    info_.reset();
    q17_testing::ClearLocalTime();
    q17_testing::StandInTest::TearDown();
  }

  // A new, initialised object (the previous one destroyed first); the log restarts with it.
  q17::DeviceInfoDS& Make() {
    info_.reset();
    std::filesystem::remove(LogPath());
    info_.reset(q17::CreateDeviceInfoDS());
    EXPECT_NE(info_, nullptr);
    return *info_;
  }
  void Destroy() { info_.reset(); }

  std::filesystem::path LogPath() const { return dir_.logs() / DailyFileName("Q17DEV_", 2022, 7, 9); }
  std::string Log() const { return ReadFileBytes(LogPath()); }
  // What the log received from here on.
  void MarkLog() { _logMark = Log().size(); }
  std::string LogSinceMark() const { return Log().substr(_logMark); }

  // The lines that construction and Init write on a thread already in the multithreaded apartment.
  static std::string CreationLines() {
    return kStamp + "DeviceInfoImpl line 87: [Q17Device]::DeviceInfoImpl: sucess.\r\n" +
           LogLine("DeviceInfoDS", 122, "DeviceInfoDS: begin.") + LogLine("DeviceInfoDS", 149, "DeviceInfoDS: end.") +
           LogLine("Init", 180, "Init: begin.") + LogLine("Init", 185, "Init: CoCreateInstance CLSCTX_INPROC success .") +
           LogLine("Init", 195, "Init: end.");
  }
  // The destructor's lines when it ends its own COM initialisation.
  static std::string DestructionLines() {
    return LogLine("~DeviceInfoDS", 159, "~DeviceInfoDS: begin.") +
           LogLine("~DeviceInfoDS", 166, "~DeviceInfoDS: m_DeviceCapFilter success.") +
           LogLine("~DeviceInfoDS", 171, "~DeviceInfoDS: CoUninitialize success.") +
           LogLine("~DeviceInfoDS", 173, "~DeviceInfoDS: end.");
  }

  ScopedLogDirectory dir_;
  DiagnosticRecorder diagnostics_;
  std::unique_ptr<q17::DeviceInfoDS> info_;

 private:
  size_t _logMark = 0;
};

}  // namespace q17_test
