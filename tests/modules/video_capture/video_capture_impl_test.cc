#include "modules/video_capture/video_capture_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <q17_testing/kernel_control.h>
#include <turbojpeg.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/fatal_check.h"
#include "base/reference_counted.h"
#include "diagnostic_recorder.h"
#include "libyuv/convert.h"
#include "libyuv/rotate.h"
#include "log_directory.h"

namespace q17 {
namespace {

using q17_test::DailyFileName;
using q17_test::ReadFileBytes;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The test backend: a capture module whose frames come from the test.
class FeedingCaptureModule : public VideoCaptureImpl {
 public:
  using VideoCaptureImpl::SetDeviceId;
  int32_t Feed(uint8_t* data, size_t length, const VideoCaptureCapability& capability, int64_t time = 0) {
    return IncomingFrame(data, length, capability, time);
  }
  VideoCaptureCapability requested() const { return _requestedCapability; }
};

RefPtr<FeedingCaptureModule> MakeModule() {
  return RefPtr<FeedingCaptureModule>(new ReferenceCounted<FeedingCaptureModule>());
}

VideoCaptureCapability Capability(int32_t width, int32_t height, VideoType type) {
  return VideoCaptureCapability{width, height, 30, type, false};
}

std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed = 7) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// An I420 picture in one block, for reference conversions.
struct Planes {
  int width, height;
  std::vector<uint8_t> y, u, v;
  Planes(int w, int h) : width(w), height(h), y(w * h), u(((w + 1) / 2) * ((h + 1) / 2)), v(u.size()) {}
  int ChromaWidth() const { return (width + 1) / 2; }
};

Planes PlanesOf(const I420FrameBuffer& buffer) {
  Planes p(buffer.Width(), buffer.Height());
  for (int row = 0; row < p.height; ++row) {
    memcpy(&p.y[row * p.width], buffer.YPlane() + row * buffer.YStride(), p.width);
  }
  for (int row = 0; row < (p.height + 1) / 2; ++row) {
    memcpy(&p.u[row * p.ChromaWidth()], buffer.UPlane() + row * buffer.UStride(), p.ChromaWidth());
    memcpy(&p.v[row * p.ChromaWidth()], buffer.VPlane() + row * buffer.VStride(), p.ChromaWidth());
  }
  return p;
}

bool SamePicture(const Planes& a, const Planes& b) {
  return a.width == b.width && a.height == b.height && a.y == b.y && a.u == b.u && a.v == b.v;
}

Planes Rotated(const Planes& in, libyuv::RotationMode mode) {
  const bool swap = mode == libyuv::kRotate90 || mode == libyuv::kRotate270;
  Planes out(swap ? in.height : in.width, swap ? in.width : in.height);
  libyuv::I420Rotate(in.y.data(), in.width, in.u.data(), in.ChromaWidth(), in.v.data(), in.ChromaWidth(),
                     out.y.data(), out.width, out.u.data(), out.ChromaWidth(), out.v.data(), out.ChromaWidth(),
                     in.width, in.height, mode);
  return out;
}

// A JPEG of a smooth picture, encoded with TurboJPEG.
std::vector<uint8_t> EncodeJpeg(int width, int height) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x + y);
    }
  }
  tjhandle encoder = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  tjCompress2(encoder, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, 0);
  std::vector<uint8_t> out(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(encoder);
  return out;
}

struct SinkRecord {
  RefPtr<I420FrameBuffer> buffer;
  FrameRotation rotation;
  int64_t captureTime;
  uint32_t rtpTimestamp;
  int64_t timestampUs;
};

class RecordingSink : public FrameSink {
 public:
  void OnCapturedFrame(const CapturedFrame& frame) override {
    records.push_back({frame.GetFrameBuffer(), frame.rotation(), frame.capture_time(), frame.rtp_timestamp(),
                       frame.timestamp_us()});
    if (events != nullptr) events->push_back("sink");
  }
  std::vector<SinkRecord> records;
  std::vector<std::string>* events = nullptr;
};

struct CallbackRecord {
  uint8_t* data;
  size_t length;
  VideoCaptureCapability capability;
  int64_t captureTime;
};

class VideoCaptureImplTest : public ::testing::Test {
 protected:
  VideoCaptureImplTest() { q17_testing::SetLocalTime(q17_test::MakeLocalTime(2021, 3, 4, 9, 5, 7, 42)); }
  ~VideoCaptureImplTest() override { q17_testing::ClearLocalTime(); }

