// The filter graph manager: unique names and JoinFilterGraph, connections that end in the input
// pin's ReceiveConnection, state changes downstream first, Stop waiting for the streaming
// thread, live-source and in-use answers, faults, the recorded event sink, and the crossbar of a
// capture card, which is in the graph exactly while its capture filter is.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "dshow_helpers.h"
#include "q17_sim/live_objects.h"
#include "q17_sim/media_types.h"
#include "stand_in_fixture.h"
#include "test_sink.h"

namespace q17_testing {
namespace {

// HRESULT is signed, so the cast turns the literal into the negative value that a failed call
// answers; the comparisons below are then between equal types.
constexpr HRESULT kInUse = static_cast<HRESULT>(0x800705AAL);

// Gives every test a graph, its media control and a test sink that is not in the graph yet. The
// capture device exists only once Connect or the test body has bound one, so device_ may be empty.
class FilterGraphTest : public StandInTest {
 protected:
  // A failed assertion here skips the test body but not TearDown, which must therefore cope with
  // members that were never filled.
  void SetUp() override {
    StandInTest::SetUp();
    graph_.Reset(Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder));
    ASSERT_TRUE(graph_);
    ASSERT_EQ(S_OK, graph_->QueryInterface(IID_IMediaControl, control_.out_void()));
    sink_.Reset(TestSink::Create());
  }
  // The graph is stopped while all its filters are still held, so no streaming thread is left when
  // the references go. All four are dropped before the base TearDown, because the fixture counts
  // the objects that are still alive.
  void TearDown() override {
    if (control_) control_->Stop();
    control_.Reset();
    device_.Reset();
    sink_.Reset();
    graph_.Reset();
    StandInTest::TearDown();
  }
  // device -> sink, both in the graph.
  void Connect(const DeviceDescription& device) {
    // Descriptions are installed before binding, since BindDevice finds the device by its key.
    // Both filters have to be in the graph before ConnectDirect, which otherwise answers
    // VFW_E_NOT_IN_GRAPH.
    InstallDevices({device});
    device_.Reset(BindDevice(device.key));
    ASSERT_TRUE(device_);
    ASSERT_EQ(S_OK, graph_->AddFilter(device_.get(), u"Capture"));
    ASSERT_EQ(S_OK, graph_->AddFilter(sink_.get(), u"Sink"));
    Held<IPin> capture(FirstPin(device_.get(), PINDIR_OUTPUT));
    ASSERT_EQ(S_OK, graph_->ConnectDirect(capture.get(), sink_->InputPin(), nullptr));
  }
  // QueryFilterInfo hands out pGraph with a reference added. That reference either passes to the
  // caller, who must release it unless it is null, or is released here; otherwise each look at a
  // name would keep the graph alive.
  static std::u16string NameOf(IBaseFilter* filter, IFilterGraph** graph = nullptr) {
    FILTER_INFO info;
    filter->QueryFilterInfo(&info);
    if (graph != nullptr) {
      *graph = info.pGraph;
    } else if (info.pGraph != nullptr) {
      info.pGraph->Release();
    }
    return std::u16string(info.achName);
  }
  // The Pause / Run / Stop calls that reached the two filters, in order.
  static std::vector<std::string> StateCalls() {
    // Journal entries read object.method. The prefix test with rfind at position 0 keeps the sink
    // and the devices and drops entries such as the graph's own Pause. For "device:cam.Pause" the
    // text after the first dot is "Pause", so a device key used with this helper must not contain
    // a dot.
    std::vector<std::string> calls;
    for (const std::string& call : CallJournal()) {
      const bool filter = call.rfind("sink.", 0) == 0 || call.rfind("device:", 0) == 0;
      const std::string method = call.substr(call.find('.') + 1);
      if (filter && (method == "Pause" || method == "Run" || method == "Stop")) calls.push_back(call);
    }
    return calls;
  }

