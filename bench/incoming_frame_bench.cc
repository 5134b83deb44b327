// Frame intake against the bare conversion it is built around: IncomingFrame (new buffer, lock,
// conversion, frame, data callback) and ConvertToI420 alone into a buffer allocated once, side by
// side for each format, size and rotation. Prints the medians and the ratio intake / bare at the
// end; the "logged" rows repeat the intake with the daily log on (two flushed lines a frame).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "api/video/i420_frame_buffer.h"
#include "base/reference_counted.h"
#include "libyuv/convert.h"
#include "median_reporter.h"
#include "modules/video_capture/video_capture_impl.h"

namespace q17 {
namespace {

class BenchCaptureModule : public VideoCaptureImpl {
 public:
  int32_t Feed(uint8_t* data, size_t length, const VideoCaptureCapability& capability) {
    return IncomingFrame(data, length, capability, 0);
  }
};

struct Format {
  const char* name;
  VideoType type;
  bool bottomUp;
};

const Format kFormats[] = {
    {"YUY2", VideoType::YUY2, false},
    {"I420", VideoType::I420, false},
    {"RGB24-bottom-up", VideoType::RGB24, true},
    {"MJPEG", VideoType::MJPEG, false},
};
const int kSizes[][2] = {{640, 480}, {1280, 720}, {1920, 1080}};
const int kRotations[] = {0, 90};

// A picture with some structure (gradients and noise), so that JPEG has real work to do.
std::vector<uint8_t> TestPicture(int width, int height, int channels) {
  std::mt19937 random(5);
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        pixels[(static_cast<size_t>(y) * width + x) * channels + c] =
            static_cast<uint8_t>(x * (c + 1) + y + (random() & 15));
      }
    }
  }
  return pixels;
}

std::vector<uint8_t> FrameBytes(const Format& format, int width, int height) {
  if (format.type == VideoType::MJPEG) {
    std::vector<uint8_t> rgb = TestPicture(width, height, 3);
    tjhandle encoder = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(encoder, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_422, 85, 0);
    std::vector<uint8_t> out(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(encoder);
    return out;
  }
  return TestPicture(static_cast<int>(FrameByteSize(format.type, width, height)), 1, 1);
}

struct Case {
  Format format;
  int width, height, rotation;
  std::vector<uint8_t> bytes;
  VideoCaptureCapability capability;
};

void RunIntake(benchmark::State& state, Case* c, BenchCaptureModule* module) {
  module->SetRotationApplied(c->rotation != 0);
  module->SetFrameRotation(c->rotation);
  for (auto _ : state) {
    if (module->Feed(c->bytes.data(), c->bytes.size(), c->capability) != 0) {
      state.SkipWithError("frame rejected");
      break;
    }
  }
}

void RunBare(benchmark::State& state, Case* c) {
  const bool swap = c->rotation == 90 || c->rotation == 270;
  const int w = swap ? c->height : c->width;
  const int h = swap ? c->width : c->height;
  RefPtr<I420FrameBuffer> buffer = CreateI420FrameBuffer(w, h, w, (w + 1) / 2, (w + 1) / 2);
  const int capHeight = c->format.bottomUp ? -c->height : c->height;
  for (auto _ : state) {
    int result = libyuv::ConvertToI420(c->bytes.data(), c->bytes.size(), buffer->MutableYPlane(), buffer->YStride(),
                                       buffer->MutableUPlane(), buffer->UStride(), buffer->MutableVPlane(),
                                       buffer->VStride(), 0, 0, c->width, capHeight, c->width, c->height,
                                       static_cast<libyuv::RotationMode>(c->rotation),
                                       VideoTypeToFourCC(c->format.type));
    if (result != 0) {
      state.SkipWithError("conversion failed");
      break;
    }
  }
}

}  // namespace
}  // namespace q17

int main(int argc, char** argv) {
  using namespace q17;
  // A directory of our own: no switch file for the plain module, one for the logged module.
  char directory[] = "/tmp/q17-bench-XXXXXX";
  if (mkdtemp(directory) == nullptr || chdir(directory) != 0) return 1;
  RefPtr<BenchCaptureModule> plain(new ReferenceCounted<BenchCaptureModule>());
  {
    FILE* switch_file = fopen("q17.pc", "wb");
    fprintf(switch_file, "%s\n", directory);
    fclose(switch_file);
  }
  RefPtr<BenchCaptureModule> logged(new ReferenceCounted<BenchCaptureModule>());
  remove("q17.pc");
  plain->RegisterCaptureDataCallbackFun([](uint8_t*, size_t, const VideoCaptureCapability&, int64_t) { return 0; });
  logged->RegisterCaptureDataCallbackFun([](uint8_t*, size_t, const VideoCaptureCapability&, int64_t) { return 0; });

  std::vector<Case*> cases;
  std::vector<std::string> keys;
  for (const auto& size : kSizes) {
    for (const Format& format : kFormats) {
      for (int rotation : kRotations) {
        Case* c = new Case{format, size[0], size[1], rotation, FrameBytes(format, size[0], size[1]), {}};
        c->capability = VideoCaptureCapability{size[0], format.bottomUp ? -size[1] : size[1], 30, format.type, false};
        cases.push_back(c);
        const std::string key = std::string(format.name) + "/" + std::to_string(size[0]) + "x" +
                                std::to_string(size[1]) + "/rot" + std::to_string(rotation);
        keys.push_back(key);
        benchmark::RegisterBenchmark(("bare/" + key).c_str(), RunBare, c)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("intake/" + key).c_str(), RunIntake, c, plain.get())->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("logged/" + key).c_str(), RunIntake, c, logged.get())->Unit(benchmark::kMicrosecond);
      }
    }
  }

  benchmark::Initialize(&argc, argv);
  q17_bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  printf("\n%-30s %12s %12s %12s %8s %8s\n", "case (median, us)", "bare", "intake", "logged", "ratio", "logged");
  for (const std::string& key : keys) {
    const double bare = reporter.medians["bare/" + key];
    const double intake = reporter.medians["intake/" + key];
    const double with_log = reporter.medians["logged/" + key];
    if (bare <= 0) continue;
    printf("%-30s %12.1f %12.1f %12.1f %8.3f %8.3f\n", key.c_str(), bare, intake, with_log, intake / bare,
           with_log / bare);
  }
  plain.reset();
  logged.reset();
  for (Case* c : cases) delete c;
  if (chdir("/") == 0) std::filesystem::remove_all(directory);
  benchmark::Shutdown();
  return 0;
}
