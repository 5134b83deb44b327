// The sink pin's streaming side: the line on standard output, the flushing and runtime-error
// flags, reading a sample with and without IMediaSample2, type changes inside a sample, naming
// the streaming thread once per run, ReceiveMultiple and the allocator negotiation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "diagnostic_recorder.h"
#include "log_directory.h"
#include "base/thread_identity.h"
#include "modules/video_capture/windows/help_functions_ds.h"
#include "modules/video_capture/windows/sink_filter_ds.h"
#include "q17_testing/kernel_control.h"
#include "sink_test_support.h"

namespace q17_sink_test {
namespace {

using q17::ComPtr;
using q17::SinkFilter;
using q17::VideoCaptureCapability;
using q17::VideoType;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr DWORD kYUY2 = MAKEFOURCC('Y', 'U', 'Y', '2');
constexpr int kWidth = 4;
constexpr int kHeight = 2;
constexpr LONG kFrameBytes = kWidth * kHeight * 2;

// A filter whose pin is connected (through ReceiveConnection) with YUY2 4 x 2, in a graph of the
// stand-in so that it has an event sink.
class SinkDeliveryTest : public SinkTest {
 protected:
  void SetUp() override {
    SinkTest::SetUp();
    graph_ = ComPtr<IGraphBuilder>::Adopt(Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder));
    ASSERT_TRUE(graph_);
    ASSERT_EQ(S_OK, graph_->AddFilter(filter_.Get(), q17::SINK_FILTER_NAME));
    AM_MEDIA_TYPE type = MakeVideoMediaType(MEDIASUBTYPE_YUY2, kYUY2, kWidth, kHeight);
    ASSERT_EQ(S_OK, pin_->ReceiveConnection(&peer_, &type));
    FreeType(type);
    for (int i = 0; i < kFrameBytes; ++i) bytes_[i] = static_cast<BYTE>(i + 1);
    q17_testing::ClearRecords();
  }
  void TearDown() override {
    if (graph_) graph_->RemoveFilter(filter_.Get());
    graph_.Reset();
    SinkTest::TearDown();
  }
  // A sample of the connection's size.
  HRESULT Offer(bool sample2 = true) {
    FakeSample sample(bytes_, kFrameBytes, kFrameBytes);
    sample.offers_sample2 = sample2;
    const HRESULT hr = input_->Receive(&sample);
    EXPECT_EQ(0u, sample.ExtraReferences()) << "the pin kept a reference to the sample";
    return hr;
  }
  // A sample that changes the type to `type`.
  HRESULT OfferTypeChange(const AM_MEDIA_TYPE& type, LONG length, bool sample2 = true) {
    std::vector<BYTE> bytes(static_cast<size_t>(length), 0x42);
    FakeSample sample(bytes.data(), length, length);
    sample.offers_sample2 = sample2;
    sample.ChangeType(&type);
    const HRESULT hr = input_->Receive(&sample);
    EXPECT_EQ(0u, sample.ExtraReferences());
    return hr;
  }
  AM_MEDIA_TYPE Nv12() {
    return MakeVideoMediaType(MEDIASUBTYPE_NV12, MAKEFOURCC('N', 'V', '1', '2'), kWidth, kHeight);
  }