  // Registers the recording sink and a recording data callback that answers the given value.
  void Connect(FeedingCaptureModule* module, int32_t answer = 0) {
    module->RegisterCaptureDataCallback(&sink_);
    sink_.events = &events_;
    module->RegisterCaptureDataCallbackFun(
        [this, answer](uint8_t* data, size_t length, const VideoCaptureCapability& capability, int64_t time) {
          callbacks_.push_back({data, length, capability, time});
          events_.push_back("callback");
          return answer;
        });
  }

  std::string CaptureLog() const { return ReadFileBytes(dir_.logs() / DailyFileName("Q17CAP_", 2021, 3, 4)); }
  static std::string Line(const char* function, int line, const std::string& message) {
    return "2021-3-4 9:5:7:42 , " + std::string(function) + " line " + std::to_string(line) + ": " + message;
  }

  q17_test::ScopedLogDirectory dir_;
  RecordingSink sink_;
  std::vector<CallbackRecord> callbacks_;
  std::vector<std::string> events_;
};

TEST_F(VideoCaptureImplTest, ConstructionOpensTheCaptureLogAndDefaultsTheRequestedCapability) {
  dir_.EnableLogging();
  auto module = MakeModule();
  const VideoCaptureCapability requested = module->requested();
  EXPECT_EQ(requested.width, 640);
  EXPECT_EQ(requested.height, 480);
  EXPECT_EQ(requested.fps, 30);
  EXPECT_EQ(requested.type, VideoType::I420);
  EXPECT_FALSE(requested.isInterlaced);
  EXPECT_EQ(CaptureLog(), Line("VideoCaptureImpl", 147,
                               "[Q17Capture]::VideoCaptureImpl: Create success. _requestedCapability "
                               "parameter: width=640 height=480 fps=30 type=1 \r\n"));
  EXPECT_EQ(dir_.ListFiles(), "logs/Q17CAP_2021-3-4.log");
}

TEST_F(VideoCaptureImplTest, DefaultSlotsAnswerAsAModuleWithoutADevice) {
  auto module = MakeModule();
  EXPECT_EQ(module->CurrentDeviceId(), nullptr);
  module->SetDeviceId("usb#cam");
  EXPECT_STREQ(module->CurrentDeviceId(), "usb#cam");
  const VideoCaptureCapability asked{1280, 720, 15, VideoType::MJPEG, true};
  EXPECT_EQ(module->StartCapture(asked), -1);
  EXPECT_EQ(module->requested().width, 1280);
  EXPECT_EQ(module->requested().type, VideoType::MJPEG);
  EXPECT_TRUE(module->requested().isInterlaced);
  EXPECT_EQ(module->StopCapture(), -1);
  EXPECT_FALSE(module->CaptureStarted());
  VideoCaptureCapability untouched{1, 2, 3, VideoType::NV12, true};
  EXPECT_EQ(module->GetRequestedCapability(untouched), -1);
  EXPECT_EQ(untouched.width, 1);
  EXPECT_EQ(untouched.type, VideoType::NV12);
  EXPECT_EQ(module->CheckIfHasCrossbarBoxAndShow("usb#cam", true, nullptr), 0);
  EXPECT_EQ(module->SetFrameRotation(45), 0);
  EXPECT_TRUE(module->SetRotationApplied(true));
  EXPECT_TRUE(module->IsRotationApplied());
  EXPECT_TRUE(module->SetRotationApplied(false));
  EXPECT_FALSE(module->IsRotationApplied());
}

TEST_F(VideoCaptureImplTest, RegistrationsWriteTheirLines) {
  dir_.EnableLogging();
  auto module = MakeModule();
  module->RegisterCaptureDataCallbackFun([](uint8_t*, size_t, const VideoCaptureCapability&, int64_t) { return 0; });
  module->RegisterCaptureDataCallbackFun(CaptureDataCallbackFun());
  module->RegisterCaptureDataCallback(&sink_);
  module->RegisterCaptureDataCallback(nullptr);
  const std::string log = CaptureLog();
  const std::string expected =
      Line("RegisterCaptureDataCallbackFun", 174,
           "[Q17Capture]::RegisterCaptureDataCallbackFun: success, address is existed \r\n") +
      Line("RegisterCaptureDataCallbackFun", 174,
           "[Q17Capture]::RegisterCaptureDataCallbackFun: success, address is nullptr \r\n") +
      Line("RegisterCaptureDataCallback", 184,
           "[Q17Capture]::RegisterCaptureDataCallback: success, address=" + FormatPointer32(&sink_) + " \r\n") +
      Line("RegisterCaptureDataCallback", 184,
           "[Q17Capture]::RegisterCaptureDataCallback: success, address=00000000 \r\n");
  ASSERT_GT(log.size(), expected.size());
  EXPECT_EQ(log.substr(log.size() - expected.size()), expected);
}

