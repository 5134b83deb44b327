/*
 * Builds the example's output as strings and prints nothing itself, so the caller decides where
 * the text goes. The lines about a capture pass through one row helper that puts their values in
 * the same column, while the device listing and the progress line lay themselves out. Frame rates
 * and byte averages are worked out by functions that take the snapshot; the code here chooses the
 * wording, including what to say when a figure does not exist. No state is kept between calls.
 */
#include "report.h"

#include <csignal>
#include <cstdio>

#include "video_type_names.h"

namespace q17_example {

namespace {

// The buffer bounds the result at 63 characters: snprintf cuts a longer number short and still
// ends it with a NUL.
std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Takes microseconds and keeps three decimals: 1500000 gives "1.500 s".
std::string Seconds(int64_t micros) { return Fixed(static_cast<double>(micros) / 1e6, 3) + " s"; }

// The label is padded to 15 characters after two blanks, so a value starts in column 18. Only the
// label goes through the fixed buffer; the value is appended as a string and may have any length.
std::string Row(const char* label, const std::string& value) {
  char text[32];
  std::snprintf(text, sizeof text, "  %-15s", label);
  return text + value + "\n";
}

}  // namespace

std::string FormatDevice(size_t index, const DeviceEntry& device, bool modes_readable,
                         const std::vector<VideoCaptureCapability>& modes) {
  std::string text = "[" + std::to_string(index) + "] ";
  // An unreadable entry ends the text here, before any other field of the device is used.
  if (!device.readable) return text + "(the device's entry cannot be read)\n";
  text += device.name + "\n";
  text += "    unique id:  " + device.unique_id + "\n";
  text += "    product id: " + (device.product_id.empty() ? std::string("(none)") : device.product_id) + "\n";
  if (!modes_readable) return text + "    modes: cannot be read\n";
  text += "    modes (" + std::to_string(modes.size()) + "):\n";
  for (size_t i = 0; i < modes.size(); ++i) {
    char number[16];
    // Right-aligns the number with its "#" in six characters, so "#0" gets four blanks before it
    // and "#12" three, and the descriptions line up.
    std::snprintf(number, sizeof number, "%6s  ", ("#" + std::to_string(i)).c_str());
    text += number + DescribeMode(modes[i]) + "\n";
  }
  return text;
}

std::string FormatProgress(const StatisticsSnapshot& snapshot, int64_t elapsed_us) {
  // The rate is asked for only once the snapshot has one; until then the placeholder takes its
  // place.
  const std::string rate = HasFrameRate(snapshot) ? Fixed(FramesPerSecond(snapshot), 2) : "--";
  return "  frames " + std::to_string(snapshot.frames) + "  " + rate + " fps  " +
         std::to_string(BytesPerFrame(snapshot)) + " bytes/frame  rejected " + std::to_string(snapshot.rejected) +
         "  " + Fixed(static_cast<double>(elapsed_us) / 1e6, 1) + " s";
}

std::string FormatAskedModes(const std::string& requested, int32_t best_index,
                             const VideoCaptureCapability& best) {
  return Row("requested", requested) + Row("best match", "#" + std::to_string(best_index) + " " + DescribeMode(best));
}

std::string FormatAdjustedMode(const VideoCaptureCapability& best, const VideoCaptureCapability& adjusted) {
  // Compared field by field, because the record has no comparison of its own and a bytewise one
  // would also see the padding after the bool.
  const bool same = best.width == adjusted.width && best.height == adjusted.height && best.fps == adjusted.fps &&
                    best.type == adjusted.type && best.isInterlaced == adjusted.isInterlaced;
  return Row("adjusted to", DescribeMode(adjusted) + (same ? " (unchanged)" : " (by the library's rules for the device)"));
}

std::string FormatStopSignal(int signal_number) {
  // Signals other than these two are shown by number, such as "signal 15" on a system where 15 is
  // not SIGTERM.
  const std::string name = signal_number == SIGINT    ? "SIGINT"
                           : signal_number == SIGTERM ? "SIGTERM"
                                                      : "signal " + std::to_string(signal_number);
  return Row("stopped", "early, by " + name);
}

std::string FormatLibraryLines(int64_t lines) {
  return Row("library lines", std::to_string(lines) + " x \"capture_checker_:1\" (printed by the library for every "
                              "frame, moved off standard output)");
}

std::string FormatStatistics(const StatisticsSnapshot& snapshot, const OutputSummary* output) {
  std::string text;
  std::string frames = std::to_string(snapshot.frames);
  if (snapshot.frames > 0) {
    // A negative height marks rows that arrive bottom-up.
    const int64_t height = snapshot.height < 0 ? -static_cast<int64_t>(snapshot.height) : snapshot.height;
    // A width of 640 with a height of -480 reads "640x480" followed by the type and ", rows
    // bottom-up".
    frames += " (delivered as " + std::to_string(snapshot.width) + "x" + std::to_string(height) + " " +
              VideoTypeName(snapshot.type) + (snapshot.height < 0 ? ", rows bottom-up)" : ")");
  }
  text += Row("frames", frames);
  std::string rate;
  if (HasFrameRate(snapshot)) {
    // The order matters: with too few frames the count is given as the reason, so the last branch
    // is reached only when there were enough frames and still no rate.
    rate = Fixed(FramesPerSecond(snapshot), 2);
  } else if (snapshot.frames < kFramesForARate) {
    rate = "unknown (fewer than " + std::to_string(kFramesForARate) + " frames)";
  } else {
    rate = "unknown (no time between the frames)";
  }
  text += Row("frames/second", rate);
  std::string bytes = std::to_string(BytesPerFrame(snapshot));
  // The range is added only when lengths differed, as with a compressed format; equal lengths
  // leave the single figure.
  if (snapshot.min_length != snapshot.max_length) {
    bytes += " (from " + std::to_string(snapshot.min_length) + " to " + std::to_string(snapshot.max_length) + ")";
  }
  text += Row("bytes/frame", bytes);
  text += Row("rejected", std::to_string(snapshot.rejected));
  // Without a frame there are no first and last times, so both rows are left out.
  if (snapshot.frames > 0) {
    text += Row("capture times", snapshot.any_capture_time
                                     ? "first " + std::to_string(snapshot.first_capture_time) + ", last " +
                                           std::to_string(snapshot.last_capture_time)
                                     : "0 for every frame (the library hands over no capture time)");
    text += Row("received", "first at " + Seconds(snapshot.first_arrival_us) + ", last at " +
                                Seconds(snapshot.last_arrival_us));
  }
  if (output != nullptr) {
    std::string written = std::to_string(output->frames_written) + " frames, " +
                          std::to_string(output->bytes_written) + " bytes to " + output->path;
    // This note and the failure note below are independent, and both can follow the same totals.
    if (output->frames_skipped > 0) {
      written += " (" + std::to_string(output->frames_skipped) + " frames past the size limit not written)";
    }
    if (output->failed) written += " (writing failed: " + output->error + ")";
    text += Row("output", written);
  }
  return text;
}

}  // namespace q17_example
