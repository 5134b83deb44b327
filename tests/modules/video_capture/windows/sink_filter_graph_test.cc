// The sink filter at the end of a stand-in filter graph, fed by simulated devices: the device's
// output pin connects through the graph, the graph runs and stops the filter, and every frame
// reaches the capture module on the device's streaming thread with the device's bytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "modules/video_capture/windows/device_info_ds.h"
#include "modules/video_capture/windows/help_functions_ds.h"
#include "modules/video_capture/windows/sink_filter_ds.h"
#include "q17_sim/media_types.h"
#include "q17_testing/dshow_control.h"
#include "sink_test_support.h"

namespace q17_sink_test {
namespace {

using q17::ComPtr;
using q17::SinkFilter;
using q17::VideoType;
using q17_testing::DeviceDescription;
using q17_testing::Mode;
using q17_testing::PixelFormat;

// Upper limit for waiting on the streaming thread, not a fixed delay: the event poll below stops
// as soon as something is posted, so only a failing run should use up the 20 seconds.
constexpr int kWaitMs = 20000;

// Sets only format, width and height; the remaining fields of Mode keep their defaults.
Mode ModeOf(PixelFormat format, int width, int height) {
  Mode mode;
  mode.format = format;
  mode.width = width;
  mode.height = height;
  return mode;
}

// The key ties the pieces together: Connect finds the device by the path built from it, and
// ScheduleFormatChange names the device by the key itself. Key "cam" gives a path ending in
// "pid_cam#sink". The device has a single mode, so a test knows which format it starts from.
DeviceDescription Device(const std::string& key, PixelFormat format, int width, int height) {
  DeviceDescription device;
  device.key = key;
  device.friendly_name = "Sink test " + key;
  device.device_path = "\\\\?\\usb#vid_5117&pid_" + key + "#sink";
  device.modes = {ModeOf(format, width, height)};
  device.pacing = q17_testing::Pacing::AsFastAsConsumed;
  return device;
}

// Puts the sink filter in a real graph object with a simulated device in front of it. SetUp adds
// the sink, Connect adds and joins the source, and RunFor streams; a test calls Connect before it
// runs the graph.
class SinkInGraphTest : public SinkTest {
 protected:
  void SetUp() override {
    SinkTest::SetUp();
    graph_ = ComPtr<IGraphBuilder>::Adopt(Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder));
    ASSERT_TRUE(graph_);
    ASSERT_EQ(S_OK, graph_.As(IID_IMediaControl, &control_));
    ASSERT_EQ(S_OK, graph_->AddFilter(filter_.Get(), q17::SINK_FILTER_NAME));
  }
  // Runs even after a failed assertion in SetUp or Connect, so any of these pointers may still be
  // null. The graph stops first, so that no frame is under way while filters are removed and
  // released.
  void TearDown() override {
    if (control_) control_->Stop();
    if (graph_) {
      // The vector holds plain pointers without references; the ComPtr members keep the filters
      // alive until the loop is done. The decoder is null unless the test asked for DV.
      for (IBaseFilter* f : std::vector<IBaseFilter*>{filter_.Get(), device_.Get(), decoder_.Get()}) {
        if (f != nullptr) graph_->RemoveFilter(f);
      }
    }
    decoder_.Reset();
    device_.Reset();
    control_.Reset();
    graph_.Reset();
    info_.reset();
    SinkTest::TearDown();
  }