struct AcceptedCase {
  const char* name;
  int32_t width;
  int32_t height;
  VideoType type;
};
void PrintTo(const AcceptedCase& c, std::ostream* out) { *out << c.name; }

class AcceptedFrameTest : public VideoCaptureImplTest, public ::testing::WithParamInterface<AcceptedCase> {};

TEST_P(AcceptedFrameTest, IsConvertedThenDeliveredToSinkThenCallback) {
  const AcceptedCase& c = GetParam();
  const int32_t absHeight = c.height < 0 ? -c.height : c.height;
  std::vector<uint8_t> data = c.type == VideoType::MJPEG ? EncodeJpeg(c.width, absHeight)
                                                         : RandomBytes(FrameByteSize(c.type, c.width, absHeight));
  auto module = MakeModule();
  Connect(module.get(), 7);
  const VideoCaptureCapability capability = Capability(c.width, c.height, c.type);

  q17_testing::QueueTimerReadings({86400123});  // the clock's reading for this frame, in ms
  EXPECT_EQ(module->Feed(data.data(), data.size(), capability, 123456789012LL), 7);
  q17_testing::ClearTimerReadings();

  EXPECT_THAT(events_, ElementsAre("sink", "callback"));
  ASSERT_EQ(sink_.records.size(), 1u);
  const SinkRecord& frame = sink_.records[0];
  EXPECT_EQ(frame.buffer->Width(), c.width);
  EXPECT_EQ(frame.buffer->Height(), absHeight);
  EXPECT_EQ(frame.buffer->YStride(), c.width);
  EXPECT_EQ(frame.buffer->UStride(), (c.width + 1) / 2);
  EXPECT_EQ(frame.buffer->VStride(), (c.width + 1) / 2);
  EXPECT_EQ(frame.rotation, 0);
  EXPECT_EQ(frame.captureTime, 123456789012LL);
  EXPECT_EQ(frame.rtpTimestamp, 0u);
  EXPECT_EQ(frame.timestampUs, int64_t{86400123} * 1000) << "stamped with the clock, in microseconds";
  // The module let go of its references: the sink's is the only one left.
  EXPECT_TRUE(frame.buffer->HasSingleReference());

  ASSERT_EQ(callbacks_.size(), 1u);
  EXPECT_EQ(callbacks_[0].data, data.data()) << "the raw bytes, not a copy";
  EXPECT_EQ(callbacks_[0].length, data.size());
  EXPECT_EQ(callbacks_[0].capability.height, c.height);
  EXPECT_EQ(callbacks_[0].capability.type, c.type);
  EXPECT_EQ(callbacks_[0].captureTime, 123456789012LL);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, AcceptedFrameTest,
    ::testing::Values(AcceptedCase{"YUY2", 640, 480, VideoType::YUY2}, AcceptedCase{"UYVY", 640, 480, VideoType::UYVY},
                      AcceptedCase{"I420Odd", 641, 361, VideoType::I420}, AcceptedCase{"IYUV", 320, 240, VideoType::IYUV},
                      AcceptedCase{"YV12", 320, 240, VideoType::YV12}, AcceptedCase{"NV12Odd", 641, 361, VideoType::NV12},
                      AcceptedCase{"NV21", 320, 240, VideoType::NV21},
                      AcceptedCase{"RGB24BottomUp", 640, -480, VideoType::RGB24},
                      AcceptedCase{"ARGB", 320, 240, VideoType::ARGB}, AcceptedCase{"BGRA", 320, 240, VideoType::BGRA},
                      AcceptedCase{"ABGR", 320, 240, VideoType::ABGR}, AcceptedCase{"RGB565", 320, 240, VideoType::RGB565},
                      AcceptedCase{"ARGB1555", 320, 240, VideoType::ARGB1555},
                      AcceptedCase{"ARGB4444", 320, 240, VideoType::ARGB4444},
                      AcceptedCase{"MJPEG", 640, 480, VideoType::MJPEG}),
    [](const ::testing::TestParamInfo<AcceptedCase>& info) { return std::string(info.param.name); });

