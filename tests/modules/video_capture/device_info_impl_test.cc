/*
 * Runs DeviceInfoImpl's capability queries on a backend that takes its lists from a table and
 * counts its builds, so that an answer from the cache can be told from a rebuilt one. A query
 * compares the identifier with the cached one, calls CreateCapabilityMap when they differ, and
 * answers from _capabilityList. Tests that read the log switch logging on before they make the
 * object, because the constructor's own line comes first in the expected text. Further tests cover
 * failed builds, the choice of the best mode, two threads at once and an object without its lock.
 */
#include "modules/video_capture/device_info_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <q17_testing/kernel_control.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "diagnostic_recorder.h"
#include "log_directory.h"
#include "tests/support/child_process.h"

namespace q17 {
namespace {

using q17_test::DailyFileName;
using q17_test::ReadFileBytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr VideoType kI420 = VideoType::I420;
constexpr VideoType kYUY2 = VideoType::YUY2;
constexpr VideoType kMJPEG = VideoType::MJPEG;

VideoCaptureCapability Cap(int32_t width, int32_t height, int32_t fps, VideoType type) {
  // Never interlaced; the test that needs an interlaced record writes it out field by field.
  return VideoCaptureCapability{width, height, fps, type, false};
}

// Compares the interlace flag too, so a copy that drops it does not pass as equal.
bool Same(const VideoCaptureCapability& a, const VideoCaptureCapability& b) {
  return a.width == b.width && a.height == b.height && a.fps == b.fps && a.type == b.type &&
         a.isInterlaced == b.isInterlaced;
}

// The test backend: capability lists from a table; a device can be made to fail its build after
// adding some records.
class TableDeviceInfo : public DeviceInfoImpl {
 public:
  struct Device {
    std::vector<VideoCaptureCapability> modes;
    bool fails = false;
    // Counts only when fails is set. With two modes and a value of 1, the first record is already
    // in the list when the build returns -1.
    size_t recordsBeforeFailing = 0;
  };
  // The map compares keys exactly, so a query spelled in another case can succeed only through the
  // cache, not through a new build.
  std::map<std::string, Device> devices;
  // Atomic because one test sends queries from two threads.
  std::atomic<int> builds{0};

  // Fills _capabilityList and returns its size, or returns -1. The cached identifier is set on
  // success alone; a failed build may leave records behind, and clearing those up is what the
  // tests expect of the calling class.
  int32_t CreateCapabilityMap(const char* deviceUniqueIdUTF8) override {
    // Counted before anything can fail, so builds for unknown and broken devices show up in the
    // number too.
    builds.fetch_add(1);
    // Cleared before the lookup, so an unknown device does not leave the previous device's records
    // in the list.
    _capabilityList.clear();
    auto found = devices.find(deviceUniqueIdUTF8);
    if (found == devices.end()) return -1;
    const Device& device = found->second;
    for (size_t i = 0; i < device.modes.size(); ++i) {
      if (device.fails && i == device.recordsBeforeFailing) return -1;
      _capabilityList.push_back(device.modes[i]);
    }
    // Reached when recordsBeforeFailing is not below the number of modes: the full list was added
    // and the build still fails.
    if (device.fails) return -1;
    // Comes last, so that the identifier never names a list that is only partly filled.
    SetCachedDeviceId(deviceUniqueIdUTF8);
    return static_cast<int32_t>(_capabilityList.size());
  }

  int32_t DeviceCount() override { return static_cast<int32_t>(devices.size()); }
  int32_t GetDeviceEntry(uint32_t, char*, uint32_t, char*, uint32_t, char*, uint32_t) override { return -1; }
  int32_t DisplayCaptureSettingsDialogBox(const char*, const char*, HWND, uint32_t, uint32_t) override { return -1; }
  int32_t CheckIfHasCrossbarBoxAndShow(const char*, bool, HWND) override { return -1; }
  int32_t DeviceIsBusy(const char*) override { return 0; }
  // Reports whether the base object got its lock; the last test relies on -1 here when the lock is
  // missing.
  int32_t Init() override { return _listLock != nullptr ? 0 : -1; }
};

class DeviceInfoImplTest : public ::testing::Test {
 protected:
  DeviceInfoImplTest() {
    q17_testing::SetLocalTime(q17_test::MakeLocalTime(2021, 3, 4, 9, 5, 7, 42));
    // The outer braces fill a Device and the inner ones its modes, while fails and
    // recordsBeforeFailing keep their defaults. The three modes differ in size and type, so a
    // wrong index cannot give a matching record.
    info_.devices["usb#Cam-A"] = {{Cap(640, 480, 30, kYUY2), Cap(1280, 720, 30, kMJPEG), Cap(320, 240, 15, kI420)}};
    info_.devices["usb#Cam-B"] = {{Cap(1920, 1080, 30, kMJPEG)}};
  }
  ~DeviceInfoImplTest() override { q17_testing::ClearLocalTime(); }

