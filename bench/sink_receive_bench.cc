// One 1920x1080 YUY2 frame from the sink pin's Receive to the data callback, against the bare
// conversion into a buffer allocated once, in the same run; then the frames per second that the
// whole capture module reaches at 1920x1080 in YUY2 and MJPEG from a simulated device that
// delivers as fast as the consumer takes frames, with a data callback that does nothing.
//
// Receive prints one line on standard output for every sample. While measuring, standard output
// goes to /dev/null (default) or, with --stdout=pipe, into a pipe that a thread of this program
// drains; the results are printed on the standard output the program was started with.
// --module_seconds=N measures each module rate for N seconds (default 3; 0 leaves them out).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "api/video/i420_frame_buffer.h"
#include "libyuv/convert.h"
#include "median_reporter.h"
#include "modules/video_capture/video_capture_impl.h"
#include "modules/video_capture/windows/com_ptr.h"
#include "modules/video_capture/windows/platform_factories.h"
#include "modules/video_capture/windows/sink_filter_ds.h"
#include "q17_testing/dshow_control.h"
#include "sink_test_support.h"
#include "video_capture_ds_fixture.h"

namespace {

using q17::ComPtr;
using q17::VideoCaptureCapability;
using q17::VideoType;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The sink filter's observer: a capture module whose data callback does nothing.
class NullCapture : public q17::VideoCaptureImpl {
 public:
  NullCapture() {
    RegisterCaptureDataCallbackFun([](uint8_t*, size_t, const VideoCaptureCapability&, int64_t) { return 0; });
  }
  void AddRef() const override {}
  int32_t Release() const override { return 1; }
};

std::vector<uint8_t> Yuy2Picture() {
  std::vector<uint8_t> bytes(q17::FrameByteSize(VideoType::YUY2, kWidth, kHeight));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
  return bytes;
}

// A sink pin connected for 1920x1080 YUY2 and one sample of the stand-in's allocator holding a
// frame, as the capture filter's streaming thread hands it over.
struct ReceivePath {
  NullCapture capture;
  q17_sink_test::FakePeerPin peer;
  ComPtr<q17::SinkFilter> filter;
  ComPtr<IPin> pin;
  ComPtr<IMemInputPin> input;
  ComPtr<IMemAllocator> allocator;
  ComPtr<IMediaSample> sample;

  bool Set(const std::vector<uint8_t>& frame) {
    filter = q17_sink_test::NewSinkFilter(&capture);
    pin = q17_sink_test::SinkPinOf(filter.Get());
    if (!pin || FAILED(pin.As(IID_IMemInputPin, &input))) return false;
    AM_MEDIA_TYPE type = q17_sink_test::MakeVideoMediaType(q17_sink_test::FourCC("YUY2"),
                                                           MAKEFOURCC('Y', 'U', 'Y', '2'), kWidth, kHeight);
    const HRESULT connected = pin->ReceiveConnection(&peer, &type);
    q17_sink_test::FreeType(type);
    if (connected != S_OK) return false;
    if (FAILED(input->GetAllocator(allocator.Receive()))) return false;
    ALLOCATOR_PROPERTIES wanted{1, static_cast<LONG>(frame.size()), 1, 0}, actual{};
    if (FAILED(allocator->SetProperties(&wanted, &actual)) || FAILED(allocator->Commit())) return false;
    if (FAILED(allocator->GetBuffer(sample.Receive(), nullptr, nullptr, 0))) return false;
    BYTE* bytes = nullptr;
    if (FAILED(sample->GetPointer(&bytes))) return false;
    std::memcpy(bytes, frame.data(), frame.size());
    return SUCCEEDED(sample->SetActualDataLength(static_cast<LONG>(frame.size())));
  }
  void Clear() {
    sample.Reset();
    if (allocator) allocator->Decommit();
    allocator.Reset();
    if (pin) pin->Disconnect();
    input.Reset();
    pin.Reset();
    filter.Reset();
    peer.Clear();
  }
};

void Bare(benchmark::State& state, const std::vector<uint8_t>* frame) {
  q17::RefPtr<q17::I420FrameBuffer> buffer =
      q17::CreateI420FrameBuffer(kWidth, kHeight, kWidth, (kWidth + 1) / 2, (kWidth + 1) / 2);
  for (auto _ : state) {
    const int result = libyuv::ConvertToI420(
        frame->data(), frame->size(), buffer->MutableYPlane(), buffer->YStride(), buffer->MutableUPlane(),
        buffer->UStride(), buffer->MutableVPlane(), buffer->VStride(), 0, 0, kWidth, kHeight, kWidth, kHeight,
        libyuv::kRotate0, q17::VideoTypeToFourCC(VideoType::YUY2));
    if (result != 0) {
      state.SkipWithError("conversion failed");
      break;
    }
  }
}

void Receive(benchmark::State& state, ReceivePath* path) {
  for (auto _ : state) {
    if (path->input->Receive(path->sample.Get()) != S_OK) {
      state.SkipWithError("sample refused");
      break;
    }
  }
}

struct ModuleRate {
  long long frames = 0;
  double seconds = 0;
  VideoCaptureCapability delivered{};
  bool ok = false;
};

// The whole capture module on a simulated device that delivers 1920x1080 frames of one format
// as fast as they are taken.
ModuleRate MeasureModule(q17_testing::PixelFormat format, VideoType type, double seconds) {
  ModuleRate rate;
  const q17_testing::DeviceDescription device =
      q17_test::FastDevice("bench_1080p", "vid_1d6b&pid_0102&mi_00", {q17_test::MakeMode(format, kWidth, kHeight)});
  q17_testing::InstallDevices({device});
  {
    q17::RefPtr<q17::CaptureModule> module = q17::CreateVideoCaptureDS(q17_test::UniqueIdOf(device).c_str());
    if (!module) return rate;
    std::atomic<long long> frames{0};
    std::atomic<bool> seen{false};
    VideoCaptureCapability delivered{};
    module->RegisterCaptureDataCallbackFun(
        [&](uint8_t*, size_t, const VideoCaptureCapability& capability, int64_t) -> int32_t {
          if (!seen.exchange(true)) delivered = capability;
          frames.fetch_add(1, std::memory_order_relaxed);
          return 0;
        });
    const VideoCaptureCapability wanted{kWidth, kHeight, 30, type, false};
    if (module->StartCapture(wanted) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));  // warm-up
      const long long start = frames.load();
      const auto begin = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      rate.frames = frames.load() - start;
      rate.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      rate.ok = module->StopCapture() == 0 && seen.load();
      rate.delivered = delivered;
    }
  }
  q17_testing::RestoreDefaultDevices();
  return rate;
}

}  // namespace