  // Installs the device, adds its filter and connects its capture pin to the sink pin, through
  // the DV decoder when asked.
  void Connect(const DeviceDescription& device, const q17::VideoCaptureCapability& requested,
               bool through_dv = false) {
    // The device has to be installed before the lookup by path below can find it.
    q17_testing::InstallDevices({device});
    key_ = device.key;
    info_ = std::make_unique<q17::DeviceInfoDS>();
    ASSERT_EQ(0, info_->Init());
    device_ = ComPtr<IBaseFilter>::Adopt(info_->GetDeviceFilter(device.device_path->c_str()));
    ASSERT_TRUE(device_);
    ASSERT_EQ(S_OK, graph_->AddFilter(device_.Get(), Q17_WIDE("Capture")));
    ComPtr<IPin> capture = ComPtr<IPin>::Adopt(q17::GetOutputPin(device_.Get(), PIN_CATEGORY_CAPTURE));
    ASSERT_TRUE(capture);
    // The pin that the capture module finds is the filter's one pin.
    ASSERT_EQ(pin_.Get(), ComPtr<IPin>::Adopt(q17::GetInputPin(filter_.Get())).Get());
    // Must come before the connection: the pin's offered types follow from this capability, and
    // setting it on a connected pin would clear the negotiated width, height and type that frames
    // carry.
    filter_->SetRequestedCapability(requested);
    if (through_dv) {
      decoder_ = ComPtr<IBaseFilter>::Adopt(Create<IBaseFilter>(CLSID_DVVideoCodec, IID_IBaseFilter));
      ASSERT_EQ(S_OK, graph_->AddFilter(decoder_.Get(), Q17_WIDE("DV")));
      ComPtr<IPin> dv_in = ComPtr<IPin>::Adopt(q17::GetInputPin(decoder_.Get()));
      ComPtr<IPin> dv_out = ComPtr<IPin>::Adopt(q17::GetOutputPin(decoder_.Get(), GUID_NULL));
      // Two direct links replace the single one: device to decoder, then decoder to sink. The
      // requested capability therefore describes what the decoder hands over, not the device's DV
      // format.
      ASSERT_EQ(S_OK, graph_->ConnectDirect(capture.Get(), dv_in.Get(), nullptr));
      ASSERT_EQ(S_OK, graph_->ConnectDirect(dv_out.Get(), pin_.Get(), nullptr));
    } else {
      // The null media type leaves the choice to the two pins, and ConnectDirect inserts no
      // filters between them, so the device's own format reaches the sink.
      ASSERT_EQ(S_OK, graph_->ConnectDirect(capture.Get(), pin_.Get(), nullptr));
    }
  }
  // Runs the graph until `count` frames arrived, then stops it.
  std::vector<DeliveredFrame> RunFor(size_t count) {
    // EXPECT rather than ASSERT, because the function returns a value and because Stop must still
    // run after a timeout. The frames are read after Stop and may number more or fewer than
    // `count`, so callers check the size before relying on it.
    EXPECT_EQ(S_OK, control_->Run());
    EXPECT_TRUE(capture_.WaitForFrames(count, kWaitMs)) << "waited for " << count << " frames from " << key_;
    EXPECT_EQ(S_OK, control_->Stop());
    return capture_.Frames();
  }