TEST_F(VideoCaptureImplTest, I420FramesArriveUnchangedAndBottomUpRowsUpright) {
  auto module = MakeModule();
  Connect(module.get());
  std::vector<uint8_t> i420 = RandomBytes(FrameByteSize(VideoType::I420, 64, 48));
  ASSERT_EQ(module->Feed(i420.data(), i420.size(), Capability(64, 48, VideoType::I420)), 0);
  Planes expected(64, 48);
  memcpy(expected.y.data(), i420.data(), expected.y.size());
  memcpy(expected.u.data(), i420.data() + expected.y.size(), expected.u.size());
  memcpy(expected.v.data(), i420.data() + expected.y.size() + expected.u.size(), expected.v.size());
  EXPECT_TRUE(SamePicture(PlanesOf(*sink_.records.at(0).buffer), expected));

  // A bottom-up RGB24 frame converts like the same rows stored top-down.
  std::vector<uint8_t> rgb = RandomBytes(64 * 48 * 3, 11);
  std::vector<uint8_t> flipped(rgb.size());
  for (int row = 0; row < 48; ++row) memcpy(&flipped[row * 64 * 3], &rgb[(47 - row) * 64 * 3], 64 * 3);
  ASSERT_EQ(module->Feed(rgb.data(), rgb.size(), Capability(64, -48, VideoType::RGB24)), 0);
  ASSERT_EQ(module->Feed(flipped.data(), flipped.size(), Capability(64, 48, VideoType::RGB24)), 0);
  ASSERT_EQ(sink_.records.size(), 3u);
  EXPECT_TRUE(SamePicture(PlanesOf(*sink_.records[1].buffer), PlanesOf(*sink_.records[2].buffer)));
  EXPECT_FALSE(SamePicture(PlanesOf(*sink_.records[1].buffer), PlanesOf(*sink_.records[0].buffer)));
}

struct RotationCase {
  bool apply;
  FrameRotation angle;
  libyuv::RotationMode applied;  // what the pixels show
  FrameRotation tag;
};

class RotationTest : public VideoCaptureImplTest, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(RotationTest, AppliesOrTagsTheAngle) {
  const RotationCase& c = GetParam();
  auto module = MakeModule();
  Connect(module.get());
  std::vector<uint8_t> yuy2 = RandomBytes(FrameByteSize(VideoType::YUY2, 640, 480));
  const VideoCaptureCapability capability = Capability(640, 480, VideoType::YUY2);
  ASSERT_EQ(module->Feed(yuy2.data(), yuy2.size(), capability), 0);  // unrotated reference
  module->SetFrameRotation(c.angle);
  module->SetRotationApplied(c.apply);
  ASSERT_EQ(module->Feed(yuy2.data(), yuy2.size(), capability), 0);

  ASSERT_EQ(sink_.records.size(), 2u);
  const I420FrameBuffer& rotated = *sink_.records[1].buffer;
  const bool swapped = c.applied == libyuv::kRotate90 || c.applied == libyuv::kRotate270;
  EXPECT_EQ(rotated.Width(), swapped ? 480 : 640);
  EXPECT_EQ(rotated.Height(), swapped ? 640 : 480);
  EXPECT_EQ(rotated.YStride(), swapped ? 480 : 640);
  EXPECT_EQ(rotated.UStride(), swapped ? 240 : 320);
  EXPECT_EQ(rotated.VStride(), swapped ? 240 : 320);
  EXPECT_EQ(sink_.records[1].rotation, c.tag);
  EXPECT_TRUE(SamePicture(PlanesOf(rotated), Rotated(PlanesOf(*sink_.records[0].buffer), c.applied)));
}

INSTANTIATE_TEST_SUITE_P(Angles, RotationTest,
                         ::testing::Values(RotationCase{true, 90, libyuv::kRotate90, 0},
                                           RotationCase{true, 180, libyuv::kRotate180, 0},
                                           RotationCase{true, 270, libyuv::kRotate270, 0},
                                           RotationCase{true, 45, libyuv::kRotate0, 0},
                                           RotationCase{false, 90, libyuv::kRotate0, 90},
                                           RotationCase{false, 45, libyuv::kRotate0, 45},
                                           RotationCase{false, 0, libyuv::kRotate0, 0}));

