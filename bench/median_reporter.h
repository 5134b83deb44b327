// The console report of Google Benchmark that also keeps the median of each benchmark (in the
// run's time unit), for the ratio tables the benchmarks print after their runs.
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace q17_bench {

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }
  std::map<std::string, double> medians;
};

// Adds each of the defaults that the caller's arguments do not give (compared up to the '=').
// The defaults' storage must outlive the arguments.
inline void AddDefaultFlags(std::vector<char*>* args, std::vector<std::string>* defaults) {
  for (std::string& flag : *defaults) {
    bool given = false;
    for (char* arg : *args) given |= std::strncmp(arg, flag.c_str(), flag.find('=')) == 0;
    if (!given) args->push_back(&flag[0]);
  }
}

// Runs the registered benchmarks with these arguments, the console report going to `out`;
// answers the median of each benchmark by name.
inline std::map<std::string, double> RunKeepingMedians(std::vector<char*> args, std::ostream* out) {
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  MedianReporter reporter;
  reporter.SetOutputStream(out);
  reporter.SetErrorStream(out);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  out->flush();
  return reporter.medians;
}

}  // namespace q17_bench
