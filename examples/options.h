// The example's command line: what to do, on which device, in which mode, for how long.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "q17_video_capture.h"

namespace q17_example {

enum class Command { kHelp, kList, kCapture };

// The mode asked for; the device's closest mode is what gets captured.
struct ModeRequest {
  int32_t width = 640;
  int32_t height = 480;
  int32_t fps = 30;
  VideoType type = VideoType::Unknown;  // any format
};

struct Options {
  Command command = Command::kList;
  std::string device;      // an index, or a prefix of a unique id; empty: the first device
  ModeRequest mode;
  int64_t frames = 0;      // stop after this many frames; 0: no frame limit
  double seconds = 0;      // stop after this long; 0: no time limit
  std::string output;      // file for the raw frames; empty: none
  bool progress = true;
};

// Capturing with neither limit given runs for this long.
constexpr double kDefaultSeconds = 2.0;

struct ParseResult {
  bool ok = false;
  Options options;
  std::string error;  // one line, without the program name, when !ok
};

// The arguments after the program name.
ParseResult ParseOptions(const std::vector<std::string>& args);

std::string UsageText(const std::string& program);

}  // namespace q17_example