  Held<IGraphBuilder> graph_;
  Held<IMediaControl> control_;
  Held<IBaseFilter> device_;
  Held<TestSink> sink_;
};

TEST_F(FilterGraphTest, AddFilterJoinsUnderAUniqueNameAndRemoveFilterLeaves) {
  Held<TestSink> twin(TestSink::Create());
  Held<TestSink> anonymous(TestSink::Create());
  EXPECT_EQ(S_OK, graph_->AddFilter(sink_.get(), u"Sink"));
  // VFW_S_DUPLICATE_NAME is a success code: the filter has been added, under a changed name.
  EXPECT_EQ(VFW_S_DUPLICATE_NAME, graph_->AddFilter(twin.get(), u"Sink"));
  EXPECT_EQ(S_OK, graph_->AddFilter(anonymous.get(), nullptr));
  EXPECT_EQ(u"Sink", NameOf(sink_.get()));
  // The number is chosen per name, not counted across the graph: the second "Sink" becomes "Sink
  // 0001", and the filter without a name still gets "0001".
  EXPECT_EQ(u"Sink 0001", NameOf(twin.get()));
  EXPECT_EQ(u"0001", NameOf(anonymous.get()));
  IFilterGraph* joined = nullptr;
  NameOf(sink_.get(), &joined);
  EXPECT_EQ(static_cast<IFilterGraph*>(graph_.get()), joined);
  joined->Release();

  Held<IBaseFilter> found;
  EXPECT_EQ(S_OK, graph_->FindFilterByName(u"Sink 0001", found.out()));
  EXPECT_EQ(static_cast<IBaseFilter*>(twin.get()), found.get());
  Held<IEnumFilters> filters;
  ASSERT_EQ(S_OK, graph_->EnumFilters(filters.out()));
  // There is room for four but only three filters are in the graph, so Next answers S_FALSE and
  // sets fetched to 3. This also proves that there is no fourth.
  IBaseFilter* listed[4] = {};
  ULONG fetched = 0;
  EXPECT_EQ(S_FALSE, filters->Next(4, listed, &fetched));
  ASSERT_EQ(3u, fetched);
  EXPECT_EQ(static_cast<IBaseFilter*>(sink_.get()), listed[0]);
  // Next adds a reference to each filter it returns, and the raw array does not release them by
  // itself.
  for (ULONG i = 0; i < fetched; ++i) listed[i]->Release();

  EXPECT_EQ(S_OK, graph_->RemoveFilter(twin.get()));
  EXPECT_EQ(VFW_E_NOT_FOUND, graph_->RemoveFilter(twin.get()));
  // Starting from a non-null pointer shows that the null found afterwards was written by
  // QueryFilterInfo. The pointer is only compared, never followed.
  IFilterGraph* left = reinterpret_cast<IFilterGraph*>(1);
  EXPECT_EQ(u"", NameOf(twin.get(), &left));
  EXPECT_EQ(nullptr, left);
  EXPECT_EQ((std::vector<std::string>{"JoinFilterGraph", "LeaveFilterGraph"}), twin->Calls());
}

TEST_F(FilterGraphTest, ConnectDirectEndsInTheInputPinsReceiveConnection) {
  Connect(OneModeDevice("cam", PixelFormat::UYVY, 640, 480));
  EXPECT_EQ((std::vector<std::string>{"JoinFilterGraph", "ReceiveConnection"}), sink_->Calls());
  // The returned type carries a format block that has to be freed once the checks are done.
  AM_MEDIA_TYPE type = sink_->ConnectionType();
  EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_UYVY, type.subtype));
  EXPECT_TRUE(IsEqualGUID(FORMAT_VideoInfo, type.formattype));
  q17sim::FreeMediaType(type);
  Held<IPin> capture(FirstPin(device_.get(), PINDIR_OUTPUT));
  Held<IPin> peer;
  ASSERT_EQ(S_OK, capture->ConnectedTo(peer.out()));
  EXPECT_EQ(sink_->InputPin(), peer.get());

  // Disconnect acts on one pin at a time. The second call on the capture pin finds nothing to do
  // and answers S_FALSE, while the sink's pin is still connected and needs its own call, which
  // answers S_OK.
  EXPECT_EQ(S_OK, graph_->Disconnect(capture.get()));
  EXPECT_EQ(S_FALSE, graph_->Disconnect(capture.get()));
  EXPECT_EQ(S_OK, graph_->Disconnect(sink_->InputPin()));
}

