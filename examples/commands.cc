#include "commands.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "device_catalog.h"
#include "exit_codes.h"
#include "frame_recorder.h"
#include "q17_video_capture.h"
#include "raw_frame_file.h"
#include "report.h"

namespace q17_example {

namespace {

// StartCapture's answer for a device that another program holds.
constexpr int32_t kCameraOccupied = -666;
// How often the capture loop looks at the counts, and how often it redraws the progress line.
constexpr auto kPollInterval = std::chrono::milliseconds(20);
constexpr int64_t kProgressIntervalUs = 250000;
// A capture that receives nothing for this long has stalled.
constexpr int64_t kStallLimitUs = 5000000;

// One device-information object for the program's life. The library keeps what stands behind
// it until the process ends in any case (DestroyDeviceInfoOBJ destroys nothing, and deleting the
// object frees only its wrapper), so the program keeps it, and reaches it, to the end.
VideoCapture::DeviceInfo& DeviceInformation() {
  static VideoCapture::DeviceInfo* const info = CreateDeviceInfoOBJ();
  return *info;
}

void PrintError(std::FILE* err, const std::string& message) { std::fprintf(err, "error: %s\n", message.c_str()); }

}  // namespace

int RunList(const Options& options, std::FILE* out, std::FILE* err) {
  VideoCapture::DeviceInfo& info = DeviceInformation();
  const std::vector<DeviceEntry> devices = ReadDevices(info);
  size_t first = 0;
  size_t end = devices.size();
  if (!options.device.empty()) {
    const DeviceChoice choice = SelectDevice(devices, options.device);
    if (!choice.ok) {
      PrintError(err, choice.error);
      return kExitUnknownDevice;
    }
    first = choice.index;
    end = choice.index + 1;
  } else {
    std::fprintf(out, "%zu video input device%s\n", devices.size(), devices.size() == 1 ? "" : "s");
  }
  for (size_t i = first; i < end; ++i) {
    std::vector<VideoCaptureCapability> modes;
    const bool modes_readable = devices[i].readable && ReadModes(info, devices[i].unique_id, &modes);
    std::fputs(FormatDevice(i, devices[i], modes_readable, modes).c_str(), out);
  }
  return kExitOk;
}

int RunCapture(const Options& options, std::FILE* out, std::FILE* err) {
  VideoCapture::DeviceInfo& info = DeviceInformation();
  const std::vector<DeviceEntry> devices = ReadDevices(info);
  const DeviceChoice device_choice = SelectDevice(devices, options.device);
  if (!device_choice.ok) {
    PrintError(err, device_choice.error);
    return kExitUnknownDevice;
  }
  const DeviceEntry& device = devices[device_choice.index];
  const ModeChoice mode = ChooseMode(info, device.unique_id, options.mode);
  if (!mode.ok) {
    PrintError(err, mode.error);
    return kExitBadMode;
  }

  RawFrameFile file;
  if (!options.output.empty()) {
    std::string error;
    if (!file.Open(options.output, &error)) {
      PrintError(err, "cannot write " + options.output + ": " + error);
      return kExitFailure;
    }
  }

  std::fprintf(out, "capturing from [%zu] %s (%s)\n", device_choice.index, device.name.c_str(),
               device.unique_id.c_str());
  std::fprintf(out, "  requested      %s\n", DescribeRequest(options.mode).c_str());
  std::fprintf(out, "  mode #%-8d %s\n", mode.index, DescribeMode(mode.capability).c_str());
  std::fflush(out);

  VideoCapture* capture = CreateVideoCaptureOBJ(device.unique_id.c_str());
  if (capture == nullptr) {
    PrintError(err, "the device cannot be opened");
    return kExitFailure;
  }
  FrameRecorder recorder(options.frames, file.is_open() ? &file : nullptr);
  capture->RegisterCaptureCallback(&recorder);
  const int32_t started = capture->StartCapture(mode.capability);
  if (started != 0) {
    capture->RegisterCaptureCallback(nullptr);
    DestroyVideoCaptureOBJ(&capture);
    PrintError(err, started == kCameraOccupied ? std::string("the device is in use by another application")
                                               : "StartCapture answered " + std::to_string(started));
    return kExitFailure;
  }

  // The duration counts from the moment the device runs; arrival times count from before the
  // start, so that they show how long the device took to deliver its first frame.
  const int64_t started_us = recorder.ElapsedMicros();
  const int64_t time_limit_us = static_cast<int64_t>(options.seconds * 1e6);
  int64_t next_progress_us = 0;
  int64_t last_count = 0;
  int64_t last_change_us = started_us;
  bool stalled = false;
  bool progress_shown = false;
  for (;;) {
    std::this_thread::sleep_for(kPollInterval);
    const int64_t now_us = recorder.ElapsedMicros();
    const StatisticsSnapshot snapshot = recorder.statistics().Snapshot();
    if (snapshot.frames + snapshot.rejected != last_count) {
      last_count = snapshot.frames + snapshot.rejected;
      last_change_us = now_us;
    }
    if (options.progress && now_us >= next_progress_us) {
      std::fprintf(err, "\r%s ", FormatProgress(snapshot, now_us).c_str());
      std::fflush(err);
      progress_shown = true;
      next_progress_us = now_us + kProgressIntervalUs;
    }
    if (recorder.limit_reached() || (time_limit_us > 0 && now_us - started_us >= time_limit_us)) break;
    if (now_us - last_change_us >= kStallLimitUs) {
      stalled = true;
      break;
    }
  }

  const int32_t stopped = capture->StopCapture();
  capture->RegisterCaptureCallback(nullptr);
  DestroyVideoCaptureOBJ(&capture);
  const bool file_ok = file.Close();

  const StatisticsSnapshot snapshot = recorder.statistics().Snapshot();
  if (progress_shown) {
    std::fprintf(err, "\r%s \n", FormatProgress(snapshot, recorder.ElapsedMicros()).c_str());
    std::fflush(err);
  }
  OutputSummary summary;
  summary.path = options.output;
  summary.frames_written = file.frames_written();
  summary.bytes_written = file.bytes_written();
  summary.frames_skipped = file.frames_skipped();
  summary.failed = !file_ok;
  std::fputs(FormatStatistics(snapshot, options.output.empty() ? nullptr : &summary).c_str(), out);
  std::fflush(out);

  int status = kExitOk;
  if (stalled) {
    PrintError(err, "no frame for " + std::to_string(kStallLimitUs / 1000000) + " s");
    status = kExitFailure;
  } else if (snapshot.frames == 0) {
    PrintError(err, "no frames received");
    status = kExitFailure;
  }
  if (stopped != 0) {
    PrintError(err, "StopCapture answered " + std::to_string(stopped));
    status = kExitFailure;
  }
  if (!file_ok) {
    PrintError(err, "writing " + options.output + " failed");
    status = kExitFailure;
  }
  return status;
}

}  // namespace q17_example