  // Declared before info_, so the directory exists before that object is made and until after it
  // is destroyed.
  q17_test::ScopedLogDirectory dir_;
  // Made before a test body can switch logging on. Tests that check log text therefore make an
  // object of their own afterwards and copy the devices into it.
  TableDeviceInfo info_;
};

TEST_F(DeviceInfoImplTest, NumberOfCapabilitiesRebuildsOnEveryCall) {
  EXPECT_EQ(info_.NumberOfCapabilities("usb#Cam-A"), 3);
  EXPECT_EQ(info_.NumberOfCapabilities("usb#Cam-A"), 3);
  // The same device twice still means two builds: this query does not use the cache for its
  // answer.
  EXPECT_EQ(info_.builds.load(), 2);
  EXPECT_EQ(info_.NumberOfCapabilities("absent"), -1);
  EXPECT_EQ(info_.NumberOfCapabilities(nullptr), -1);
  // The unknown device above was the third build, since the count rises before the lookup; the
  // null identifier added none.
  EXPECT_EQ(info_.builds.load(), 3) << "a null identifier is never built";
}

TEST_F(DeviceInfoImplTest, TheCachedDeviceMatchesInAnyAsciiCase) {
  VideoCaptureCapability out{};
  ASSERT_EQ(info_.GetCapability("usb#Cam-A", 1, out), 0);
  EXPECT_TRUE(Same(out, Cap(1280, 720, 30, kMJPEG)));
  ASSERT_EQ(info_.GetCapability("USB#cAM-a", 2, out), 0);
  EXPECT_TRUE(Same(out, Cap(320, 240, 15, kI420)));
  // Both queries were served by one build. The second spelling is not in the table, so a rebuild
  // would have failed and returned -1.
  EXPECT_EQ(info_.builds.load(), 1);
  ASSERT_EQ(info_.GetCapability("usb#Cam-B", 0, out), 0);
  EXPECT_TRUE(Same(out, Cap(1920, 1080, 30, kMJPEG)));
  EXPECT_EQ(info_.builds.load(), 2);
}

struct IdentifierCase {
  const char* query;
  bool rebuilds;
};

class CacheIdentifierTest : public DeviceInfoImplTest, public ::testing::WithParamInterface<IdentifierCase> {};

TEST_P(CacheIdentifierTest, OnlyTheWholeCachedIdentifierInAnyAsciiCaseMatches) {
  for (const bool bestMatch : {false, true}) {
    // A fresh object for each query, because a rebuild in the first round would replace or drop
    // the cached Cam-A and change what the second round sees.
    TableDeviceInfo info;
    info.devices = info_.devices;
    ASSERT_EQ(info.NumberOfCapabilities("usb#Cam-A"), 3);  // the cache names Cam-A
    const int builds = info.builds.load();
    VideoCaptureCapability out{};
    if (bestMatch) {
      info.GetBestMatchedCapability(GetParam().query, Cap(640, 480, 30, kI420), out);
    } else {
      // The answer is left unchecked: the identifiers that cause a rebuild are not in the table
      // and fail there. Only the change in the build count matters.
      info.GetCapability(GetParam().query, 0, out);
    }
    EXPECT_EQ(info.builds.load() - builds, GetParam().rebuilds ? 1 : 0)
        << (bestMatch ? "GetBestMatchedCapability" : "GetCapability");
  }
}

// The literal with \x03 is split because the escape would otherwise take the following "Ca" as
// more hexadecimal digits. 0x03 with bit 0x20 set is 0x23, the code of '#', so folding case
// without asking for letters would wrongly match it. The empty identifier rebuilds because Cam-A
// is cached by then.
INSTANTIATE_TEST_SUITE_P(Identifiers, CacheIdentifierTest,
                         ::testing::Values(IdentifierCase{"usb#Cam-A", false}, IdentifierCase{"USB#CAM-A", false},
                                           IdentifierCase{"usb#cam-a", false},
                                           IdentifierCase{"usb#Cam", true},     // a prefix of it
                                           IdentifierCase{"usb#Cam-A2", true},  // longer
                                           IdentifierCase{"usb#Cam-A ", true},
                                           // 0x03 and '#' differ in the case bit only, but are no letters.
                                           IdentifierCase{"usb\x03" "Cam-A", true}, IdentifierCase{"", true}));

TEST_F(DeviceInfoImplTest, RecordsAreCopiedWithAllFiveFields) {
  const VideoCaptureCapability interlaced{720, 576, 25, kYUY2, true};
  info_.devices["dv"] = {{Cap(640, 480, 30, kI420), interlaced}};
  VideoCaptureCapability out{};
  ASSERT_EQ(info_.GetCapability("dv", 1, out), 0);
  EXPECT_TRUE(Same(out, interlaced));
  VideoCaptureCapability best{};
  // The request is not interlaced but the record is, so the flag in the answer has to come from
  // the record and not from the request.
  ASSERT_EQ(info_.GetBestMatchedCapability("dv", Cap(720, 576, 25, kYUY2), best), 1);
  EXPECT_TRUE(Same(best, interlaced));
}

TEST_F(DeviceInfoImplTest, WithoutASwitchFileNothingIsWritten) {
  {
    // The inner scope ends before the listing, so construction, a failing query and destruction
    // have all had their chance to write.
    TableDeviceInfo info;
    info.devices = info_.devices;
    VideoCaptureCapability out{};
    EXPECT_EQ(info.NumberOfCapabilities("usb#Cam-A"), 3);
    EXPECT_EQ(info.GetCapability("usb#Cam-A", 7, out), -1);
    EXPECT_EQ(info.GetBestMatchedCapability("usb#Cam-A", Cap(640, 480, 30, kYUY2), out), 0);
  }
  EXPECT_EQ(dir_.ListFiles(), "");
}

TEST_F(DeviceInfoImplTest, NumbersOutOfRangeAnswerMinusOneAndLeaveTheOutputAlone) {
  dir_.EnableLogging();
  TableDeviceInfo info;
  info.devices = info_.devices;
  q17_test::DiagnosticRecorder diagnostics;
  // Values that no Cam-A record has, so that any write to the output shows up.
  const VideoCaptureCapability marker = Cap(1, 2, 3, VideoType::NV12);
  VideoCaptureCapability out = marker;
  // Indexes run from 0 to 2, so 3 is the first one out of range.
  EXPECT_EQ(info.GetCapability("usb#Cam-A", 3, out), -1);
  EXPECT_EQ(info.GetCapability("usb#Cam-A", 0xFFFFFFFFu, out), -1);
  EXPECT_TRUE(Same(out, marker));
  // The diagnostic prints the index as unsigned, 4294967295, while the log text below shows the
  // same value as -1.
  EXPECT_THAT(diagnostics.Take(),
              ElementsAre("(device_info_impl:177): Invalid deviceCapabilityNumber 3>= number of capabilities (3).\n",
                          "(device_info_impl:177): Invalid deviceCapabilityNumber 4294967295>= number of "
                          "capabilities (3).\n"));
  const std::string t = "2021-3-4 9:5:7:42 , ";
  // The build message appears once only: the second query finds Cam-A cached and goes straight to
  // the index check.
  EXPECT_EQ(ReadFileBytes(dir_.logs() / DailyFileName("Q17DEV_", 2021, 3, 4)),
            t + "DeviceInfoImpl line 87: [Q17Device]::DeviceInfoImpl: sucess.\r\n" +
            t + "GetCapability line 146: [Q17Device]::GetCapability: begin.\r\n" +
            t + "GetCapability line 172: [Q17Device]::GetCapability: CreateCapabilityMap get size succes (size=3), uuid=usb#Cam-A \r\n" +
            t + "GetCapability line 183: [Q17Device]::GetCapability: Invalid deviceCapabilityNumber 3 >= number of capabilities (3), uuid=usb#Cam-A \r\n" +
            t + "GetCapability line 146: [Q17Device]::GetCapability: begin.\r\n" +
            t + "GetCapability line 183: [Q17Device]::GetCapability: Invalid deviceCapabilityNumber -1 >= number of capabilities (3), uuid=usb#Cam-A \r\n");
}

TEST_F(DeviceInfoImplTest, SuccessfulQueriesWriteTheirLines) {
  dir_.EnableLogging();
  TableDeviceInfo info;
  info.devices = info_.devices;
  VideoCaptureCapability out{};
  ASSERT_EQ(info.NumberOfCapabilities("usb#Cam-A"), 3);
  // Answered from the list the call above built, so no build message is expected between its begin
  // and end lines; the Cam-B query after it does need one.
  ASSERT_EQ(info.GetCapability("usb#Cam-A", 1, out), 0);
  ASSERT_EQ(info.GetBestMatchedCapability("usb#Cam-B", Cap(1920, 1080, 30, kMJPEG), out), 0);
  EXPECT_EQ(info.NumberOfCapabilities(nullptr), -1);
  EXPECT_EQ(info.GetBestMatchedCapability(nullptr, Cap(1, 1, 1, kI420), out), -1);
  const std::string t = "2021-3-4 9:5:7:42 , ";
  // Compared byte for byte, with the function names, the numbers after "line" and the spelling, so
  // a change to a message in the class needs the same change here. Type 12 is kMJPEG.
  EXPECT_EQ(ReadFileBytes(dir_.logs() / DailyFileName("Q17DEV_", 2021, 3, 4)),
            t + "DeviceInfoImpl line 87: [Q17Device]::DeviceInfoImpl: sucess.\r\n" +
            t + "NumberOfCapabilities line 101: [Q17Device]::NumberOfCapabilities: begin.\r\n" +
            t + "NumberOfCapabilities line 138: [Q17Device]::NumberOfCapabilities: end capability size=3, uuid=usb#Cam-A \r\n" +
            t + "GetCapability line 146: [Q17Device]::GetCapability: begin.\r\n" +
            t + "GetCapability line 193: [Q17Device]::GetCapability: end. deviceIdx=1, cap.index=1 cap.width=1280 cap.height=720 cap.fps=30 cap.type=12 \r\n" +
            t + "GetBestMatchedCapability line 203: [Q17Device]::GetBestMatchedCapability: begin.\r\n" +
            t + "GetBestMatchedCapability line 231: [Q17Device]::GetBestMatchedCapability: CreateCapabilityMap get size succes (size=1), uuid=usb#Cam-B \r\n" +
            t + "GetBestMatchedCapability line 246: [Q17Device]::GetBestMatchedCapability: CapabilityMap size=1, request capbility paramerter: req.width=1920 req.height=1080 req.fps=30 req.type=12 .uuid=usb#Cam-B \r\n" +
            t + "GetBestMatchedCapability line 343: [Q17Device]::GetBestMatchedCapability: Best camera format: bestWidth=1920 bestHeight=1080 bestFrameRate=30 bestVideoType=12. uuid=usb#Cam-B \r\n" +
            t + "GetBestMatchedCapability line 360: [Q17Device]::GetBestMatchedCapability: Matched end.formatidx=0 cap.width=1920 cap.height=1080 cap.fps=30 cap.type=12. uuid=usb#Cam-B \r\n" +
            t + "NumberOfCapabilities line 101: [Q17Device]::NumberOfCapabilities: begin.\r\n" +
            t + "NumberOfCapabilities line 104: [Q17Device]::NumberOfCapabilities: deviceUniqueIdUTF8 is NULL, error.\r\n" +
            t + "GetBestMatchedCapability line 203: [Q17Device]::GetBestMatchedCapability: begin.\r\n" +
            t + "GetBestMatchedCapability line 206: [Q17Device]::GetBestMatchedCapability: deviceUniqueIdUTF8 is NULL, error.\r\n");
  EXPECT_EQ(dir_.ListFiles(), "logs/Q17DEV_2021-3-4.log") << "one object, one file";
}

// A failed build leaves no device cached and an empty list: the next query for the earlier
// device builds that device's own list again, whichever query failed.
TEST_F(DeviceInfoImplTest, AFailedBuildLeavesNoDeviceCached) {
  dir_.EnableLogging();
  TableDeviceInfo info;
  info.devices = info_.devices;
  // The build adds 800x600 and fails before 1024x768, so one record is left in the list at the
  // moment of failure.
  info.devices["usb#Broken"] = {{Cap(800, 600, 20, kYUY2), Cap(1024, 768, 20, kYUY2)}, true, 1};
  VideoCaptureCapability out{};
  ASSERT_EQ(info.GetCapability("usb#Cam-A", 0, out), 0);
  // The log is only appended to, so its size now marks where the text of the two failing queries
  // starts.
  const size_t before = ReadFileBytes(dir_.logs() / DailyFileName("Q17DEV_", 2021, 3, 4)).size();
  EXPECT_EQ(info.GetCapability("usb#Broken", 0, out), -1);
  // The failure itself is not remembered: the second query for the same device starts a build of
  // its own, as its error message in the log shows.
  EXPECT_EQ(info.GetBestMatchedCapability("usb#Broken", Cap(800, 600, 20, kYUY2), out), -1);
  const std::string t = "2021-3-4 9:5:7:42 , ";
  EXPECT_EQ(ReadFileBytes(dir_.logs() / DailyFileName("Q17DEV_", 2021, 3, 4)).substr(before),
            t + "GetCapability line 146: [Q17Device]::GetCapability: begin.\r\n" +
            t + "GetCapability line 163: [Q17Device]::GetCapability: CreateCapabilityMap get size error, uuid=usb#Broken \r\n" +
            t + "GetBestMatchedCapability line 203: [Q17Device]::GetBestMatchedCapability: begin.\r\n" +
            t + "GetBestMatchedCapability line 222: [Q17Device]::GetBestMatchedCapability: CreateCapabilityMap get size error, uuid=usb#Broken \r\n");

  struct Query {
    const char* name;
    // A plain function pointer is enough, because the lambdas capture nothing and are handed the
    // object.
    int32_t (*fail)(TableDeviceInfo&);
  };
  const Query queries[] = {
      {"GetCapability", [](TableDeviceInfo& i) { VideoCaptureCapability o{}; return i.GetCapability("usb#Broken", 0, o); }},
      {"GetBestMatchedCapability",
       [](TableDeviceInfo& i) {
         VideoCaptureCapability o{};
         return i.GetBestMatchedCapability("usb#Broken", Cap(800, 600, 20, kYUY2), o);
       }},
      {"NumberOfCapabilities", [](TableDeviceInfo& i) { return i.NumberOfCapabilities("usb#Broken"); }},
      {"NumberOfCapabilitiesOfAnUnknownDevice", [](TableDeviceInfo& i) { return i.NumberOfCapabilities("usb#None"); }},
  };
  for (const Query& query : queries) {
    // Puts Cam-A back into the cache at the start of a round, so that the failing query has
    // something to displace.
    ASSERT_EQ(info.GetCapability("usb#Cam-A", 0, out), 0) << query.name;
    EXPECT_EQ(query.fail(info), -1) << query.name;
    // Nothing of the failed build is found under the earlier device's identifier or the empty one.
    EXPECT_EQ(info.GetCapability("", 0, out), -1) << query.name;
    // Read after the query with the empty identifier, so the difference below belongs to the Cam-A
    // query alone.
    const int builds = info.builds.load();
    out = VideoCaptureCapability{};
    ASSERT_EQ(info.GetCapability("usb#Cam-A", 0, out), 0) << query.name;
    EXPECT_TRUE(Same(out, Cap(640, 480, 30, kYUY2))) << query.name;
    EXPECT_EQ(info.builds.load(), builds + 1) << query.name << ": Cam-A's list is built again";
    // The last index shows that the whole list of three came back, not just a first record.
    ASSERT_EQ(info.GetCapability("usb#Cam-A", 2, out), 0) << query.name;
    EXPECT_TRUE(Same(out, Cap(320, 240, 15, kI420))) << query.name;
    EXPECT_EQ(info.GetBestMatchedCapability("usb#Cam-A", Cap(1280, 720, 30, kMJPEG), out), 1) << query.name;
  }
}

TEST_F(DeviceInfoImplTest, EmptyAndNullIdentifiersBeforeAndAfterTheFirstBuild) {
  dir_.EnableLogging();
  TableDeviceInfo info;
  info.devices = info_.devices;
  // Stays as it is through the failing queries, which the comparison near the end checks.
  VideoCaptureCapability out = Cap(9, 9, 9, kI420);
  // Before any build the empty cache matches the empty (and the null) identifier: empty list.
  EXPECT_EQ(info.GetCapability("", 0, out), -1);
  EXPECT_EQ(info.GetCapability(nullptr, 0, out), -1);
  EXPECT_EQ(info.GetBestMatchedCapability("", Cap(640, 480, 30, kI420), out), -1);
  // The empty cached identifier counted as a match, so the three queries failed on the empty list
  // without starting a build.
  EXPECT_EQ(info.builds.load(), 0);
  ASSERT_EQ(info.NumberOfCapabilities("usb#Cam-A"), 3);
  // Now a null identifier is not the cached one, and is never built.
  EXPECT_EQ(info.GetCapability(nullptr, 0, out), -1);
  // Still the single build of Cam-A: the null identifier was turned down before the backend was
  // called.
  EXPECT_EQ(info.builds.load(), 1);
  EXPECT_TRUE(Same(out, Cap(9, 9, 9, kI420)));
  const std::string log = ReadFileBytes(dir_.logs() / DailyFileName("Q17DEV_", 2021, 3, 4));
  EXPECT_THAT(log, HasSubstr("GetCapability line 183: [Q17Device]::GetCapability: Invalid deviceCapabilityNumber 0 >= number of capabilities (0), uuid= \r\n"));
  EXPECT_THAT(log, HasSubstr("GetCapability line 183: [Q17Device]::GetCapability: Invalid deviceCapabilityNumber 0 >= number of capabilities (0), uuid=(null) \r\n"));
  EXPECT_THAT(log, HasSubstr("GetBestMatchedCapability line 349: [Q17Device]::GetBestMatchedCapability: Matched Capability error, bestformatIndex=-1. uuid= \r\n"));
  // The message tells the two null queries apart: before the first build the null identifier got
  // as far as the index check, now it stops at the build step.
  EXPECT_THAT(log, HasSubstr("GetCapability line 163: [Q17Device]::GetCapability: CreateCapabilityMap get size error, uuid=(null) \r\n"));
}

TEST_F(DeviceInfoImplTest, OrientationIsUnsupported) {
  // Starts at a value other than 0, so that the reset to 0 is visible.
  FrameRotation rotation = 90;
  EXPECT_EQ(info_.GetDeviceOrientation("usb#Cam-A", rotation), -1);
  EXPECT_EQ(rotation, 0);
  EXPECT_EQ(info_.builds.load(), 0);
}

struct MatchCase {
  const char* name;
  VideoCaptureCapability requested;
  std::vector<VideoCaptureCapability> modes;
  // The position in modes that the query returns, or -1 when no record is chosen; the output then
  // keeps its earlier value.
  int32_t index;
  // May differ from the chosen record: in FasterFirstThenExactRate the index goes to the 30 fps
  // record while this text keeps the 60 fps of the first.
  const char* best;  // the selection's running values as the diagnostic reports them
};
void PrintTo(const MatchCase& c, std::ostream* out) { *out << c.name; }

class BestMatchTest : public DeviceInfoImplTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(BestMatchTest, SelectsByHeightWidthRateThenType) {
  const MatchCase& c = GetParam();
  info_.devices["dev"] = {c.modes};
  q17_test::DiagnosticRecorder diagnostics;
  // Not among the modes of the cases, so an output written without a match would be noticed.
  const VideoCaptureCapability marker = Cap(7, 7, 7, VideoType::NV21);
  VideoCaptureCapability out = marker;
  EXPECT_EQ(info_.GetBestMatchedCapability("dev", c.requested, out), c.index);
  EXPECT_TRUE(Same(out, c.index >= 0 ? c.modes[c.index] : marker));
  // Exactly one diagnostic is expected for a query, even when nothing matched; it then reads
  // 0x0@0fps with type 0.
  EXPECT_THAT(diagnostics.Take(), ElementsAre("(device_info_impl:336): Best camera format: " + std::string(c.best) + "\n"));
}

// Types print as 1 for I420, 9 for YUY2 and 12 for MJPEG. In HeightThenHeightThenRate, 1280x720 is
// taken first, 640x480@15 replaces it because its height meets the request of 480, and 640x480@30
// wins by its rate, giving index 2. In ExactSizeMovesTheIndexOnly, the second record has the exact
// size and rate asked for, so the index moves to 1 while the reported type stays 1, that of the
// first.
INSTANTIATE_TEST_SUITE_P(
    Rules, BestMatchTest,
    ::testing::Values(
        MatchCase{"HeightThenHeightThenRate", Cap(640, 480, 30, kI420),
                  {Cap(1280, 720, 30, kI420), Cap(640, 480, 15, kYUY2), Cap(640, 480, 30, kYUY2)}, 2,
                  "640x480@30fps, color format: 9"},
        MatchCase{"ExactSizeMovesTheIndexOnly", Cap(640, 480, 30, kI420),
                  {Cap(640, 480, 30, kI420), Cap(640, 480, 30, kMJPEG)}, 1, "640x480@30fps, color format: 1"},
        MatchCase{"TypePreference", Cap(800, 600, 30, kMJPEG),
                  {Cap(640, 480, 30, kYUY2), Cap(640, 480, 30, kI420)}, 1, "640x480@30fps, color format: 1"},
        MatchCase{"ZeroHeightFindsNothingTaller", Cap(640, 0, 30, kI420), {Cap(640, 480, 30, kI420)}, -1,
                  "0x0@0fps, color format: 0"},
        MatchCase{"ZeroHeightTakesZeroHeight", Cap(640, 0, 30, kI420),
                  {Cap(640, 480, 30, kI420), Cap(320, 0, 30, kYUY2)}, 1, "320x0@30fps, color format: 9"},
        MatchCase{"EmptyList", Cap(640, 480, 30, kI420), {}, -1, "0x0@0fps, color format: 0"},
        MatchCase{"AllSmallerTakesTheLargestAndFastest", Cap(1920, 1080, 60, kI420),
                  {Cap(640, 480, 30, kYUY2), Cap(1280, 720, 15, kYUY2), Cap(1280, 720, 30, kMJPEG),
                   Cap(1280, 720, 30, kYUY2)},
                  3, "1280x720@30fps, color format: 9"},
        MatchCase{"ClosestAboveTheRequest", Cap(640, 480, 30, kI420),
                  {Cap(1920, 1080, 30, kI420), Cap(1280, 720, 30, kI420), Cap(800, 600, 30, kI420)}, 2,
                  "800x600@30fps, color format: 1"},
        MatchCase{"FasterFirstThenExactRate", Cap(640, 480, 30, kI420),
                  {Cap(640, 480, 60, kI420), Cap(640, 480, 30, kI420)}, 1, "640x480@60fps, color format: 1"},
        MatchCase{"UnknownTypeHasNoPreference", Cap(800, 600, 30, VideoType::Unknown),
                  {Cap(640, 480, 30, kMJPEG), Cap(640, 480, 30, kI420)}, 0, "640x480@30fps, color format: 12"},
        MatchCase{"FirstOfEqualsWins", Cap(1280, 720, 30, kMJPEG),
                  {Cap(640, 480, 30, kMJPEG), Cap(640, 480, 30, kMJPEG)}, 0, "640x480@30fps, color format: 12"},
        // Exact size at a rate between the request and the best: the last such record wins,
        // whatever its type, while the running values stay those of the first.
        MatchCase{"LastExactSizeWinsWhateverItsType", Cap(640, 480, 30, kI420),
                  {Cap(640, 480, 60, kI420), Cap(640, 480, 60, kYUY2), Cap(640, 480, 30, kMJPEG),
                   Cap(640, 480, 45, VideoType::RGB24), Cap(640, 480, 15, kI420)},
                  3, "640x480@60fps, color format: 1"},
        // A rate above the best, while the best already reaches the request, does not pass.
        MatchCase{"FasterThanTheBestDoesNotPass", Cap(640, 480, 30, kI420),
                  {Cap(640, 480, 45, kMJPEG), Cap(640, 480, 60, kI420)}, 0, "640x480@45fps, color format: 12"},
        MatchCase{"SlowerListTakesTheFastestRate", Cap(640, 480, 30, kI420),
                  {Cap(640, 480, 15, kMJPEG), Cap(640, 480, 20, kMJPEG), Cap(640, 480, 10, kI420)}, 1,
                  "640x480@20fps, color format: 12"},
        // All smaller, no type preference: the first of the greatest height, then width, then rate.
        MatchCase{"AllSmallerFirstOfTheGreatest", Cap(1920, 1080, 60, VideoType::Unknown),
                  {Cap(1024, 720, 30, kMJPEG), Cap(1280, 720, 25, kMJPEG), Cap(1280, 720, 30, kMJPEG),
                   Cap(1280, 720, 30, kI420), Cap(1280, 600, 60, kI420), Cap(960, 720, 60, kI420)},
                  2, "1280x720@30fps, color format: 12"},
        // Signed comparisons: a negative height is below the initial best of 0 and never passes.
        MatchCase{"NegativeHeightNeverPasses", Cap(640, 480, 30, kI420), {Cap(640, -480, 30, VideoType::RGB24)}, -1,
                  "0x0@0fps, color format: 0"},
        MatchCase{"WidthClosestAboveTheRequest", Cap(640, 480, 30, kI420),
                  {Cap(800, 480, 30, kI420), Cap(600, 480, 30, kI420), Cap(720, 480, 30, kI420)}, 2,
                  "720x480@30fps, color format: 1"}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceInfoImplTest, AQueryAnswersFromTheListItsOwnBuildMade) {
  // Cam-A and Cam-B have no mode in common: any answer for A taken from B's list shows.
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  // Keeps replacing the cached list with Cam-B's, so the queries below often find another device
  // cached and must build again.
  std::thread other([&] {
    while (!stop.load()) info_.NumberOfCapabilities("usb#Cam-B");
  });
  for (int i = 0; i < 2000; ++i) {
    VideoCaptureCapability out{};
    // Build and lookup have to happen under one hold of the lock. Were it released between them,
    // index 0 could return Cam-B's 1920x1080. Mistakes are counted and not asserted here, since
    // leaving the test early would destroy a thread that is still joinable and end the program.
    if (info_.GetCapability("usb#Cam-A", 0, out) != 0 || !Same(out, Cap(640, 480, 30, kYUY2))) wrong.fetch_add(1);
    VideoCaptureCapability best{};
    // The request equals Cam-A's third mode. Cam-B has a single mode, so an answer from its list
    // could not be 2.
    if (info_.GetBestMatchedCapability("usb#Cam-A", Cap(320, 240, 15, kI420), best) != 2 ||
        !Same(best, Cap(320, 240, 15, kI420))) {
      wrong.fetch_add(1);
    }
  }
  // Must come before the join, because the other thread loops until it sees this flag.
  stop = true;
  other.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(DeviceInfoImplWithoutLockTest, ServesNothingAndDestroysCleanly) {
  // Runs in a child process, so that the changed kernel32 setting ends with the child and does not
  // reach the other tests.
  const q17_test::ChildResult child = q17_test::RunInChild([] {
    // Has to be set before the object is made, since the missing lock comes from construction:
    // Init then finds _listLock null.
    q17_testing::SetKernel32Loadable(false);
    // Despite its name, this counts the checks that hold: each adds 1, so 5 means that all of them
    // passed.
    int failures = 0;
    {
      // Lives in an inner scope so that its destructor runs before exit, which does not destroy
      // local objects.
      TableDeviceInfo info;
      info.devices["dev"] = {{Cap(640, 480, 30, kI420)}};
      VideoCaptureCapability out{};
      failures += info.Init() == -1;
      failures += info.NumberOfCapabilities("dev") == -1;
      failures += info.GetCapability("dev", 0, out) == -1;
      failures += info.GetBestMatchedCapability("dev", Cap(640, 480, 30, kI420), out) == -1;
      // The queries gave up before they reached the backend, although the device is in the table.
      failures += info.builds.load() == 0;
    }
    // Expectations recorded in the child would not reach the parent's test result, so the exit
    // code carries the outcome.
    exit(failures == 5 ? 0 : 1);
  });
  // Tells a child that ended through exit from one that was stopped by a crash, for example in the
  // destructor.
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.exit_code, 0) << child.err;
}

}  // namespace
}  // namespace q17
