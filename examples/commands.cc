#include "commands.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "device_catalog.h"
#include "exit_codes.h"
#include "frame_recorder.h"
#include "library_output.h"
#include "q17_video_capture.h"
#include "raw_frame_file.h"
#include "report.h"
#include "stop_signals.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace q17_example {

namespace {

// How often the capture loop looks at the counts, and how often it redraws the progress line.
constexpr auto kPollInterval = std::chrono::milliseconds(20);
constexpr int64_t kProgressIntervalUs = 250000;
// A capture that receives nothing for this long has stalled.
constexpr int64_t kStallLimitUs = 5000000;
// Without a terminal the progress comes as plain lines, this far apart.
constexpr int64_t kPlainProgressIntervalUs = 1000000;

bool IsTerminal(std::FILE* stream) {
#if defined(_WIN32)
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

// The progress line on standard error. On a terminal one line, redrawn in place; otherwise a
// plain line now and then, so that a log gets lines rather than one long run of redraws.
class ProgressLine {
 public:
  ProgressLine(std::FILE* err, bool enabled)
      : err_(err), enabled_(enabled), terminal_(enabled && IsTerminal(err)),
        next_us_(terminal_ ? 0 : kPlainProgressIntervalUs) {}

  void Update(const StatisticsSnapshot& snapshot, int64_t now_us) {
    if (!enabled_ || now_us < next_us_) return;
    Show(FormatProgress(snapshot, now_us), false);
    next_us_ = now_us + (terminal_ ? kProgressIntervalUs : kPlainProgressIntervalUs);
  }

  // The last state, ending the line.
  void Finish(const StatisticsSnapshot& snapshot, int64_t now_us) {
    if (enabled_) Show(FormatProgress(snapshot, now_us), true);
  }

 private:
  void Show(const std::string& text, bool last) {
    if (terminal_) {
      // Blanks over what a longer previous line left.
      const size_t blanks = shown_ > text.size() ? shown_ - text.size() : 0;
      std::fprintf(err_, "\r%s%s%s", text.c_str(), std::string(blanks, ' ').c_str(), last ? "\n" : "");
      shown_ = text.size();
    } else {
      // The closing line repeats nothing: a plain line that says the same was just written.
      if (last && text == last_plain_) return;
      std::fprintf(err_, "%s\n", text.c_str());
      last_plain_ = text;
    }
    std::fflush(err_);
  }

  std::FILE* const err_;
  const bool enabled_;
  const bool terminal_;
  int64_t next_us_;
  size_t shown_ = 0;
  std::string last_plain_;
};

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
  // Frames on standard output: nothing else goes there.
  std::FILE* const report = file.is_standard_output() ? err : out;

  std::fprintf(report, "capturing from [%zu] %s (%s)\n", device_choice.index, device.name.c_str(),
               device.unique_id.c_str());
  std::fputs(FormatAskedModes(DescribeRequest(options.mode), mode.index, mode.capability).c_str(), report);
  std::fflush(report);

  VideoCapture* capture = CreateVideoCaptureOBJ(device.unique_id.c_str());
  if (capture == nullptr) {
    PrintError(err, "the device cannot be opened");
    return kExitFailure;
  }
  // From here until the capture is destroyed the library's per-frame lines go aside; the
  // example prints nothing on standard output meanwhile.
  StandardOutputDiversion diversion;
  {
    std::string error;
    if (!diversion.Begin(&error)) {
      DestroyVideoCaptureOBJ(&capture);
      PrintError(err, "cannot move standard output aside: " + error);
      return kExitFailure;
    }
  }
  CatchStopSignals();
  FrameRecorder recorder(options.frames, file.is_open() ? &file : nullptr);
  capture->RegisterCaptureCallback(&recorder);
  const int32_t started = capture->StartCapture(mode.capability);
  if (started != 0) {
    capture->RegisterCaptureCallback(nullptr);
    DestroyVideoCaptureOBJ(&capture);
    std::fputs(diversion.End().other.c_str(), report);
    PrintError(err, started == Q17_CAPTURE_DEVICE_IN_USE ? std::string("the device is in use by another application")
                                               : "StartCapture answered " + std::to_string(started));
    return kExitFailure;
  }
  // The best match as the library's rules for the device adjusted it before choosing the
  // device's mode; the frames' capability says what is delivered.
  VideoCaptureCapability adjusted_mode = {};
  const bool adjusted_mode_known = capture->GetRequestedCapability(adjusted_mode) == 0;

  // The duration counts from the moment the device runs; arrival times count from before the
  // start, so that they show how long the device took to deliver its first frame. Any positive
  // duration lasts at least a microsecond.
  const int64_t started_us = recorder.ElapsedMicros();
  const int64_t time_limit_us =
      options.seconds > 0 ? std::max<int64_t>(1, static_cast<int64_t>(std::ceil(options.seconds * 1e6))) : 0;
  ProgressLine progress(err, options.progress);
  int64_t last_count = 0;
  int64_t last_change_us = started_us;
  bool stalled = false;
  int stop_signal = 0;
  for (;;) {
    std::this_thread::sleep_for(kPollInterval);
    stop_signal = StopSignalReceived();
    if (stop_signal != 0) break;
    const int64_t now_us = recorder.ElapsedMicros();
    const StatisticsSnapshot snapshot = recorder.statistics().Snapshot();
    if (snapshot.frames + snapshot.rejected != last_count) {
      last_count = snapshot.frames + snapshot.rejected;
      last_change_us = now_us;
    }
    progress.Update(snapshot, now_us);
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
  const LibraryOutput library = diversion.End();

  const StatisticsSnapshot snapshot = recorder.statistics().Snapshot();
  progress.Finish(snapshot, recorder.ElapsedMicros());
  std::fputs(library.other.c_str(), report);
  if (adjusted_mode_known) std::fputs(FormatAdjustedMode(mode.capability, adjusted_mode).c_str(), report);
  if (stop_signal != 0) std::fputs(FormatStopSignal(stop_signal).c_str(), report);
  OutputSummary summary;
  summary.path = file.is_standard_output() && options.output == "-" ? "standard output" : options.output;
  summary.frames_written = file.frames_written();
  summary.bytes_written = file.bytes_written();
  summary.frames_skipped = file.frames_skipped();
  summary.failed = !file_ok;
  summary.error = file.error();
  std::fputs(FormatStatistics(snapshot, options.output.empty() ? nullptr : &summary).c_str(), report);
  std::fputs(FormatLibraryLines(library.frame_lines).c_str(), report);
  std::fflush(report);

  int status = kExitOk;
  if (stop_signal != 0) {
    // Stopped on purpose: not having reached the limit, or any frame, is no fault.
    status = kExitInterrupted;
  } else if (stalled) {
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
    PrintError(err, "writing " + options.output + " failed: " + file.error());
    status = kExitFailure;
  }
  return status;
}

}  // namespace q17_example
