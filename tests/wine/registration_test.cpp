// The registration harness on the system's own DirectShow: its device enumerator lists the
// registered simulated devices with their properties, binds each to a simulated filter through
// the registered class, and every offered media type connects in the system's filter graph and
// streams the generator's frames (DV through the registered DV decoder); the capture card's
// crossbar is a member of the system's graph. Everything made is released at the end.
#include <gtest/gtest.h>

#include <dshow.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dshow_helpers.h"
#include "q17_sim/com_support.h"
#include "q17_sim/device_registry.h"
#include "q17_sim/live_objects.h"
#include "q17_sim/media_types.h"
#include "q17_sim/test_pattern.h"
#include "registered_devices.h"
#include "test_sink.h"

namespace q17_wine {
namespace {

using q17_testing::BindDevice;
using q17_testing::EnumeratedProperty;
using q17_testing::FiltersOf;
using q17_testing::FirstPin;
using q17_testing::Held;
using q17_testing::UpstreamFilter;
using q17sim::PixelFormat;

class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    objects_ = q17sim::TotalLiveObjects();
    ASSERT_EQ(S_OK, devices_.Register(q17sim::DefaultDevices())) << devices_.Error();
  }
  void TearDown() override {
    devices_.Unregister();
    EXPECT_EQ(objects_, q17sim::TotalLiveObjects()) << "simulated objects left alive";
    CoUninitialize();
  }

  // A new system filter graph and its media control.
  static void NewGraph(Held<IGraphBuilder>* graph, Held<IMediaControl>* control) {
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                     graph->out_void()));
    ASSERT_EQ(S_OK, (*graph)->QueryInterface(IID_IMediaControl, control->out_void()));
  }

  RegisteredDevices devices_;
  int objects_ = 0;
};

std::vector<std::string> Expected(const std::optional<std::string> q17sim::DeviceDescription::*property) {
  std::vector<std::string> values;
  for (const q17sim::DeviceDescription& device : q17sim::DefaultDevices()) {
    values.push_back((device.*property).value_or("<none>"));
  }
  return values;
}

TEST_F(RegistrationTest, TheSystemEnumeratorListsTheRegisteredDevicesWithTheirProperties) {
  std::vector<std::string> keys;
  for (const q17sim::DeviceDescription& device : q17sim::DefaultDevices()) keys.push_back(device.key);
  EXPECT_EQ(keys, EnumeratedProperty(Q17_SIM_WIDE(Q17_SIM_DEVICE_KEY_PROPERTY)));
  EXPECT_EQ(Expected(&q17sim::DeviceDescription::friendly_name), EnumeratedProperty(L"FriendlyName"));
  EXPECT_EQ(Expected(&q17sim::DeviceDescription::description), EnumeratedProperty(L"Description"));
  EXPECT_EQ(Expected(&q17sim::DeviceDescription::device_path), EnumeratedProperty(L"DevicePath"));
}

TEST_F(RegistrationTest, ANamelessDeviceHasNoFriendlyName) {
  q17sim::DeviceDescription nameless = q17sim::DefaultDevices()[0];
  nameless.key = "nameless";
  nameless.friendly_name.reset();
  ASSERT_EQ(S_OK, devices_.Register({nameless})) << devices_.Error();
  EXPECT_EQ(std::vector<std::string>{"<none>"}, EnumeratedProperty(L"FriendlyName"));
}

// Every mode of every default device, connected in the system's filter graph to a sink (DV
// through the DV decoder), delivers three frames with the generator's bytes.
TEST_F(RegistrationTest, EveryOfferedModeConnectsAndStreamsTheGeneratorsFrames) {
  for (const q17sim::DeviceDescription& device : q17sim::DefaultDevices()) {
    for (size_t m = 0; m < device.modes.size(); ++m) {
      const q17sim::Mode& mode = device.modes[m];
      SCOPED_TRACE(device.key + " mode " + std::to_string(m));
      Held<IBaseFilter> filter(BindDevice(device.key));
      ASSERT_TRUE(filter);
      Held<IGraphBuilder> graph;
      Held<IMediaControl> control;
      ASSERT_NO_FATAL_FAILURE(NewGraph(&graph, &control));
      Held<q17_testing::TestSink> sink(q17_testing::TestSink::Create());
      sink->KeepFrames(3);
      ASSERT_EQ(S_OK, graph->AddFilter(filter.get(), L"Device"));
      ASSERT_EQ(S_OK, graph->AddFilter(sink.get(), L"Sink"));
      Held<IPin> capture(FirstPin(filter.get(), PINDIR_OUTPUT));
      ASSERT_TRUE(capture);
      Held<IAMStreamConfig> config;
      ASSERT_EQ(S_OK, capture->QueryInterface(IID_IAMStreamConfig, config.out_void()));
      AM_MEDIA_TYPE* type = nullptr;
      VIDEO_STREAM_CONFIG_CAPS caps;
      ASSERT_EQ(S_OK, config->GetStreamCaps(static_cast<int>(m), &type, reinterpret_cast<BYTE*>(&caps)));
      const bool dv = mode.format == PixelFormat::DVSD;
      Held<IBaseFilter> decoder;
      if (dv) {
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DVVideoCodec, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         decoder.out_void()));
        ASSERT_EQ(S_OK, graph->AddFilter(decoder.get(), L"DV"));
        Held<IPin> in(FirstPin(decoder.get(), PINDIR_INPUT));
        Held<IPin> out(FirstPin(decoder.get(), PINDIR_OUTPUT));
        EXPECT_EQ(S_OK, graph->ConnectDirect(capture.get(), in.get(), type));
        EXPECT_EQ(S_OK, graph->ConnectDirect(out.get(), sink->InputPin(), nullptr));
      } else {
        EXPECT_EQ(S_OK, graph->ConnectDirect(capture.get(), sink->InputPin(), type));
      }
      q17sim::DeleteMediaType(type);
      ASSERT_EQ(S_OK, control->Run());
      EXPECT_TRUE(sink->WaitForFrames(3, 10000));
      EXPECT_EQ(S_OK, control->Stop());
      const std::vector<q17_testing::ReceivedFrame> frames = sink->Frames();
      ASSERT_EQ(3u, frames.size());
      const PixelFormat delivered = dv ? PixelFormat::YUY2 : mode.format;
      for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(q17sim::ExpectedFrame(delivered, mode.width, mode.height, i), frames[i].bytes) << "frame " << i;
      }
      graph->RemoveFilter(sink.get());
      graph->RemoveFilter(filter.get());
      if (decoder) graph->RemoveFilter(decoder.get());
    }
  }
}

