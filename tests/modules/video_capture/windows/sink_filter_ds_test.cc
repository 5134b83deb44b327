// The sink filter as a filter graph drives it: its interfaces, class id, states and what each
// state change does to the pin, graph membership with the event sink, the pin enumeration and
// the requested capability.
#include "modules/video_capture/windows/sink_filter_ds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostic_recorder.h"
#include "modules/video_capture/windows/help_functions_ds.h"
#include "q17_testing/dshow_control.h"
#include "sink_test_support.h"

namespace q17_sink_test {
namespace {

using q17::ComPtr;
using q17::SinkFilter;
using q17::VideoType;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A filter with its pin connected (through ReceiveConnection) to a peer that offers YUY2 4 x 2,
// and an allocator of the pin's own, committed with one 16-byte buffer.
class SinkFilterTest : public SinkTest {
 protected:
  void TearDown() override {
    allocator_.Reset();
    SinkTest::TearDown();
  }

  void ConnectYuy2() {
    AM_MEDIA_TYPE type = MakeVideoMediaType(MEDIASUBTYPE_YUY2, MAKEFOURCC('Y', 'U', 'Y', '2'), 4, 2);
    ASSERT_EQ(S_OK, pin_->ReceiveConnection(&peer_, &type));
    FreeType(type);
  }
  void CommitAllocator() {
    ASSERT_EQ(S_OK, input_->GetAllocator(allocator_.Receive()));
    ALLOCATOR_PROPERTIES wanted = {1, 16, 1, 0};
    ALLOCATOR_PROPERTIES actual;
    ASSERT_EQ(S_OK, allocator_->SetProperties(&wanted, &actual));
    ASSERT_EQ(S_OK, allocator_->Commit());
  }
  // Whether the allocator still hands out buffers.
  bool AllocatorCommitted() {
    ComPtr<IMediaSample> sample;
    const HRESULT hr = allocator_->GetBuffer(sample.Receive(), nullptr, nullptr, 0);
    return hr == S_OK;
  }
  // Offers one 16-byte sample; answers Receive's result.
  HRESULT Offer() {
    FakeSample sample(bytes_, 16, 16);
    const HRESULT hr = input_->Receive(&sample);
    EXPECT_EQ(0u, sample.ExtraReferences());
    return hr;
  }
  FILTER_STATE State() {
    FILTER_STATE state = static_cast<FILTER_STATE>(-1);
    EXPECT_EQ(S_OK, filter_->GetState(0, &state));
    return state;
  }
  void SetState(FILTER_STATE state) {
    if (state == State_Paused) {
      ASSERT_EQ(S_OK, filter_->Pause());
    } else if (state == State_Running) {
      ASSERT_EQ(S_OK, filter_->Run(0));
    }
    ASSERT_EQ(state, State());
  }