  std::unique_ptr<q17::DeviceInfoDS> info_;
  ComPtr<IGraphBuilder> graph_;
  ComPtr<IMediaControl> control_;
  ComPtr<IBaseFilter> device_;
  ComPtr<IBaseFilter> decoder_;
  // Kept only to name the device in RunFor's timeout message.
  std::string key_;
};

struct FormatCase {
  const char* name;
  PixelFormat format;
  int width;
  int height;
  // Also the type that the test requests before connecting.
  VideoType type;      // what the frames carry
  // RGB24 at 240 rows is carried as -240, while the expected bytes are still generated with the
  // positive height.
  int carried_height;  // negative for bottom-up rows
  // The format from which the expected bytes are generated. It is separate from `type` because
  // HDYC frames are carried as UYVY.
  PixelFormat bytes_of;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class EveryFormat : public SinkInGraphTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(EveryFormat, FramesArriveOnTheStreamingThreadWithTheDevicesBytes) {
  const FormatCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Connect(Device("cam", c.format, c.width, c.height),
                                  Capability(c.width, c.height, 30, c.type)));
  const std::vector<DeliveredFrame> frames = RunFor(3);
  ASSERT_GE(frames.size(), 3u);
  uint64_t previous = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const DeliveredFrame& frame = frames[i];
    // No index is read from MJPEG frames, so each of them is compared with the expected frame 0
    // and the sequence check is skipped.
    const bool stamped = c.format != PixelFormat::MJPEG;
    const uint64_t index = stamped ? q17sim::ReadFrameIndex(frame.bytes.data(), frame.bytes.size()) : 0;
    if (stamped && i > 0) {
      // Each index must follow the one before, so a dropped, repeated or reordered frame fails
      // here. The first index is not pinned: a run may start at n, but n + 1 must come next.
      EXPECT_EQ(previous + 1, index);
    }
    previous = index;
    EXPECT_EQ(q17sim::ExpectedFrame(c.bytes_of, c.width, c.height, index), frame.bytes);
    EXPECT_EQ(c.width, frame.capability.width);
    EXPECT_EQ(c.carried_height, frame.capability.height);
    EXPECT_EQ(c.type, frame.capability.type);
    // The request said 30 frames per second, yet frames carry 0: the rate is not passed on with
    // them.
    EXPECT_EQ(0, frame.capability.fps);
    EXPECT_EQ(0, frame.capture_time);
    EXPECT_NE(std::this_thread::get_id(), frame.thread);
    // The expected name is 15 characters long, the most that Linux keeps for a thread name.
    EXPECT_EQ("q17_video_captu", frame.thread_name);
  }
  // Nothing arrives once Stop has returned.
  const size_t after_stop = capture_.FrameCount();
  // Gives a late frame time to show up; without the pause the second count would be taken too soon
  // to notice one.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(after_stop, capture_.FrameCount());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, EveryFormat,
    ::testing::Values(FormatCase{"Yuy2", PixelFormat::YUY2, 640, 480, VideoType::YUY2, 480, PixelFormat::YUY2},
                      FormatCase{"Uyvy", PixelFormat::UYVY, 320, 240, VideoType::UYVY, 240, PixelFormat::UYVY},
                      FormatCase{"Hdyc", PixelFormat::HDYC, 320, 240, VideoType::UYVY, 240, PixelFormat::HDYC},
                      FormatCase{"I420", PixelFormat::I420, 640, 360, VideoType::I420, 360, PixelFormat::I420},
                      FormatCase{"Rgb24", PixelFormat::RGB24, 320, 240, VideoType::RGB24, -240, PixelFormat::RGB24},
                      FormatCase{"Mjpeg", PixelFormat::MJPEG, 640, 480, VideoType::MJPEG, 480, PixelFormat::MJPEG}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST_F(SinkInGraphTest, TheDevicesPinConnectsWithTheOfferedTypeAndTheAllocatorOfThePin) {
  ASSERT_NO_FATAL_FAILURE(Connect(Device("cam", PixelFormat::YUY2, 640, 480), Capability(640, 480, 30, VideoType::YUY2)));
  AM_MEDIA_TYPE type;
  ASSERT_EQ(S_OK, pin_->ConnectionMediaType(&type));
  EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_YUY2, type.subtype));
  EXPECT_EQ(640, reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader.biWidth);
  q17::ReleaseMediaTypeContents(&type);
  // The source took the pin's allocator.
  ComPtr<IMemAllocator> allocator;
  ASSERT_EQ(S_OK, input_->GetAllocator(allocator.Receive()));
  // A count of one rules out a separate allocator held by the source beside the pin's.
  EXPECT_EQ(1, q17_testing::LiveObjectCount("MemoryAllocator"));
  // Connected, the filter has no free input pin.
  EXPECT_EQ(nullptr, ComPtr<IPin>::Adopt(q17::GetInputPin(filter_.Get())).Get());
}

TEST_F(SinkInGraphTest, DvFramesArriveDecodedAsYuy2) {
  ASSERT_NO_FATAL_FAILURE(
      Connect(Device("dv", PixelFormat::DVSD, 720, 480), Capability(720, 480, 30, VideoType::YUY2), true));
  const std::vector<DeliveredFrame> frames = RunFor(3);
  ASSERT_GE(frames.size(), 3u);
  for (const DeliveredFrame& frame : frames) {
    const uint64_t index = q17sim::ReadFrameIndex(frame.bytes.data(), frame.bytes.size());
    // The index survives decoding, so each decoded frame can be compared with the YUY2 picture of
    // the same index.
    EXPECT_EQ(q17sim::ExpectedFrame(PixelFormat::YUY2, 720, 480, index), frame.bytes);
    EXPECT_EQ(VideoType::YUY2, frame.capability.type);
    EXPECT_EQ(720, frame.capability.width);
    EXPECT_EQ(480, frame.capability.height);
  }
}