std::vector<IBaseFilter*> Sorted(std::vector<IBaseFilter*> filters) {
  std::sort(filters.begin(), filters.end());
  return filters;
}

// The filter's graph (without a reference) and its name in it.
std::wstring JoinedName(IBaseFilter* filter, IFilterGraph** graph) {
  FILTER_INFO info;
  EXPECT_EQ(S_OK, filter->QueryFilterInfo(&info));
  if (info.pGraph != nullptr) info.pGraph->Release();
  *graph = info.pGraph;
  return info.achName;
}

// The card's crossbar joins the system's graph with the capture filter, takes the graph's state
// changes, is what the system's upstream interface search finds, and leaves with the capture
// filter (or on its own first).
TEST_F(RegistrationTest, TheCardsCrossbarIsAMemberOfTheSystemsGraph) {
  Held<IBaseFilter> card(BindDevice("capture_card"));
  ASSERT_TRUE(card);
  Held<IGraphBuilder> graph;
  Held<IMediaControl> control;
  ASSERT_NO_FATAL_FAILURE(NewGraph(&graph, &control));
  Held<q17_testing::TestSink> sink(q17_testing::TestSink::Create());
  ASSERT_EQ(S_OK, graph->AddFilter(card.get(), L"Capture"));
  ASSERT_EQ(S_OK, graph->AddFilter(sink.get(), L"Sink"));

  Held<IBaseFilter> crossbar(UpstreamFilter(card.get()));
  ASSERT_TRUE(crossbar);
  IFilterGraph* joined = nullptr;
  EXPECT_EQ(L"Q17 Analog Capture Card Crossbar", JoinedName(crossbar.get(), &joined));
  EXPECT_EQ(static_cast<IFilterGraph*>(graph.get()), joined);
  EXPECT_EQ(Sorted({crossbar.get(), card.get(), sink.get()}), Sorted(FiltersOf(graph.get())));

  Held<ICaptureGraphBuilder2> builder;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ICaptureGraphBuilder2, builder.out_void()));
  ASSERT_EQ(S_OK, builder->SetFiltergraph(graph.get()));
  Held<IAMCrossbar> found;
  ASSERT_EQ(S_OK, builder->FindInterface(&LOOK_UPSTREAM_ONLY, nullptr, card.get(), IID_IAMCrossbar, found.out_void()));
  Held<IBaseFilter> found_filter;
  ASSERT_EQ(S_OK, found->QueryInterface(IID_IBaseFilter, found_filter.out_void()));
  EXPECT_EQ(crossbar.get(), found_filter.get());

  Held<IPin> capture(FirstPin(card.get(), PINDIR_OUTPUT));
  ASSERT_EQ(S_OK, graph->ConnectDirect(capture.get(), sink->InputPin(), nullptr));
  const FILTER_STATE steps[] = {State_Paused, State_Running, State_Paused, State_Running, State_Stopped};
  for (FILTER_STATE step : steps) {
    const HRESULT hr = step == State_Paused ? control->Pause() : step == State_Running ? control->Run() : control->Stop();
    EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    FILTER_STATE state = State_Stopped;
    EXPECT_TRUE(SUCCEEDED(crossbar->GetState(0, &state)));
    EXPECT_EQ(step, state);
  }

  EXPECT_EQ(S_OK, graph->RemoveFilter(card.get()));
  EXPECT_EQ(std::vector<IBaseFilter*>{sink.get()}, FiltersOf(graph.get()));
  IFilterGraph* left = reinterpret_cast<IFilterGraph*>(1);
  EXPECT_EQ(L"", JoinedName(crossbar.get(), &left));
  EXPECT_EQ(nullptr, left);
  ASSERT_EQ(S_OK, graph->AddFilter(card.get(), L"Capture"));
  EXPECT_EQ(Sorted({crossbar.get(), card.get(), sink.get()}), Sorted(FiltersOf(graph.get())));
  EXPECT_EQ(S_OK, graph->RemoveFilter(crossbar.get()));
  EXPECT_EQ(S_OK, graph->RemoveFilter(card.get()));
  EXPECT_EQ(std::vector<IBaseFilter*>{sink.get()}, FiltersOf(graph.get()));
  // Released with the card in it: nothing of the card stays alive (checked by the fixture).
  ASSERT_EQ(S_OK, graph->AddFilter(card.get(), L"Capture"));
}

}  // namespace
}  // namespace q17_wine
