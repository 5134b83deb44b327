// The DirectShow capture module against the stand-in: building the graph (every Init result),
// tearing it down, capturing byte-checked frames from every simulated device and format,
// reconfiguring by the device rules, starting, stopping, and the daily-log lines.
#include "modules/video_capture/windows/video_capture_ds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "diagnostic_recorder.h"
#include "libyuv/convert.h"
#include "modules/video_capture/windows/platform_factories.h"
#include "pixel_format/video_type.h"
#include "q17_sim/test_pattern.h"
#include "severity_diagnostics.h"
#include "video_capture_ds_fixture.h"

namespace q17_test {
namespace {

using q17::CaptureModule;
using q17::RefPtr;
using q17::VideoCaptureCapability;
using q17::VideoType;
using q17_testing::CallCount;
using q17_testing::CallJournal;
using q17_testing::ClearFaults;
using q17_testing::Fault;
using q17_testing::InjectFault;
using q17_testing::InstallDevices;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The tests inject this result into Pause or Run to play a device that another application holds.
// The module answers -666 for it, while E_FAIL at the same calls gives -10 from Init and -7 from
// StartCapture. The cast is needed because the hex literal is too large for a signed 32-bit value:
// 2147943850 becomes -2147023446.
constexpr HRESULT kInUse = static_cast<HRESULT>(0x800705AA);
// Injected into the second ConnectDirect of the DV path, where the module writes a "busy" line of
// its own instead of the general refusal with its code.
constexpr HRESULT kBusy = static_cast<HRESULT>(0x80070004);

// The braces fill the record by position, so the order of the parameters has to stay that of the
// struct's fields. The interlace flag defaults to false, and the tests that depend on it pass true
// explicitly.
VideoCaptureCapability Cap(int width, int height, int fps, VideoType type, bool interlaced = false) {
  return VideoCaptureCapability{width, height, fps, type, interlaced};
}

// Used in traces and failure messages, because a failed SameCapability would otherwise print just
// false. The type is printed as a number, so values outside the enumeration can be shown too:
// Cap(-1, -1, -1, static_cast<VideoType>(-1), true) gives "-1x-1@-1 type -1 interlaced".
std::string Describe(const VideoCaptureCapability& c) {
  return std::to_string(c.width) + "x" + std::to_string(c.height) + "@" + std::to_string(c.fps) + " type " +
         std::to_string(static_cast<int>(c.type)) + (c.isInterlaced ? " interlaced" : "");
}

// Reads back the request as the module holds it after its rules have rewritten it, which may
// differ from what StartCapture was given. The record starts zeroed, and the check is an EXPECT
// because an ASSERT cannot be used in a function that returns a value.
VideoCaptureCapability Requested(CaptureModule* module) {
  VideoCaptureCapability out{};
  EXPECT_EQ(0, module->GetRequestedCapability(out));
  return out;
}

// Goes through the factory, so a failed Init shows up as an empty pointer and its code is lost;
// -666 is the exception, where the module is still handed out. Tests that need the exact code
// build a VideoCaptureDS themselves. The device has to be installed before this is called.
RefPtr<CaptureModule> Open(const DeviceDescription& device) {
  return q17::CreateVideoCaptureDS(UniqueIdOf(device).c_str());
}

// The device as the only one installed, opened.
RefPtr<CaptureModule> InstallAndOpen(const DeviceDescription& device) {
  InstallDevices({device});
  return Open(device);
}

// The "object.method" entries of the journal that start with prefix.
std::vector<std::string> JournalOf(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& entry : CallJournal()) {
    // Comparing with the prefix's length also copes with entries shorter than the prefix, which
    // simply compare unequal. The order of the calls is kept. Callers put the dot into the prefix,
    // as in "graph.", so that an object whose name merely starts the same way is not picked up.
    if (entry.compare(0, prefix.size(), prefix) == 0) out.push_back(entry);
  }
  return out;
}

// How many calls of object.method a clean Init of the device makes; the last of them is the
// capture module's own (the device information's discovery comes first).
int CallsOfCleanInit(const DeviceDescription& device, const std::string& object, const std::string& method) {
  // Starts from a clean record, so that the count read below covers this one open and nothing from
  // earlier steps of the test, and so that no fault still in force disturbs it.
  ClearFaults();
  {
    // The inner block destroys the module before the count is read, so calls made by the teardown
    // count as well. The result is therefore the number of Init's last call just for methods that
    // the teardown leaves alone, such as GetStreamCaps.
    RefPtr<CaptureModule> module = Open(device);
    EXPECT_TRUE(module);
  }
  // The count has to be taken before the second ClearFaults, which resets the records again. A
  // fault injected afterwards with this number then meets the same call in the next Open: with n
  // calls in a clean run, the first n - 1 belong to discovery and pass untouched.
  const int calls = CallCount(object, method);
  ClearFaults();
  return calls;
}

// One-mode devices streaming as fast as they are read, one per format the library captures.
DeviceDescription FormatDevice(PixelFormat format, int width, int height) {
  // The interval is in units of 100 nanoseconds: 10000000 / 333333 gives 30 frames per second. The
  // same value is the single entry of the mode's rate list, so 30 is the one rate these devices
  // offer.
  return FastDevice("format", "vid_4321&pid_0001", {MakeMode(format, width, height, 333333, {333333})});
}

// The capture module's own diagnostic messages, with their severities.
class ModuleDiagnostics : public SeverityDiagnostics {
 public:
  ModuleDiagnostics() : SeverityDiagnostics("video_capture_ds") {}
};

// Replaces every %ID% in the texts by the id.
std::vector<std::string> WithId(std::vector<std::string> texts, const std::string& id) {
  // The texts arrive by value, so the constant test parameters keep their markers and can be used
  // again.
  for (std::string& text : texts) {
    // The search goes on behind the inserted id and not at its start, so an id that itself held
    // the marker could not send the loop round for ever.
    for (size_t at = text.find("%ID%"); at != std::string::npos; at = text.find("%ID%", at + id.size())) {
      text.replace(at, 4, id);
    }
  }
  return texts;
}

// Compares the five fields one by one. These are also the fields StartCapture looks at when it
// decides between running the graph again and reconfiguring it, so a test that finds two records
// equal here knows that the second start would not reconfigure.
bool SameCapability(const VideoCaptureCapability& a, const VideoCaptureCapability& b) {
  return a.width == b.width && a.height == b.height && a.fps == b.fps && a.type == b.type &&
         a.isInterlaced == b.isInterlaced;
}

// ---------------------------------------------------------------------------------------------
// Init results and the teardown that follows them.

struct InitCase {
  // Becomes the last part of the test's name through the generator at the instantiation, so it has
  // to be unique in the table and made of letters, digits or underscores.
  const char* name;
  std::vector<Fault> faults;
  int32_t result;
  // Calls the teardown makes after the failure (the stand-in's graph stops itself once more when
  // its last reference goes).
  int pauses, stops, removes;
  const char* last_log;  // the last daily-log line Init wrote (%ID%: the device id)
  std::vector<std::string> diagnostics;  // the module's own messages during Init
};

// GoogleTest finds this overload through the parameter's namespace and prints the case by its
// name; without it a failure would show the struct as a dump of bytes.
void PrintTo(const InitCase& c, std::ostream* os) { *os << c.name; }

class InitResultTest : public CaptureModuleTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(InitResultTest, AnswersItsCodeAndTheDestructorUndoesWhatWasBuilt) {
  const InitCase& c = GetParam();
  LoggingDirectory directory;
  const DeviceDescription device = InstalledDevice("usb_camera");
  // The faults go in before the module exists, because the first of them already strikes while
  // Init creates the device enumerator or the graph.
  for (const Fault& fault : c.faults) InjectFault(fault);

  ModuleDiagnostics diagnostics;
  // The object is made directly and not through the factory, since the factory hides the result
  // code and drops the module when Init fails. The count starts at 0, so AddRef makes it 1 and the
  // single Release below answers 0 and runs the destructor.
  q17::VideoCaptureDS* raw = new q17::ReferenceCounted<q17::VideoCaptureDS>();
  raw->AddRef();
  EXPECT_EQ(c.result, raw->Init(UniqueIdOf(device).c_str()));
  EXPECT_EQ(WithId(c.diagnostics, UniqueIdOf(device)), diagnostics.Take());
  // Init may have paused the graph itself, so the counts are taken here and subtracted after the
  // Release. In the Success case Init pauses once and the destructor once: the total is 2, and the
  // difference compared with the table is 1.
  const int pauses = CallCount("graph", "Pause");
  const int stops = CallCount("graph", "Stop");
  const int removes = CallCount("graph", "RemoveFilter");
  // This destroys the module, so raw must not be used below. The calls counted next are those of
  // the destructor and of the graph going away with it.
  EXPECT_EQ(0, raw->Release());
  EXPECT_EQ(c.pauses, CallCount("graph", "Pause") - pauses);
  EXPECT_EQ(c.stops, CallCount("graph", "Stop") - stops);
  EXPECT_EQ(c.removes, CallCount("graph", "RemoveFilter") - removes);