// The same pair of pins is tried again and again, and each step removes the obstacle of the one
// before, so every refusal has a single cause until the pins are connected.
TEST_F(FilterGraphTest, ConnectDirectRefusals) {
  // Connect is not used here because the first refusal needs a device that is bound but not yet in
  // the graph.
  InstallDevices({OneModeDevice("cam", PixelFormat::YUY2, 640, 480)});
  device_.Reset(BindDevice("cam"));
  Held<IPin> capture(FirstPin(device_.get(), PINDIR_OUTPUT));
  ASSERT_EQ(S_OK, graph_->AddFilter(sink_.get(), u"Sink"));
  EXPECT_EQ(VFW_E_NOT_IN_GRAPH, graph_->ConnectDirect(capture.get(), sink_->InputPin(), nullptr));
  ASSERT_EQ(S_OK, graph_->AddFilter(device_.get(), u"Capture"));
  EXPECT_EQ(VFW_E_INVALID_DIRECTION, graph_->ConnectDirect(sink_->InputPin(), capture.get(), nullptr));
  sink_->SetAccept([](const AM_MEDIA_TYPE&) { return false; });
  EXPECT_EQ(VFW_E_NO_ACCEPTABLE_TYPES, graph_->ConnectDirect(capture.get(), sink_->InputPin(), nullptr));
  // A null predicate lifts the refusal, so the next attempt succeeds with the same pins.
  sink_->SetAccept(nullptr);
  ASSERT_EQ(S_OK, graph_->ConnectDirect(capture.get(), sink_->InputPin(), nullptr));
  EXPECT_EQ(VFW_E_ALREADY_CONNECTED, graph_->ConnectDirect(capture.get(), sink_->InputPin(), nullptr));
  ASSERT_EQ(S_OK, control_->Pause());
  // The pins are connected and the graph is paused, so two refusals would fit. The answer shows
  // that the state is checked before the connection.
  EXPECT_EQ(VFW_E_NOT_STOPPED, graph_->ConnectDirect(capture.get(), sink_->InputPin(), nullptr));
  EXPECT_EQ(VFW_E_NOT_STOPPED, graph_->Disconnect(capture.get()));
}

TEST_F(FilterGraphTest, StateChangesReachDownstreamFiltersFirst) {
  Connect(OneModeDevice("cam", PixelFormat::YUY2, 320, 240));
  // Also empties the call journal, so that only the calls of Run and Stop are compared.
  ClearFaults();
  ASSERT_EQ(S_OK, control_->Run());
  ASSERT_EQ(S_OK, control_->Stop());
  // Run from stopped and Stop from running both pass through paused, which gives four rounds of
  // two calls. In each round the sink comes before the device that feeds it.
  EXPECT_EQ((std::vector<std::string>{"sink.Pause", "device:cam.Pause", "sink.Run", "device:cam.Run",
                                      "sink.Pause", "device:cam.Pause", "sink.Stop", "device:cam.Stop"}),
            StateCalls());
}

TEST_F(FilterGraphTest, LiveSourceCannotCueWhilePaused) {
  Connect(OneModeDevice("cam", PixelFormat::YUY2, 320, 240));
  // No filter state has the value -1, so a GetState that wrote nothing would be noticed.
  OAFilterState state = -1;
  EXPECT_EQ(S_OK, control_->GetState(1000, &state));
  EXPECT_EQ(State_Stopped, state);
  ASSERT_EQ(S_OK, control_->Pause());
  // VFW_S_CANT_CUE is a success code: the pause is complete and the state is filled in, but a live
  // source delivers no frame while paused.
  EXPECT_EQ(VFW_S_CANT_CUE, control_->GetState(1000, &state));
  EXPECT_EQ(State_Paused, state);
  ASSERT_EQ(S_OK, control_->Run());
  EXPECT_EQ(S_OK, control_->GetState(1000, &state));
  EXPECT_EQ(State_Running, state);
}

TEST_F(FilterGraphTest, DeviceInUseRefusesPauseAndRun) {
  DeviceDescription busy = OneModeDevice("cam", PixelFormat::YUY2, 320, 240);
  // Set before Connect, which installs the description. Joining the graph and connecting still
  // succeed; the refusal comes with the first state change. Run meets it too, because it has to
  // pause first.
  busy.in_use = true;
  Connect(busy);
  EXPECT_EQ(kInUse, control_->Pause());
  EXPECT_EQ(kInUse, control_->Run());
  OAFilterState state = -1;
  EXPECT_EQ(S_OK, control_->GetState(1000, &state));
  EXPECT_EQ(State_Stopped, state);
}

