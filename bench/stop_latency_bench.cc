// How long StopCapture takes while a simulated device delivers frames back to back and the data
// callback spends 1, 5 or 20 ms on every frame, against the same stop behind a callback that does
// nothing (the graph's own stop) in the same run. Each iteration starts the capture, waits until
// the streaming thread is inside the callback, and times the stop alone. The table gives the
// median (Google Benchmark's, over the repetitions) and the worst single stop of every row.
//
// The sink pin prints one line on standard output for every sample; while measuring, standard
// output goes to /dev/null, and the results are printed on the standard output the program was
// started with.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "median_reporter.h"
#include "modules/video_capture/windows/platform_factories.h"
#include "q17_testing/dshow_control.h"
#include "video_capture_ds_fixture.h"

namespace {

using q17::VideoCaptureCapability;
using q17::VideoType;
using Clock = std::chrono::steady_clock;

constexpr VideoCaptureCapability kMode{320, 240, 30, VideoType::YUY2, false};
const int kCallbackMs[] = {0, 1, 5, 20};

// The worst single stop of each callback duration, in milliseconds, over every repetition.
std::map<int, double> g_worst;

std::string RowName(int callbackMs) { return "stop/callback_" + std::to_string(callbackMs) + "ms"; }

void Stop(benchmark::State& state, int callbackMs) {
  const q17_testing::DeviceDescription device = q17_test::FastDevice(
      "bench_stop", "vid_1d6b&pid_0103&mi_00", {q17_test::MakeMode(q17_testing::PixelFormat::YUY2, kMode.width, kMode.height)});
  q17_testing::InstallDevices({device});
  {
    q17::RefPtr<q17::CaptureModule> module = q17::CreateVideoCaptureDS(q17_test::UniqueIdOf(device).c_str());
    if (!module) {
      state.SkipWithError("no capture module");
      return;
    }
    std::atomic<long long> frames{0};
    std::atomic<bool> inCallback{false};
    module->RegisterCaptureDataCallbackFun(
        [&, callbackMs](uint8_t*, size_t, const VideoCaptureCapability&, int64_t) -> int32_t {
          // Counted as it begins, so that a waiter that sees the count sees this frame in flight.
          inCallback = true;
          frames.fetch_add(1);
          if (callbackMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(callbackMs));
          inCallback = false;
          return 0;
        });
    double& worst = g_worst[callbackMs];
    for (auto _ : state) {
      if (module->StartCapture(kMode) != 0) {
        state.SkipWithError("StartCapture failed");
        break;
      }
      // Back to back again, and a frame in the callback when the stop begins.
      const long long seen = frames.load();
      const auto deadline = Clock::now() + std::chrono::seconds(20);
      while (frames.load() < seen + 3 || (callbackMs > 0 && !inCallback.load())) {
        if (Clock::now() > deadline) break;
        std::this_thread::yield();
      }
      const auto begin = Clock::now();
      const int32_t stopped = module->StopCapture();
      const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
      if (stopped != 0) {
        state.SkipWithError("StopCapture failed");
        break;
      }
      state.SetIterationTime(seconds);
      worst = std::max(worst, seconds * 1000.0);
    }
  }
  q17_testing::RestoreDefaultDevices();
}

}  // namespace

int main(int argc, char** argv) {
  std::fflush(stdout);
  const int results_fd = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  if (results_fd < 0 || null < 0) return 1;
  dup2(null, STDOUT_FILENO);
  close(null);
  FILE* results = fdopen(results_fd, "w");
  __gnu_cxx::stdio_filebuf<char> results_buffer(results, std::ios::out);
  std::ostream results_stream(&results_buffer);

  std::vector<char*> args(argv, argv + argc);
  std::vector<std::string> defaults = {"--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                                       "--benchmark_color=false"};
  q17_bench::AddDefaultFlags(&args, &defaults);

  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  for (int callbackMs : kCallbackMs) {
    benchmark::RegisterBenchmark(RowName(callbackMs).c_str(), Stop, callbackMs)
        ->UseManualTime()
        ->Iterations(callbackMs >= 20 ? 10 : 20)
        ->Unit(benchmark::kMillisecond);
  }
  std::map<std::string, double> medians = q17_bench::RunKeepingMedians(args, &results_stream);

  const double graphStop = medians[RowName(0)];
  std::fprintf(results, "\nStopCapture while frames arrive back to back (median over the repetitions, worst single stop):\n");
  for (int callbackMs : kCallbackMs) {
    const double median = medians[RowName(callbackMs)];
    std::fprintf(results, "  callback %2d ms: median %7.2f ms, worst %7.2f ms; median - graph's own stop = %6.2f ms\n",
                 callbackMs, median, g_worst[callbackMs], median - graphStop);
  }
  std::fflush(results);
  CoUninitialize();
  benchmark::Shutdown();
  return 0;
}