  ComPtr<IGraphBuilder> graph_;
  BYTE bytes_[kFrameBytes];
};

TEST_F(SinkDeliveryTest, EveryReceivePrintsTheCheckerLineRefusedSamplesIncluded) {
  const std::string out = StandardOutputOf([this] {
    Offer();                // delivered
    pin_->BeginFlush();
    Offer();                // refused: flushing
    pin_->EndFlush();
    AM_MEDIA_TYPE nv12 = Nv12();
    OfferTypeChange(nv12, kFrameBytes);  // refused: type
    FreeType(nv12);
    Offer();                // refused: runtime error
    IMediaSample* samples[1] = {nullptr};
    LONG done = 0;
    input_->ReceiveMultiple(samples, 0, &done);  // no sample, no line
  });
  EXPECT_EQ("capture_checker_:1\ncapture_checker_:1\ncapture_checker_:1\ncapture_checker_:1\n", out);
}

TEST_F(SinkDeliveryTest, ASampleReachesTheCaptureModuleWithTheNegotiatedCapabilityAndTimeZero) {
  filter_->SetRequestedCapability(Capability(640, 480, 30, VideoType::I420, true));
  AM_MEDIA_TYPE type = MakeVideoMediaType(MEDIASUBTYPE_YUY2, kYUY2, kWidth, -kHeight);
  ASSERT_EQ(S_OK, pin_->Disconnect());
  ASSERT_EQ(S_OK, pin_->ReceiveConnection(&peer_, &type));
  FreeType(type);
  for (bool sample2 : {true, false}) {
    EXPECT_EQ(S_OK, Offer(sample2));
  }
  const std::vector<DeliveredFrame> frames = capture_.Frames();
  ASSERT_EQ(2u, frames.size());
  for (const DeliveredFrame& frame : frames) {
    EXPECT_EQ(std::vector<uint8_t>(bytes_, bytes_ + kFrameBytes), frame.bytes);
    EXPECT_EQ(kWidth, frame.capability.width);
    EXPECT_EQ(kHeight, frame.capability.height);
    EXPECT_EQ(VideoType::YUY2, frame.capability.type);
    EXPECT_EQ(0, frame.capability.fps);
    EXPECT_FALSE(frame.capability.isInterlaced);
    EXPECT_EQ(0, frame.capture_time);
    EXPECT_EQ(std::this_thread::get_id(), frame.thread);  // on the caller's thread
  }
}

TEST_F(SinkDeliveryTest, WhileFlushingSamplesAreRefusedWithSFalseUntilEndFlush) {
  EXPECT_EQ(S_OK, pin_->BeginFlush());
  EXPECT_EQ(S_FALSE, Offer());
  EXPECT_EQ(S_FALSE, Offer(false));
  EXPECT_EQ(0u, capture_.FrameCount());
  EXPECT_EQ(S_OK, pin_->EndFlush());
  EXPECT_EQ(S_OK, Offer());
  EXPECT_EQ(1u, capture_.FrameCount());
}

TEST_F(SinkDeliveryTest, ARefusedSampleIsNotReadAtAll) {
  FakeSample sample(bytes_, kFrameBytes, kFrameBytes);
  ASSERT_EQ(S_OK, pin_->BeginFlush());
  EXPECT_EQ(S_FALSE, input_->Receive(&sample));
  EXPECT_EQ(0, sample.QueryInterfaceCalls());
}

class TypeChangeRefused : public SinkDeliveryTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TypeChangeRefused, PostsOneErrorAbortAndRefusesLaterSamplesUntilEndFlush) {
  const bool sample2 = GetParam();
  AM_MEDIA_TYPE nv12 = Nv12();
  EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, OfferTypeChange(nv12, kFrameBytes, sample2));
  FreeType(nv12);
  EXPECT_EQ(0u, capture_.FrameCount());
  std::vector<q17_testing::GraphNotification> posted = q17_testing::GraphNotifications();
  ASSERT_EQ(1u, posted.size());
  EXPECT_EQ(EC_ERRORABORT, posted[0].code);
  EXPECT_EQ(static_cast<LONG_PTR>(VFW_E_TYPE_NOT_ACCEPTED), posted[0].param1);
  EXPECT_EQ(0, posted[0].param2);

  EXPECT_EQ(VFW_E_RUNTIME_ERROR, Offer());
  EXPECT_EQ(VFW_E_RUNTIME_ERROR, Offer(false));
  EXPECT_EQ(1u, q17_testing::GraphNotifications().size());
  EXPECT_EQ(0u, capture_.FrameCount());
  // Flushing wins over the error while both are set.
  EXPECT_EQ(S_OK, pin_->BeginFlush());
  EXPECT_EQ(S_FALSE, Offer());
  EXPECT_EQ(S_OK, pin_->EndFlush());
  EXPECT_EQ(S_OK, Offer());
  // The refused type did not change the capability.
  const std::vector<DeliveredFrame> frames = capture_.Frames();
  ASSERT_EQ(1u, frames.size());
  EXPECT_EQ(VideoType::YUY2, frames[0].capability.type);
}

INSTANTIATE_TEST_SUITE_P(SampleKinds, TypeChangeRefused, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "MediaSample2" : "MediaSample");
                         });

