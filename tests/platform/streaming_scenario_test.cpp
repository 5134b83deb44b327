// A simulated device connected through the filter graph to a small test sink: frames of every
// format arrive on the device's streaming thread with the generator's bytes, DV frames through
// the DV decoder, and a 1080p YUY2 device runs as fast as the sink takes frames.
#include <chrono>
#include <cstdio>

#include "dshow_helpers.h"
#include "q17_sim/media_types.h"
#include "stand_in_fixture.h"
#include "test_sink.h"

namespace q17_testing {
namespace {

class StreamingScenario : public StandInTest {
 protected:
  // Builds device -> [DV decoder] -> sink in a new graph.
  void Build(const std::string& key, bool through_dv) {
    graph_.Reset(Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder));
    ASSERT_EQ(S_OK, graph_->QueryInterface(IID_IMediaControl, control_.out_void()));
    device_.Reset(BindDevice(key));
    ASSERT_TRUE(device_);
    sink_.Reset(TestSink::Create());
    sink_->KeepFrames(3);
    ASSERT_EQ(S_OK, graph_->AddFilter(device_.get(), u"Device"));
    ASSERT_EQ(S_OK, graph_->AddFilter(sink_.get(), u"Sink"));
    Held<IPin> capture(FirstPin(device_.get(), PINDIR_OUTPUT));
    if (through_dv) {
      decoder_.Reset(Create<IBaseFilter>(CLSID_DVVideoCodec, IID_IBaseFilter));
      ASSERT_EQ(S_OK, graph_->AddFilter(decoder_.get(), u"DV"));
      Held<IPin> dv_in(FirstPin(decoder_.get(), PINDIR_INPUT));
      Held<IPin> dv_out(FirstPin(decoder_.get(), PINDIR_OUTPUT));
      ASSERT_EQ(S_OK, graph_->ConnectDirect(capture.get(), dv_in.get(), nullptr));
      ASSERT_EQ(S_OK, graph_->ConnectDirect(dv_out.get(), sink_->InputPin(), nullptr));
    } else {
      ASSERT_EQ(S_OK, graph_->ConnectDirect(capture.get(), sink_->InputPin(), nullptr));
    }
  }
  // Runs the graph until the sink has kept three frames, stops it and hands them over.
  void RunForThreeFrames(std::vector<ReceivedFrame>* frames) {
    ASSERT_EQ(S_OK, control_->Run());
    ASSERT_TRUE(sink_->WaitForFrames(3, 5000));
    ASSERT_EQ(S_OK, control_->Stop());
    *frames = sink_->Frames();
  }
  void TearDown() override {
    if (control_) control_->Stop();
    control_.Reset();
    decoder_.Reset();
    sink_.Reset();
    device_.Reset();
    graph_.Reset();
    StandInTest::TearDown();
  }

  Held<IGraphBuilder> graph_;
  Held<IMediaControl> control_;
  Held<IBaseFilter> device_;
  Held<IBaseFilter> decoder_;
  Held<TestSink> sink_;
};

struct FormatCase {
  PixelFormat format;
  int width;
  int height;
};

class EveryFormat : public StreamingScenario, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(EveryFormat, FramesCarryTheGeneratorsBytesInOrder) {
  const FormatCase c = GetParam();
  InstallDevices({OneModeDevice("camera", c.format, c.width, c.height)});
  Build("camera", false);
  std::vector<ReceivedFrame> frames;
  ASSERT_NO_FATAL_FAILURE(RunForThreeFrames(&frames));
  ASSERT_EQ(3u, frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(ExpectedFrame(c.format, c.width, c.height, i), frames[i].bytes) << "frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat,
                         ::testing::Values(FormatCase{PixelFormat::YUY2, 640, 480},
                                           FormatCase{PixelFormat::UYVY, 320, 240},
                                           FormatCase{PixelFormat::I420, 640, 360},
                                           FormatCase{PixelFormat::RGB24, 320, 240},
                                           FormatCase{PixelFormat::MJPEG, 1280, 720},
                                           FormatCase{PixelFormat::NV12, 160, 120},
                                           // Odd widths: rows end in half a pixel pair.
                                           FormatCase{PixelFormat::YUY2, 641, 4},
                                           FormatCase{PixelFormat::UYVY, 3, 2},
                                           FormatCase{PixelFormat::RGB24, 642, 4}));

TEST_F(StreamingScenario, DvFramesArriveDecodedAsYuy2) {
  InstallDevices({OneModeDevice("dv", PixelFormat::DVSD, 720, 480)});
  Build("dv", true);
  AM_MEDIA_TYPE type = sink_->ConnectionType();
  EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_YUY2, type.subtype));
  q17sim::FreeMediaType(type);
  std::vector<ReceivedFrame> frames;
  ASSERT_NO_FATAL_FAILURE(RunForThreeFrames(&frames));
  ASSERT_EQ(3u, frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(ExpectedFrame(PixelFormat::YUY2, 720, 480, i), frames[i].bytes) << "frame " << i;
  }
}

// The decoder draws the DV frame's own size, an odd width included.
TEST_F(StreamingScenario, DvFramesOfAnOddWidthArriveDecoded) {
  InstallDevices({OneModeDevice("dv", PixelFormat::DVSD, 721, 480)});
  Build("dv", true);
  std::vector<ReceivedFrame> frames;
  ASSERT_NO_FATAL_FAILURE(RunForThreeFrames(&frames));
  ASSERT_EQ(3u, frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(ExpectedFrame(PixelFormat::YUY2, 721, 480, i), frames[i].bytes) << "frame " << i;
  }
}

TEST_F(StreamingScenario, ScheduledFormatChangeTravelsWithTheNextSample) {
  InstallDevices({OneModeDevice("camera", PixelFormat::YUY2, 640, 480)});
  Build("camera", false);
  Mode smaller;
  smaller.format = PixelFormat::YUY2;
  smaller.width = 320;
  smaller.height = 240;
  ScheduleFormatChange("camera", smaller);
  std::vector<ReceivedFrame> frames;
  ASSERT_NO_FATAL_FAILURE(RunForThreeFrames(&frames));
  ASSERT_EQ(3u, frames.size());
  EXPECT_TRUE(frames[0].type_changed);
  EXPECT_FALSE(frames[1].type_changed);
  EXPECT_EQ(ExpectedFrame(PixelFormat::YUY2, 320, 240, 1), frames[1].bytes);
}

// The figure the issue asks for: 1920x1080 YUY2 into a sink that does nothing.
TEST_F(StreamingScenario, FullHdYuy2DeliversAsFastAsTheSinkTakesFrames) {
  InstallDevices({OneModeDevice("fast", PixelFormat::YUY2, 1920, 1080)});
  Build("fast", false);
  sink_->KeepFrames(0);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(S_OK, control_->Run());
  ASSERT_TRUE(sink_->WaitForFrames(600, 30000));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(S_OK, control_->Stop());
  const double fps = static_cast<double>(sink_->FrameCount()) / seconds;
  std::printf("simulated 1920x1080 YUY2: %.0f frames/s\n", fps);
  // Lenient: sanitizer builds are several times slower than the release figure.
  EXPECT_GT(fps, 60.0);
}

}  // namespace
}  // namespace q17_testing