TEST_F(VideoCaptureImplTest, WithoutADataCallbackTheAnswerIsZeroAfterTheSink) {
  auto module = MakeModule();
  module->RegisterCaptureDataCallback(&sink_);
  std::vector<uint8_t> yuy2 = RandomBytes(FrameByteSize(VideoType::YUY2, 64, 48));
  EXPECT_EQ(module->Feed(yuy2.data(), yuy2.size(), Capability(64, 48, VideoType::YUY2)), 0);
  Connect(module.get(), 5);
  module->RegisterCaptureDataCallbackFun(CaptureDataCallbackFun());
  EXPECT_EQ(module->Feed(yuy2.data(), yuy2.size(), Capability(64, 48, VideoType::YUY2)), 0);
  EXPECT_EQ(sink_.records.size(), 2u);
  EXPECT_THAT(callbacks_, IsEmpty());
  module->DeregisterFrameSink();
  EXPECT_EQ(module->Feed(yuy2.data(), yuy2.size(), Capability(64, 48, VideoType::YUY2)), 0);
  EXPECT_EQ(sink_.records.size(), 2u);
}

TEST_F(VideoCaptureImplTest, EveryFrameWritesItsTwoLines) {
  dir_.EnableLogging();
  auto module = MakeModule();
  std::vector<uint8_t> yuy2 = RandomBytes(FrameByteSize(VideoType::YUY2, 64, 48));
  const size_t before = CaptureLog().size();
  ASSERT_EQ(module->Feed(yuy2.data(), yuy2.size(), Capability(64, 48, VideoType::YUY2), -42), 0);
  EXPECT_EQ(CaptureLog().substr(before),
            Line("IncomingFrame", 226, "[Q17Capture]::IncomingFrame: in \r\n") +
                Line("IncomingFrame", 234, "[Q17Capture]::IncomingFrame: capture_time=-42 \r\n"));
}

TEST_F(VideoCaptureImplTest, TheSinkAndTheCallbackMayCallBackIntoTheModule) {
  // Both run with the capture lock held by this very thread, which may take it again.
  auto module = MakeModule();
  class ReenteringSink : public FrameSink {
   public:
    explicit ReenteringSink(FeedingCaptureModule* module) : _module(module) {}
    void OnCapturedFrame(const CapturedFrame& frame) override {
      widths.push_back(frame.width());
      _module->SetFrameRotation(90);
      _module->DeregisterFrameSink();
    }
    std::vector<int> widths;

   private:
    FeedingCaptureModule* _module;
  } sink(module.get());
  module->RegisterCaptureDataCallback(&sink);
  module->SetRotationApplied(true);
  int calls = 0;
  module->RegisterCaptureDataCallbackFun(
      [&](uint8_t*, size_t, const VideoCaptureCapability&, int64_t) { return ++calls; });
  std::vector<uint8_t> yuy2 = RandomBytes(FrameByteSize(VideoType::YUY2, 64, 48));
  EXPECT_EQ(module->Feed(yuy2.data(), yuy2.size(), Capability(64, 48, VideoType::YUY2)), 1);
  module->RegisterCaptureDataCallback(&sink);
  EXPECT_EQ(module->Feed(yuy2.data(), yuy2.size(), Capability(64, 48, VideoType::YUY2)), 2);
  EXPECT_THAT(sink.widths, ElementsAre(64, 48)) << "the angle set inside the sink turns the next frame";
}

TEST_F(VideoCaptureImplTest, WithoutASwitchFileNothingIsWritten) {
  auto module = MakeModule();
  Connect(module.get());
  std::vector<uint8_t> yuy2 = RandomBytes(FrameByteSize(VideoType::YUY2, 64, 48));
  EXPECT_EQ(module->Feed(yuy2.data(), yuy2.size(), Capability(64, 48, VideoType::YUY2)), 0);
  EXPECT_EQ(module->Feed(yuy2.data(), 1, Capability(64, 48, VideoType::YUY2)), -1);
  module.reset();
  EXPECT_EQ(dir_.ListFiles(), "");
}

// --- Frames that must be rejected ---------------------------------------------------------------

enum class Data { kNull, kBuffer, kRandomJpeg, kTruncatedJpeg, kSmallerJpeg };

struct RejectedCase {
  const char* name;
  Data data;
  size_t length;  // for kBuffer: the length claimed; the buffer holds min(length, 4096) bytes
  int32_t width;
  int32_t height;
  int32_t type;
  int logLine;  // 241: length, 299: conversion
};
void PrintTo(const RejectedCase& c, std::ostream* out) { *out << c.name; }