  std::vector<std::string> init_lines;
  for (const std::string& line : CaptureLogLines(directory)) {
    // The trailing space in the compared text limits the match to the function named Init. The
    // module's constructor and SetCameraOutput write to the same log, and their lines have to be
    // left out for the last line to be Init's own.
    if (line.compare(0, 5, "Init ") == 0) init_lines.push_back(line);
  }
  // An ASSERT, because back() on an empty vector is undefined.
  ASSERT_FALSE(init_lines.empty());
  std::string expected = c.last_log;
  const size_t id_at = expected.find("%ID%");
  if (id_at != std::string::npos) expected.replace(id_at, 4, UniqueIdOf(device));
  EXPECT_EQ(expected, init_lines.back());
}

// The result codes tell how far Init came, and the teardown counts follow from what the module
// held by then. Without a graph nothing is called; without the media control there is no Pause,
// just the graph's own Stop and one removal. A capture filter the graph refused is still removed,
// so removals follow the filters held, not those accepted. The log prints a result in hex and the
// diagnostics in signed decimal: 80004005 and -2147467259 are both E_FAIL. S_FALSE counts as a
// failure from ConnectDirect, but as success from Pause.
INSTANTIATE_TEST_SUITE_P(
    Faults, InitResultTest,
    ::testing::Values(
        InitCase{"Success", {}, 0, 1, 2, 2, "Init line 272: [Q17Capture]::Init: Capture Device end. uuid=%ID% ",
                 {"Info (video_capture_ds:272): Capture device '%ID%' initialized."}},
        InitCase{"NoDeviceEnumerator", {{"class:SystemDeviceEnum", "CoCreateInstance", E_FAIL}}, -1, 0, 0, 0,
                 "Init line 140: [Q17Capture]::Init: _dsInfo.Init() err.", {}},
        InitCase{"NoGraph", {{"class:FilterGraph", "CoCreateInstance", E_OUTOFMEMORY}}, -3, 0, 0, 0,
                 "Init line 162: [Q17Capture]::Init: Failed to create graph builder. hr=8007000E",
                 {"Info (video_capture_ds:162): Failed to create graph builder."}},
        InitCase{"NoMediaControl", {{"graph", "QueryInterface(IMediaControl)", E_NOINTERFACE}}, -4, 0, 1, 1,
                 "Init line 175: [Q17Capture]::Init: Failed to create media control builder. hr=80004002",
                 {"Info (video_capture_ds:175): Failed to create media control builder."}},
        InitCase{"CaptureFilterRefused", {{"graph", "AddFilter", E_FAIL, -1, 1}}, -5, 1, 2, 1,
                 "Init line 189: [Q17Capture]::Init: Failed to add the capture device to the graph. hr=80004005",
                 {"Info (video_capture_ds:189): Failed to add the capture device to the graph."}},
        InitCase{"SinkFilterRefused", {{"graph", "AddFilter", E_FAIL, -1, 2}}, -7, 1, 2, 2,
                 "Init line 216: [Q17Capture]::Init: Failed to add the send filter to the graph. hr=80004005",
                 {"Info (video_capture_ds:216): Failed to add the send filter to the graph."}},
        InitCase{"ConnectionRefused", {{"graph", "ConnectDirect", E_FAIL}}, -18, 1, 2, 2,
                 "Init line 238: [Q17Capture]::Init: SetCameraOutput() Failed. ret=-18 ",
                 {"Info (video_capture_ds:650): Failed to connect the Capture graph -2147467259"}},
        InitCase{"ConnectionAnswersFalse", {{"graph", "ConnectDirect", S_FALSE}}, -18, 1, 2, 2,
                 "Init line 238: [Q17Capture]::Init: SetCameraOutput() Failed. ret=-18 ",
                 {"Info (video_capture_ds:650): Failed to connect the Capture graph 1"}},
        InitCase{"PauseFails", {{"graph", "Pause", E_FAIL}}, -10, 1, 2, 2,
                 "Init line 266: [Q17Capture]::Init: Failed to Pause the Capture device. Is it already occupied. "
                 "hr=80004005",
                 {"Info (video_capture_ds:266): Failed to Pause the Capture device. Is it already occupied? -2147467259"}},
        InitCase{"PauseStillUnderWay", {{"graph", "Pause", S_FALSE, -1, 1}}, 0, 1, 2, 2,
                 "Init line 272: [Q17Capture]::Init: Capture Device end. uuid=%ID% ",
                 {"Info (video_capture_ds:272): Capture device '%ID%' initialized."}},
        InitCase{"DeviceInUse", {{"graph", "Pause", kInUse, -1, 1}}, -666, 1, 2, 2,
                 "Init line 255: [Q17Capture]::StartCapture: Failed to start the Capture .Camera occupied . "
                 "hr=800705AA",
                 {"Info (video_capture_ds:255): Camera occupied."}}),
    [](const ::testing::TestParamInfo<InitCase>& info) { return std::string(info.param.name); });

TEST_F(CaptureModuleTest, InitRefusesAnIdLongerThan1024BytesBeforeAnyGraphCall) {
  LoggingDirectory directory;
  // One byte over the limit of 1024, which itself is still allowed. The length is tested before
  // the device lookup and the graph, so the answer is -9 with no graph created at all.
  const std::string too_long(1025, 'x');
  q17::VideoCaptureDS* raw = new q17::ReferenceCounted<q17::VideoCaptureDS>();
  raw->AddRef();
  EXPECT_EQ(-9, raw->Init(too_long.c_str()));
  EXPECT_EQ(0, raw->Release());
  EXPECT_EQ(0, CallCount("class:FilterGraph", "CoCreateInstance"));
  EXPECT_THAT(JournalOf("graph."), IsEmpty());
  const std::vector<std::string> lines = CaptureLogLines(directory);
  // Three lines are the least this path writes: the constructor's, Init's begin line and the
  // refusal. The refusal is the last one, so the destructor adds nothing behind it.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ("Init line 131: [Q17Capture]::Init: deviceUniqueIdUTF8 len > 1024.", lines.back());

  // 1024 bytes pass the length test and fail only at the lookup.
  const std::string longest(1024, 'x');
  // The factory answers empty here too, so the log line is what tells the two failures apart: this
  // id gets past the length test and is turned down when no capture filter can be made for it.
  EXPECT_FALSE(q17::CreateVideoCaptureDS(longest.c_str()));
  EXPECT_THAT(CaptureLogLines(directory), Contains("Init line 149: [Q17Capture]::Init: Failed to create capture filter."));
}

TEST_F(CaptureModuleTest, NoMatchingDeviceOrNoCapturePinFailsWithoutGraphStateCalls) {
  ModuleDiagnostics diagnostics;
  EXPECT_FALSE(q17::CreateVideoCaptureDS("\\\\?\\usb#vid_dead&pid_beef"));
  EXPECT_EQ(0, CallCount("graph", "Pause") + CallCount("graph", "Stop") + CallCount("graph", "RemoveFilter"));
  // Take hands out the messages collected so far and starts afresh, which is why the second
  // ElementsAre below sees the message of the second Init alone.
  EXPECT_THAT(diagnostics.Take(), ElementsAre("Info (video_capture_ds:149): Failed to create capture filter."));

  DeviceDescription preview = FastDevice("preview", "vid_1111&pid_2222", {MakeMode(PixelFormat::YUY2, 640, 480)});
  // The device can be found and its filter created, but Init asks for a pin of the capture
  // category. The preview pin does not satisfy that, and the answer is -6.
  preview.pin_category = q17_testing::PinCategory::Preview;
  InstallDevices({preview});
  q17::VideoCaptureDS* raw = new q17::ReferenceCounted<q17::VideoCaptureDS>();
  raw->AddRef();
  EXPECT_EQ(-6, raw->Init(UniqueIdOf(preview).c_str()));
  EXPECT_THAT(diagnostics.Take(), ElementsAre("Info (video_capture_ds:200): Failed to get output capture pin"));
  raw->Release();
  // The capture filter was added; the destructor pauses, stops and removes it (and the graph
  // stops itself once more as it goes).
  EXPECT_EQ(1, CallCount("graph", "RemoveFilter"));
  EXPECT_EQ(1, CallCount("graph", "Pause"));
  EXPECT_EQ(2, CallCount("graph", "Stop"));
}

// The destructor pauses and stops the graph, then removes the sink filter before the capture
// filter (whose own JoinFilterGraph comes with the second removal); the last Stop is the
// graph's own as the module releases it.
TEST_F(CaptureModuleTest, DestructorPausesStopsAndRemovesSinkThenCaptureFilter) {
  const DeviceDescription device = InstalledDevice("usb_camera");
  RefPtr<CaptureModule> module = Open(device);
  ASSERT_TRUE(module);
  // Empties the journal as well, so the calls Init made, its own Pause among them, do not appear
  // in the order checked below.
  ClearFaults();
  // This is the one reference, so the destructor runs inside the reset and the journal is complete
  // when it returns.
  module.reset();
  std::vector<std::string> teardown;
  for (const std::string& entry : CallJournal()) {
    // The journal holds more calls than these, such as those on the pins. Picking four kinds of
    // entry keeps the check on their order relative to each other.
    if (entry == "graph.Pause" || entry == "graph.Stop" || entry == "graph.RemoveFilter" ||
        entry == "device:usb_camera.JoinFilterGraph") {
      teardown.push_back(entry);
    }
  }
  EXPECT_THAT(teardown, ElementsAre("graph.Pause", "graph.Stop", "graph.RemoveFilter", "graph.RemoveFilter",
                                    "device:usb_camera.JoinFilterGraph", "graph.Stop"));
}

TEST_F(CaptureModuleTest, ReferenceCountingOfTheFactoryModule) {
  RefPtr<CaptureModule> module = Open(InstalledDevice("usb_camera"));
  ASSERT_TRUE(module);
  // The factory returns the interface type, and the counting functions used here belong to the
  // wrapper. The cast also proves that the factory made the module in that wrapper.
  auto* counted = dynamic_cast<q17::ReferenceCounted<q17::VideoCaptureDS>*>(module.get());
  ASSERT_NE(nullptr, counted);
  EXPECT_TRUE(counted->HasSingleReference());
  counted->AddRef();
  EXPECT_FALSE(counted->HasSingleReference());
  // Release answers the number of references left. Starting from the factory's one, AddRef makes 2
  // and this Release leaves 1.
  EXPECT_EQ(1, counted->Release());
  EXPECT_TRUE(counted->HasSingleReference());
  // Hand the factory's reference over and drop it: the last Release destroys the module.
  counted->AddRef();
  module.reset();
  // The module owns the graph, so a living FilterGraph shows that the module outlived the reset:
  // the reference taken just before still holds it. The Release below brings the count from 1 to
  // 0, the graph goes too, and counted must not be used after that.
  EXPECT_EQ(1, q17_testing::LiveObjectCount("FilterGraph"));
  EXPECT_EQ(0, counted->Release());
  EXPECT_EQ(0, q17_testing::LiveObjectCount("FilterGraph"));
}

TEST_F(CaptureModuleTest, FactoryHandsOutAnOccupiedDeviceAndRefusesANullId) {
  {
    // The log directory exists only within this block, so the empty listing belongs to the call
    // with the null id and to nothing else.
    LoggingDirectory directory;
    EXPECT_FALSE(q17::CreateVideoCaptureDS(nullptr));
    // No module was made: not even its constructor's line was written.
    EXPECT_EQ("", directory.ListFiles());
  }

  DeviceDescription busy = InstalledDevice("usb_camera");
  // The description is a copy, so setting the flag changes nothing until the devices are installed
  // again with it. The module is opened after that, so that Init already meets the occupied
  // device.
  busy.in_use = true;
  InstallDevices({busy});
  RefPtr<CaptureModule> module = Open(busy);
  ASSERT_TRUE(module) << "a device in use is still handed out";
  // HD is off for good: a request for 640x360 stays at 640x360 instead of trying 1280x720.
  EXPECT_EQ(-666, module->StartCapture(Cap(640, 360, 30, VideoType::MJPEG)));
  EXPECT_TRUE(SameCapability(Cap(640, 360, 30, VideoType::MJPEG), Requested(module.get())))
      << Describe(Requested(module.get()));
}

// ---------------------------------------------------------------------------------------------
// Frames end to end: device -> sink pin -> IncomingFrame -> frame sink and data callback.

PixelFormat FormatOf(VideoType type) {
  // Picks the generator for the bytes of a delivered frame. DV needs no case because its frames
  // arrive decoded as YUY2. Any type not listed counts as MJPEG, so an unexpected one shows up as
  // a difference in bytes.
  switch (type) {
    case VideoType::YUY2: return PixelFormat::YUY2;
    case VideoType::UYVY: return PixelFormat::UYVY;
    case VideoType::I420: return PixelFormat::I420;
    case VideoType::RGB24: return PixelFormat::RGB24;
    default: return PixelFormat::MJPEG;
  }
}

// The raw bytes are the device's frame of that index; the converted frame is their conversion.
void ExpectFramesMatch(const std::vector<RawFrame>& raw, const std::vector<ConvertedFrame>& converted,
                       PixelFormat source, int width, int height) {
  // A failed ASSERT leaves this helper but not the test that called it, since it returns from the
  // function it stands in.
  ASSERT_FALSE(raw.empty());
  ASSERT_EQ(raw.size(), converted.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    const RawFrame& frame = raw[i];
    // The index is read out of the frame itself, so the check does not need consecutive frames: if
    // the device skipped from 4 to 7, the third one is compared with frame 7. What counts is that
    // each frame is complete and unchanged.
    const uint64_t index = q17sim::ReadFrameIndex(frame.bytes.data(), frame.bytes.size());
    const std::vector<uint8_t> expected = q17sim::ExpectedFrame(source, width, height, index);
    EXPECT_TRUE(frame.bytes == expected) << "frame " << i << " differs from the device's frame " << index;
    // With each frame the module passes on its size and type, while the capture time, the rate and
    // the interlace flag stay at zero or false.
    EXPECT_EQ(0, frame.capture_time);
    EXPECT_EQ(0, frame.capability.fps);
    EXPECT_FALSE(frame.capability.isInterlaced);

    const ConvertedFrame& picture = converted[i];
    // These are ASSERTs because the planes below are sized from the expected width and height, and
    // comparing them with a picture of another size would say nothing useful.
    ASSERT_EQ(width, picture.width);
    ASSERT_EQ(height, picture.height);
    // Chroma planes have half the size, rounded up, so that an odd last column or row still has a
    // sample: a width of 5 gives 3, a width of 320 gives 160.
    const int chroma_width = (width + 1) / 2, chroma_height = (height + 1) / 2;
    std::vector<uint8_t> y(static_cast<size_t>(width) * height), u(static_cast<size_t>(chroma_width) * chroma_height),
        v(u.size());
    // The raw bytes are converted a second time here and compared with what the module delivered
    // to the frame sink. The source height is the one from the frame, which is negative for
    // bottom-up RGB; libyuv then turns the picture over. The cropped size stays positive. The
    // strides equal the plane widths, so the expected planes have no padding.
    ASSERT_EQ(0, libyuv::ConvertToI420(frame.bytes.data(), frame.bytes.size(), y.data(), width, u.data(), chroma_width,
                                       v.data(), chroma_width, 0, 0, width, frame.capability.height, width, height,
                                       libyuv::kRotate0, q17::VideoTypeToFourCC(frame.capability.type)));
    EXPECT_TRUE(picture.y == y && picture.u == u && picture.v == v) << "converted frame " << i;
  }
}

struct FormatCase {
  const char* name;
  PixelFormat format;
  int width, height;
  // What the test asks of StartCapture. For DV this is YUY2, because the decoder sits between the
  // device and the sink and the compressed format is not what arrives.
  VideoCaptureCapability request;
  VideoType delivered;   // the type frames carry
  int delivered_height;  // negative for bottom-up RGB rows
  PixelFormat bytes;     // what the raw bytes are (DV arrives decoded)
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class FormatTest : public CaptureModuleTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTest, FramesArriveByteForByteAndConverted) {
  const FormatCase& c = GetParam();
  const DeviceDescription device = FormatDevice(c.format, c.width, c.height);
  InstallDevices({device});
  // Declared outside the block, so it outlives the module, which holds a pointer to it and a
  // callback into it.
  FrameCollector collector;
  {
    RefPtr<CaptureModule> module = Open(device);
    ASSERT_TRUE(module);
    // Both receivers are registered before the start, so each frame reaches both of them and the
    // two lists have the same length when they are compared.
    module->RegisterCaptureDataCallback(&collector);
    module->RegisterCaptureDataCallbackFun(collector.Callback());
    ASSERT_EQ(0, module->StartCapture(c.request));
    ASSERT_TRUE(collector.WaitForFrames(3, 20000));
    ASSERT_EQ(0, module->StopCapture());
  }
  // Read after the module has stopped and gone, so no frame can be added between taking the raw
  // list and taking the converted one.
  const std::vector<RawFrame> raw = collector.Raw();
  ASSERT_FALSE(raw.empty());
  EXPECT_EQ(c.delivered, raw[0].capability.type);
  EXPECT_EQ(c.width, raw[0].capability.width);
  EXPECT_EQ(c.delivered_height, raw[0].capability.height);
  ExpectFramesMatch(raw, collector.Converted(), c.bytes, c.width, c.height);
  EXPECT_GE(collector.SinkCount(), 3);
}

// RGB24 is the one case whose delivered height is negative: 240 rows stored from the bottom up
// arrive as -240. The DV case uses 720x480 and expects YUY2 both as the type and as the raw bytes.
INSTANTIATE_TEST_SUITE_P(
    EveryFormat, FormatTest,
    ::testing::Values(
        FormatCase{"YUY2", PixelFormat::YUY2, 320, 240, Cap(320, 240, 30, VideoType::YUY2), VideoType::YUY2, 240,
                   PixelFormat::YUY2},
        FormatCase{"UYVY", PixelFormat::UYVY, 320, 240, Cap(320, 240, 30, VideoType::UYVY), VideoType::UYVY, 240,
                   PixelFormat::UYVY},
        FormatCase{"I420", PixelFormat::I420, 320, 240, Cap(320, 240, 30, VideoType::I420), VideoType::I420, 240,
                   PixelFormat::I420},
        FormatCase{"RGB24", PixelFormat::RGB24, 320, 240, Cap(320, 240, 30, VideoType::RGB24), VideoType::RGB24,
                   -240, PixelFormat::RGB24},
        FormatCase{"MJPEG", PixelFormat::MJPEG, 320, 240, Cap(320, 240, 30, VideoType::MJPEG), VideoType::MJPEG, 240,
                   PixelFormat::MJPEG},
        FormatCase{"DV", PixelFormat::DVSD, 720, 480, Cap(720, 480, 30, VideoType::YUY2), VideoType::YUY2, 480,
                   PixelFormat::YUY2}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// An RGB24 device pads every row to a multiple of four bytes: a width whose rows carry padding
// (962 pixels: 11,552 bytes a 962x4 frame, 11,544 if rows were packed) is refused at the
// connection instead of being read misaligned; a width without padding captures byte for byte.
TEST_F(CaptureModuleTest, Rgb24ModesWithPaddedRowsAreRefused) {
  const DeviceDescription device =
      FastDevice("rgb", "vid_4321&pid_0002",
                 {MakeMode(PixelFormat::RGB24, 640, 480, 333333, {333333}),
                  MakeMode(PixelFormat::RGB24, 962, 4, 333333, {333333}),
                  MakeMode(PixelFormat::RGB24, 964, 4, 333333, {333333})});
  RefPtr<CaptureModule> module = InstallAndOpen(device);
  ASSERT_TRUE(module);
  FrameCollector collector;
  module->RegisterCaptureDataCallback(&collector);
  module->RegisterCaptureDataCallbackFun(collector.Callback());
  // A row of 962 pixels has 2886 bytes and is padded to 2888, hence the refusal. The code is that
  // of a failed connection, the same one Init gives when ConnectDirect fails.
  EXPECT_EQ(-18, module->StartCapture(Cap(962, 4, 30, VideoType::RGB24)));
  EXPECT_FALSE(module->CaptureStarted());
  // The refused start has left the graph disconnected, and this one connects it again on the same
  // module. A row of 964 pixels takes 2892 bytes, already a multiple of four, so the frame is 2892
  // * 4 = 11,568 bytes.
  ASSERT_EQ(0, module->StartCapture(Cap(964, 4, 30, VideoType::RGB24)));
  ASSERT_TRUE(collector.WaitForFrames(3, 20000));
  ASSERT_EQ(0, module->StopCapture());
  const std::vector<RawFrame> raw = collector.Raw();
  ASSERT_FALSE(raw.empty());
  EXPECT_EQ(964u * 4 * 3, raw[0].bytes.size());
  ExpectFramesMatch(raw, collector.Converted(), PixelFormat::RGB24, 964, 4);
}

// Every device of the default set, opened by its unique id, delivers its frames.
TEST_F(CaptureModuleTest, EveryDefaultDeviceCapturesByItsUniqueId) {
  struct Row {
    const char* key;
    VideoCaptureCapability request;
  };
  // Each request names a size and type its device can deliver. The DV camcorder is asked for the
  // decoded type, and the capture card's request carries the interlace flag.
  const Row rows[] = {{"usb_camera", Cap(640, 480, 30, VideoType::YUY2)},
                      {"virtual_camera", Cap(640, 480, 30, VideoType::RGB24)},
                      {"dv_camcorder", Cap(720, 480, 30, VideoType::YUY2)},
                      {"capture_card", Cap(720, 480, 30, VideoType::UYVY, true)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    const DeviceDescription device = InstalledDevice(row.key);
    // A collector for each device, outside the module's block for the sake of its lifetime.
    // Sharing one would mix frames of different sizes into a single comparison.
    FrameCollector collector;
    {
      RefPtr<CaptureModule> module = Open(device);
      ASSERT_TRUE(module);
      EXPECT_STREQ(UniqueIdOf(device).c_str(), module->CurrentDeviceId());
      module->RegisterCaptureDataCallback(&collector);
      module->RegisterCaptureDataCallbackFun(collector.Callback());
      ASSERT_EQ(0, module->StartCapture(row.request));
      EXPECT_TRUE(module->CaptureStarted());
      ASSERT_TRUE(collector.WaitForFrames(2, 20000));
      ASSERT_EQ(0, module->StopCapture());
      EXPECT_FALSE(module->CaptureStarted());
    }
    const std::vector<RawFrame> raw = collector.Raw();
    ASSERT_FALSE(raw.empty());
    const VideoCaptureCapability& delivered = raw[0].capability;
    // The type and size come from the first frame rather than from the request, since the module
    // picks the nearest mode. Bottom-up RGB24 carries a negative height, and the generator wants
    // the plain number of rows.
    ExpectFramesMatch(raw, collector.Converted(), FormatOf(delivered.type), delivered.width,
                      delivered.height < 0 ? -delivered.height : delivered.height);
  }
}

// A sample that changes the media type carries its new size to the module; one the sink pin
// cannot take is refused with an abort event, and nothing of it is delivered.
TEST_F(CaptureModuleTest, MediaTypeChangeInsideTheStream) {
  const DeviceDescription device =
      FastDevice("changing", "vid_2222&pid_4444",
                 {MakeMode(PixelFormat::YUY2, 320, 240, 333333, {333333}), MakeMode(PixelFormat::YUY2, 160, 120)});
  FrameCollector collector;
  // Frames arrive on the stream's thread while the test polls from its own, so the list of small
  // frames is guarded by this lock on both sides.
  std::mutex mutex;
  std::vector<RawFrame> small;
  collector.OnData([&](const RawFrame& frame) {
    std::lock_guard<std::mutex> hold(mutex);
    // Keeps at most four frames of the new size. The device streams as fast as it is read, and
    // without a bound the list would grow for as long as the test waits.
    if (frame.capability.width == 160 && small.size() < 4) small.push_back(frame);
  });
  RefPtr<CaptureModule> module = InstallAndOpen(device);
  ASSERT_TRUE(module);
  module->RegisterCaptureDataCallbackFun(collector.Callback());
  ASSERT_EQ(0, module->StartCapture(Cap(320, 240, 30, VideoType::YUY2)));
  // Waits for a frame in the first size, so that the change scheduled next falls inside a running
  // stream and not into its start.
  ASSERT_TRUE(collector.WaitForFrames(1, 20000));
  q17_testing::ScheduleFormatChange(device.key, MakeMode(PixelFormat::YUY2, 160, 120));
  // One time limit for both waiting loops below: whatever the first uses up is no longer there for
  // the second. Each loop ends as soon as its condition holds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Returns a copy made under the lock, so the test can look through it while the callback goes on
  // adding frames.
  const auto small_frames = [&] {
    std::lock_guard<std::mutex> hold(mutex);
    return small;
  };
  while (small_frames().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::vector<RawFrame> changed = small_frames();
  ASSERT_FALSE(changed.empty()) << "no frame in the changed size";
  for (const RawFrame& frame : changed) {
    EXPECT_EQ(120, frame.capability.height);
    EXPECT_TRUE(frame.bytes == q17sim::ExpectedFrame(PixelFormat::YUY2, 160, 120,
                                                     q17sim::ReadFrameIndex(frame.bytes.data(), frame.bytes.size())));
  }

  // NV12 is no type the pin takes.
  q17_testing::ClearRecords();
  q17_testing::ScheduleFormatChange(device.key, MakeMode(PixelFormat::NV12, 160, 120));
  bool aborted = false;
  while (!aborted && std::chrono::steady_clock::now() < deadline) {
    for (const q17_testing::GraphNotification& event : q17_testing::GraphNotifications()) {
      // Both the event code and its first parameter are checked, so an abort for another reason
      // does not pass as the refusal of the media type.
      aborted = aborted || (event.code == EC_ERRORABORT && event.param1 == VFW_E_TYPE_NOT_ACCEPTED);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(aborted);
  // Taken after the abort has been seen. If frames were still getting through, the device's pace
  // would raise the count well within the wait that follows.
  const long long delivered = collector.DataCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(delivered, collector.DataCount());
  EXPECT_EQ(0, module->StopCapture());
}

// ---------------------------------------------------------------------------------------------
// Starting, reconfiguring and stopping.

DeviceDescription TwoSizeDevice(const std::string& key = "two_sizes", const std::string& path = "vid_2222&pid_3333") {
  // Both modes share format and rate, so the size alone decides which one a request gets. That is
  // what lets the tests below force a reconfiguration by changing the width and height.
  return FastDevice(key, path,
                    {MakeMode(PixelFormat::YUY2, 320, 240, 333333, {333333}),
                     MakeMode(PixelFormat::YUY2, 160, 120, 333333, {333333})});
}

TEST_F(CaptureModuleTest, StartReconfiguresOnlyForADifferingCapability) {
  const DeviceDescription device = TwoSizeDevice();
  RefPtr<CaptureModule> module = InstallAndOpen(device);
  ASSERT_TRUE(module);
  FrameCollector collector;
  module->RegisterCaptureDataCallbackFun(collector.Callback());

  ASSERT_EQ(0, module->StartCapture(Cap(160, 120, 30, VideoType::YUY2)));
  // A reconfiguration disconnects two pins, the capture filter's output and the sink's input, and
  // Init disconnects none. That is why the total is 2 here and 4 after the next reconfiguration.
  // With a DV decoder in the graph it would be more.
  EXPECT_EQ(2, CallCount("graph", "Disconnect"));
  ASSERT_TRUE(collector.WaitForFrames(1, 20000));
  EXPECT_EQ(160, collector.Raw().back().capability.width);
  ASSERT_EQ(0, module->StopCapture());

  // All five fields equal: the graph only runs again.
  const int runs = CallCount("graph", "Run");
  ASSERT_EQ(0, module->StartCapture(Cap(160, 120, 30, VideoType::YUY2)));
  EXPECT_EQ(2, CallCount("graph", "Disconnect"));
  EXPECT_EQ(runs + 1, CallCount("graph", "Run"));
  ASSERT_EQ(0, module->StopCapture());

  // The interlace flag alone differs: a reconfiguration.
  ASSERT_EQ(0, module->StartCapture(Cap(160, 120, 30, VideoType::YUY2, true)));
  EXPECT_EQ(4, CallCount("graph", "Disconnect"));
  EXPECT_TRUE(Requested(module.get()).isInterlaced);
  ASSERT_EQ(0, module->StopCapture());
}

TEST_F(CaptureModuleTest, StopNeverPausesAndAStoppedModuleDeliversNothing) {
  const DeviceDescription device = TwoSizeDevice();
  RefPtr<CaptureModule> module = InstallAndOpen(device);
  ASSERT_TRUE(module);
  FrameCollector collector;
  module->RegisterCaptureDataCallbackFun(collector.Callback());
  // Init has already paused the graph, so what counts is that the number stays the same over both
  // stops.
  const int pauses = CallCount("graph", "Pause");
  EXPECT_EQ(0, module->StopCapture());  // already stopped
  EXPECT_EQ(0, module->StopCapture());
  EXPECT_EQ(pauses, CallCount("graph", "Pause"));

  // Asks for exactly what the module already holds, so the graph is run as it is and no
  // reconfiguration comes in between.
  ASSERT_EQ(0, module->StartCapture(Requested(module.get())));
  ASSERT_TRUE(collector.WaitForFrames(1, 20000));
  // The refusal comes from the graph itself and for one call, so the graph goes on running. That
  // is why CaptureStarted still answers true below and why the last StopCapture succeeds.
  InjectFault({"graph", "Stop", E_FAIL, -1, 1});
  EXPECT_EQ(-8, module->StopCapture());
  // The graph still runs, but nothing more is delivered once StopCapture has returned.
  const long long seen = collector.DataCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(seen, collector.DataCount());
  EXPECT_TRUE(module->CaptureStarted());
  EXPECT_EQ(0, module->StopCapture());
}

TEST_F(CaptureModuleTest, RunFailuresAndTheHighDefinitionFlag) {
  const DeviceDescription device = InstalledDevice("usb_camera");
  {
    RefPtr<CaptureModule> module = Open(device);
    ASSERT_TRUE(module);
    // One call of Run answers that the device is in use. The module reports -666 but leaves high
    // definition on, unlike the same answer to Pause during Init, which turns it off.
    InjectFault({"graph", "Run", kInUse, -1, 1});
    EXPECT_EQ(-666, module->StartCapture(Cap(640, 480, 30, VideoType::MJPEG)));
    // HD kept: 640x360 is tried as 1280x720 (which the MJPEG modes offer at 30 frames per second).
    EXPECT_EQ(0, module->StartCapture(Cap(640, 360, 30, VideoType::MJPEG)));
    EXPECT_TRUE(SameCapability(Cap(1280, 720, 30, VideoType::MJPEG), Requested(module.get())))
        << Describe(Requested(module.get()));
    EXPECT_EQ(0, module->StopCapture());
  }
  {
    // A fresh module, because the high-definition setting belongs to the module object and the one
    // above has its own.
    RefPtr<CaptureModule> module = Open(device);
    ASSERT_TRUE(module);
    // A Run that fails for any other reason answers -7 and also turns high definition off, so the
    // next request for 640x360 keeps its size where the first module went to 1280x720.
    InjectFault({"graph", "Run", E_FAIL, -1, 1});
    EXPECT_EQ(-7, module->StartCapture(Cap(640, 480, 30, VideoType::MJPEG)));
    EXPECT_EQ(0, module->StartCapture(Cap(640, 360, 30, VideoType::MJPEG)));
    EXPECT_TRUE(SameCapability(Cap(640, 360, 30, VideoType::MJPEG), Requested(module.get())))
        << Describe(Requested(module.get()));
    // S_FALSE from Run is a success code, so the start answers 0. The request equals the
    // configured one, so the start goes straight to Run.
    InjectFault({"graph", "Run", S_FALSE, -1, 1});
    EXPECT_EQ(0, module->StartCapture(Cap(640, 360, 30, VideoType::MJPEG)));
    EXPECT_EQ(0, module->StopCapture());
  }
}

// ---------------------------------------------------------------------------------------------
// Recovery on the same module after a start or stop that failed. The stand-in's graph answers as
// Wine's does: a refused pause leaves it stopped with the sink paused, a refused stop leaves it
// stopped with the refusing device running, and a change to the state it is in reaches no
// filter.

// The two-size device, opened with a data callback; mode_ is one of its modes.
class RecoveryTest : public CaptureModuleTest {
 protected:
  void SetUp() override {
    CaptureModuleTest::SetUp();
    // Comes after the base class's SetUp, so the two-size device is what is installed when the
    // test opens its module.
    InstallDevices({device_});
  }
  void TearDown() override {
    // The module goes before the base class tears down, while the devices it uses and the
    // collector it calls still exist.
    module_.reset();
    CaptureModuleTest::TearDown();
  }
  void OpenModule() {
    module_ = Open(device_);
    // An ASSERT inside a helper leaves just the helper, so the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop when there is no module.
    ASSERT_TRUE(module_) << "a device in use is still handed out";
    module_->RegisterCaptureDataCallbackFun(collector_.Callback());
  }
  // Whether frames that arrive from now on reach the data callback.
  bool NewFramesArrive() { return collector_.WaitForFrames(collector_.DataCount() + 2, 20000); }
  // Starts in the mode, sees frames arrive and stops.
  void CaptureOnce(const VideoCaptureCapability& mode) {
    // Answering 0 is not enough for these tests, so the helper also wants frames after the start.
    // It leaves the module stopped, which lets the calls follow one another.
    ASSERT_EQ(0, module_->StartCapture(mode));
    EXPECT_TRUE(module_->CaptureStarted());
    EXPECT_TRUE(NewFramesArrive()) << "a start answered 0 without frames";
    ASSERT_EQ(0, module_->StopCapture());
  }

  const DeviceDescription device_ = TwoSizeDevice();
  // Built from device_, so it has to be declared after it: members are set up in the order of
  // their declaration. Faults on this object strike the device's filter, and the graph answers
  // according to what the filter does.
  const std::string object_ = "device:" + device_.key;
  const VideoCaptureCapability mode_ = Cap(160, 120, 30, VideoType::YUY2);
  const VideoCaptureCapability other_mode_ = Cap(320, 240, 30, VideoType::YUY2);
  // Declared before the module, so it is destroyed after it. The module holds a callback into this
  // object.
  FrameCollector collector_;
  RefPtr<CaptureModule> module_;
};

// A device held by another application answers 0x800705AA to Pause and Run: the module opens,
// every start answers -666 whatever mode it asks for, and once the device is released the next
// start on the same module captures, in the mode that failed and in another (high definition
// stays off, so both are asked as 640x360: the device's nearest mode).
TEST_F(RecoveryTest, AnOccupiedDeviceCapturesOnTheSameModuleOnceReleased) {
  // Given without a call number, these two faults answer each Pause and Run until ClearFaults.
  // They are in place before the module opens, so Init's own Pause already meets them.
  InjectFault({object_, "Pause", kInUse});
  InjectFault({object_, "Run", kInUse});
  ASSERT_NO_FATAL_FAILURE(OpenModule());
  // The mode is asked for twice, then the other one. The repeat makes sure that a failed start in
  // the same mode is not taken for one that is already configured and running.
  for (const VideoCaptureCapability& mode : {mode_, mode_, other_mode_}) {
    SCOPED_TRACE(Describe(mode));
    EXPECT_EQ(-666, module_->StartCapture(mode));
    EXPECT_FALSE(module_->CaptureStarted());
  }
  EXPECT_EQ(0, collector_.DataCount());

  ClearFaults();  // the other application lets the device go
  ASSERT_NO_FATAL_FAILURE(CaptureOnce(other_mode_));
  ASSERT_NO_FATAL_FAILURE(CaptureOnce(mode_));
}

// A device that refuses to stop once: StopCapture answers -8; the next start in the same mode
// captures again (before, the graph counted itself stopped with the device still running, and
// the start answered 0 without a frame).
// While the device keeps refusing, a start answers -7 instead of a start without frames.
TEST_F(RecoveryTest, AFailedStopIsRecoveredByTheNextStartInTheSameMode) {
  ASSERT_NO_FATAL_FAILURE(OpenModule());
  ASSERT_EQ(0, module_->StartCapture(mode_));
  ASSERT_TRUE(NewFramesArrive());
  // One refusal by the device, not by the graph. The graph counts itself stopped afterwards while
  // the device's filter is still running, and this is the state the next start has to get out of.
  InjectFault({object_, "Stop", E_FAIL, -1, 1});
  EXPECT_EQ(-8, module_->StopCapture());
  ASSERT_NO_FATAL_FAILURE(CaptureOnce(mode_));

  ASSERT_EQ(0, module_->StartCapture(mode_));
  ASSERT_TRUE(NewFramesArrive());
  // Without a call number the refusal lasts until ClearFaults. The starts in the same mode and in
  // the other one both answer -7, so the failure is reported whether or not a reconfiguration is
  // asked for.
  InjectFault({object_, "Stop", E_FAIL});
  EXPECT_EQ(-8, module_->StopCapture());
  EXPECT_EQ(-7, module_->StartCapture(mode_));
  EXPECT_EQ(-7, module_->StartCapture(other_mode_));
  ClearFaults();
  ASSERT_NO_FATAL_FAILURE(CaptureOnce(mode_));
}

// A device that refuses to run once: -7, and the next start in the same mode captures.
TEST_F(RecoveryTest, AFailedRunIsRecoveredByTheNextStartInTheSameMode) {
  ASSERT_NO_FATAL_FAILURE(OpenModule());
  // Strikes one Run. The start after it asks for the same mode and must still bring frames, not
  // just the answer 0.
  InjectFault({object_, "Run", E_FAIL, -1, 1});
  EXPECT_EQ(-7, module_->StartCapture(mode_));
  ASSERT_NO_FATAL_FAILURE(CaptureOnce(mode_));
}

// A request that fails the output format (here the mode lookup, -12) is not the configured one:
// the same request tries again and fails again with its code, instead of running a
// disconnected graph. GetRequestedCapability answers the request as the rules left it.
TEST_F(RecoveryTest, AFailedOutputFormatIsTriedAgainByTheSameRequest) {
  ASSERT_NO_FATAL_FAILURE(OpenModule());
  // Sizes that fail the mode lookup: a height of zero, a negative height, the smallest 32-bit
  // number in all fields, and -1 in all fields. No size rule rewrites them, so each can be read
  // back unchanged.
  const VideoCaptureCapability requests[] = {
      Cap(160, 0, 30, VideoType::YUY2), Cap(160, -120, 30, VideoType::YUY2),
      Cap(INT32_MIN, INT32_MIN, INT32_MIN, static_cast<VideoType>(INT32_MIN)),
      Cap(-1, -1, -1, static_cast<VideoType>(-1), true)};
  for (const VideoCaptureCapability& request : requests) {
    SCOPED_TRACE(Describe(request));
    // The second attempt is the one that matters. If the failed request were kept as the
    // configured one, it would look unchanged, skip the output format and run a graph whose pins
    // are disconnected.
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_EQ(-12, module_->StartCapture(request)) << "attempt " << attempt;
      EXPECT_FALSE(module_->CaptureStarted());
    }
    EXPECT_TRUE(SameCapability(request, Requested(module_.get()))) << Describe(Requested(module_.get()));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(0, collector_.DataCount());
  ASSERT_NO_FATAL_FAILURE(CaptureOnce(mode_));
}

TEST_F(CaptureModuleTest, RulesRewriteTheRequestSoTheSameRequestReconfiguresAgain) {
  RefPtr<CaptureModule> module = Open(InstalledDevice("usb_camera"));
  ASSERT_TRUE(module);
  const VideoCaptureCapability standard = Cap(640, 360, 30, VideoType::MJPEG);
  ASSERT_EQ(0, module->StartCapture(standard));
  EXPECT_TRUE(SameCapability(Cap(1280, 720, 30, VideoType::MJPEG), Requested(module.get())));
  // The module now holds 1280x720, so the same 640x360 request differs from it and goes through
  // the rules once more. The two further disconnects below are the trace of that second
  // reconfiguration.
  const int disconnects = CallCount("graph", "Disconnect");
  ASSERT_EQ(0, module->StartCapture(standard));
  EXPECT_EQ(disconnects + 2, CallCount("graph", "Disconnect"));
  EXPECT_EQ(0, module->StopCapture());
}

// When the best match for 1280x720 is slower than asked for, 640x360 is looked up instead.
TEST_F(CaptureModuleTest, SlowHighDefinitionMatchFallsBackToStandardSize) {
  const DeviceDescription device =
      FastDevice("slow_hd", "vid_7777&pid_0003",
                 {MakeMode(PixelFormat::YUY2, 640, 360, 333333, {333333}),
                  MakeMode(PixelFormat::YUY2, 1280, 720, 666666, {666666})});
  RefPtr<CaptureModule> module = InstallAndOpen(device);
  ASSERT_TRUE(module);
  FrameCollector collector;
  module->RegisterCaptureDataCallbackFun(collector.Callback());
  ASSERT_EQ(0, module->StartCapture(Cap(640, 360, 30, VideoType::YUY2)));
  EXPECT_TRUE(SameCapability(Cap(640, 360, 30, VideoType::YUY2), Requested(module.get())));
  ASSERT_TRUE(collector.WaitForFrames(1, 20000));
  EXPECT_EQ(640, collector.Raw()[0].capability.width);
  EXPECT_EQ(0, module->StopCapture());
  // At 15 frames per second the 1280x720 mode is good enough.
  ASSERT_EQ(0, module->StartCapture(Cap(640, 360, 15, VideoType::YUY2)));
  EXPECT_TRUE(SameCapability(Cap(1280, 720, 15, VideoType::YUY2), Requested(module.get())));
  EXPECT_EQ(0, module->StopCapture());
}

TEST_F(CaptureModuleTest, CaptureStartedAsksTheGraph) {
  LoggingDirectory directory;
  ModuleDiagnostics diagnostics;
  const DeviceDescription device = TwoSizeDevice();
  RefPtr<CaptureModule> module = InstallAndOpen(device);
  ASSERT_TRUE(module);
  // Drops the messages of Init, so the list checked at the end starts with the first
  // CaptureStarted.
  diagnostics.Take();
  EXPECT_FALSE(module->CaptureStarted());  // paused live source: VFW_S_CANT_CUE, no failure line
  ASSERT_EQ(0, module->StartCapture(Requested(module.get())));
  EXPECT_TRUE(module->CaptureStarted());
  // The graph is running, but one GetState fails. The module then answers false and logs state 0,
  // so false from CaptureStarted means either not running or not known.
  InjectFault({"graph", "GetState", E_FAIL, -1, 1});
  EXPECT_FALSE(module->CaptureStarted());
  ASSERT_EQ(0, module->StopCapture());
  EXPECT_FALSE(module->CaptureStarted());

  std::vector<std::string> lines;
  for (const std::string& line : CaptureLogLines(directory)) {
    if (line.compare(0, 15, "CaptureStarted ") == 0) lines.push_back(line);
  }
  const std::string id = UniqueIdOf(device);
  const std::string begin = "CaptureStarted line 347: [Q17Capture]::CaptureStarted: begin. uuid = " + id;
  // Each of the four calls writes a begin and an end line, and the failed one a line more in
  // between. The states are DirectShow's: 1 is paused, 2 is running, 0 is stopped; 0 is also what
  // the failed query leaves.
  EXPECT_THAT(lines,
              ElementsAre(begin, "CaptureStarted line 359: [Q17Capture]::CaptureStarted: state=1, return=0 end. uuid = " + id,
                          begin, "CaptureStarted line 359: [Q17Capture]::CaptureStarted: state=2, return=1 end. uuid = " + id,
                          begin,
                          "CaptureStarted line 355: [Q17Capture]:CaptureStarted: Failed to get the CaptureStarted "
                          "status. hr=80004005 ",
                          "CaptureStarted line 359: [Q17Capture]::CaptureStarted: state=0, return=0 end. uuid = " + id,
                          begin, "CaptureStarted line 359: [Q17Capture]::CaptureStarted: state=0, return=0 end. uuid = " + id));
  std::vector<std::string> messages;
  for (const std::string& message : diagnostics.Take()) {
    // The start and the stop between the queries write messages too, so those of CaptureStarted
    // are picked out by the number they carry.
    if (message.find(":355)") != std::string::npos || message.find(":359)") != std::string::npos) {
      messages.push_back(message);
    }
  }
  EXPECT_THAT(messages, ElementsAre("Info (video_capture_ds:359): CaptureStarted 1",
                                    "Info (video_capture_ds:359): CaptureStarted 2",
                                    "Info (video_capture_ds:355): Failed to get the CaptureStarted status",
                                    "Info (video_capture_ds:359): CaptureStarted 0",
                                    "Info (video_capture_ds:359): CaptureStarted 0"));
}

TEST_F(CaptureModuleTest, DisconnectGraphAddsItsThreeAnswers) {
  LoggingDirectory directory;
  ModuleDiagnostics diagnostics;
  const DeviceDescription device = TwoSizeDevice();
  RefPtr<CaptureModule> module = InstallAndOpen(device);
  ASSERT_TRUE(module);
  diagnostics.Take();
  // Stop acts and answers S_FALSE; the sum is 1, the reconfiguration goes on regardless.
  InjectFault({"graph", "Stop", S_FALSE, -1, 1});
  EXPECT_EQ(0, module->StartCapture(Cap(160, 120, 30, VideoType::YUY2)));
  EXPECT_THAT(diagnostics.Take(),
              Contains("Error (video_capture_ds:692): Failed to Stop the Capture device for reconfiguration 1"));
  EXPECT_THAT(CaptureLogLines(directory),
              Contains("DisconnectGraph line 692: [Q17Capture]::DisconnectGraph: Failed to Stop the Capture device "
                       "for reconfiguration."));
  EXPECT_EQ(0, module->StopCapture());
}

TEST_F(CaptureModuleTest, GetRequestedCapabilityCopiesTheWholeRecord) {
  const DeviceDescription device = TwoSizeDevice();
  RefPtr<CaptureModule> module = InstallAndOpen(device);
  ASSERT_TRUE(module);
  // The default request, as the constructor sets it. Opening the device leaves it alone, although
  // neither mode is 640x480, because the matched width lies outside the band that would turn it
  // into 640x360.
  EXPECT_TRUE(SameCapability(Cap(640, 480, 30, VideoType::I420), Requested(module.get())));
  // The rate of 15 and the interlace flag come back as asked, though the device's mode says 30
  // frames per second. The module returns the request and not the mode it matched.
  ASSERT_EQ(0, module->StartCapture(Cap(160, 120, 15, VideoType::YUY2, true)));
  EXPECT_TRUE(SameCapability(Cap(160, 120, 15, VideoType::YUY2, true), Requested(module.get())));
  EXPECT_EQ(0, module->StopCapture());
}

// The crossbar question goes to the embedded device information, which uses the capture
// filter this module already holds instead of binding the device again.
TEST_F(CaptureModuleTest, CrossbarSearchUsesTheModulesOwnCaptureFilter) {
  const DeviceDescription card = InstalledDevice("capture_card");
  RefPtr<CaptureModule> module = Open(card);
  ASSERT_TRUE(module);
  // Opening the device binds it, so the count is taken after that. The same number after the
  // question proves that no further binding took place.
  const int binds = CallCount("moniker:capture_card", "BindToObject");
  const std::string id = UniqueIdOf(card);
  // The flag asks for the dialog to be shown as well, and the property frame call counted below is
  // the trace of it.
  EXPECT_EQ(1, module->CheckIfHasCrossbarBoxAndShow(id.c_str(), true, nullptr));
  EXPECT_EQ(binds, CallCount("moniker:capture_card", "BindToObject"));
  EXPECT_EQ(1u, q17_testing::PropertyFrameCalls().size());

  RefPtr<CaptureModule> camera = Open(InstalledDevice("usb_camera"));
  ASSERT_TRUE(camera);
  // A camera without a crossbar answers 0 and opens no dialog, so the total of property frames
  // stays at the card's one.
  EXPECT_EQ(0, camera->CheckIfHasCrossbarBoxAndShow(UniqueIdOf(InstalledDevice("usb_camera")).c_str(), true, nullptr));
  EXPECT_EQ(1u, q17_testing::PropertyFrameCalls().size());
}

// ---------------------------------------------------------------------------------------------
// The DV decoder path.

DeviceDescription DvDevice() { return FormatDevice(PixelFormat::DVSD, 720, 480); }

std::vector<std::string> LinesOf(const ScopedLogDirectory& directory, const std::string& function) {
  std::vector<std::string> out;
  for (const std::string& line : CaptureLogLines(directory)) {
    // The space added to the name keeps a function whose name is merely a beginning of another
    // from matching, and the length compared is one more than the name for the same reason.
    if (line.compare(0, function.size() + 1, function + " ") == 0) out.push_back(line);
  }
  return out;
}

TEST_F(CaptureModuleTest, SecondDvConnectionReusesTheDecoder) {
  LoggingDirectory directory;
  const DeviceDescription device = DvDevice();
  InstallDevices({device});
  FrameCollector collector;
  {
    RefPtr<CaptureModule> module = Open(device);
    ASSERT_TRUE(module);
    // The decoder is created while Init connects the graph. The count still being 1 after the
    // start below means that the reconfiguration took the same decoder again.
    EXPECT_EQ(1, CallCount("class:DVVideoCodec", "CoCreateInstance"));
    module->RegisterCaptureDataCallbackFun(collector.Callback());
    // Differs from the request left by Init, so the graph is taken apart and connected a second
    // time, which is the connection this test is about.
    ASSERT_EQ(0, module->StartCapture(Cap(720, 480, 15, VideoType::YUY2)));
    EXPECT_EQ(1, CallCount("class:DVVideoCodec", "CoCreateInstance"));
    ASSERT_TRUE(collector.WaitForFrames(2, 20000));
    EXPECT_EQ(0, module->StopCapture());
  }
  const std::string id = UniqueIdOf(device);
  // The line about creating the decoder stands in the first connection and is absent from the
  // second, which has just its begin and end.
  EXPECT_THAT(LinesOf(directory, "ConnectDVCamera"),
              ElementsAre("ConnectDVCamera line 703: [Q17Capture]::ConnectDVCamera: begin. uuid = " + id,
                          "ConnectDVCamera line 710: [Q17Capture]::DisconnectGraph: CoCreateInstance(CLSID_DVVideoCodec, "
                          "NULL, CLSCTX_INPROC, IID_IBaseFilter, (void**)&_dvFilter) success.\r\n ",
                          "ConnectDVCamera line 773: [Q17Capture]::ConnectDVCamera: end. uuid = " + id,
                          "ConnectDVCamera line 703: [Q17Capture]::ConnectDVCamera: begin. uuid = " + id,
                          "ConnectDVCamera line 773: [Q17Capture]::ConnectDVCamera: end. uuid = " + id));
  // One call in the whole session, made by the reconfiguration. With the decoder in the graph four
  // pins are disconnected: the capture output, the sink input and both of the decoder's own.
  EXPECT_THAT(LinesOf(directory, "DisconnectGraph"),
              ElementsAre("DisconnectGraph line 661: [Q17Capture]::DisconnectGraph: begin. uuid = " + id,
                          "DisconnectGraph line 664: [Q17Capture]::DisconnectGraph: _mediaControl->Stop() success.",
                          "DisconnectGraph line 668: [Q17Capture]::DisconnectGraph: "
                          "_graphBuilder->Disconnect(_outputCapturePin) success.",
                          "DisconnectGraph line 672: [Q17Capture]::DisconnectGraph: "
                          "_graphBuilder->Disconnect(_inputSendPin) success.",
                          "DisconnectGraph line 677: [Q17Capture]::DisconnectGraph: _dvFilter release begin.",
                          "DisconnectGraph line 681: [Q17Capture]::DisconnectGraph: "
                          "_graphBuilder->Disconnect(_inputDvPin) success.",
                          "DisconnectGraph line 685: [Q17Capture]::DisconnectGraph: "
                          "_graphBuilder->Disconnect(_outputDvPin) success.",
                          "DisconnectGraph line 696: [Q17Capture]::DisconnectGraph: end. uuid = " + id));
  for (const RawFrame& frame : collector.Raw()) {
    EXPECT_TRUE(frame.bytes == q17sim::ExpectedFrame(PixelFormat::YUY2, 720, 480,
                                                     q17sim::ReadFrameIndex(frame.bytes.data(), frame.bytes.size())));
  }
}

struct DvFailureCase {
  const char* name;
  Fault fault;
  std::vector<std::string> lines;  // ConnectDVCamera's lines after 703 and 710
  // The hex text as it stands in the log. The test also turns it into the signed number that the
  // diagnostic message shows, so the two forms cannot drift apart.
  const char* connect_value;       // the -18 line's value
  // ConnectDVCamera's message, after the width band's (the 720-wide mode) and before
  // SetCameraOutput's -18 message.
  const char* diagnostic;
};

void PrintTo(const DvFailureCase& c, std::ostream* os) { *os << c.name; }

class DvFailureTest : public CaptureModuleTest, public ::testing::WithParamInterface<DvFailureCase> {};

TEST_P(DvFailureTest, AFailedDvConnectionFailsTheOutputFormat) {
  const DvFailureCase& c = GetParam();
  LoggingDirectory directory;
  DiagnosticRecorder diagnostics;
  const DeviceDescription device = DvDevice();
  InstallDevices({device});
  InjectFault(c.fault);
  ModuleDiagnostics module_diagnostics;
  EXPECT_FALSE(Open(device));
  // The hex text is read as an unsigned number and reinterpreted as signed: "FFFFFFF7" becomes -9
  // and "FFFFFFF6" becomes -10. The two missing decoder pins are thus reported with small codes of
  // the module's own, and the other failures with the HRESULT of the call.
  EXPECT_THAT(module_diagnostics.Take(),
              ElementsAre("Info (video_capture_ds:496): GetBestMatchedCapability switch from 720X480 to 640x360.",
                          std::string("Info (video_capture_ds:") + c.diagnostic,
                          "Info (video_capture_ds:650): Failed to connect the Capture graph " +
                              std::to_string(static_cast<int32_t>(std::stoul(c.connect_value, nullptr, 16)))));
  std::vector<std::string> lines = LinesOf(directory, "ConnectDVCamera");
  ASSERT_GE(lines.size(), 1u);
  lines.erase(lines.begin());
  // The line about a created decoder is there whenever the creation worked, which is all cases but
  // NoDecoder. It is removed if present, so that the table lists just what follows.
  if (!lines.empty() && lines[0].find("line 710") != std::string::npos) lines.erase(lines.begin());
  std::vector<std::string> expected = c.lines;
  for (std::string& line : expected) {
    // The device id is known when the test runs and not when the table is written, so the table
    // holds a short marker for the closing line.
    if (line == "END") line = "ConnectDVCamera line 773: [Q17Capture]::ConnectDVCamera: end. uuid = " + UniqueIdOf(device);
  }
  EXPECT_EQ(expected, lines);
  EXPECT_THAT(CaptureLogLines(directory),
              Contains("SetCameraOutput line 650: [Q17Capture]::SetCameraOutput: Failed to connect the Capture graph. hr=" +
                       std::string(c.connect_value) + " "));
  EXPECT_THAT(CaptureLogLines(directory), Contains("Init line 238: [Q17Capture]::Init: SetCameraOutput() Failed. ret=-18 "));
}

// The call numbers follow the order in which the graph is built. The decoder is the third filter
// added, after the capture filter and the sink; the first direct connection runs from the capture
// pin to the decoder and the second from the decoder to the sink. A failure of that last
// connection still reaches the closing line, while the earlier ones return before it.
INSTANTIATE_TEST_SUITE_P(
    Faults, DvFailureTest,
    ::testing::Values(
        DvFailureCase{"NoDecoder",
                      {"class:DVVideoCodec", "CoCreateInstance", REGDB_E_CLASSNOTREG},
                      {"ConnectDVCamera line 716: [Q17Capture]::DisconnectGraph: Failed to create the dv decoder. "
                       "hr=80040154\r\n "},
                      "80040154",
                      "716): Failed to create the dv decoder: -2147221164"},
        DvFailureCase{"DecoderRefusedByTheGraph",
                      {"graph", "AddFilter", E_FAIL, -1, 3},
                      {"ConnectDVCamera line 725: [Q17Capture]::DisconnectGraph: Failed to add the dv decoder to the "
                       "graph. hr=80004005\r\n "},
                      "80004005",
                      "725): Failed to add the dv decoder to the graph: -2147467259"},
        DvFailureCase{"NoDecoderInputPin",
                      {"dv_decoder", "EnumPins:Input", E_FAIL},
                      {"ConnectDVCamera line 733: [Q17Capture]::DisconnectGraph: Failed to get input pin from DV "
                       "decoder.\r\n "},
                      "FFFFFFF7",
                      "733): Failed to get input pin from DV decoder"},
        DvFailureCase{"NoDecoderOutputPin",
                      {"dv_decoder", "EnumPins:Output", E_FAIL},
                      {"ConnectDVCamera line 741: [Q17Capture]::DisconnectGraph: Failed to get output pin from DV "
                       "decoder.\r\n "},
                      "FFFFFFF6",
                      "741): Failed to get output pin from DV decoder"},
        DvFailureCase{"CaptureToDecoderRefused",
                      {"graph", "ConnectDirect", E_FAIL, -1, 1},
                      {"ConnectDVCamera line 752: [Q17Capture]::DisconnectGraph: Failed to connect capture device to "
                       "the dv devoder. hr=80004005\r\n "},
                      "80004005",
                      "752): Failed to connect capture device to the dv devoder: -2147467259"},
        DvFailureCase{"DecoderToSinkBusy",
                      {"graph", "ConnectDirect", kBusy, -1, 2},
                      {"ConnectDVCamera line 762: [Q17Capture]::DisconnectGraph: Failed to connect the capture device, "
                       "busy.\r\n ",
                       "END"},
                      "80070004",
                      "762): Failed to connect the capture device, busy"},
        DvFailureCase{"DecoderToSinkRefused",
                      {"graph", "ConnectDirect", E_FAIL, -1, 2},
                      {"ConnectDVCamera line 769: [Q17Capture]::DisconnectGraph: Failed to connect capture device to "
                       "the send graph. hr=80004005\r\n ",
                       "END"},
                      "80004005",
                      "769): Failed to connect capture device to the send graph: -2147467259"}),
    [](const ::testing::TestParamInfo<DvFailureCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The stream format: what the device hands out is outside input.

// The mode is read into a capabilities block as long as the driver reports (AddressSanitizer
// sees a write past a shorter one).
TEST_F(CaptureModuleTest, TheModeIsReadIntoTheCapabilitiesBlockTheDriverReports) {
  LoggingDirectory directory;
  DeviceDescription device = FormatDevice(PixelFormat::YUY2, 320, 240);
  // Larger than the VIDEO_STREAM_CONFIG_CAPS structure, so a block of that structure's size on the
  // caller's side would be overrun.
  device.caps_block_size = 4096;
  InstallDevices({device});
  RefPtr<CaptureModule> module = Open(device);
  ASSERT_TRUE(module);
  EXPECT_THAT(LinesOf(directory, "SetCameraOutput"),
              Contains("SetCameraOutput line 588: [Q17Capture]::SetCameraOutput: streamConfig->GetStreamCaps(capability). "
                       "hr=00000000"));
}

TEST_F(CaptureModuleTest, StreamFormatFailures) {
  LoggingDirectory directory;
  ModuleDiagnostics diagnostics;
  const DeviceDescription device = FormatDevice(PixelFormat::YUY2, 320, 240);
  InstallDevices({device});
  const std::string object = "device:" + device.key;
  const auto last_lines = [&](size_t count) {
    const std::vector<std::string> lines = LinesOf(directory, "SetCameraOutput");
    // The smaller of the two numbers keeps the iterator from going in front of the beginning when
    // fewer lines exist than were asked for; the list is then compared as it is and the check
    // fails in the ordinary way.
    return std::vector<std::string>(lines.end() - std::min(count, lines.size()), lines.end());
  };

  // No stream configuration on the capture pin for the capture module (discovery had one).
  int n = CallsOfCleanInit(device, object, "QueryInterface(IAMStreamConfig)");
  // The number n selects the last call of a clean open, the capture module's own. An earlier one
  // would break the discovery, and Init would fail before it came to the output format.
  InjectFault({object, "QueryInterface(IAMStreamConfig)", E_NOINTERFACE, -1, n});
  EXPECT_FALSE(Open(device));
  EXPECT_THAT(last_lines(1), ElementsAre("SetCameraOutput line 569: [Q17Capture]::SetCameraOutput: Can't get the "
                                         "Capture format settings. hr=80004002 "));
  EXPECT_THAT(diagnostics.Take(), Contains("Info (video_capture_ds:569): Can't get the Capture format settings."));

  // Neither the mode nor the current format can be read.
  n = CallsOfCleanInit(device, object, "GetStreamCaps");
  // The mode fails at the module's own call, and the current format, given without a number, fails
  // whenever it is asked for. With neither left there is no format to set, and Init fails. The
  // helper has cleared the previous fault.
  InjectFault({object, "GetStreamCaps", E_FAIL, -1, n});
  InjectFault({object, "GetFormat", E_FAIL});
  EXPECT_FALSE(Open(device));
  EXPECT_THAT(last_lines(3),
              ElementsAre("SetCameraOutput line 588: [Q17Capture]::SetCameraOutput: streamConfig->GetStreamCaps(capability). "
                          "hr=80004005",
                          "SetCameraOutput line 594: [Q17Capture]::SetCameraOutput: streamConfig->GetFormat(pmt). hr=80004005",
                          "SetCameraOutput line 636: [Q17Capture]::SetCameraOutput: Failed to set capture device output "
                          "format. hr=80004005"));
  EXPECT_THAT(diagnostics.Take(), Contains("Info (video_capture_ds:636): Failed to set capture device output format"));

  // The mode answers S_FALSE with a type (freed), the current format is used instead.
  ClearFaults();
  // S_FALSE is a success code, but the module takes the mode only on S_OK. The number n still
  // fits, because the device is the same and ClearFaults has just started the count again.
  InjectFault({object, "GetStreamCaps", S_FALSE, -1, n});
  RefPtr<CaptureModule> module = Open(device);
  EXPECT_TRUE(module);
  EXPECT_THAT(last_lines(2),
              ElementsAre("SetCameraOutput line 622: [Q17Capture]::SetCameraOutput: streamConfig->SetFormat(pmt). hr=00000000",
                          "SetCameraOutput line 655: [Q17Capture]::SetCameraOutput: end. uuid = " + UniqueIdOf(device)));
  // The module goes before the next Open. An assignment would open the new one first and release
  // the old one after it, with two modules on one device in between.
  module.reset();

  // The current format answers a success code other than S_OK: no format set, connected directly.
  ClearFaults();
  InjectFault({object, "GetStreamCaps", E_FAIL, -1, n});
  // The module neither sets a format nor fails: it skips SetFormat and connects the pins with
  // whatever the device has. The count of SetFormat calls at zero confirms that.
  InjectFault({object, "GetFormat", S_FALSE});
  module = Open(device);
  EXPECT_TRUE(module);
  EXPECT_THAT(last_lines(3),
              ElementsAre("SetCameraOutput line 588: [Q17Capture]::SetCameraOutput: streamConfig->GetStreamCaps(capability). "
                          "hr=80004005",
                          "SetCameraOutput line 594: [Q17Capture]::SetCameraOutput: streamConfig->GetFormat(pmt). hr=00000001",
                          "SetCameraOutput line 655: [Q17Capture]::SetCameraOutput: end. uuid = " + UniqueIdOf(device)));
  EXPECT_EQ(0, CallCount(object, "SetFormat"));
  module.reset();

  // A device that refuses the format is still connected.
  ClearFaults();
  // The refusal shows in the log with its code, but the module goes on to the connection, and
  // opening succeeds.
  InjectFault({object, "SetFormat", E_INVALIDARG});
  module = Open(device);
  EXPECT_TRUE(module);
  EXPECT_THAT(last_lines(2),
              ElementsAre("SetCameraOutput line 622: [Q17Capture]::SetCameraOutput: streamConfig->SetFormat(pmt). hr=80070057",
                          "SetCameraOutput line 655: [Q17Capture]::SetCameraOutput: end. uuid = " + UniqueIdOf(device)));
}

// A media type whose format block is missing or ends before the frame interval is refused
// without a byte of it being read or written; the device's format is left alone.
TEST_F(CaptureModuleTest, FormatBlockTooShortForTheFrameIntervalIsRefused) {
  // In a VIDEOINFOHEADER the frame interval takes bytes 40 to 47, behind two rectangles of 16
  // bytes and two 4-byte fields. So 0 is no block at all, 8 ends inside the first rectangle, 40
  // ends just before the interval and 47 lacks its last byte; 48 would be the first size to hold
  // it.
  for (int block_size : {0, 8, 40, 47}) {
    SCOPED_TRACE(block_size);
    LoggingDirectory directory;
    // The current format (mode 0) is a faulty driver's type; mode 1 is what discovery finds.
    Mode faulty = MakeMode(PixelFormat::YUY2, 320, 240, 333333, {333333});
    faulty.format_block_size = block_size;
    const DeviceDescription device =
        FastDevice("short_block", "vid_8888&pid_0001", {faulty, MakeMode(PixelFormat::YUY2, 320, 240, 333333, {333333})});
    InstallDevices({device});
    const std::string object = "device:" + device.key;
    const int n = CallsOfCleanInit(device, object, "GetStreamCaps");
    // With the mode unreadable at the module's own call, the module falls back on the current
    // format, and that is the one with the short block.
    InjectFault({object, "GetStreamCaps", E_FAIL, -1, n});
    // Taken after the clean run of the helper and before the failing open, so an equal number
    // afterwards means the module did not try to set the faulty format.
    const int set_formats = CallCount(object, "SetFormat");
    EXPECT_FALSE(Open(device));
    EXPECT_EQ(set_formats, CallCount(object, "SetFormat"));
    EXPECT_THAT(LinesOf(directory, "SetCameraOutput"),
                Contains("SetCameraOutput line 636: [Q17Capture]::SetCameraOutput: Failed to set capture device output "
                         "format. hr=80040200"));
    ClearFaults();
  }
}

TEST_F(CaptureModuleTest, NoUsableModeFailsTheLookups) {
  LoggingDirectory directory;
  ModuleDiagnostics diagnostics;
  // Two devices without any mode, one of them with an id on the list of those without high
  // definition. They reach the lookup by different branches, which the codes tell apart: -12 for
  // the ordinary one and -11 for the listed one, whose rule message also comes first.
  const DeviceDescription plain = FastDevice("no_modes", "vid_9999&pid_0001", {});
  const DeviceDescription no_hd = FastDevice("no_modes_no_hd", "vid_0c45&pid_6340", {});
  InstallDevices({plain, no_hd});
  EXPECT_FALSE(Open(plain));
  EXPECT_THAT(diagnostics.Take(), ElementsAre("Error (video_capture_ds:479): GetBestMatchedCapability error."));
  EXPECT_THAT(LinesOf(directory, "Init"), Contains("Init line 238: [Q17Capture]::Init: SetCameraOutput() Failed. ret=-12 "));
  EXPECT_FALSE(Open(no_hd));
  EXPECT_THAT(diagnostics.Take(), ElementsAre("Info (video_capture_ds:422): device id: " + UniqueIdOf(no_hd) +
                                                  ", support HD:0",
                                              "Error (video_capture_ds:463): GetBestMatchedCapability error. "));
  EXPECT_THAT(LinesOf(directory, "Init"), Contains("Init line 238: [Q17Capture]::Init: SetCameraOutput() Failed. ret=-11 "));
}

// The requested frame rate reaches a device that keeps its rate: 5 frames per second asked of a
// 30 fps mode whose rate list allows 5 (the interval 10000000 / 5), then 30 again.
TEST_F(CaptureModuleTest, RequestedFrameRatePacesTheDevice) {
  DeviceDescription device =
      FastDevice("paced", "vid_6666&pid_0001", {MakeMode(PixelFormat::YUY2, 160, 120, 333333, {333333, 2000000})});
  // The other devices here stream as fast as they are read, and their frame count would say
  // nothing about the rate. This one waits between frames according to the format it was given.
  device.pacing = q17_testing::Pacing::FrameRate;
  InstallDevices({device});
  FrameCollector collector;
  RefPtr<CaptureModule> module = Open(device);
  ASSERT_TRUE(module);
  module->RegisterCaptureDataCallbackFun(collector.Callback());
  const auto frames_at = [&](int fps) {
    EXPECT_EQ(0, module->StartCapture(Cap(160, 120, fps, VideoType::YUY2)));
    // Waits for a first new frame before the second of counting begins, so the time the start
    // takes does not lower the count.
    EXPECT_TRUE(collector.WaitForFrames(collector.DataCount() + 1, 20000));
    const long long first = collector.DataCount();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long long count = collector.DataCount() - first;
    EXPECT_EQ(0, module->StopCapture());
    return count;
  };
  // The limits leave room for a busy machine: about 5 frames are due where up to 8 pass, and about
  // 30 where 15 are enough. As 8 is below 15, a device that ignored the requested rate could not
  // meet both.
  EXPECT_LE(frames_at(5), 8);
  EXPECT_GE(frames_at(30), 15);
}

// ---------------------------------------------------------------------------------------------
// The daily log of a whole session, byte for byte.

TEST_F(CaptureModuleTest, DailyLogOfASession) {
  LoggingDirectory directory;
  const DeviceDescription device =
      FastDevice("logdev", "vid_5555&pid_0001", {MakeMode(PixelFormat::YUY2, 320, 240, 333333, {333333})});
  InstallDevices({device});
  {
    RefPtr<CaptureModule> module = Open(device);
    ASSERT_TRUE(module);
    // The session asks for the state, stops a module that never ran, and makes a start that fails
    // at Run. The rate of 15 differs from the default request, so the start also reconfigures. The
    // module is gone before the log is compared, and its destructor writes no line.
    EXPECT_FALSE(module->CaptureStarted());
    EXPECT_EQ(0, module->StopCapture());
    InjectFault({"graph", "Run", E_FAIL, -1, 1});
    EXPECT_EQ(-7, module->StartCapture(Cap(320, 240, 15, VideoType::YUY2)));
  }
  const std::string id = UniqueIdOf(device);
  // Init and StartCapture both end in these lines, so they are kept once and added twice. Both
  // find the device's single mode, index 0 at 30 frames per second, although the second request
  // asks for 15.
  const std::vector<std::string> set_camera_output_tail = {
      "SetCameraOutput line 486: [Q17Capture]::SetCameraOutput: Capture parameter: idx=0, Get MatchedCapability "
      "width=320 height=240 fps=30 format=9 ",
      "SetCameraOutput line 532: [Q17Capture]::SetCameraOutput: Capture parameter: idx=0, Check MatchedCapability "
      "width=320 height=240 fps=30 format=9 ",
      "SetCameraOutput line 556: [Q17Capture]::SetCameraOutput: Get Windows Capability: idx=0, windIdx=0 Check "
      "MatchedCapability width=320 height=240 fps=30 format=9 ",
      "SetCameraOutput line 588: [Q17Capture]::SetCameraOutput: streamConfig->GetStreamCaps(capability). hr=00000000",
      "SetCameraOutput line 616: [Q17Capture]::SetCameraOutput: sink_filter_->SetRequestedCapability(capability). "
      "hr=00000000",
      "SetCameraOutput line 622: [Q17Capture]::SetCameraOutput: streamConfig->SetFormat(pmt). hr=00000000",
      "SetCameraOutput line 655: [Q17Capture]::SetCameraOutput: end. uuid = " + id};
  std::vector<std::string> expected = {
      "VideoCaptureImpl line 147: [Q17Capture]::VideoCaptureImpl: Create success. _requestedCapability parameter: "
      "width=640 height=480 fps=30 type=1 ",
      "Init line 127: [Q17Capture]::Init: Capture Device begin. uuid=" + id + " ",
      "Init line 143: [Q17Capture]::Init: _dsInfo.Init() success. ",
      "Init line 153: [Q17Capture]::Init: _dsInfo.GetDeviceFilter() success. ",
      "Init line 167: [Q17Capture]::Init: CoCreateInstance(CLSCTX_INPROC_SERVER) success. ",
      "Init line 181: [Q17Capture]::Init: _graphBuilder->QueryInterface(IID_IMediaControl, (void**)&_mediaControl) "
      "success. ",
      "Init line 194: [Q17Capture]::Init: _graphBuilder->AddFilter(_captureFilter, CAPTURE_FILTER_NAME) success. ",
      "Init line 205: [Q17Capture]::Init:  GetOutputPin(_captureFilter, PIN_CATEGORY_CAPTURE) success. ",
      "Init line 221: [Q17Capture]::Init:  _graphBuilder->AddFilter(sink_filter_, SINK_FILTER_NAME) success. ",
      "Init line 231: [Q17Capture]::Init: GetInputPin(sink_filter_) success. ",
      "SetCameraOutput line 391: [Q17Capture]::SetCameraOutput: begin. RequestCapability width=640 height=480 fps=30 "
      "format=1 , uuid = " + id};
  expected.insert(expected.end(), set_camera_output_tail.begin(), set_camera_output_tail.end());
  const std::vector<std::string> rest = {
      "Init line 243: [Q17Capture]::Init: SetCameraOutput(_requestedCapability) success. ",
      "Init line 272: [Q17Capture]::Init: Capture Device end. uuid=" + id + " ",
      "CaptureStarted line 347: [Q17Capture]::CaptureStarted: begin. uuid = " + id,
      "CaptureStarted line 359: [Q17Capture]::CaptureStarted: state=1, return=0 end. uuid = " + id,
      "StopCapture line 329: [Q17Capture]::StopCapture: begin. uuid = " + id,
      "StopCapture line 341: [Q17Capture]::StopCapture: end. uuid = " + id,
      "StartCapture line 280: [Q17Capture]::StartCapture: begin. uuid = " + id,
      "DisconnectGraph line 661: [Q17Capture]::DisconnectGraph: begin. uuid = " + id,
      "DisconnectGraph line 664: [Q17Capture]::DisconnectGraph: _mediaControl->Stop() success.",
      "DisconnectGraph line 668: [Q17Capture]::DisconnectGraph: _graphBuilder->Disconnect(_outputCapturePin) success.",
      "DisconnectGraph line 672: [Q17Capture]::DisconnectGraph: _graphBuilder->Disconnect(_inputSendPin) success.",
      "DisconnectGraph line 696: [Q17Capture]::DisconnectGraph: end. uuid = " + id,
      "SetCameraOutput line 391: [Q17Capture]::SetCameraOutput: begin. RequestCapability width=320 height=240 fps=15 "
      "format=9 , uuid = " + id};
  expected.insert(expected.end(), rest.begin(), rest.end());
  expected.insert(expected.end(), set_camera_output_tail.begin(), set_camera_output_tail.end());
  expected.push_back("StartCapture line 316: [Q17Capture]::StartCapture: Failed to run the Capture device. hr=80004005");
  // Compares the whole list, so a line too many, one too few or two in another order fails the
  // test just as a changed text does.
  EXPECT_EQ(expected, CaptureLogLines(directory));
  // Every line is stamped and ends in a carriage return and line feed.
  const std::string bytes = CaptureLog(directory);
  // CaptureLogLines gives the text without stamp and line end, so the raw bytes are looked at
  // here: the stamp, the first line's text and then the two bytes that end it, which is where the
  // added 2 comes from.
  EXPECT_EQ(FixedLogStamp() + expected[0] + "\r\n", bytes.substr(0, FixedLogStamp().size() + expected[0].size() + 2));
  EXPECT_EQ("\r\n", bytes.substr(bytes.size() - 2));
}

TEST_F(CaptureModuleTest, DiagnosticsOfInitAndStart) {
  ModuleDiagnostics diagnostics;
  const DeviceDescription device = TwoSizeDevice();
  RefPtr<CaptureModule> module = InstallAndOpen(device);
  ASSERT_TRUE(module);
  EXPECT_THAT(diagnostics.Take(), Contains("Info (video_capture_ds:272): Capture device '" + UniqueIdOf(device) + "' initialized."));
  InjectFault({"graph", "Run", kInUse, -1, 1});
  EXPECT_EQ(-666, module->StartCapture(Requested(module.get())));
  EXPECT_THAT(diagnostics.Take(), ElementsAre("Info (video_capture_ds:302): Camera occupied."));
  // The call number of a fault counts from its injection. Run has been called before, and this
  // fault still strikes the next call, so 1 means the next one and the faults can be lined up one
  // after another on the same module.
  InjectFault({"graph", "Run", E_FAIL, -1, 1});
  EXPECT_EQ(-7, module->StartCapture(Requested(module.get())));
  EXPECT_THAT(diagnostics.Take(), ElementsAre("Info (video_capture_ds:316): Failed to run the Capture device."));
  // The graph is not running after the failed start, yet StopCapture still asks it to stop and
  // reports its refusal.
  InjectFault({"graph", "Stop", E_FAIL, -1, 1});
  EXPECT_EQ(-8, module->StopCapture());
  EXPECT_THAT(diagnostics.Take(), ElementsAre("Info (video_capture_ds:337): Failed to stop the capture graph. -2147467259"));
  InjectFault({"graph", "Pause", E_FAIL});
  EXPECT_FALSE(Open(device));
  EXPECT_THAT(diagnostics.Take(),
              Contains("Info (video_capture_ds:266): Failed to Pause the Capture device. Is it already occupied? -2147467259"));
}

// ---------------------------------------------------------------------------------------------
// Output format selection: the device rules.

struct RuleCase {
  std::string name;
  // Goes into the device's unique id, and the rules look for their substrings in that id. Joining
  // two known parts therefore makes a device to which two rules apply.
  std::string id_part;
  VideoCaptureCapability request;
  // The request as the rules leave it, read back after the start. The type changes just where a
  // rule sets it; otherwise the caller's stays, whatever type the matched mode has.
  VideoCaptureCapability requested_after;
  // SetCameraOutput lines 422, 429, 438 in order; a line ending in "device id = " goes on with the id.
  std::vector<std::string> rule_lines;
  // The rules' diagnostic messages in the same order (%ID%: the device id).
  std::vector<std::string> rule_diagnostics;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class DeviceRuleTest : public CaptureModuleTest, public ::testing::WithParamInterface<RuleCase> {};

DeviceDescription RuleDevice(const std::string& id_part) {
  std::vector<Mode> modes;
  // Gives eight modes: the four sizes in YUY2 at index 0 to 3, then the same sizes in MJPEG at 4
  // to 7. The test of the size preferences relies on this order when it expects index 4 for
  // 640x360, 5 for 800x600 and 6 for 1280x720.
  for (PixelFormat format : {PixelFormat::YUY2, PixelFormat::MJPEG}) {
    for (const auto& size : {std::pair<int, int>{640, 360}, {800, 600}, {1280, 720}, {1920, 1080}}) {
      modes.push_back(MakeMode(format, size.first, size.second, 333333, {333333}));
    }
  }
  return FastDevice("rule", id_part, modes);
}

TEST_P(DeviceRuleTest, RulesAdjustTheRequest) {
  const RuleCase& c = GetParam();
  LoggingDirectory directory;
  const DeviceDescription device = RuleDevice(c.id_part);
  ModuleDiagnostics diagnostics;
  RefPtr<CaptureModule> module = InstallAndOpen(device);
  ASSERT_TRUE(module);
  // Init has already applied the rules once to the default request, so its messages are dropped
  // and those of the start remain.
  diagnostics.Take();
  ASSERT_EQ(0, module->StartCapture(c.request));
  std::vector<std::string> rule_diagnostics;
  for (const std::string& message : diagnostics.Take()) {
    if (message.find(":422)") != std::string::npos || message.find(":429)") != std::string::npos ||
        message.find(":438)") != std::string::npos) {
      rule_diagnostics.push_back(message);
    }
  }
  EXPECT_EQ(WithId(c.rule_diagnostics, UniqueIdOf(device)), rule_diagnostics);
  EXPECT_TRUE(SameCapability(c.requested_after, Requested(module.get()))) << Describe(Requested(module.get()));
  EXPECT_EQ(0, module->StopCapture());
  module.reset();

  // The rule lines of the reconfiguration (the second SetCameraOutput of the file).
  std::vector<std::string> rule_lines;
  int calls = 0;
  for (const std::string& line : CaptureLogLines(directory)) {
    // The begin line of SetCameraOutput serves as the counter: Init makes the first call and
    // StartCapture the second. Rule lines are collected while the counter stands at 2, which
    // leaves out those that Init caused.
    if (line.find("SetCameraOutput line 391") == 0) ++calls;
    if (calls == 2 && (line.find("SetCameraOutput line 422") == 0 || line.find("SetCameraOutput line 429") == 0 ||
                       line.find("SetCameraOutput line 438") == 0)) {
      rule_lines.push_back(line);
    }
  }
  std::vector<std::string> expected = c.rule_lines;
  for (std::string& line : expected) {
    // The ending is 12 characters long, and the length is tested first so that a shorter line is
    // not compared from a position before its start.
    if (line.size() >= 12 && line.compare(line.size() - 12, 12, "device id = ") == 0) line += UniqueIdOf(device);
  }
  EXPECT_EQ(expected, rule_lines);
}

const char kHdOff[] = "SetCameraOutput line 422: [Q17Capture]::SetCameraOutput: support HD = 0";
const char kSpecial[] = "SetCameraOutput line 429: [Q17Capture]:SetCameraOutput: This just a special device.";
const char kHdOffMessage[] = "Info (video_capture_ds:422): device id: %ID%, support HD:0";
const char kSpecialMessage[] = "Info (video_capture_ds:429): This just a special device.";
// The text is split behind the escaped bytes on purpose. A hex escape takes in all hex digits that
// follow it, and "device" begins with two of them, so in one piece the last escape would swallow
// the "de".
const char kMotionJpegMessage[] =
    "Info (video_capture_ds:438): the kind of device only support mjpeg\xEF\xBF\xBD\xEF\xBF\xBD"
    "device id: %ID%";

std::vector<RuleCase> RuleCases() {
  std::vector<RuleCase> cases;
  const char* no_hd[] = {"vid_0bda&pid_58b0", "vid_0c45&pid_6340", "vid_eba4&pid_7585", "pci#ven_1a0a&dev_6202",
                         "vid_1bcf&pid_2620", "MAXHUB Smart Camera", "vid_0603&pid_3140", "vid_04f2&pid_b541",
                         "vid_5986&pid_06b0", "vid_1871&pid_01f0", "vid_0c45&pid_64ce", "vid_05ac&pid_8514",
                         "vid_04f2&pid_b681"};
  int n = 0;
  for (const char* part : no_hd) {
    // The ids hold characters that a test name must not have, so the cases are numbered, from
    // NoHighDefinition1 to NoHighDefinition13. Each asks for 1920x1080 and gets 640x360, with rate
    // and type kept.
    cases.push_back({"NoHighDefinition" + std::to_string(++n), part, Cap(1920, 1080, 30, VideoType::YUY2),
                     Cap(640, 360, 30, VideoType::YUY2), {kHdOff}, {kHdOffMessage}});
  }
  // The search stops at the first substring the id holds: one line, one message.
  cases.push_back({"TwoNoHighDefinitionIds", "vid_04f2&pid_b681#vid_0bda&pid_58b0", Cap(1920, 1080, 30, VideoType::YUY2),
                   Cap(640, 360, 30, VideoType::YUY2), {kHdOff}, {kHdOffMessage}});
  // This rule writes its line and its message and leaves the request as it was, size and type
  // included.
  cases.push_back({"Special", "QP0204 USB", Cap(1920, 1080, 30, VideoType::YUY2), Cap(1920, 1080, 30, VideoType::YUY2),
                   {kSpecial}, {kSpecialMessage}});
  // Split behind the escaped bytes for the same reason as the message above. It ends in "device id
  // = ", which is the sign for the test to add the device's id.
  const std::string mjpeg_line =
      "SetCameraOutput line 438: [Q17Capture]::SetCameraOutput: the kind of device only support "
      "mjpeg\xEF\xBF\xBD\xEF\xBF\xBD"
      "device id = ";
  cases.push_back({"MotionJpegOnly", "vid_0603&pid_8612", Cap(1920, 1080, 30, VideoType::YUY2),
                   Cap(1920, 1080, 30, VideoType::MJPEG), {mjpeg_line}, {kMotionJpegMessage}});
  // Several rules on one id each apply: no HD and motion JPEG only.
  cases.push_back({"NoHighDefinitionAndMotionJpeg", "vid_0bda&pid_58b0&vid_0603&pid_8612",
                   Cap(1280, 720, 30, VideoType::YUY2), Cap(640, 360, 30, VideoType::MJPEG), {kHdOff, mjpeg_line},
                   {kHdOffMessage, kMotionJpegMessage}});
  cases.push_back({"SpecialAndMotionJpeg", "QP0204 USB#vid_0603&pid_8612", Cap(1280, 720, 30, VideoType::YUY2),
                   Cap(1280, 720, 30, VideoType::MJPEG), {kSpecial, mjpeg_line}, {kSpecialMessage, kMotionJpegMessage}});
  // The 640x360 preference and the width band.
  cases.push_back({"StandardTriesHighDefinition", "vid_7777&pid_0001", Cap(640, 360, 30, VideoType::YUY2),
                   Cap(1280, 720, 30, VideoType::YUY2), {}});
  // The match for 800x600 is 800 wide, inside the band of 641 to 959, so the request is replaced
  // by 640x360.
  cases.push_back({"WidthBandFallsBackToStandard", "vid_7777&pid_0002", Cap(800, 600, 30, VideoType::YUY2),
                   Cap(640, 360, 30, VideoType::YUY2), {}});
  // The same digits as the first id in the list, but in capitals. The rules compare letter by
  // letter, so none applies and the request for 1920x1080 stands.
  cases.push_back({"CaseMatters", "VID_0BDA&PID_58B0", Cap(1920, 1080, 30, VideoType::YUY2),
                   Cap(1920, 1080, 30, VideoType::YUY2), {}});
  return cases;
}

// The lines of the high-definition attempt and of the width band, with the matches the lookups
// made on the rule device (whose motion-JPEG modes come last and win a tie of size and rate).
TEST_F(CaptureModuleTest, SetCameraOutputLinesOfTheSizePreferences) {
  LoggingDirectory directory;
  DiagnosticRecorder diagnostics;
  const DeviceDescription device = RuleDevice("vid_7777&pid_0004");
  RefPtr<CaptureModule> module = InstallAndOpen(device);
  ASSERT_TRUE(module);
  const std::string id = UniqueIdOf(device);
  const auto lines_of_next_start = [&](const VideoCaptureCapability& request) {
    // The log grows through the whole test, so the number of lines before the start is kept and
    // just the lines behind it are returned.
    const size_t before = LinesOf(directory, "SetCameraOutput").size();
    EXPECT_EQ(0, module->StartCapture(request));
    EXPECT_EQ(0, module->StopCapture());
    const std::vector<std::string> all = LinesOf(directory, "SetCameraOutput");
    return std::vector<std::string>(all.begin() + before, all.end());
  };
  // The lines that follow any match on this device. The index appears twice with the same value,
  // because here the position in the module's list is also the device's own mode number, and the
  // format is the same throughout as the MJPEG modes win the tie.
  const auto tail = [&](int index, int width, int height) {
    const std::string match = "width=" + std::to_string(width) + " height=" + std::to_string(height) + " fps=30 format=12 ";
    return std::vector<std::string>{
        "SetCameraOutput line 532: [Q17Capture]::SetCameraOutput: Capture parameter: idx=" + std::to_string(index) +
            ", Check MatchedCapability " + match,
        "SetCameraOutput line 556: [Q17Capture]::SetCameraOutput: Get Windows Capability: idx=" + std::to_string(index) +
            ", windIdx=" + std::to_string(index) + " Check MatchedCapability " + match,
        "SetCameraOutput line 588: [Q17Capture]::SetCameraOutput: streamConfig->GetStreamCaps(capability). hr=00000000",
        "SetCameraOutput line 616: [Q17Capture]::SetCameraOutput: sink_filter_->SetRequestedCapability(capability). "
        "hr=00000000",
        "SetCameraOutput line 622: [Q17Capture]::SetCameraOutput: streamConfig->SetFormat(pmt). hr=00000000",
        "SetCameraOutput line 655: [Q17Capture]::SetCameraOutput: end. uuid = " + id};
  };
  // Removes what Init reported. This recorder gives its messages without the severity and with the
  // line feed at the end, which is why the texts checked below look different from those of
  // ModuleDiagnostics.
  diagnostics.Take();

  std::vector<std::string> expected = {
      "SetCameraOutput line 391: [Q17Capture]::SetCameraOutput: begin. RequestCapability width=640 height=360 fps=30 "
      "format=9 , uuid = " + id,
      "SetCameraOutput line 472: [Q17Capture]:SetCameraOutput: GetBestMatchedCapability switch from 640x360 to 1280x720.",
      "SetCameraOutput line 486: [Q17Capture]::SetCameraOutput: Capture parameter: idx=6, Get MatchedCapability "
      "width=1280 height=720 fps=30 format=12 "};
  std::vector<std::string> rest = tail(6, 1280, 720);
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(expected, lines_of_next_start(Cap(640, 360, 30, VideoType::YUY2)));
  EXPECT_THAT(diagnostics.Take(), Contains("(video_capture_ds:472): GetBestMatchedCapability switch from 640x360 to 1280x720.\n"));

  // Two lookups in one start: 800x600 finds index 5, its width lies in the band, and the second
  // lookup for 640x360 finds index 4. The lines after that describe the second match alone.
  expected = {
      "SetCameraOutput line 391: [Q17Capture]::SetCameraOutput: begin. RequestCapability width=800 height=600 fps=30 "
      "format=9 , uuid = " + id,
      "SetCameraOutput line 486: [Q17Capture]::SetCameraOutput: Capture parameter: idx=5, Get MatchedCapability "
      "width=800 height=600 fps=30 format=12 ",
      "SetCameraOutput line 496: [Q17Capture]::SetCameraOutput: GetBestMatchedCapability switch from 800x??? to  640x360.",
      "SetCameraOutput line 513: [Q17Capture]::SetCameraOutput: Capture parameter: idx=4, Width in (640, 960) "
      "MatchedCapability width=640 height=360 fps=30 format=12 "};
  rest = tail(4, 640, 360);
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(expected, lines_of_next_start(Cap(800, 600, 30, VideoType::YUY2)));
  EXPECT_THAT(diagnostics.Take(), Contains("(video_capture_ds:496): GetBestMatchedCapability switch from 800X600 to 640x360.\n"));
}

// The width band is 641 to 959, both ends included: a device whose one mode is that wide is
// asked again for 640x360 when it opens (the default request, 640x480, is looked up unchanged).
class WidthBandTest : public CaptureModuleTest, public ::testing::WithParamInterface<int> {};

TEST_P(WidthBandTest, OnlyMatchesInsideTheBandAreAskedAgainFor640x360) {
  const int width = GetParam();
  // States the band in the test's own terms, so that both the request read back and the log line
  // are checked against it.
  const bool inside = width >= 641 && width <= 959;
  LoggingDirectory directory;
  const DeviceDescription device =
      FastDevice("band", "vid_7777&pid_0005", {MakeMode(PixelFormat::MJPEG, width, 480, 333333, {333333})});
  RefPtr<CaptureModule> module = InstallAndOpen(device);
  ASSERT_TRUE(module);
  // Inside the band just the size changes; the rate of 30 and the type of the default request
  // stay. Outside, the default request is still there even though the device's mode has another
  // width.
  EXPECT_TRUE(SameCapability(inside ? Cap(640, 360, 30, VideoType::I420) : Cap(640, 480, 30, VideoType::I420),
                             Requested(module.get())))
      << Describe(Requested(module.get()));
  const std::string band_line = "SetCameraOutput line 496: [Q17Capture]::SetCameraOutput: GetBestMatchedCapability switch from " +
                                std::to_string(width) + "x??? to  640x360.";
  if (inside) {
    EXPECT_THAT(LinesOf(directory, "SetCameraOutput"), Contains(band_line));
  } else {
    // Looks for any line of the switch and not for the full text, so a switch that reported
    // another width would be noticed too.
    EXPECT_THAT(LinesOf(directory, "SetCameraOutput"), Not(Contains(HasSubstr("line 496"))));
  }
}

// The values on either side of both limits: 640 and 960 are just outside, 641 and 959 just inside.
INSTANTIATE_TEST_SUITE_P(Widths, WidthBandTest, ::testing::Values(640, 641, 959, 960));

INSTANTIATE_TEST_SUITE_P(DeviceIds, DeviceRuleTest, ::testing::ValuesIn(RuleCases()),
                         [](const ::testing::TestParamInfo<RuleCase>& info) { return info.param.name; });

}  // namespace
}  // namespace q17_test