TEST_F(SinkInGraphTest, ATypeChangeInsideASampleChangesTheCarriedCapability) {
  ASSERT_NO_FATAL_FAILURE(Connect(Device("cam", PixelFormat::YUY2, 640, 480), Capability(640, 480, 30, VideoType::YUY2)));
  // Scheduled before the graph runs, so even the first delivered frame must already be 320 x 240.
  q17_testing::ScheduleFormatChange("cam", ModeOf(PixelFormat::YUY2, 320, 240));
  const std::vector<DeliveredFrame> frames = RunFor(3);
  ASSERT_GE(frames.size(), 3u);
  for (const DeliveredFrame& frame : frames) {
    EXPECT_EQ(320, frame.capability.width);
    EXPECT_EQ(240, frame.capability.height);
    const uint64_t index = q17sim::ReadFrameIndex(frame.bytes.data(), frame.bytes.size());
    EXPECT_EQ(q17sim::ExpectedFrame(PixelFormat::YUY2, 320, 240, index), frame.bytes);
  }
  AM_MEDIA_TYPE type;
  ASSERT_EQ(S_OK, pin_->ConnectionMediaType(&type));
  // The connection's own type still says 640: a change inside a sample affects what frames carry,
  // not what ConnectionMediaType answers.
  EXPECT_EQ(640, reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader.biWidth);
  q17::ReleaseMediaTypeContents(&type);
  EXPECT_TRUE(q17_testing::GraphNotifications().empty());
}

TEST_F(SinkInGraphTest, AnUntranslatableTypeChangeAbortsTheStreamWithOneEvent) {
  ASSERT_NO_FATAL_FAILURE(Connect(Device("cam", PixelFormat::YUY2, 640, 480), Capability(640, 480, 30, VideoType::YUY2)));
  q17_testing::ScheduleFormatChange("cam", ModeOf(PixelFormat::NV12, 640, 480));
  // Drops whatever connecting may have recorded. It comes before Run, so the event under test
  // cannot be lost.
  q17_testing::ClearRecords();
  ASSERT_EQ(S_OK, control_->Run());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  // The event arises while the graph streams, so the test polls for it. A timeout merely ends the
  // loop; the size check after Stop reports the failure.
  while (q17_testing::GraphNotifications().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(S_OK, control_->Stop());
  // Read after Stop, so that a second event posted while streaming would be counted too.
  const std::vector<q17_testing::GraphNotification> posted = q17_testing::GraphNotifications();
  ASSERT_EQ(1u, posted.size()) << "waited for the sink's EC_ERRORABORT";
  EXPECT_EQ(EC_ERRORABORT, posted[0].code);
  EXPECT_EQ(static_cast<LONG_PTR>(VFW_E_TYPE_NOT_ACCEPTED), posted[0].param1);
  EXPECT_EQ(0u, capture_.FrameCount());
}

TEST_F(SinkInGraphTest, EachRunNamesItsStreamingThreadAndStopEndsTheFlow) {
  ASSERT_NO_FATAL_FAILURE(Connect(Device("cam", PixelFormat::YUY2, 320, 240), Capability(320, 240, 30, VideoType::YUY2)));
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    // Frames pile up across runs, so each run measures from its own start. If earlier runs left 5
    // frames, this one waits for 7 and frames[5] is its first.
    const size_t before = capture_.FrameCount();
    ASSERT_EQ(S_OK, control_->Run());
    ASSERT_TRUE(capture_.WaitForFrames(before + 2, kWaitMs)) << "waited for frames of run " << run;
    ASSERT_EQ(S_OK, control_->Stop());
    const std::vector<DeliveredFrame> frames = capture_.Frames();
    EXPECT_EQ("q17_video_captu", frames[before].thread_name);
    const size_t stopped = frames.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(stopped, capture_.FrameCount());
  }
  // Stopped, the pin can be disconnected through the graph.
  EXPECT_EQ(S_OK, graph_->Disconnect(pin_.Get()));
  // A non-null marker, not a real pin; it must not be released or dereferenced.
  IPin* peer = reinterpret_cast<IPin*>(0x1);
  EXPECT_EQ(VFW_E_NOT_CONNECTED, pin_->ConnectedTo(&peer));
}

}  // namespace
}  // namespace q17_sink_test
