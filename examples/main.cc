// The example host: lists the video input devices with their modes, or captures from one of
// them, through the library's public header alone. `--help` tells how.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "exit_codes.h"
#include "options.h"

int main(int argc, char** argv) {
  using namespace q17_example;
  // The program's own name without its folder, as a user would type it.
  std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "q17_capture";
  const size_t slash = program.find_last_of("/\\");
  if (slash != std::string::npos && slash + 1 < program.size()) program.erase(0, slash + 1);
  const ParseResult parsed = ParseOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (!parsed.ok) {
    std::fprintf(stderr, "error: %s\nTry '%s --help'.\n", parsed.error.c_str(), program.c_str());
    return kExitUsage;
  }
  int status = kExitFailure;
  switch (parsed.options.command) {
    case Command::kHelp:
      std::fputs(UsageText(program).c_str(), stdout);
      status = kExitOk;
      break;
    case Command::kList:
      status = RunList(parsed.options, stdout, stderr);
      break;
    case Command::kCapture:
      status = RunCapture(parsed.options, stdout, stderr);
      break;
  }
  // Everything printed is out before anything else runs at exit.
  std::fflush(stdout);
  return status;
}