class RejectedFrameTest : public VideoCaptureImplTest, public ::testing::WithParamInterface<RejectedCase> {};

TEST_P(RejectedFrameTest, AnswersMinusOneDeliversNothingAndSaysWhy) {
  const RejectedCase& c = GetParam();
  dir_.EnableLogging();
  q17_test::DiagnosticRecorder diagnostics;
  std::vector<uint8_t> bytes;
  switch (c.data) {
    case Data::kNull: break;
    case Data::kBuffer: bytes = RandomBytes(std::min<size_t>(c.length, 4096) + 1); break;
    case Data::kRandomJpeg: bytes = RandomBytes(20000, 3); break;
    case Data::kTruncatedJpeg: bytes = EncodeJpeg(c.width, c.height); bytes.resize(bytes.size() / 2); break;
    case Data::kSmallerJpeg: bytes = EncodeJpeg(c.width / 2, c.height / 2); break;
  }
  uint8_t* data = c.data == Data::kNull ? nullptr : bytes.data();
  const size_t length = c.data == Data::kBuffer || c.data == Data::kNull ? c.length : bytes.size();

  auto module = MakeModule();
  Connect(module.get(), 9);
  const size_t before = CaptureLog().size();
  const VideoCaptureCapability capability = Capability(c.width, c.height, static_cast<VideoType>(c.type));
  EXPECT_EQ(module->Feed(data, length, capability, 5), -1);

  EXPECT_THAT(events_, IsEmpty());
  const std::string values = "type=" + std::to_string(c.type) + " width=" + std::to_string(c.width) +
                             " height=" + std::to_string(c.height) +
                             " frameLen=" + std::to_string(static_cast<int>(length));
  const std::string reason =
      c.logLine == 241
          ? Line("IncomingFrame", 241, "[Q17Capture]::IncomingFrame: Wrong incoming frame length, " + values + " \r\n")
          : Line("IncomingFrame", 299,
                 "[Q17Capture]::IncomingFrame: Failed to convert capture frame from type, " + values + " to I420\r\n");
  EXPECT_EQ(CaptureLog().substr(before),
            Line("IncomingFrame", 226, "[Q17Capture]::IncomingFrame: in \r\n") +
                Line("IncomingFrame", 234, "[Q17Capture]::IncomingFrame: capture_time=5 \r\n") + reason);
  const std::string diagnostic =
      c.logLine == 241 ? "(video_capture_impl:239): Wrong incoming frame length.\n"
                       : "(video_capture_impl:296): Failed to convert capture frame from type " +
                             std::to_string(c.type) + "to I420.\n";
  EXPECT_THAT(diagnostics.Take(), ElementsAre(diagnostic));
}

constexpr int kYUY2 = static_cast<int>(VideoType::YUY2);
constexpr int kI420 = static_cast<int>(VideoType::I420);
constexpr int kMJPEG = static_cast<int>(VideoType::MJPEG);
constexpr int kARGB = static_cast<int>(VideoType::ARGB);