// As Wine's graph: a refused pause leaves the graph in the state it had, the filters that
// changed before the refusal where they got to; a refused run leaves the graph paused and a
// refused stop stopped; and a change to the state the graph is in reaches no filter.
TEST_F(FilterGraphTest, RefusedStateChangesLeaveTheGraphWhereItWas) {
  struct Case {
    const char* name;
    bool run_first;      // the graph runs before the change under test
    const char* method;  // the device's method that refuses once
    // A plain function pointer is enough, since the lambdas capture nothing and get the control as
    // their argument.
    HRESULT (*change)(IMediaControl*);
    OAFilterState after;
    std::vector<std::string> calls;  // the filters' calls of the change, then of its repetition
    // Asks for the state the graph is already in after the refusal: Stop after a refused pause,
    // Pause after a refused run.
    HRESULT (*repeat)(IMediaControl*);
  };
  // In the stop case, for example, the running graph pauses both filters, stops the sink, and then
  // the device refuses. The graph counts as stopped all the same, so the second Stop adds nothing
  // to the four calls.
  const Case cases[] = {
      {"pause refused", false, "Pause", [](IMediaControl* c) { return c->Pause(); }, State_Stopped,
       {"sink.Pause", "device:cam.Pause"}, [](IMediaControl* c) { return c->Stop(); }},
      {"stop refused", true, "Stop", [](IMediaControl* c) { return c->Stop(); }, State_Stopped,
       {"sink.Pause", "device:cam.Pause", "sink.Stop", "device:cam.Stop"}, [](IMediaControl* c) { return c->Stop(); }},
      {"run refused", false, "Run", [](IMediaControl* c) { return c->Run(); }, State_Paused,
       {"sink.Pause", "device:cam.Pause", "sink.Run", "device:cam.Run"}, [](IMediaControl* c) { return c->Pause(); }},
  };
  Connect(OneModeDevice("cam", PixelFormat::YUY2, 320, 240));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(S_OK, control_->Stop());
    if (c.run_first) ASSERT_EQ(S_OK, control_->Run());
    // Drops the calls of the preparing Stop and Run, which would otherwise stand in front of the
    // expected ones.
    ClearFaults();
    InjectFault({"device:cam", c.method, E_FAIL, -1, 1});
    EXPECT_EQ(E_FAIL, c.change(control_.get()));
    OAFilterState state = -1;
    // The result is not checked because it differs between the cases: a paused graph with a live
    // source answers VFW_S_CANT_CUE.
    control_->GetState(0, &state);
    EXPECT_EQ(c.after, state);
    EXPECT_EQ(S_OK, c.repeat(control_.get()));
    // Compared only after the repetition, so one list covers both: any further call to a filter
    // would make it longer.
    EXPECT_EQ(c.calls, StateCalls()) << "the repetition reached a filter";
    ClearFaults();
  }
}

TEST_F(FilterGraphTest, StopReturnsOnlyAfterTheStreamingThreadHasFinished) {
  Connect(OneModeDevice("cam", PixelFormat::YUY2, 320, 240));
  // The hook reports through entered that the streaming thread is inside it, then waits for
  // release. The test can thus call Stop at a moment when a sample is certainly being delivered.
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> first{true};
  std::atomic<bool> hook_done{false};
  sink_->OnSample([&] {
    // Only the first sample blocks. Later ones must return at once, because setting the same
    // promise twice throws.
    if (!first.exchange(false)) return;
    entered.set_value();
    released.wait();
    // Leaves a gap between the release and hook_done. A Stop that did not wait for the hook to end
    // would return within it and find the flag still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    hook_done = true;
  });
  ASSERT_EQ(S_OK, control_->Run());
  entered.get_future().wait();
  // The async policy forces a thread of its own; a deferred call would not start until get and
  // could not be seen waiting.
  std::future<HRESULT> stopped = std::async(std::launch::async, [&] { return control_->Stop(); });
  // An EXPECT, not an ASSERT: leaving the test here would skip release, and the destructor of the
  // future would wait forever for a Stop that cannot finish.
  EXPECT_EQ(std::future_status::timeout, stopped.wait_for(std::chrono::milliseconds(100)));
  release.set_value();
  EXPECT_EQ(S_OK, stopped.get());
  EXPECT_TRUE(hook_done);
  // No frame may arrive once Stop has returned, so the count must be the same after a pause in
  // which a running device could deliver more.
  const long long frames = sink_->FrameCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(frames, sink_->FrameCount());
}