class TypeChangeAccepted : public SinkDeliveryTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TypeChangeAccepted, TheNewSizeTravelsWithThisSampleAndTheNextOnes) {
  const bool sample2 = GetParam();
  AM_MEDIA_TYPE rgb = MakeVideoMediaType(MEDIASUBTYPE_RGB24, BI_RGB, 8, 4);
  EXPECT_EQ(S_OK, OfferTypeChange(rgb, 8 * 4 * 3, sample2));
  FreeType(rgb);
  std::vector<BYTE> next(8 * 4 * 3, 0x11);
  FakeSample plain(next.data(), static_cast<LONG>(next.size()), static_cast<LONG>(next.size()));
  plain.offers_sample2 = sample2;
  EXPECT_EQ(S_OK, input_->Receive(&plain));
  const std::vector<DeliveredFrame> frames = capture_.Frames();
  ASSERT_EQ(2u, frames.size());
  for (const DeliveredFrame& frame : frames) {
    EXPECT_EQ(8, frame.capability.width);
    EXPECT_EQ(-4, frame.capability.height);
    EXPECT_EQ(VideoType::RGB24, frame.capability.type);
  }
  // The connection's own type stays what it was.
  AM_MEDIA_TYPE connection;
  ASSERT_EQ(S_OK, pin_->ConnectionMediaType(&connection));
  EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_YUY2, connection.subtype));
  EXPECT_EQ(kWidth, reinterpret_cast<VIDEOINFOHEADER*>(connection.pbFormat)->bmiHeader.biWidth);
  q17::ReleaseMediaTypeContents(&connection);
  EXPECT_THAT(q17_testing::GraphNotifications(), IsEmpty());
  // Without IMediaSample2 the pin asked GetMediaType and freed the copy it was handed (the
  // fixture checks the task memory); with it, the type belonged to the sample.
  EXPECT_EQ(sample2 ? 0 : 1, plain.GetMediaTypeCalls());
}

INSTANTIATE_TEST_SUITE_P(SampleKinds, TypeChangeAccepted, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "MediaSample2" : "MediaSample");
                         });

TEST_F(SinkDeliveryTest, AFailedGetPropertiesReachesTheCaptureModuleAsAnEmptyFrame) {
  q17_test::ScopedLogDirectory directory;
  directory.EnableLogging();
  q17_testing::SetLocalTime(q17_test::MakeLocalTime(2027, 1, 1, 10, 0, 0, 0));
  {
    // A capture module of its own, so that its log opens with the switch file in place.
    RecordingCapture logged;
    ComPtr<SinkFilter> filter = NewSinkFilter(&logged);
    ComPtr<IPin> pin = SinkPinOf(filter.Get());
    ComPtr<IMemInputPin> input;
    ASSERT_EQ(S_OK, pin.As(IID_IMemInputPin, &input));
    AM_MEDIA_TYPE type = MakeVideoMediaType(MEDIASUBTYPE_YUY2, kYUY2, kWidth, kHeight);
    ASSERT_EQ(S_OK, pin->ReceiveConnection(&peer_, &type));
    FreeType(type);
    FakeSample sample(bytes_, kFrameBytes, kFrameBytes);
    sample.properties_result = E_FAIL;  // and the record scribbled over
    EXPECT_EQ(S_OK, input->Receive(&sample));
    EXPECT_EQ(0u, logged.FrameCount());
    ASSERT_EQ(S_OK, pin->Disconnect());
  }
  q17_testing::ClearLocalTime();
  const std::string log =
      q17_test::ReadFileBytes(directory.logs() / q17_test::DailyFileName("Q17CAP_", 2027, 1, 1));
  EXPECT_NE(std::string::npos,
            log.find("Wrong incoming frame length, type=9 width=4 height=2 frameLen=0 \r\n"))
      << log;
}

struct BadLengthCase {
  const char* name;
  bool sample2;
  bool null_buffer;
  LONG size;    // what GetSize (and the record's cbBuffer) reports
  LONG actual;  // the length in use that the sample claims
};
void PrintTo(const BadLengthCase& c, std::ostream* out) { *out << c.name; }

class SampleLength : public SinkDeliveryTest, public ::testing::WithParamInterface<BadLengthCase> {};