int main(int argc, char** argv) {
  // The results go to the standard output this program was started with; what the pin prints
  // while measuring goes to /dev/null or a drained pipe.
  bool pipe_mode = false;
  double module_seconds = 3.0;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stdout=pipe") == 0) {
      pipe_mode = true;
    } else if (std::strncmp(argv[i], "--module_seconds=", 17) == 0) {
      module_seconds = std::atof(argv[i] + 17);
    } else if (std::strcmp(argv[i], "--stdout=null") != 0) {
      args.push_back(argv[i]);
    }
  }
  std::fflush(stdout);
  const int results_fd = dup(STDOUT_FILENO);
  int pipe_fds[2] = {-1, -1};
  std::thread drain;
  if (pipe_mode) {
    if (pipe(pipe_fds) != 0) return 1;
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[1]);
    drain = std::thread([fd = pipe_fds[0]] {
      char chunk[65536];
      while (read(fd, chunk, sizeof(chunk)) > 0) {
      }
    });
  } else {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0) return 1;
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  FILE* results = fdopen(results_fd, "w");
  __gnu_cxx::stdio_filebuf<char> results_buffer(results, std::ios::out);
  std::ostream results_stream(&results_buffer);

  // Repeated and interleaved unless the caller says otherwise, so that the two sides see the
  // same machine.
  std::vector<std::string> defaults = {"--benchmark_repetitions=15", "--benchmark_enable_random_interleaving=true",
                                       "--benchmark_min_time=0.3", "--benchmark_color=false"};
  q17_bench::AddDefaultFlags(&args, &defaults);

  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const std::vector<uint8_t> frame = Yuy2Picture();
  ReceivePath path;
  if (!path.Set(frame)) {
    std::fprintf(results, "could not set up the sink pin\n");
    return 1;
  }
  benchmark::RegisterBenchmark("bare/YUY2/1920x1080", Bare, &frame)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("receive/YUY2/1920x1080", Receive, &path)->Unit(benchmark::kMicrosecond);
  std::map<std::string, double> medians = q17_bench::RunKeepingMedians(args, &results_stream);
  path.Clear();

  const double bare = medians["bare/YUY2/1920x1080"];
  const double receive = medians["receive/YUY2/1920x1080"];
  std::fprintf(results, "\nstandard output while measuring: %s\n", pipe_mode ? "a pipe, drained" : "/dev/null");
  if (bare > 0) {
    std::fprintf(results, "median bare %.1f us, Receive to data callback %.1f us, ratio %.3f\n", bare, receive,
                 receive / bare);
  }
  struct {
    const char* name;
    q17_testing::PixelFormat format;
    VideoType type;
  } const modes[] = {{"YUY2", q17_testing::PixelFormat::YUY2, VideoType::YUY2},
                     {"MJPEG", q17_testing::PixelFormat::MJPEG, VideoType::MJPEG}};
  for (const auto& mode : modes) {
    if (module_seconds <= 0) break;
    const ModuleRate rate = MeasureModule(mode.format, mode.type, module_seconds);
    std::fprintf(results, "capture module, %s 1920x1080, data callback doing nothing: %s%lld frames in %.2f s = %.1f fps"
                 " (delivered as %dx%d type %d)\n",
                 mode.name, rate.ok ? "" : "FAILED ", rate.frames, rate.seconds,
                 rate.seconds > 0 ? rate.frames / rate.seconds : 0.0, rate.delivered.width, rate.delivered.height,
                 static_cast<int>(rate.delivered.type));
  }
  CoUninitialize();
  benchmark::Shutdown();
  std::fflush(results);
  if (pipe_mode) {
    std::fflush(stdout);
    close(STDOUT_FILENO);
    drain.join();
  }
  return 0;
}
