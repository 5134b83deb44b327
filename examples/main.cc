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
  const std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "q17_capture";
  const ParseResult parsed = ParseOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (!parsed.ok) {
    std::fprintf(stderr, "error: %s\nTry '%s --help'.\n", parsed.error.c_str(), program.c_str());
    return kExitUsage;
  }
  switch (parsed.options.command) {
    case Command::kHelp:
      std::fputs(UsageText(program).c_str(), stdout);
      return kExitOk;
    case Command::kList:
      return RunList(parsed.options, stdout, stderr);
    case Command::kCapture:
      return RunCapture(parsed.options, stdout, stderr);
  }
  return kExitFailure;
}