TEST_F(FilterGraphTest, FaultsWithSuccessCodesActWithFailureCodesDoNot) {
  Connect(OneModeDevice("cam", PixelFormat::YUY2, 320, 240));
  OAFilterState state = -1;
  // A fault with a failure code replaces the call, so the graph stays stopped. The fault with
  // S_FALSE further down lets the pause happen and changes only the answer.
  InjectFault({"graph", "Pause", E_FAIL, -1, 1});
  EXPECT_EQ(E_FAIL, control_->Pause());
  control_->GetState(0, &state);
  EXPECT_EQ(State_Stopped, state);
  InjectFault({"graph", "Pause", S_FALSE, -1, 1});  // counts from its own injection
  EXPECT_EQ(S_FALSE, control_->Pause());
  control_->GetState(0, &state);
  EXPECT_EQ(State_Paused, state);
  InjectFault({"graph", "GetState", E_UNEXPECTED});
  state = -1;
  EXPECT_EQ(E_UNEXPECTED, control_->GetState(1000, &state));
  // The failing GetState did not touch the output.
  EXPECT_EQ(-1, state);
}

// Lets two lists of filters be compared as sets, so that the tests do not depend on the order in
// which the graph lists them.
std::vector<IBaseFilter*> Sorted(std::vector<IBaseFilter*> filters) {
  std::sort(filters.begin(), filters.end());
  return filters;
}

DeviceDescription CardWithCrossbar() {
  DeviceDescription card = OneModeDevice("card", PixelFormat::UYVY, 720, 480);
  card.crossbar = Crossbar::UpstreamOnly;
  return card;
}

// The graph's reference on the crossbar, seen through the count that AddRef answers.
ULONG References(IUnknown* object) {
  // The answer includes the reference just added, so an object with three holders answers 4. Both
  // readings that a test compares are one too high, and their difference is exact.
  const ULONG count = object->AddRef();
  object->Release();
  return count;
}

TEST_F(FilterGraphTest, CardsCrossbarJoinsLeavesAndChangesStateWithItsCaptureFilter) {
  Connect(CardWithCrossbar());
  // This reference keeps the crossbar alive after it has left the graph, so its name, state and
  // count can still be examined.
  Held<IBaseFilter> crossbar(UpstreamFilter(device_.get()));
  ASSERT_TRUE(crossbar);
  IFilterGraph* joined = nullptr;
  EXPECT_EQ(u"Test card Crossbar", NameOf(crossbar.get(), &joined));
  EXPECT_EQ(static_cast<IFilterGraph*>(graph_.get()), joined);
  if (joined != nullptr) joined->Release();
  // Connect added only two filters; the third came in with the capture filter.
  EXPECT_EQ(Sorted({crossbar.get(), device_.get(), sink_.get()}), Sorted(FiltersOf(graph_.get())));
  const ULONG in_graph = References(crossbar.get());

  struct Step {
    HRESULT (IMediaControl::*change)();
    FILTER_STATE state;
  };
  // Pause and Run each occur twice, so the crossbar is also seen going back from running to paused
  // before the final stop.
  for (const Step& step : {Step{&IMediaControl::Pause, State_Paused}, Step{&IMediaControl::Run, State_Running},
                           Step{&IMediaControl::Pause, State_Paused}, Step{&IMediaControl::Run, State_Running},
                           Step{&IMediaControl::Stop, State_Stopped}}) {
    ASSERT_EQ(S_OK, (control_.get()->*step.change)());
    FILTER_STATE state = State_Stopped;
    EXPECT_EQ(S_OK, crossbar->GetState(0, &state));
    EXPECT_EQ(step.state, state);
  }

  // Removed from a running graph, the capture filter takes its crossbar along, stopped.
  ASSERT_EQ(S_OK, control_->Run());
  ASSERT_EQ(S_OK, graph_->RemoveFilter(device_.get()));
  EXPECT_EQ(std::vector<IBaseFilter*>{sink_.get()}, FiltersOf(graph_.get()));
  IFilterGraph* left = reinterpret_cast<IFilterGraph*>(1);
  EXPECT_EQ(u"", NameOf(crossbar.get(), &left));
  EXPECT_EQ(nullptr, left);
  // Exactly one reference has gone, the one the graph held.
  EXPECT_EQ(in_graph - 1, References(crossbar.get()));
  // Starts as running, so that the stopped state must come from the crossbar's answer.
  FILTER_STATE state = State_Running;
  EXPECT_EQ(S_OK, crossbar->GetState(0, &state));
  EXPECT_EQ(State_Stopped, state);
  ASSERT_EQ(S_OK, control_->Stop());

  // Added again, both are back; the graph's release then gives back both (the fixture counts
  // every live object).
  ASSERT_EQ(S_OK, graph_->AddFilter(device_.get(), u"Capture"));
  EXPECT_EQ(Sorted({crossbar.get(), device_.get(), sink_.get()}), Sorted(FiltersOf(graph_.get())));
  // The same count as before the removal: joining a second time takes one reference, not two.
  EXPECT_EQ(in_graph, References(crossbar.get()));
}

