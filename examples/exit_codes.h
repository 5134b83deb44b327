// The example's exit statuses, also listed by --help.
#pragma once

namespace q17_example {

enum ExitCode {
  kExitOk = 0,
  kExitFailure = 1,        // the library or the output file failed
  kExitUsage = 2,          // bad command line
  kExitUnknownDevice = 3,  // no device, or no single device, answers the selection
  kExitBadMode = 4,        // no mode of the device matches the request
  kExitInterrupted = 5,    // SIGINT or SIGTERM ended the capture early; its frames and statistics are kept
};

}  // namespace q17_example
