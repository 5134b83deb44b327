// The fixture of the scenarios that drive the library through its public header alone, as a host
// does: the same sources run under Wine against the system's DirectShow (the simulated devices
// registered with its device enumerator) and on the host against the stand-in. Each test starts
// from the default device set and must give back every task-memory block and simulated object
// it made.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "q17_video_capture.h"
#include "dshow_helpers.h"
#include "property_pages.h"
#include "q17_sim/device_description.h"
#include "registered_devices.h"

namespace q17_wine {

// A device with one mode, delivering as fast as the consumer takes frames.
using q17_testing::OneModeDevice;

// Task-memory blocks alive now. Windows: the blocks allocated since the first call (a malloc spy
// registered then counts them); host: the stand-in's count of every live block and BSTR.
long LiveTaskMemoryBlocks();

class ScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes these the process's video input devices, in this order.
  void UseDevices(const std::vector<q17sim::DeviceDescription>& devices);

  // The process's one device-information object: the library keeps what stands behind it until
  // the process ends, so every test shares it.
  static VideoCapture::DeviceInfo* Info();

 private:
  RegisteredDevices devices_;
  long task_blocks_ = 0;
  int objects_ = 0;
};

// The unique id a device is listed with: its path, or else its description, or else its name.
std::string UniqueIdOf(const q17sim::DeviceDescription& device);

// One frame as the host's callback received it.
struct ReceivedFrame {
  std::vector<uint8_t> bytes;
  VideoCaptureCapability capability;
  int64_t capture_time;
  unsigned long thread_id;
};

// The host's frame receiver: keeps the first `keep` frames, counts all of them, and can act as a
// slow host that spends `delay_ms` in every call.
class FrameReceiver : public RawFrameCallback {
 public:
  explicit FrameReceiver(size_t keep = 3) : keep_(keep) {}
  ~FrameReceiver() override = default;

  int32_t OnCaptureData(uint8_t* data, size_t length, const VideoCaptureCapability& capability,
                        int64_t captureTime) override;

  void SetDelay(int delay_ms);
  // True when `count` frames arrived within the time.
  bool WaitForFrames(long long count, int timeout_ms);
  long long Count();
  std::vector<ReceivedFrame> Frames();
  // Calls in progress now (0 or 1: the library calls from its one streaming thread).
  int InCall();

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  const size_t keep_;
  int delay_ms_ = 0;
  int in_call_ = 0;
  long long count_ = 0;
  std::vector<ReceivedFrame> frames_;
};

// The modal dialogs that the library opens while an object of this class lives, closed at once.
// Windows: the dialog windows of this process, found and closed from a thread of the watcher's
// own (Wine shows them on its null display driver). Host: the stand-in's record of
// OleCreatePropertyFrame, which returns at once as a dialog closed straight away.
// Both see only dialogs whose pages exist: a property frame without a page cannot be cancelled.
class DialogWatcher {
 public:
  DialogWatcher();
  ~DialogWatcher();
  DialogWatcher(const DialogWatcher&) = delete;
  DialogWatcher& operator=(const DialogWatcher&) = delete;
  // The captions (UTF-8) of the dialogs shown so far, in order.
  std::vector<std::string> Captions();
  // Their pages, in order; on Windows with what each page was given (on the host the frame
  // keeps nothing it was given).
  std::vector<ShownPage> Pages();

 private:
  struct State;
  State* state_;
};

// Every row of the capability list of a device.
std::vector<VideoCaptureCapability> CapabilitiesOf(VideoCapture::DeviceInfo* info, const std::string& unique_id);

}  // namespace q17_wine

// All five fields, for the tests' comparisons and messages.
bool operator==(const VideoCaptureCapability& a, const VideoCaptureCapability& b);
void PrintTo(const VideoCaptureCapability& capability, std::ostream* out);