// The sample comes from upstream: the pin reads no byte beyond the buffer the sample reports.
TEST_P(SampleLength, ALengthOutsideTheBufferIsNotDelivered) {
  const BadLengthCase& c = GetParam();
  q17_test::DiagnosticRecorder diagnostics;
  FakeSample sample(c.null_buffer ? nullptr : bytes_, c.size, c.actual);
  sample.offers_sample2 = c.sample2;
  EXPECT_EQ(S_OK, input_->Receive(&sample));
  EXPECT_EQ(0u, capture_.FrameCount());
  EXPECT_THAT(diagnostics.Take(), IsEmpty());  // the frame intake never saw it
  // The flow goes on.
  EXPECT_EQ(S_OK, Offer());
  EXPECT_EQ(1u, capture_.FrameCount());
}

INSTANTIATE_TEST_SUITE_P(
    Samples, SampleLength,
    ::testing::Values(BadLengthCase{"NegativeLength", true, false, kFrameBytes, -1},
                      BadLengthCase{"LongerThanTheBuffer", true, false, kFrameBytes - 1, kFrameBytes},
                      BadLengthCase{"NoBufferButALength", true, true, kFrameBytes, kFrameBytes},
                      BadLengthCase{"NegativeLengthWithoutSample2", false, false, kFrameBytes, -1},
                      BadLengthCase{"LongerThanTheBufferWithoutSample2", false, false, kFrameBytes - 1, kFrameBytes},
                      BadLengthCase{"NoBufferWithoutSample2", false, true, kFrameBytes, kFrameBytes}),
    [](const ::testing::TestParamInfo<BadLengthCase>& info) { return std::string(info.param.name); });

TEST_F(SinkDeliveryTest, AnEmptySampleReachesTheCaptureModuleWhateverItsBuffer) {
  q17_test::DiagnosticRecorder diagnostics;
  for (bool sample2 : {true, false}) {
    FakeSample sample(nullptr, 0, 0);
    sample.offers_sample2 = sample2;
    EXPECT_EQ(S_OK, input_->Receive(&sample));
  }
  // Both reached the frame intake, whose length check refused them.
  EXPECT_THAT(diagnostics.Take(), ElementsAre("(video_capture_impl:239): Wrong incoming frame length.\n",
                                              "(video_capture_impl:239): Wrong incoming frame length.\n"));
}

TEST_F(SinkDeliveryTest, SamplesArriveInEveryFilterState) {
  ASSERT_EQ(S_OK, filter_->Pause());
  EXPECT_EQ(S_OK, Offer());
  ASSERT_EQ(S_OK, filter_->Run(0));
  EXPECT_EQ(S_OK, Offer());
  ASSERT_EQ(S_OK, filter_->Pause());
  EXPECT_EQ(S_OK, Offer());
  EXPECT_EQ(3u, capture_.FrameCount());
}

TEST_F(SinkDeliveryTest, TheStreamingThreadIsNamedOncePerRunByTheFirstSampleThatPasses) {
  // Everything on one worker thread, whose name the system keeps.
  std::vector<std::string> names;
  std::thread worker([&] {
    auto rename = [] { q17::NameCurrentThread("other"); };
    rename();
    Offer();
    names.push_back(q17_testing::CurrentThreadSystemName());  // named by the first sample
    rename();
    Offer();
    names.push_back(q17_testing::CurrentThreadSystemName());  // not again in the same run
    filter_->Run(0);
    pin_->BeginFlush();
    Offer();
    names.push_back(q17_testing::CurrentThreadSystemName());  // a refused sample names nothing
    pin_->EndFlush();
    Offer();
    names.push_back(q17_testing::CurrentThreadSystemName());  // the first that passes does
    rename();
    filter_->Stop();
    filter_->Run(0);
    Offer();
    names.push_back(q17_testing::CurrentThreadSystemName());  // and again after the next Run
  });
  worker.join();
  // The system keeps 15 characters of "q17_video_capture".
  EXPECT_THAT(names, ElementsAre("q17_video_captu", "other", "other", "q17_video_captu", "q17_video_captu"));
}