INSTANTIATE_TEST_SUITE_P(
    BadInput, RejectedFrameTest,
    ::testing::Values(
        RejectedCase{"OneByteShort", Data::kBuffer, 614399, 640, 480, kYUY2, 241},
        RejectedCase{"OneByteLong", Data::kBuffer, 614401, 640, 480, kYUY2, 241},
        RejectedCase{"HugeLength", Data::kBuffer, SIZE_MAX, 640, 480, kYUY2, 241},
        RejectedCase{"NullDataFixedLength", Data::kNull, 0, 640, 480, kYUY2, 241},
        RejectedCase{"NullDataMjpeg", Data::kNull, 0, 640, 480, kMJPEG, 299},
        RejectedCase{"NullDataUnknown", Data::kNull, 0, 640, 480, 0, 299},
        RejectedCase{"ZeroLengthMjpeg", Data::kBuffer, 0, 640, 480, kMJPEG, 299},
        RejectedCase{"UnknownType", Data::kBuffer, 0, 640, 480, 0, 299},
        RejectedCase{"TypeSixteen", Data::kBuffer, 0, 640, 480, 16, 299},
        RejectedCase{"TypeSixteenWithBytes", Data::kBuffer, 100, 640, 480, 16, 241},
        RejectedCase{"NegativeType", Data::kBuffer, 0, 640, 480, -1, 299},
        RejectedCase{"ZeroWidth", Data::kBuffer, 0, 0, 480, kI420, 299},
        RejectedCase{"ZeroHeight", Data::kBuffer, 0, 640, 0, kYUY2, 299},
        // Negative widths: a length that matches the 32-bit count still reaches no conversion.
        RejectedCase{"NegativeWidth", Data::kBuffer, FrameByteSize(VideoType::YUY2, -2, 2), -2, 2, kYUY2, 299},
        RejectedCase{"NegativeWidthWrongLength", Data::kBuffer, 16, -640, 480, kYUY2, 241},
        RejectedCase{"LowestHeight", Data::kBuffer, 0, 640, INT32_MIN, kYUY2, 241},
        RejectedCase{"LowestHeightMjpeg", Data::kBuffer, 1000, 640, INT32_MIN, kMJPEG, 299},
        RejectedCase{"HighestHeight", Data::kBuffer, 0, 640, INT32_MAX, kYUY2, 241},
        // Sizes whose 32-bit length wraps: the wrapped length must not let a short buffer through.
        RejectedCase{"ArgbLengthWrapsToZero", Data::kBuffer, 0, 32768, 32768, kARGB, 241},
        RejectedCase{"Yuy2LengthWrapsToZero", Data::kBuffer, 0, 65536, 32768, kYUY2, 241},
        RejectedCase{"I420LengthWraps", Data::kBuffer, FrameByteSize(VideoType::I420, 65536, 65536), 65536, 65536,
                     kI420, 241},
        RejectedCase{"RandomBytesAsMjpeg", Data::kRandomJpeg, 0, 640, 480, kMJPEG, 299},
        RejectedCase{"TruncatedJpeg", Data::kTruncatedJpeg, 0, 640, 480, kMJPEG, 299},
        RejectedCase{"JpegSmallerThanCapability", Data::kSmallerJpeg, 0, 640, 480, kMJPEG, 299},
        RejectedCase{"HugeMjpegSize", Data::kBuffer, 1000, 65535, 65535, kMJPEG, 299},
        // Formats without a fixed length expect 0 bytes at any size; the converter refuses them.
        RejectedCase{"UnknownTypeHugeSize", Data::kBuffer, 0, 65536, 65536, 0, 299},
        RejectedCase{"UnknownTypeHugeSizeWithBytes", Data::kBuffer, 100, 65536, 65536, 0, 241},
        RejectedCase{"TypeSixteenLowestHeight", Data::kBuffer, 0, 640, INT32_MIN, 16, 299}),
    [](const ::testing::TestParamInfo<RejectedCase>& info) { return std::string(info.param.name); });

// --- The capture lock -------------------------------------------------------------------------

class CountingSink : public FrameSink {
 public:
  void OnCapturedFrame(const CapturedFrame& frame) override {
    count.fetch_add(1);
    const bool upright = frame.width() == 64 && frame.height() == 48;
    const bool turned = frame.width() == 48 && frame.height() == 64 && frame.rotation() == 0;
    if (!(upright || turned)) inconsistent.fetch_add(1);
  }
  std::atomic<int> count{0};
  std::atomic<int> inconsistent{0};
};

TEST_F(VideoCaptureImplTest, NoFrameReachesASinkAfterItsDeregistrationReturned) {
  auto module = MakeModule();
  CountingSink sink;
  std::atomic<bool> stop{false};
  std::vector<uint8_t> yuy2 = RandomBytes(FrameByteSize(VideoType::YUY2, 64, 48));
  std::thread streaming([&] {
    while (!stop.load()) module->Feed(yuy2.data(), yuy2.size(), Capability(64, 48, VideoType::YUY2));
  });
  for (int round = 0; round < 200; ++round) {
    module->RegisterCaptureDataCallback(&sink);
    module->SetFrameRotation(round % 2 == 0 ? 90 : 0);
    module->SetRotationApplied(round % 3 == 0);
    std::this_thread::yield();
    module->DeregisterFrameSink();
    const int after = sink.count.load();
    std::this_thread::yield();
    ASSERT_EQ(sink.count.load(), after) << "a frame arrived after DeregisterFrameSink returned";
  }
  stop = true;
  streaming.join();
  EXPECT_EQ(sink.inconsistent.load(), 0);
}

}  // namespace
}  // namespace q17
