// The example's two commands, run against the library's exported interface. Each answers the
// process's exit status.
#pragma once

#include <cstdio>

#include "options.h"

namespace q17_example {

int RunList(const Options& options, std::FILE* out, std::FILE* err);
int RunCapture(const Options& options, std::FILE* out, std::FILE* err);

}  // namespace q17_example