TEST_F(SinkDeliveryTest, ReceiveMultipleStopsAtTheFirstSampleThatIsNotTaken) {
  FakeSample a(bytes_, kFrameBytes, kFrameBytes), b(bytes_, kFrameBytes, kFrameBytes),
      c(bytes_, kFrameBytes, kFrameBytes);
  IMediaSample* samples[3] = {&a, &b, &c};
  LONG done = -1;
  EXPECT_EQ(S_OK, input_->ReceiveMultiple(samples, 3, &done));
  EXPECT_EQ(3, done);
  EXPECT_EQ(3u, capture_.FrameCount());

  // The first sample's reading starts a flush: the second is refused and the third not offered.
  a.on_read = [this] { pin_->BeginFlush(); };
  EXPECT_EQ(S_FALSE, input_->ReceiveMultiple(samples, 3, &done));
  EXPECT_EQ(1, done);
  EXPECT_EQ(4u, capture_.FrameCount());
  EXPECT_EQ(1, c.QueryInterfaceCalls());  // only from the first call
  a.on_read = nullptr;

  // While flushing: the first answer is taken at once.
  EXPECT_EQ(S_FALSE, input_->ReceiveMultiple(samples, 3, &done));
  EXPECT_EQ(0, done);
  ASSERT_EQ(S_OK, pin_->EndFlush());

  // A refused type change: its own answer.
  AM_MEDIA_TYPE nv12 = Nv12();
  b.ChangeType(&nv12);
  FreeType(nv12);
  EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, input_->ReceiveMultiple(samples, 3, &done));
  EXPECT_EQ(1, done);

  for (LONG none : {0, -2}) {
    done = -1;
    EXPECT_EQ(S_OK, input_->ReceiveMultiple(samples, none, &done));
    EXPECT_EQ(0, done);
  }
  for (FakeSample* s : {&a, &b, &c}) EXPECT_EQ(0u, s->ExtraReferences());
}

TEST_F(SinkDeliveryTest, TheOtherStreamCallsAnswerAsPublished) {
  EXPECT_EQ(S_FALSE, input_->ReceiveCanBlock());
  ALLOCATOR_PROPERTIES properties;
  EXPECT_EQ(E_NOTIMPL, input_->GetAllocatorRequirements(&properties));
  EXPECT_EQ(S_OK, pin_->EndOfStream());
  EXPECT_EQ(S_OK, pin_->NewSegment(0, 1000, 1.0));
  EXPECT_EQ(S_OK, Offer());  // none of them changed the flow
}

TEST_F(SinkDeliveryTest, GetAllocatorCreatesOneAndAnswersItUntilAnotherIsNotified) {
  ComPtr<IMemAllocator> first, second;
  ASSERT_EQ(S_OK, input_->GetAllocator(first.Receive()));
  ASSERT_EQ(S_OK, input_->GetAllocator(second.Receive()));
  ASSERT_TRUE(first);
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(1, q17_testing::LiveObjectCount("MemoryAllocator"));

  ComPtr<IMemAllocator> other =
      ComPtr<IMemAllocator>::Adopt(Create<IMemAllocator>(CLSID_MemoryAllocator, IID_IMemAllocator));
  EXPECT_EQ(S_OK, input_->NotifyAllocator(other.Get(), TRUE));
  ComPtr<IMemAllocator> now;
  ASSERT_EQ(S_OK, input_->GetAllocator(now.Receive()));
  EXPECT_EQ(other.Get(), now.Get());
  first.Reset();
  second.Reset();
  EXPECT_EQ(1, q17_testing::LiveObjectCount("MemoryAllocator"));  // the pin let the first go

  // No allocator: the next request makes a new one.
  EXPECT_EQ(S_OK, input_->NotifyAllocator(nullptr, FALSE));
  ComPtr<IMemAllocator> fresh;
  ASSERT_EQ(S_OK, input_->GetAllocator(fresh.Receive()));
  EXPECT_NE(other.Get(), fresh.Get());
}

TEST_F(SinkDeliveryTest, AnAllocatorThatCannotBeCreatedIsReportedAndNotKept) {
  q17_testing::InjectFault({"class:MemoryAllocator", "CoCreateInstance", E_OUTOFMEMORY});
  IMemAllocator* allocator = reinterpret_cast<IMemAllocator*>(0x1);
  EXPECT_EQ(E_OUTOFMEMORY, input_->GetAllocator(&allocator));
  EXPECT_EQ(nullptr, allocator);
  q17_testing::ClearFaults();
  ComPtr<IMemAllocator> made;
  ASSERT_EQ(S_OK, input_->GetAllocator(made.Receive()));
  EXPECT_TRUE(made);
}

}  // namespace
}  // namespace q17_sink_test
