// The texts the example prints: the device listing, the progress line and the statistics of a
// capture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture_statistics.h"
#include "device_catalog.h"

namespace q17_example {

// One device with its modes; modes_readable false prints that they could not be read.
std::string FormatDevice(size_t index, const DeviceEntry& device, bool modes_readable,
                         const std::vector<VideoCaptureCapability>& modes);

// "  frames 42  29.97 fps  614400 bytes/frame  rejected 0  1.4 s", without a line end; "-- fps"
// while there is no rate yet.
std::string FormatProgress(const StatisticsSnapshot& snapshot, int64_t elapsed_us);

// The modes of one capture: what the command line asked for, the device's mode that
// GetBestMatchedCapability gave (and that is handed to StartCapture), and that mode as the
// library's rules for the device adjusted it (GetRequestedCapability after the start), which
// StartCapture then looked for among the device's modes. What the frames' own capability says
// is what is delivered.
std::string FormatAskedModes(const std::string& requested, int32_t best_index,
                             const VideoCaptureCapability& best);
std::string FormatAdjustedMode(const VideoCaptureCapability& best, const VideoCaptureCapability& adjusted);

// That the capture was stopped early by the signal.
std::string FormatStopSignal(int signal_number);

// The count of the library's own per-frame lines, moved aside from standard output.
std::string FormatLibraryLines(int64_t lines);

// What is known of the output file when there is one.
struct OutputSummary {
  std::string path;
  int64_t frames_written = 0;
  uint64_t bytes_written = 0;
  int64_t frames_skipped = 0;  // past the size limit
  bool failed = false;
  std::string error;           // the system's reason when failed
};

// The block printed at the end of a capture. output may be null (no file).
std::string FormatStatistics(const StatisticsSnapshot& snapshot, const OutputSummary* output);

}  // namespace q17_example
