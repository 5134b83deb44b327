// FindInterface of the capture graph builder: a crossbar reached through the capture pin, one
// reached only upstream, none; the capture pin's own interfaces; and the builder's graph.
#include "dshow_helpers.h"
#include "stand_in_fixture.h"

namespace q17_testing {
namespace {

struct CrossbarCase {
  const char* name;
  Crossbar crossbar;
  HRESULT capture_interleaved;
  HRESULT capture_video;
  HRESULT upstream_only;
};

class FindInterface : public StandInTest, public ::testing::WithParamInterface<CrossbarCase> {
 protected:
  HRESULT Find(const GUID* category, const GUID* type) {
    Held<ICaptureGraphBuilder2> builder(Create<ICaptureGraphBuilder2>(CLSID_CaptureGraphBuilder2, IID_ICaptureGraphBuilder2));
    Held<IAMCrossbar> crossbar;
    const HRESULT hr = builder->FindInterface(category, type, filter_.get(), IID_IAMCrossbar, crossbar.out_void());
    if (SUCCEEDED(hr)) {
      LONG outputs = 0, inputs = 0;
      EXPECT_EQ(S_OK, crossbar->get_PinCounts(&outputs, &inputs));
      EXPECT_EQ(3, inputs);
    } else {
      EXPECT_FALSE(crossbar);
    }
    return hr;
  }
  void TearDown() override {
    filter_.Reset();
    StandInTest::TearDown();
  }
  Held<IBaseFilter> filter_;
};

TEST_P(FindInterface, SearchesAsPublished) {
  DeviceDescription card = OneModeDevice("card", PixelFormat::UYVY, 720, 480);
  card.crossbar = GetParam().crossbar;
  InstallDevices({card});
  filter_.Reset(BindDevice("card"));
  ASSERT_TRUE(filter_);
  EXPECT_EQ(GetParam().capture_interleaved, Find(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Interleaved));
  EXPECT_EQ(GetParam().capture_video, Find(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video));
  EXPECT_EQ(GetParam().upstream_only, Find(&LOOK_UPSTREAM_ONLY, nullptr));
}

INSTANTIATE_TEST_SUITE_P(
    Crossbars, FindInterface,
    ::testing::Values(CrossbarCase{"none", Crossbar::None, E_FAIL, E_NOINTERFACE, E_NOINTERFACE},
                      CrossbarCase{"through_capture_pin", Crossbar::OnCapturePin, E_FAIL, S_OK, E_NOINTERFACE},
                      CrossbarCase{"upstream_only", Crossbar::UpstreamOnly, E_FAIL, E_NOINTERFACE, S_OK}),
    [](const ::testing::TestParamInfo<CrossbarCase>& info) { return std::string(info.param.name); });

using CaptureGraphBuilder = StandInTest;

// In a graph, the crossbar that the upstream search finds is the one the graph holds.
TEST_F(CaptureGraphBuilder, FindsTheCardsCrossbarUpstreamAsAMemberOfTheGraph) {
  DeviceDescription card = OneModeDevice("card", PixelFormat::UYVY, 720, 480);
  card.crossbar = Crossbar::UpstreamOnly;
  InstallDevices({card});
  Held<ICaptureGraphBuilder2> builder(Create<ICaptureGraphBuilder2>(CLSID_CaptureGraphBuilder2, IID_ICaptureGraphBuilder2));
  Held<IGraphBuilder> graph;
  ASSERT_EQ(S_OK, builder->GetFiltergraph(graph.out()));
  Held<IBaseFilter> capture(BindDevice("card"));
  ASSERT_EQ(S_OK, graph->AddFilter(capture.get(), nullptr));
  Held<IAMCrossbar> crossbar;
  ASSERT_EQ(S_OK, builder->FindInterface(&LOOK_UPSTREAM_ONLY, nullptr, capture.get(), IID_IAMCrossbar,
                                         crossbar.out_void()));
  Held<IBaseFilter> member;
  ASSERT_EQ(S_OK, graph->FindFilterByName(u"Test card Crossbar", member.out()));
  Held<IBaseFilter> found;
  ASSERT_EQ(S_OK, crossbar->QueryInterface(IID_IBaseFilter, found.out_void()));
  EXPECT_EQ(member.get(), found.get());
  // Without the capture filter, neither stays in the graph.
  ASSERT_EQ(S_OK, graph->RemoveFilter(capture.get()));
  EXPECT_TRUE(FiltersOf(graph.get()).empty());
}

TEST_F(CaptureGraphBuilder, FindsTheCapturePinsStreamConfigAndNothingWithoutTheCategory) {
  DeviceDescription camera = OneModeDevice("cam", PixelFormat::YUY2, 640, 480);
  camera.pin_category = PinCategory::Preview;
  InstallDevices({camera, OneModeDevice("plain", PixelFormat::YUY2, 640, 480)});
  Held<ICaptureGraphBuilder2> builder(Create<ICaptureGraphBuilder2>(CLSID_CaptureGraphBuilder2, IID_ICaptureGraphBuilder2));
  Held<IBaseFilter> preview(BindDevice("cam"));
  Held<IBaseFilter> capture(BindDevice("plain"));
  Held<IAMStreamConfig> config;
  EXPECT_EQ(E_FAIL, builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, preview.get(),
                                           IID_IAMStreamConfig, config.out_void()));
  EXPECT_EQ(S_OK, builder->FindInterface(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, preview.get(),
                                         IID_IAMStreamConfig, config.out_void()));
  EXPECT_EQ(S_OK, builder->FindInterface(&PIN_CATEGORY_CAPTURE, nullptr, capture.get(), IID_IAMStreamConfig,
                                         config.out_void()));
  Held<IPin> pin(FirstPin(capture.get(), PINDIR_OUTPUT));
  Held<IAMStreamConfig> direct;
  ASSERT_EQ(S_OK, pin->QueryInterface(IID_IAMStreamConfig, direct.out_void()));
  EXPECT_EQ(direct.get(), config.get());
}

TEST_F(CaptureGraphBuilder, KeepsTheGraphItIsGivenOnce) {
  Held<ICaptureGraphBuilder2> builder(Create<ICaptureGraphBuilder2>(CLSID_CaptureGraphBuilder2, IID_ICaptureGraphBuilder2));
  Held<IGraphBuilder> graph(Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder));
  EXPECT_EQ(S_OK, builder->SetFiltergraph(graph.get()));
  EXPECT_EQ(E_UNEXPECTED, builder->SetFiltergraph(graph.get()));
  Held<IGraphBuilder> held;
  ASSERT_EQ(S_OK, builder->GetFiltergraph(held.out()));
  EXPECT_EQ(graph.get(), held.get());
  InjectFault({"capture_graph_builder", "FindInterface", E_ABORT});
  void* found = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_ABORT, builder->FindInterface(nullptr, nullptr, nullptr, IID_IAMCrossbar, &found));
  EXPECT_EQ(nullptr, found);
}

}  // namespace
}  // namespace q17_testing