  ComPtr<IMemAllocator> allocator_;
  BYTE bytes_[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
};

TEST_F(SinkFilterTest, OffersOnlyIUnknownIPersistAndIBaseFilter) {
  for (const IID* iid : {&IID_IUnknown, &IID_IPersist, &IID_IBaseFilter}) {
    void* out = nullptr;
    ASSERT_EQ(S_OK, filter_->QueryInterface(*iid, &out));
    EXPECT_EQ(static_cast<void*>(static_cast<IBaseFilter*>(filter_.Get())), out);
    static_cast<IUnknown*>(out)->Release();
  }
  for (const IID* iid : {&IID_IMediaFilter, &IID_IPin, &IID_IMemInputPin, &IID_IEnumPins}) {
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(E_NOINTERFACE, filter_->QueryInterface(*iid, &out));
    EXPECT_EQ(nullptr, out);
  }
}

TEST_F(SinkFilterTest, AnswersItsClassIdAndRefusesWhatItDoesNotOffer) {
  CLSID id = GUID_NULL;
  EXPECT_EQ(S_OK, filter_->GetClassID(&id));
  const GUID expected = {0x88CDBBDC, 0xA73B, 0x4AFA, {0xAC, 0xBF, 0x15, 0xD5, 0xE2, 0xCE, 0x12, 0xC3}};
  EXPECT_TRUE(IsEqualGUID(expected, id));

  EXPECT_EQ(S_OK, filter_->SetSyncSource(nullptr));
  IReferenceClock* clock = nullptr;
  EXPECT_EQ(E_NOTIMPL, filter_->GetSyncSource(&clock));
  LPWSTR vendor = nullptr;
  EXPECT_EQ(E_NOTIMPL, filter_->QueryVendorInfo(&vendor));
  // FindPin finds nothing, not even the pin's own (empty) identifier, and leaves *ppPin alone.
  for (const WCHAR* id_text : {Q17_WIDE(""), Q17_WIDE("In"), Q17_WIDE("Input")}) {
    IPin* found = reinterpret_cast<IPin*>(0x1);
    EXPECT_EQ(VFW_E_NOT_FOUND, filter_->FindPin(id_text, &found));
    EXPECT_EQ(reinterpret_cast<IPin*>(0x1), found);
  }
}

TEST_F(SinkFilterTest, GetStateAnswersAtOnceWhateverTheTimeOut) {
  EXPECT_EQ(State_Stopped, State());
  for (DWORD timeout : {0u, 1000u, 0xFFFFFFFFu}) {
    FILTER_STATE state = State_Running;
    EXPECT_EQ(S_OK, filter_->GetState(timeout, &state));
    EXPECT_EQ(State_Stopped, state);
  }
}

TEST_F(SinkFilterTest, StopOnAStoppedFilterChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(ConnectYuy2());
  ASSERT_NO_FATAL_FAILURE(CommitAllocator());
  EXPECT_EQ(S_OK, filter_->Stop());
  EXPECT_EQ(State_Stopped, State());
  EXPECT_TRUE(AllocatorCommitted());
  EXPECT_EQ(S_OK, Offer());  // not flushing
  EXPECT_EQ(1u, capture_.FrameCount());
}

class StopFrom : public SinkFilterTest, public ::testing::WithParamInterface<FILTER_STATE> {};

TEST_P(StopFrom, StopRefusesLaterSamplesAndDecommitsButKeepsTheAllocator) {
  ASSERT_NO_FATAL_FAILURE(ConnectYuy2());
  ASSERT_NO_FATAL_FAILURE(CommitAllocator());
  ASSERT_NO_FATAL_FAILURE(SetState(GetParam()));
  EXPECT_EQ(S_OK, filter_->Stop());
  EXPECT_EQ(State_Stopped, State());
  EXPECT_FALSE(AllocatorCommitted());
  EXPECT_EQ(S_FALSE, Offer());
  EXPECT_EQ(0u, capture_.FrameCount());
  // The pin kept the allocator: it answers the same one.
  ComPtr<IMemAllocator> again;
  ASSERT_EQ(S_OK, input_->GetAllocator(again.Receive()));
  EXPECT_EQ(allocator_.Get(), again.Get());
  // Pause does not let samples in again; only Run does.
  ASSERT_EQ(S_OK, filter_->Pause());
  EXPECT_EQ(S_FALSE, Offer());
  ASSERT_EQ(S_OK, filter_->Run(0));
  EXPECT_EQ(S_OK, Offer());
  EXPECT_EQ(1u, capture_.FrameCount());
}

INSTANTIATE_TEST_SUITE_P(States, StopFrom, ::testing::Values(State_Paused, State_Running));

TEST_F(SinkFilterTest, PauseOnARunningFilterOnlyChangesTheState) {
  ASSERT_NO_FATAL_FAILURE(ConnectYuy2());
  ASSERT_NO_FATAL_FAILURE(CommitAllocator());
  ASSERT_NO_FATAL_FAILURE(SetState(State_Running));
  EXPECT_EQ(S_OK, filter_->Pause());
  EXPECT_EQ(State_Paused, State());
  EXPECT_TRUE(AllocatorCommitted());
  EXPECT_EQ(S_OK, Offer());
  EXPECT_EQ(S_OK, filter_->Pause());
  EXPECT_EQ(S_OK, Offer());
  EXPECT_EQ(2u, capture_.FrameCount());
}

TEST_F(SinkFilterTest, RunFromAnyStateEndsRunningWithBothPinFlagsClear) {
  ASSERT_NO_FATAL_FAILURE(ConnectYuy2());
  for (FILTER_STATE from : {State_Stopped, State_Paused, State_Running}) {
    SCOPED_TRACE(from);
    ASSERT_EQ(S_OK, filter_->Stop());
    ASSERT_NO_FATAL_FAILURE(SetState(from));
    // Both flags set: flushing, and a runtime error from a type change the pin cannot take.
    AM_MEDIA_TYPE nv12 = MakeVideoMediaType(MEDIASUBTYPE_NV12, MAKEFOURCC('N', 'V', '1', '2'), 4, 2);
    {
      FakeSample refused(bytes_, 16, 16);
      refused.ChangeType(&nv12);
      ASSERT_EQ(S_OK, pin_->EndFlush());
      ASSERT_EQ(VFW_E_INVALIDMEDIATYPE, input_->Receive(&refused));
    }
    FreeType(nv12);
    ASSERT_EQ(S_OK, pin_->BeginFlush());
    ASSERT_EQ(S_FALSE, Offer());
    ASSERT_EQ(S_OK, pin_->EndFlush());
    ASSERT_EQ(S_OK, pin_->BeginFlush());  // EndFlush cleared the error; flush again
    const size_t before = capture_.FrameCount();

    EXPECT_EQ(S_OK, filter_->Run(123456));
    EXPECT_EQ(State_Running, State());
    EXPECT_EQ(S_OK, Offer());
    EXPECT_EQ(before + 1, capture_.FrameCount());
  }
}

TEST_F(SinkFilterTest, RunClearsARuntimeErrorWithoutAFlush) {
  ASSERT_NO_FATAL_FAILURE(ConnectYuy2());
  AM_MEDIA_TYPE audio = MakeVideoMediaType(MEDIASUBTYPE_YUY2, MAKEFOURCC('Y', 'U', 'Y', '2'), 4, 2);
  audio.majortype = MEDIATYPE_Audio;
  {
    FakeSample refused(bytes_, 16, 16);
    refused.ChangeType(&audio);
    ASSERT_EQ(VFW_E_INVALIDMEDIATYPE, input_->Receive(&refused));
  }
  FreeType(audio);
  EXPECT_EQ(VFW_E_RUNTIME_ERROR, Offer());
  EXPECT_EQ(S_OK, filter_->Run(0));
  EXPECT_EQ(S_OK, Offer());
  EXPECT_EQ(1u, capture_.FrameCount());
}

TEST_F(SinkFilterTest, ANameIsCutTo127CharactersAndNoNameLeavesItEmpty) {
  struct NameCase {
    std::u16string given;
    bool null_name;
    std::u16string kept;
  };
  const std::u16string long_name(200, u'n');
  const std::vector<NameCase> cases = {
      {u"SinkFilter", false, u"SinkFilter"},
      {long_name.substr(0, 127), false, long_name.substr(0, 127)},
      {long_name.substr(0, 128), false, long_name.substr(0, 127)},
      {long_name, false, long_name.substr(0, 127)},
      {u"", true, u""},
  };
  for (const NameCase& c : cases) {
    std::basic_string<WCHAR> given(c.given.begin(), c.given.end());
    EXPECT_EQ(S_OK, filter_->JoinFilterGraph(nullptr, c.null_name ? nullptr : given.c_str()));
    FILTER_INFO info;
    std::memset(&info, 0xCD, sizeof(info));
    ASSERT_EQ(S_OK, filter_->QueryFilterInfo(&info));
    EXPECT_EQ(nullptr, info.pGraph);
    const std::u16string kept(info.achName, info.achName + lstrlenW(info.achName));
    EXPECT_EQ(c.kept, kept);
  }
}

TEST_F(SinkFilterTest, AFilterInNoGraphHasAnEmptyNameAndNoGraph) {
  FILTER_INFO info;
  std::memset(&info, 0xCD, sizeof(info));
  ASSERT_EQ(S_OK, filter_->QueryFilterInfo(&info));
  EXPECT_EQ(0, info.achName[0]);
  EXPECT_EQ(nullptr, info.pGraph);
}

class SinkFilterInGraph : public SinkFilterTest {
 protected:
  void SetUp() override {
    SinkFilterTest::SetUp();
    graph_ = ComPtr<IGraphBuilder>::Adopt(Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder));
    ASSERT_TRUE(graph_);
  }
  void TearDown() override {
    graph_.Reset();
    SinkFilterTest::TearDown();
  }
  // Offers a sample that changes the type to one the pin cannot take.
  void RefuseATypeChange() {
    AM_MEDIA_TYPE nv12 = MakeVideoMediaType(MEDIASUBTYPE_NV12, MAKEFOURCC('N', 'V', '1', '2'), 4, 2);
    FakeSample refused(bytes_, 16, 16);
    refused.ChangeType(&nv12);
    EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, input_->Receive(&refused));
    FreeType(nv12);
  }
  ComPtr<IGraphBuilder> graph_;
};

TEST_F(SinkFilterInGraph, JoiningKeepsTheNameAndTheGraphAndLeavingForgetsBoth) {
  ASSERT_EQ(S_OK, graph_->AddFilter(filter_.Get(), q17::SINK_FILTER_NAME));
  FILTER_INFO info;
  ASSERT_EQ(S_OK, filter_->QueryFilterInfo(&info));
  EXPECT_EQ(0, lstrcmpW(Q17_WIDE("SinkFilter"), info.achName));
  ASSERT_NE(nullptr, info.pGraph);
  ComPtr<IFilterGraph> held = ComPtr<IFilterGraph>::Adopt(info.pGraph);  // the caller's reference
  ComPtr<IUnknown> graph_identity, info_identity;
  graph_->QueryInterface(IID_IUnknown, graph_identity.ReceiveVoid());
  held->QueryInterface(IID_IUnknown, info_identity.ReceiveVoid());
  EXPECT_EQ(graph_identity.Get(), info_identity.Get());
  held.Reset();

  ASSERT_EQ(S_OK, graph_->RemoveFilter(filter_.Get()));
  ASSERT_EQ(S_OK, filter_->QueryFilterInfo(&info));
  EXPECT_EQ(0, info.achName[0]);
  EXPECT_EQ(nullptr, info.pGraph);
  // No event sink either: a refused type change posts nothing.
  ASSERT_NO_FATAL_FAILURE(ConnectYuy2());
  q17_testing::ClearRecords();
  RefuseATypeChange();
  EXPECT_THAT(q17_testing::GraphNotifications(), IsEmpty());
}

TEST_F(SinkFilterInGraph, ARefusedTypeChangeIsReportedToTheGraphsEventSink) {
  ASSERT_EQ(S_OK, graph_->AddFilter(filter_.Get(), q17::SINK_FILTER_NAME));
  ASSERT_NO_FATAL_FAILURE(ConnectYuy2());
  q17_testing::ClearRecords();
  RefuseATypeChange();
  const std::vector<q17_testing::GraphNotification> posted = q17_testing::GraphNotifications();
  ASSERT_EQ(1u, posted.size());
  EXPECT_EQ(EC_ERRORABORT, posted[0].code);
  EXPECT_EQ(static_cast<LONG_PTR>(VFW_E_TYPE_NOT_ACCEPTED), posted[0].param1);
  EXPECT_EQ(0, posted[0].param2);
  // Later samples are refused without another event.
  EXPECT_EQ(VFW_E_RUNTIME_ERROR, Offer());
  EXPECT_EQ(1u, q17_testing::GraphNotifications().size());
  ASSERT_EQ(S_OK, graph_->RemoveFilter(filter_.Get()));
}

TEST_F(SinkFilterInGraph, AGraphWithoutAnEventSinkIsNoFailure) {
  q17_testing::InjectFault({"graph", "QueryInterface(IMediaEventSink)", E_NOINTERFACE});
  ASSERT_EQ(S_OK, graph_->AddFilter(filter_.Get(), q17::SINK_FILTER_NAME));
  ASSERT_NO_FATAL_FAILURE(ConnectYuy2());
  q17_testing::ClearRecords();
  RefuseATypeChange();
  EXPECT_THAT(q17_testing::GraphNotifications(), IsEmpty());
  EXPECT_EQ(VFW_E_RUNTIME_ERROR, Offer());
  ASSERT_EQ(S_OK, graph_->RemoveFilter(filter_.Get()));
}

TEST_F(SinkFilterTest, EnumPinsHandsOutTheOnePinThatGetInputPinFinds) {
  ComPtr<IEnumPins> pins;
  ASSERT_EQ(S_OK, filter_->EnumPins(pins.Receive()));
  IPin* found[2] = {};
  ULONG fetched = 0;
  EXPECT_EQ(S_FALSE, pins->Next(2, found, &fetched));
  ASSERT_EQ(1u, fetched);
  EXPECT_EQ(pin_.Get(), found[0]);
  found[0]->Release();

  ComPtr<IPin> input = ComPtr<IPin>::Adopt(q17::GetInputPin(filter_.Get()));
  EXPECT_EQ(pin_.Get(), input.Get());
  // Once connected, the filter has no free input pin.
  ASSERT_NO_FATAL_FAILURE(ConnectYuy2());
  EXPECT_EQ(nullptr, ComPtr<IPin>::Adopt(q17::GetInputPin(filter_.Get())).Get());
}

TEST_F(SinkFilterTest, TheLastReleaseThroughFilterOrPinDestroysBoth) {
  // The pin's references are the filter's: while the test holds the pin (pin_ and input_), the
  // filter's own releases answer 1; the last release of all, through the pin, answers 0 and
  // takes the filter and its pin, which lets its peer go.
  ASSERT_NO_FATAL_FAILURE(ConnectYuy2());
  EXPECT_EQ(1u, peer_.ExtraReferences());
  IBaseFilter* filter = filter_.Detach();
  EXPECT_EQ(1u, filter->AddRef());
  EXPECT_EQ(1u, filter->Release());
  EXPECT_EQ(1u, filter->Release());
  IMemInputPin* input = input_.Detach();
  IPin* pin = pin_.Detach();
  EXPECT_EQ(1u, pin->AddRef());
  EXPECT_EQ(1u, pin->Release());
  EXPECT_EQ(1u, input->Release());
  EXPECT_EQ(1u, peer_.ExtraReferences()) << "the pin went before its last release";
  EXPECT_EQ(0u, pin->Release());
  EXPECT_EQ(0u, peer_.ExtraReferences());

  // With nothing else held, the filter's one release answers 0.
  filter = NewSinkFilter(&capture_).Detach();
  EXPECT_EQ(0u, filter->Release());
}

// A peer may hold the pin (or its IMemInputPin) after the capture module dropped the filter:
// every call of the pin still reaches a live filter (under AddressSanitizer a freed one would
// be caught), frames still reach the capture module, and the last release frees everything.
TEST_F(SinkFilterTest, AHeldPinKeepsItsFilterForEveryCall) {
  ASSERT_NO_FATAL_FAILURE(ConnectYuy2());
  ASSERT_NO_FATAL_FAILURE(CommitAllocator());
  filter_.Reset();

  // IMemInputPin
  ComPtr<IUnknown> identity;
  EXPECT_EQ(S_OK, input_.As(IID_IUnknown, &identity));
  identity.Reset();
  ComPtr<IMemAllocator> allocator;
  EXPECT_EQ(S_OK, input_->GetAllocator(allocator.Receive()));
  EXPECT_EQ(allocator_.Get(), allocator.Get());
  EXPECT_EQ(S_OK, input_->NotifyAllocator(allocator.Get(), FALSE));
  allocator.Reset();
  ALLOCATOR_PROPERTIES properties;
  EXPECT_EQ(E_NOTIMPL, input_->GetAllocatorRequirements(&properties));
  EXPECT_EQ(S_FALSE, input_->ReceiveCanBlock());
  const size_t before = capture_.FrameCount();
  EXPECT_EQ(S_OK, Offer());
  FakeSample sample(bytes_, 16, 16);
  IMediaSample* samples[] = {&sample};
  LONG processed = -1;
  EXPECT_EQ(S_OK, input_->ReceiveMultiple(samples, 1, &processed));
  EXPECT_EQ(1, processed);
  EXPECT_EQ(before + 2, capture_.FrameCount());

  // IPin
  PIN_INFO info;
  ASSERT_EQ(S_OK, pin_->QueryPinInfo(&info));
  ASSERT_NE(nullptr, info.pFilter);
  FILTER_STATE state = State_Running;
  EXPECT_EQ(S_OK, info.pFilter->GetState(0, &state));
  EXPECT_EQ(State_Stopped, state);
  info.pFilter->Release();
  PIN_DIRECTION direction = PINDIR_OUTPUT;
  EXPECT_EQ(S_OK, pin_->QueryDirection(&direction));
  EXPECT_EQ(PINDIR_INPUT, direction);
  LPWSTR id = nullptr;
  EXPECT_EQ(S_OK, pin_->QueryId(&id));
  CoTaskMemFree(id);
  AM_MEDIA_TYPE type = MakeVideoMediaType(MEDIASUBTYPE_YUY2, MAKEFOURCC('Y', 'U', 'Y', '2'), 4, 2);
  EXPECT_EQ(S_OK, pin_->QueryAccept(&type));
  EXPECT_EQ(VFW_E_ALREADY_CONNECTED, pin_->Connect(&peer_, &type));
  EXPECT_EQ(VFW_E_ALREADY_CONNECTED, pin_->ReceiveConnection(&peer_, &type));
  ComPtr<IPin> peer;
  EXPECT_EQ(S_OK, pin_->ConnectedTo(peer.Receive()));
  peer.Reset();
  AM_MEDIA_TYPE copy;
  EXPECT_EQ(S_OK, pin_->ConnectionMediaType(&copy));
  q17::ReleaseMediaTypeContents(&copy);
  ComPtr<IEnumMediaTypes> types;
  EXPECT_EQ(S_OK, pin_->EnumMediaTypes(types.Receive()));
  types.Reset();
  ULONG count = 0;
  EXPECT_EQ(E_NOTIMPL, pin_->QueryInternalConnections(nullptr, &count));
  EXPECT_EQ(S_OK, pin_->NewSegment(0, 0, 1.0));
  EXPECT_EQ(S_OK, pin_->EndOfStream());
  EXPECT_EQ(S_OK, pin_->BeginFlush());
  EXPECT_EQ(S_FALSE, Offer());
  EXPECT_EQ(S_OK, pin_->EndFlush());
  EXPECT_EQ(S_OK, pin_->Disconnect());
  EXPECT_EQ(0u, peer_.ExtraReferences());
  EXPECT_EQ(S_OK, pin_->ReceiveConnection(&peer_, &type));
  FreeType(type);

  // The last release, through the IPin side, frees the filter and the pin, which lets go of the
  // peer it was connected to again.
  input_.Reset();
  EXPECT_EQ(1u, peer_.ExtraReferences());
  EXPECT_EQ(0u, pin_.Detach()->Release());
  EXPECT_EQ(0u, peer_.ExtraReferences());
}

TEST_F(SinkFilterTest, SetRequestedCapabilityChangesTheOffersAndClearsTheNegotiatedCapability) {
  ASSERT_NO_FATAL_FAILURE(ConnectYuy2());
  EXPECT_EQ(0, filter_->SetRequestedCapability(Capability(1280, 720, 30, VideoType::MJPEG, true)));
  ComPtr<IEnumMediaTypes> types;
  ASSERT_EQ(S_OK, pin_->EnumMediaTypes(types.Receive()));
  AM_MEDIA_TYPE* first = nullptr;
  ASSERT_EQ(S_OK, types->Next(1, &first, nullptr));
  EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_MJPG, first->subtype));
  EXPECT_EQ(1280, reinterpret_cast<VIDEOINFOHEADER*>(first->pbFormat)->bmiHeader.biWidth);
  q17::ReleaseMediaType(first);

  // Frames now carry width, height and type 0 until a connection or a type change sets them:
  // an empty sample reaches the frame intake as type 0, which cannot convert it.
  q17_test::DiagnosticRecorder diagnostics;
  FakeSample empty(nullptr, 0, 0);
  EXPECT_EQ(S_OK, input_->Receive(&empty));
  EXPECT_THAT(diagnostics.Take(),
              ElementsAre("(video_capture_impl:296): Failed to convert capture frame from type 0to I420.\n"));
  // The connection itself stays.
  ComPtr<IPin> peer;
  EXPECT_EQ(S_OK, pin_->ConnectedTo(peer.Receive()));
}

}  // namespace
}  // namespace q17_sink_test
