#include "video_capture_ds_fixture.h"

#include <q17_testing/kernel_control.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "api/video/i420_frame_buffer.h"
#include "api/video/video_frame.h"

namespace q17_test {
namespace {

// The date every log test writes on.
constexpr int kYear = 2021, kMonth = 3, kDay = 4;

struct Balance {
  long task_blocks;
  long bstrs;
  int objects;
};
Balance& StartBalance() {
  static Balance balance;
  return balance;
}

void CopyPlane(const uint8_t* plane, int stride, int width, int height, std::vector<uint8_t>* out) {
  out->resize(static_cast<size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    std::memcpy(out->data() + static_cast<size_t>(row) * width, plane + static_cast<size_t>(row) * stride, width);
  }
}

}  // namespace

void CaptureModuleTest::SetUp() {
  q17_testing::ResetStandIn();
  StartBalance() = {q17_testing::TaskMemoryLiveBlocks(), q17_testing::LiveBstrs(), q17_testing::TotalLiveObjects()};
}

void CaptureModuleTest::TearDown() {
  EXPECT_EQ(StartBalance().task_blocks, q17_testing::TaskMemoryLiveBlocks()) << "task memory not balanced";
  EXPECT_EQ(StartBalance().bstrs, q17_testing::LiveBstrs()) << "BSTRs not balanced";
  EXPECT_EQ(StartBalance().objects, q17_testing::TotalLiveObjects()) << "stand-in objects left alive";
  EXPECT_EQ(0, q17_testing::ApartmentDepth()) << "COM apartment left open";
  q17_testing::ResetStandIn();
  q17_testing::ClearLocalTime();
}

std::string UniqueIdOf(const DeviceDescription& device) {
  return device.device_path ? *device.device_path : device.friendly_name.value_or("");
}

DeviceDescription InstalledDevice(const std::string& key) {
  for (const auto& device : q17sim::InstalledDevices()) {
    if (device->key == key) return *device;
  }
  ADD_FAILURE() << "no installed device " << key;
  return DeviceDescription{};
}

Mode MakeMode(PixelFormat format, int width, int height, int64_t interval, std::vector<int64_t> rates) {
  Mode mode;
  mode.format = format;
  mode.width = width;
  mode.height = height;
  mode.frame_interval = interval;
  mode.frame_rate_list = std::move(rates);
  return mode;
}

DeviceDescription FastDevice(const std::string& key, const std::string& path_part, std::vector<Mode> modes) {
  DeviceDescription device;
  device.key = key;
  device.friendly_name = "Test camera " + key;
  device.device_path = "\\\\?\\usb#" + path_part + "#" + key + "#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
  device.modes = std::move(modes);
  device.pacing = q17_testing::Pacing::AsFastAsConsumed;
  return device;
}

void FrameCollector::KeepFrames(size_t count) {
  std::lock_guard<std::mutex> hold(mutex_);
  keep_ = count;
}

void FrameCollector::OnData(std::function<void(const RawFrame&)> hook) {
  std::lock_guard<std::mutex> hold(mutex_);
  hook_ = std::move(hook);
}

void FrameCollector::OnCapturedFrame(const q17::CapturedFrame& frame) {
  std::lock_guard<std::mutex> hold(mutex_);
  ++sink_count_;
  if (converted_.size() >= keep_) return;
  const q17::RefPtr<q17::I420FrameBuffer> buffer = frame.GetFrameBuffer();
  ConvertedFrame copy;
  copy.width = buffer->Width();
  copy.height = buffer->Height();
  copy.rotation = frame.rotation();
  CopyPlane(buffer->YPlane(), buffer->YStride(), copy.width, copy.height, &copy.y);
  CopyPlane(buffer->UPlane(), buffer->UStride(), buffer->ChromaPlaneWidth(), buffer->ChromaPlaneHeight(), &copy.u);
  CopyPlane(buffer->VPlane(), buffer->VStride(), buffer->ChromaPlaneWidth(), buffer->ChromaPlaneHeight(), &copy.v);
  converted_.push_back(std::move(copy));
}

q17::CaptureDataCallbackFun FrameCollector::Callback() {
  return [this](uint8_t* data, size_t length, const q17::VideoCaptureCapability& capability, int64_t time) {
    return OnRaw(data, length, capability, time);
  };
}

int32_t FrameCollector::OnRaw(uint8_t* data, size_t length, const q17::VideoCaptureCapability& capability,
                              int64_t time) {
  std::function<void(const RawFrame&)> hook;
  RawFrame frame{{}, capability, time};
  {
    std::lock_guard<std::mutex> hold(mutex_);
    hook = hook_;
    if (raw_.size() < keep_ || hook) frame.bytes.assign(data, data + length);
  }
  if (hook) hook(frame);
  std::lock_guard<std::mutex> hold(mutex_);
  ++data_count_;
  if (raw_.size() < keep_) raw_.push_back(std::move(frame));
  arrived_.notify_all();
  return 0;
}

bool FrameCollector::WaitForFrames(long long count, int timeout_ms) {
  std::unique_lock<std::mutex> hold(mutex_);
  return arrived_.wait_for(hold, std::chrono::milliseconds(timeout_ms), [&] { return data_count_ >= count; });
}

long long FrameCollector::SinkCount() {
  std::lock_guard<std::mutex> hold(mutex_);
  return sink_count_;
}

long long FrameCollector::DataCount() {
  std::lock_guard<std::mutex> hold(mutex_);
  return data_count_;
}

std::vector<RawFrame> FrameCollector::Raw() {
  std::lock_guard<std::mutex> hold(mutex_);
  return raw_;
}

std::vector<ConvertedFrame> FrameCollector::Converted() {
  std::lock_guard<std::mutex> hold(mutex_);
  return converted_;
}

void UseFixedLogDate() { q17_testing::SetLocalTime(MakeLocalTime(kYear, kMonth, kDay, 9, 5, 7, 42)); }

std::string FixedLogStamp() { return "2021-3-4 9:5:7:42 , "; }

std::string CaptureLog(const ScopedLogDirectory& directory) {
  return ReadFileBytes(directory.logs() / DailyFileName("Q17CAP_", kYear, kMonth, kDay));
}

std::vector<std::string> CaptureLogLines(const ScopedLogDirectory& directory) {
  // Every line begins with the stamp; a text may end in more than its line end (a blank after
  // it), which stays with its line.
  std::vector<std::string> lines;
  const std::string bytes = CaptureLog(directory);
  const std::string stamp = FixedLogStamp();
  size_t start = bytes.find(stamp);
  while (start != std::string::npos) {
    start += stamp.size();
    const size_t next = bytes.find(stamp, start);
    std::string line = bytes.substr(start, next == std::string::npos ? std::string::npos : next - start);
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) line.resize(line.size() - 2);
    lines.push_back(line);
    start = next;
  }
  return lines;
}

Watchdog::Watchdog(std::chrono::seconds stall) : stall_(stall), thread_(&Watchdog::Watch, this) {}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    done_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Watchdog::Phase(const std::string& what) {
  std::lock_guard<std::mutex> hold(mutex_);
  phase_ = what;
  ++progress_;
  wake_.notify_all();
}

void Watchdog::Watch() {
  std::unique_lock<std::mutex> hold(mutex_);
  while (!done_) {
    const long long seen = progress_;
    if (!wake_.wait_for(hold, stall_, [&] { return done_ || progress_ != seen; })) {
      std::fprintf(stderr, "WATCHDOG: no progress for %lld s while waiting for: %s\n",
                   static_cast<long long>(stall_.count()), phase_.c_str());
      std::fflush(stderr);
      std::_Exit(3);
    }
  }
}

}  // namespace q17_test
