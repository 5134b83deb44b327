#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "exit_codes.h"
#include "video_type_names.h"

namespace q17_example {

namespace {

constexpr int32_t kMaxDimension = 16384;
constexpr int32_t kMaxFps = 1000;
constexpr int64_t kMaxFrames = 1000000000;
constexpr double kMaxSeconds = 86400.0;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits only: no sign, no blank, no base prefix, nothing after them.
bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// A whole decimal number in [min, max], nothing else in the text.
bool ParseInteger(const std::string& text, int64_t min, int64_t max, int64_t* value) {
  if (!AllDigits(text)) return false;
  char* end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < min || parsed > max) return false;
  *value = parsed;
  return true;
}

// Plain decimal seconds: digits with at most one decimal point among or after them ("2", "0.5",
// ".5", "3."), in (0, kMaxSeconds]. strtod alone would also take blanks, signs, exponents,
// hexadecimal and "inf".
bool ParseSeconds(const std::string& text, double* value) {
  const size_t point = text.find('.');
  std::string digits = text;
  if (point != std::string::npos) digits.erase(point, 1);
  if (!AllDigits(digits)) return false;
  char* end = nullptr;
  errno = 0;
  const double parsed = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(parsed) || parsed <= 0 || parsed > kMaxSeconds) return false;
  *value = parsed;
  return true;
}

// "WIDTHxHEIGHT", either letter case for the x.
bool ParseSize(const std::string& text, int32_t* width, int32_t* height) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  int64_t w = 0;
  int64_t h = 0;
  if (!ParseInteger(text.substr(0, x), 1, kMaxDimension, &w) ||
      !ParseInteger(text.substr(x + 1), 1, kMaxDimension, &h)) {
    return false;
  }
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  return true;
}

ParseResult Fail(std::string error) {
  ParseResult result;
  result.error = std::move(error);
  return result;
}

}  // namespace

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Options& options = result.options;
  size_t i = 0;
  if (!args.empty() && !args[0].empty() && args[0][0] != '-') {
    if (args[0] == "list") {
      options.command = Command::kList;
    } else if (args[0] == "capture") {
      options.command = Command::kCapture;
    } else {
      return Fail("unknown command '" + args[0] + "' (expected list or capture)");
    }
    i = 1;
  }

  bool capture_option_given = false;
  for (; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool has_value = false;
    const size_t equals = name.find('=');
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      has_value = true;
    }

    if (name == "--help" || name == "-h") {
      if (has_value) return Fail("option --help takes no value");
      options.command = Command::kHelp;
      result.ok = true;
      return result;
    }
    if (name == "--no-progress") {
      if (has_value) return Fail("option --no-progress takes no value");
      options.progress = false;
      capture_option_given = true;
      continue;
    }
    const bool takes_value = name == "--device" || name == "--size" || name == "--fps" || name == "--type" ||
                             name == "--frames" || name == "--seconds" || name == "--output";
    if (!takes_value) {
      if (name.rfind("-", 0) == 0) return Fail("unknown option '" + name + "'");
      return Fail("unexpected argument '" + name + "'");
    }
    if (!has_value) {
      if (i + 1 >= args.size()) return Fail("option " + name + " needs a value");
      value = args[++i];
    }

    if (name == "--device") {
      if (value.empty()) return Fail("--device needs an index or a unique-id prefix");
      options.device = value;
      continue;  // --device also selects what list shows
    }
    capture_option_given = true;
    if (name == "--size") {
      if (!ParseSize(value, &options.mode.width, &options.mode.height)) {
        return Fail("bad size '" + value + "' (expected WIDTHxHEIGHT, for example 1280x720)");
      }
    } else if (name == "--fps") {
      int64_t fps = 0;
      if (!ParseInteger(value, 1, kMaxFps, &fps)) {
        return Fail("bad frame rate '" + value + "' (expected a whole number from 1 to 1000)");
      }
      options.mode.fps = static_cast<int32_t>(fps);
    } else if (name == "--type") {
      if (!ParseVideoType(value, &options.mode.type)) {
        return Fail("unknown pixel format '" + value + "' (one of: " + VideoTypeNameList() + ")");
      }
    } else if (name == "--frames") {
      if (!ParseInteger(value, 1, kMaxFrames, &options.frames)) {
        return Fail("bad frame count '" + value + "' (expected a whole number of at least 1)");
      }
    } else if (name == "--seconds") {
      if (!ParseSeconds(value, &options.seconds)) {
        return Fail("bad duration '" + value + "' (expected seconds above 0, at most 86400)");
      }
    } else if (name == "--output") {
      if (value.empty()) return Fail("--output needs a file name");
      options.output = value;
    }
  }

  if (options.command == Command::kList && capture_option_given) {
    return Fail("capture options given without the capture command");
  }
  if (options.command == Command::kCapture && options.frames == 0 && options.seconds == 0) {
    options.seconds = kDefaultSeconds;
  }
  result.ok = true;
  return result;
}

std::string UsageText(const std::string& program) {
  return "Usage: " + program + " [list] [--device SEL]\n"
         "       " + program + " capture [--device SEL] [--size WxH] [--fps N] [--type NAME]\n"
         "               [--frames N] [--seconds S] [--output FILE] [--no-progress]\n"
         "       " + program + " --help\n"
         "\n"
         "Lists the video input devices with their modes, or captures from one of them.\n"
         "\n"
         "  list              every device: name, unique id, product id and modes (the default)\n"
         "  capture           captures in the device's mode closest to the request, shows its\n"
         "                    progress on standard error (on a terminal one line redrawn in place,\n"
         "                    otherwise a line a second), then prints the statistics of the capture\n"
         "  --device SEL      a device index (0, 1, ...) or the beginning of its unique id;\n"
         "                    default: device 0\n"
         "  --size WxH        requested frame size (default 640x480)\n"
         "  --fps N           requested frame rate (default 30)\n"
         "  --type NAME       requested pixel format (default any): " + VideoTypeNameList() + "\n"
         "  --frames N        stop after N frames\n"
         "  --seconds S       stop after S seconds (default " + std::to_string(static_cast<int>(kDefaultSeconds)) +
         " when no --frames is given)\n"
         "  --output FILE     write the raw bytes of every frame received to FILE, one after the\n"
         "                    other, up to 256 MiB; - (or /dev/stdout) is standard output, which\n"
         "                    then holds nothing but the frames (the report goes to standard error)\n"
         "  --no-progress     no progress line\n"
         "  -h, --help        this text\n"
         "\n"
         "Numbers are plain decimal: digits only, and for --seconds at most one decimal point.\n"
         "The library writes a line of its own to standard output for every frame it is handed;\n"
         "during a capture that stream is moved aside and its lines are counted in the statistics.\n"
         "Ctrl-C (SIGINT) or SIGTERM stops a capture early: the capture is stopped through the\n"
         "library, the file keeps the whole frames received and the statistics are printed; a\n"
         "second signal ends the program at once.\n"
         "\n"
         "Exit status: " + std::to_string(kExitOk) + " done, " + std::to_string(kExitFailure) +
         " the capture or the output file failed, " + std::to_string(kExitUsage) + " bad arguments,\n"
         "  " + std::to_string(kExitUnknownDevice) + " unknown device, " + std::to_string(kExitBadMode) +
         " no mode matches the request,\n"
         "  " + std::to_string(kExitInterrupted) + " the capture was stopped early by SIGINT or SIGTERM (" +
         std::to_string(kExitFailure) + " when something failed as well).\n";
}

}  // namespace q17_example