// A crossbar that was taken out of the graph by hand stays out; the capture filter leaves alone.
TEST_F(FilterGraphTest, CrossbarRemovedFirstIsNotRemovedAgain) {
  Connect(CardWithCrossbar());
  Held<IBaseFilter> crossbar(UpstreamFilter(device_.get()));
  ASSERT_TRUE(crossbar);
  // Starts the count of calls at zero for the check below.
  ClearFaults();
  ASSERT_EQ(S_OK, graph_->RemoveFilter(crossbar.get()));
  EXPECT_EQ(Sorted({device_.get(), sink_.get()}), Sorted(FiltersOf(graph_.get())));
  ASSERT_EQ(S_OK, graph_->RemoveFilter(device_.get()));
  // One call is the test's for the crossbar, the other its call for the device. A third would mean
  // that the capture filter had tried to remove the crossbar once more.
  EXPECT_EQ(2, CallCount("graph", "RemoveFilter"));
  EXPECT_EQ(std::vector<IBaseFilter*>{sink_.get()}, FiltersOf(graph_.get()));
}

// Released with the card in it, the graph lets go of the capture filter and its crossbar (the
// graph's destruction takes filters out one by one, while the capture filter removes its
// crossbar from inside its own removal).
TEST_F(FilterGraphTest, GraphReleasedWithACardInItReleasesTheCrossbar) {
  Connect(CardWithCrossbar());
  EXPECT_EQ(3u, FiltersOf(graph_.get()).size());
  EXPECT_EQ(1, q17sim::LiveObjectCount("SimulatedCrossbar"));
  // The fixture's own references have to go first: device_ holds the capture filter and control_
  // holds the graph, so with either of them left the counts below could not reach zero.
  device_.Reset();
  control_.Reset();
  graph_.Reset();
  EXPECT_EQ(0, q17sim::LiveObjectCount("SimulatedCaptureFilter"));
  EXPECT_EQ(0, q17sim::LiveObjectCount("SimulatedCrossbar"));
  EXPECT_EQ(0, q17sim::LiveObjectCount("FilterGraph"));
}

TEST_F(FilterGraphTest, InterfacesOfTheGraphCanBeWithheld) {
  // The fault names a single interface, so other interfaces of the same graph are still handed
  // out. The control that SetUp obtained earlier is not affected.
  InjectFault({"graph", "QueryInterface(IMediaControl)", E_NOINTERFACE});
  Held<IMediaControl> control;
  EXPECT_EQ(E_NOINTERFACE, graph_->QueryInterface(IID_IMediaControl, control.out_void()));
  EXPECT_FALSE(control);
  Held<IMediaEventSink> events;
  EXPECT_EQ(S_OK, graph_->QueryInterface(IID_IMediaEventSink, events.out_void()));
}

TEST_F(FilterGraphTest, NotifyIsRecorded) {
  Held<IMediaEventSink> events;
  ASSERT_EQ(S_OK, graph_->QueryInterface(IID_IMediaEventSink, events.out_void()));
  EXPECT_EQ(S_OK, events->Notify(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0));
  const std::vector<GraphNotification> notifications = GraphNotifications();
  ASSERT_EQ(1u, notifications.size());
  EXPECT_EQ(EC_ERRORABORT, notifications[0].code);
  // The HRESULT is negative, and the cast widens it with its sign to the pointer-sized parameter,
  // so the comparison also holds where LONG_PTR has 64 bits.
  EXPECT_EQ(static_cast<LONG_PTR>(VFW_E_TYPE_NOT_ACCEPTED), notifications[0].param1);
  EXPECT_EQ(0, notifications[0].param2);
}

}  // namespace
}  // namespace q17_testing
