// DeviceInfoDS: the device filter lookup by unique-id prefix and the capability discovery from the
// device's stream configuration, with both lists read back entry for entry.
#include <cstring>
#include <set>

#include "device_info_ds_fixture.h"
#include "severity_diagnostics.h"
#include "modules/video_capture/windows/com_ptr.h"

namespace q17_test {
namespace {

using q17::ComPtr;
using q17::DeviceInfoDS;
using q17::DirectShowCapability;
using q17::VideoType;
using q17_testing::DeviceDescription;
using q17_testing::Mode;
using q17_testing::PixelFormat;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Which devices' filters were bound, in installation order, as counts per key.
std::vector<int> BindCounts(const std::vector<std::string>& keys) {
  // The counts come back in the order of the keys, so one comparison with a whole vector shows
  // both which moniker was bound and that the others were left alone. {"a", "b"} with only b bound
  // once gives {0, 1}.
  std::vector<int> counts;
  // The fake records each call under the object it was made on, and "moniker:" plus the device key
  // names that object. The count runs from the last ClearFaults().
  for (const std::string& key : keys) counts.push_back(q17_testing::CallCount("moniker:" + key, "BindToObject"));
  return counts;
}

// ---------------------------------------------------------------------------------------------
// GetDeviceFilter

class DeviceFilterTest : public DeviceInfoDSTest {
 protected:
  // The order of the devices matters: a and b share everything up to the last character of their
  // paths, so a prefix can match both and the earlier one must win. c has only its name to be
  // found by, and d has a name marked VFW but is still reachable by its path.
  void SetUp() override {
    DeviceInfoDSTest::SetUp();
    DeviceDescription noPath = Device("c", "Cam C", "");
    q17_testing::InstallDevices({Device("a", "Cam A", "\\\\?\\usb#a&1&x"), Device("b", "Cam B", "\\\\?\\usb#a&1&y"),
                                 noPath, Device("d", "Cam D (VFW)", "\\\\?\\usb#d&4&4")});
    Make();
    // Without this, calls made while the object was created could enter the counts that LookUp()
    // compares.
    q17_testing::ClearFaults();  // starts the call counts afresh
  }
  // Looks the id up; answers the bind counts per device and hands the filter back.
  std::vector<int> LookUp(const char* id, bool* found) {
    // The returned reference is adopted rather than shared, so the filter is released when this
    // function returns. The caller learns only whether there was one.
    ComPtr<IBaseFilter> filter = ComPtr<IBaseFilter>::Adopt(info_->GetDeviceFilter(id));
    *found = static_cast<bool>(filter);
    // The keys must stay in the order of installation in SetUp(), since the expected vectors are
    // written by position.
    return BindCounts({"a", "b", "c", "d"});
  }
};

// One id and what looking it up should do. The expected presence of a filter is not a field of its
// own: it is derived from the bind counts.
struct LookupCase {
  const char* name;
  const char* id;
  // Counts for a, b, c and d in that order. All zeros stands for an id that matches no device.
  std::vector<int> binds;
};

class DeviceFilterPrefixTest : public DeviceFilterTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(DeviceFilterPrefixTest, TheFirstDeviceWhoseValueBeginsWithTheIdIsBound) {
  bool found = false;
  // The mark comes before the lookup, so the log check covers the lookup alone. LookUp() asks for
  // no product id, so the log stays empty on a match as well.
  MarkLog();
  EXPECT_EQ(LookUp(GetParam().id, &found), GetParam().binds);
  // {0, 1, 0, 0} expects a filter and {0, 0, 0, 0} expects none. This holds only while no binding
  // fault is injected here, because a failed binding counts as a bind and still yields no filter.
  const bool bound = GetParam().binds != std::vector<int>{0, 0, 0, 0};
  EXPECT_EQ(found, bound);
  EXPECT_EQ(LogSinceMark(), "") << "a lookup without a match writes no line";
  EXPECT_THAT(diagnostics_.Take(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Ids, DeviceFilterPrefixTest,
    ::testing::Values(LookupCase{"SharedPrefixFirstWins", "\\\\?\\usb#a&1", {1, 0, 0, 0}},
                      LookupCase{"WholePath", "\\\\?\\usb#a&1&y", {0, 1, 0, 0}},
                      LookupCase{"NameWithoutPath", "Cam C", {0, 0, 1, 0}},
                      LookupCase{"NamePrefixWithoutPath", "Cam", {0, 0, 1, 0}},
                      LookupCase{"NameOfADeviceWithPath", "Cam A", {0, 0, 0, 0}},
                      LookupCase{"VfwFoundByPath", "\\\\?\\usb#d", {0, 0, 0, 1}},
                      LookupCase{"CaseSensitive", "\\\\?\\USB#a", {0, 0, 0, 0}},
                      LookupCase{"LongerThanThePath", "\\\\?\\usb#a&1&x2", {0, 0, 0, 0}},
                      LookupCase{"Empty", "", {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// One buffer goes through three lookups: without a match it stays untouched, with a match it is
// filled, and with a length of zero it stays untouched again.
TEST_F(DeviceFilterTest, TheProductIdComesFromTheIdGivenWhenADeviceMatches) {
  char productId[32];
  // A known text tells a buffer that was left alone from one that was cleared.
  strcpy(productId, "kept");
  ComPtr<IBaseFilter> none = ComPtr<IBaseFilter>::Adopt(info_->GetDeviceFilter("nothing", productId, 32));
  EXPECT_FALSE(none);
  EXPECT_STREQ(productId, "kept");

  MarkLog();
  // The id stops one character before the end of a's path. The leading "\\?\" and the final
  // ampersand are dropped from it, which leaves "usb#a&1".
  ComPtr<IBaseFilter> filter = ComPtr<IBaseFilter>::Adopt(info_->GetDeviceFilter("\\\\?\\usb#a&1&", productId, 32));
  EXPECT_TRUE(filter);
  EXPECT_STREQ(productId, "usb#a&1") << "from the id, though the path goes on";
  EXPECT_EQ(LogSinceMark(), LogLine("GetProductId", 1013, "GetProductId: begin.") +
                                LogLine("GetProductId", 1046, "GetProductId: end."));

  // The previous lookup left its product id here, so the text is set again before the next check.
  strcpy(productId, "kept");
  ComPtr<IBaseFilter> noBuffer = ComPtr<IBaseFilter>::Adopt(info_->GetDeviceFilter("\\\\?\\usb#a&1&", productId, 0));
  EXPECT_STREQ(productId, "kept") << "a zero length asks for no product id";
}

// The choice of a device is final once its value matches. An error from binding it is reported and
// gives no filter, but the search does not fall through to the next match.
TEST_F(DeviceFilterTest, AFailedBindingStillEndsTheSearchAndFillsTheProductId) {
  q17_testing::InjectFault({"moniker:a", "BindToObject", E_ACCESSDENIED});
  char productId[32];
  MarkLog();
  // The id begins the paths of both a and b, so b would have been a usable second choice. That
  // makes the zero in b's bind count meaningful.
  ComPtr<IBaseFilter> filter = ComPtr<IBaseFilter>::Adopt(info_->GetDeviceFilter("\\\\?\\usb#a&1&", productId, 32));
  EXPECT_FALSE(filter);
  EXPECT_EQ(BindCounts({"a", "b", "c", "d"}), (std::vector<int>{1, 0, 0, 0})) << "b matches too, but is not tried";
  EXPECT_STREQ(productId, "usb#a&1");
  // The order of the lines shows that the product id is worked out after the binding was tried.
  EXPECT_EQ(LogSinceMark(),
            LogLine("GetDeviceFilter", 391,
                    "GetDeviceFilter: Failed to bind to the selected capture device, hr=80070005") +
                LogLine("GetProductId", 1013, "GetProductId: begin.") +
                LogLine("GetProductId", 1046, "GetProductId: end."));
  // The same code as in the log, in another form: the log prints hr as hexadecimal 80070005, the
  // diagnostic prints it as a signed 32-bit number, -2147024891.
  EXPECT_THAT(diagnostics_.Take(),
              ElementsAre("(device_info_ds:391): Failed to bind to the selected capture device -2147024891\n"));
}

// Contrast with a failed binding of the filter: here a's value cannot even be read, so a never
// counts as a match and the walk goes on. The zero in a's place shows that its filter was not
// tried.
TEST_F(DeviceFilterTest, ADeviceWhosePropertyBagCannotBeBoundIsPassedOver) {
  q17_testing::InjectFault({"moniker:a", "BindToStorage", E_FAIL});
  bool found = false;
  EXPECT_EQ(LookUp("\\\\?\\usb#a&1", &found), (std::vector<int>{0, 1, 0, 0}));
  EXPECT_TRUE(found);
}

// The length limit is inclusive: 1024 bytes still start a walk over the devices, 1025 are refused
// before it. Both answer null, so the two are told apart by the reads of a's path and by the log.
TEST_F(DeviceFilterTest, IdentifiersOfUpTo1024BytesAreLookedUp) {
  const std::string id1024(1024, 'x');
  const std::string id1025(1025, 'x');
  MarkLog();
  EXPECT_EQ(info_->GetDeviceFilter(id1024.c_str()), nullptr);
  EXPECT_EQ(q17_testing::CallCount("bag:a", "DevicePath"), 1) << "the devices were walked";
  EXPECT_EQ(LogSinceMark(), "");
  EXPECT_EQ(info_->GetDeviceFilter(id1025.c_str()), nullptr);
  // The count is cumulative, so an unchanged 1 means that the second call read nothing. A walk
  // would have made it 2.
  EXPECT_EQ(q17_testing::CallCount("bag:a", "DevicePath"), 1) << "no walk for a refused id";
  EXPECT_EQ(LogSinceMark(), LogLine("GetDeviceFilter", 334, "GetDeviceFilter: Device name too long."));
  EXPECT_THAT(diagnostics_.Take(), ElementsAre("(device_info_ds:334): Device name too long\n"));
}

// The 1 in the expected texts is S_FALSE, which COM returns for a device category with no entries.
// It is a success code, so a check with FAILED(hr) alone would not notice this case.
TEST_F(DeviceFilterTest, NoDeviceAtAllIsReported) {
  // Replaces the four devices from SetUp(); the object made there is kept and sees the new list at
  // its next lookup.
  q17_testing::InstallDevices({});
  MarkLog();
  EXPECT_EQ(info_->GetDeviceFilter("\\\\?\\usb#a"), nullptr);
  EXPECT_EQ(LogSinceMark(),
            LogLine("GetDeviceFilter", 348, "GetDeviceFilter: Failed to enumerate CLSID_SystemDeviceEnum, hr=00000001"));
  EXPECT_THAT(diagnostics_.Take(),
              ElementsAre("(device_info_ds:348): Failed to enumerate CLSID_SystemDeviceEnum, error 0x1. No webcam "
                          "exist?\n"));
}

// The lookup buffer holds 255 bytes and a terminator: a longer value matches nothing, not even by
// the part that would fit.
TEST_F(DeviceInfoDSTest, ValuesTooLongForTheLookupBufferMatchNothing) {
  // The four characters of "\\?\" plus 251 make exactly 255, the longest value that still fits
  // with its terminator. The next value is one byte longer.
  const std::string fits = "\\\\?\\" + std::string(251, 'f');   // 255 bytes
  const std::string tooLong = "\\\\?\\" + std::string(252, 'l');  // 256 bytes
  const std::string longName(300, 'n');
  // The third device has no path, so its 300-character name is the value compared, and the limit
  // is checked for names as well as for paths.
  q17_testing::InstallDevices({Device("fits", "Fits", fits), Device("long", "Long", tooLong),
                               Device("named", longName, "")});
  DeviceInfoDS& info = Make();
  struct Row {
    std::string id;
    bool found;
  };
  // The short ids are the telling rows. The first 20 bytes of the 255-byte path find its device,
  // while the first 20 bytes of the 256-byte path find nothing, although they would match if the
  // value had been cut to fit.
  for (const Row& row : {Row{fits, true}, Row{fits.substr(0, 20), true}, Row{tooLong, false},
                         Row{tooLong.substr(0, 20), false}, Row{longName.substr(0, 10), false}}) {
    ComPtr<IBaseFilter> filter = ComPtr<IBaseFilter>::Adopt(info.GetDeviceFilter(row.id.c_str()));
    EXPECT_EQ(static_cast<bool>(filter), row.found) << row.id.size() << " bytes of " << row.id.substr(0, 8);
  }
  // A value with multi-byte characters counts in UTF-8 bytes: 128 two-byte characters do not fit.
  const std::string wide = "\\\\?\\" + [] {
    std::string s;
    // Each round adds one two-byte character. The value is then only 130 characters long, so a
    // limit counted in characters would let it through; counted in bytes it is one too many.
    for (int i = 0; i < 126; ++i) s += "\xC3\xA9";
    return s;
  }();  // 4 + 252 = 256 bytes
  q17_testing::InstallDevices({Device("wide", "Wide", wide)});
  // The id is just the common start of the path, which would match at once if the value could be
  // held.
  EXPECT_EQ(info.GetDeviceFilter("\\\\?\\"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// CreateCapabilityMap

// Both lists as the object answers them, checked to lie side by side.
std::vector<DirectShowCapability> ReadCapabilities(DeviceInfoDS& info, const char* id) {
  // GetWindowsCapability() takes no device id and reads the list of the latest build.
  // NumberOfCapabilities() must therefore run first, and no other device may be asked for between
  // it and the end of the loop.
  std::vector<DirectShowCapability> records;
  // A failed build answers -1. The loop is then skipped and the result is empty, the same as for a
  // device without modes, so callers that care about the difference must check the count
  // themselves.
  const int32_t count = info.NumberOfCapabilities(id);
  for (int32_t i = 0; i < count; ++i) {
    DirectShowCapability record{};
    EXPECT_EQ(info.GetWindowsCapability(i, record), 0);
    q17::VideoCaptureCapability base{};
    EXPECT_EQ(info.GetCapability(id, static_cast<uint32_t>(i), base), 0);
    // The five fields both lists share are compared here. The stream index and the frame rate flag
    // are read from the record only, and callers check them through Describe().
    EXPECT_EQ(base.width, record.width);
    EXPECT_EQ(base.height, record.height);
    EXPECT_EQ(base.fps, record.fps);
    EXPECT_EQ(base.type, record.type);
    EXPECT_EQ(base.isInterlaced, record.isInterlaced);
    records.push_back(record);
  }
  // The index just past the last entry must be refused. For an empty list this is index 0, so the
  // check also proves that nothing was left over from an earlier build.
  DirectShowCapability past{};
  EXPECT_EQ(info.GetWindowsCapability(count, past), -1) << "no record beyond the base list";
  return records;
}

// The members stand in the order in which DescribeExpected() hands them on by position. Swapping
// two of a compatible type would still compile and would compare the wrong fields.
struct Expected {
  int width;
  int height;
  // Whole frames per second: 10,000,000 units of 100 ns divided by the frame time, with the
  // fraction cut off. 333333 gives 30 and 333334 gives 29; a mode's own frame time of zero or less
  // gives 0. Where the device offers a rate list, its shortest time decides: {666666, 333333,
  // 400000} gives 30 even though the mode itself says 2000000, which would be 5.
  int fps;
  // Several subtypes share one type: DVSL, DVSD and DVHD are listed as YUY2, and HDYC as UYVY.
  // NV12 and RGB32 have no type here and are left out of the list.
  VideoType type;
  bool interlaced;
  // The position in the device's own mode list, not in the result. Skipped modes leave gaps: in
  // the EverySubtype case the twelfth record has index 13, because modes 11 and 12 are dropped.
  int streamIndex;
  // True when the rate came from the device's list. Without a video control, or when the list is
  // empty or contains a zero, this is false and the rate comes from the mode's own frame time.
  bool canSetFrameRate;
};

// Turns a whole list into one line of text, so a failed comparison prints both lists in full. A
// progressive YUY2 mode with a rate list reads "{640x480@30 t9 #0 list} "; an interlaced one has "
// i" after the type.
std::string Describe(const std::vector<DirectShowCapability>& records) {
  std::string text;
  for (const DirectShowCapability& r : records) {
    text += "{" + std::to_string(r.width) + "x" + std::to_string(r.height) + "@" + std::to_string(r.fps) + " t" +
            std::to_string(static_cast<int>(r.type)) + (r.isInterlaced ? " i" : "") + " #" +
            std::to_string(r.streamCapsIndex) + (r.canSetFrameRate ? " list" : "") + "} ";
  }
  return text;
}

// Goes through the same Describe() as the real records, so the two texts can differ only in their
// values and not in their format.
std::string DescribeExpected(const std::vector<Expected>& records) {
  std::vector<DirectShowCapability> converted;
  for (const Expected& e : records) {
    converted.push_back({e.width, e.height, e.fps, e.type, e.interlaced, e.streamIndex, e.canSetFrameRate});
  }
  return Describe(converted);
}

// Like the helpers below, this takes the mode by value and returns the changed copy. They can
// therefore be nested, as in Block(Info2(MakeMode(...), 1), 111).
Mode WithList(Mode mode, std::vector<int64_t> list) {
  mode.frame_rate_list = std::move(list);
  return mode;
}
// Bit 0 of the flags is what marks a mode as interlaced. 0x21 has it set and 0x4 does not, which
// is why the 720x576 mode in the cases below is expected as progressive.
Mode Info2(Mode mode, uint32_t interlaceFlags = 0) {
  mode.video_info2 = true;
  mode.interlace_flags = interlaceFlags;
  return mode;
}
// Sets the length that the mode reports for its format block. The cases sit on both sides of the
// header sizes: 88 bytes for VIDEOINFOHEADER and 112 for VIDEOINFOHEADER2.
Mode Block(Mode mode, int bytes) {
  mode.format_block_size = bytes;
  return mode;
}
Mode Interleaved(Mode mode) {
  mode.interleaved = true;
  return mode;
}
// A separate switch is needed because a mode made without WithList() does not mean a device that
// answers with an empty list: such a mode is still expected to have a usable list, as the 5x5 mode
// in the FrameRateLists case shows.
Mode EmptyList(Mode mode) {
  mode.empty_frame_rate_list = true;
  return mode;
}

// The expected stream indexes refer to positions in modes, so inserting a mode shifts the indexes
// of all the records after it.
struct MapCase {
  const char* name;
  std::vector<Mode> modes;
  // With false no rate list can be read, so every record of the case must have canSetFrameRate
  // false.
  bool videoControl;
  std::vector<Expected> expected;
};

class CapabilityMapTest : public DeviceInfoDSTest, public ::testing::WithParamInterface<MapCase> {};

// One format kind is chosen for the whole device. VideoInfo2 modes are listed alone when there is
// an interlaced one among them or when the device has no other kind; otherwise only VideoInfo
// modes are listed. A mode with too short a format block takes no part in the choice: with 111
// bytes the interlaced 720x480 mode is ignored and 640x480 is listed, with 112 bytes the result is
// the reverse.
TEST_P(CapabilityMapTest, ModesAreListedWithTheirStreamIndexes) {
  DeviceDescription device = Device("cam", "Cam", "\\\\?\\usb#vid_1&pid_2&3", GetParam().modes);
  // The description is copied into the list on the next line, so it has to be complete before
  // that.
  device.has_video_control = GetParam().videoControl;
  q17_testing::InstallDevices({device});
  DeviceInfoDS& info = Make();
  // The id is only the beginning of the installed path, so the build is also shown to accept a
  // prefix.
  EXPECT_EQ(Describe(ReadCapabilities(info, "\\\\?\\usb#vid_1")), DescribeExpected(GetParam().expected));
}

constexpr VideoType kI420 = VideoType::I420;
constexpr VideoType kYUY2 = VideoType::YUY2;
constexpr VideoType kUYVY = VideoType::UYVY;
constexpr VideoType kMJPEG = VideoType::MJPEG;

INSTANTIATE_TEST_SUITE_P(
    Modes, CapabilityMapTest,
    ::testing::Values(
        MapCase{"VideoInfoOnly",
                {WithList(MakeMode(PixelFormat::YUY2, 640, 480), {333333, 400000}),
                 MakeMode(PixelFormat::MJPEG, 1280, 720, 666666)},
                true,
                {{640, 480, 30, kYUY2, false, 0, true}, {1280, 720, 15, kMJPEG, false, 1, true}}},
        MapCase{"ProgressiveVideoInfo2IsLeftOut",
                {Info2(MakeMode(PixelFormat::UYVY, 720, 480)), MakeMode(PixelFormat::YUY2, 640, 480),
                 Info2(MakeMode(PixelFormat::YUY2, 320, 240))},
                false,
                {{640, 480, 30, kYUY2, false, 1, false}}},
        MapCase{"AnInterlacedModeMakesVideoInfo2Preferred",
                {MakeMode(PixelFormat::YUY2, 640, 480), Info2(MakeMode(PixelFormat::UYVY, 720, 480), 0x21),
                 Info2(MakeMode(PixelFormat::YUY2, 720, 576), 0x4)},
                false,
                {{720, 480, 30, kUYVY, true, 1, false}, {720, 576, 30, kYUY2, false, 2, false}}},
        MapCase{"VideoInfo2Only",
                {Info2(MakeMode(PixelFormat::YUY2, 640, 480)), Info2(MakeMode(PixelFormat::I420, 320, 240))},
                true,
                {{640, 480, 30, kYUY2, false, 0, true}, {320, 240, 30, kI420, false, 1, true}}},
        MapCase{"EverySubtype",
                {MakeMode(PixelFormat::I420, 8, 2), MakeMode(PixelFormat::IYUV, 8, 2),
                 MakeMode(PixelFormat::RGB24, 8, 2), MakeMode(PixelFormat::YUY2, 8, 2),
                 MakeMode(PixelFormat::RGB565, 8, 2), MakeMode(PixelFormat::MJPEG, 8, 2),
                 MakeMode(PixelFormat::DVSL, 8, 2), MakeMode(PixelFormat::DVSD, 8, 2),
                 MakeMode(PixelFormat::DVHD, 8, 2), MakeMode(PixelFormat::UYVY, 8, 2),
                 MakeMode(PixelFormat::HDYC, 8, 2), MakeMode(PixelFormat::NV12, 8, 2),
                 MakeMode(PixelFormat::RGB32, 8, 2), MakeMode(PixelFormat::YUY2, 16, 4)},
                false,
                {{8, 2, 30, kI420, false, 0, false},
                 {8, 2, 30, VideoType::IYUV, false, 1, false},
                 {8, 2, 30, VideoType::RGB24, false, 2, false},
                 {8, 2, 30, kYUY2, false, 3, false},
                 {8, 2, 30, VideoType::RGB565, false, 4, false},
                 {8, 2, 30, kMJPEG, false, 5, false},
                 {8, 2, 30, kYUY2, false, 6, false},
                 {8, 2, 30, kYUY2, false, 7, false},
                 {8, 2, 30, kYUY2, false, 8, false},
                 {8, 2, 30, kUYVY, false, 9, false},
                 {8, 2, 30, kUYVY, false, 10, false},
                 {16, 4, 30, kYUY2, false, 13, false}}},
        MapCase{"InterleavedModesAreNotVideo",
                {Interleaved(MakeMode(PixelFormat::DVSD, 720, 480)), MakeMode(PixelFormat::YUY2, 640, 480)},
                false,
                {{640, 480, 30, kYUY2, false, 1, false}}},
        // Modes whose format block is missing or shorter than its header are skipped; the others
        // keep their own stream indexes.
        MapCase{"ShortFormatBlocks",
                {Block(MakeMode(PixelFormat::YUY2, 640, 480), 0), Block(MakeMode(PixelFormat::YUY2, 320, 240), 87),
                 Block(MakeMode(PixelFormat::YUY2, 160, 120), 88), MakeMode(PixelFormat::I420, 800, 600)},
                false,
                {{160, 120, 30, kYUY2, false, 2, false}, {800, 600, 30, kI420, false, 3, false}}},
        MapCase{"ShortVideoInfo2Blocks",
                {Block(Info2(MakeMode(PixelFormat::UYVY, 720, 480), 1), 111), MakeMode(PixelFormat::YUY2, 640, 480),
                 Block(Info2(MakeMode(PixelFormat::YUY2, 720, 576), 1), 0)},
                false,
                {{640, 480, 30, kYUY2, false, 1, false}}},
        MapCase{"ExactVideoInfo2Block",
                {Block(Info2(MakeMode(PixelFormat::UYVY, 720, 480), 1), 112), MakeMode(PixelFormat::YUY2, 640, 480)},
                false,
                {{720, 480, 30, kUYVY, true, 0, false}}},
        MapCase{"FrameTimes",
                {MakeMode(PixelFormat::YUY2, 1, 1, 333333), MakeMode(PixelFormat::YUY2, 2, 2, 333334),
                 MakeMode(PixelFormat::YUY2, 3, 3, 666666), MakeMode(PixelFormat::YUY2, 4, 4, 0),
                 MakeMode(PixelFormat::YUY2, 5, 5, -400000), MakeMode(PixelFormat::YUY2, 6, 6, 1)},
                false,
                {{1, 1, 30, kYUY2, false, 0, false},
                 {2, 2, 29, kYUY2, false, 1, false},
                 {3, 3, 15, kYUY2, false, 2, false},
                 {4, 4, 0, kYUY2, false, 3, false},
                 {5, 5, 0, kYUY2, false, 4, false},
                 {6, 6, 10000000, kYUY2, false, 5, false}}},
        MapCase{"FrameRateLists",
                {WithList(MakeMode(PixelFormat::YUY2, 1, 1, 2000000), {666666, 333333, 400000}),
                 WithList(MakeMode(PixelFormat::YUY2, 2, 2, 333333), {333333, 0}),
                 EmptyList(MakeMode(PixelFormat::YUY2, 3, 3, 666666)),
                 WithList(MakeMode(PixelFormat::YUY2, 4, 4, 333333), {-1000000}),
                 MakeMode(PixelFormat::YUY2, 5, 5, 400000)},
                true,
                {{1, 1, 30, kYUY2, false, 0, true},
                 {2, 2, 30, kYUY2, false, 1, false},
                 {3, 3, 15, kYUY2, false, 2, false},
                 {4, 4, -10, kYUY2, false, 3, true},
                 {5, 5, 25, kYUY2, false, 4, true}}},
        MapCase{"NoModes", {}, true, {}}),
    [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

// The tests here share one path and one set of modes. The expected texts contain that path, so
// Begin() fits only calls made with kId itself and not with a shorter prefix.
class CapabilityBuildTest : public DeviceInfoDSTest {
 protected:
  static constexpr const char* kId = "\\\\?\\usb#vid_1&pid_2&3";
  // Replaces whatever was installed before with this single device, under the key "cam" that the
  // injected faults and the call counts refer to.
  void Install(std::vector<Mode> modes, bool videoControl = true) {
    DeviceDescription device = Device("cam", "Cam", kId, std::move(modes));
    device.has_video_control = videoControl;
    q17_testing::InstallDevices({device});
  }
  // The widths all differ, so a width alone tells which mode was answered. Other tests depend on
  // the order: 640x480 is mode 0, and the largest mode, 1280x720, is mode 1.
  static std::vector<Mode> ThreeModes() {
    return {MakeMode(PixelFormat::YUY2, 640, 480), MakeMode(PixelFormat::MJPEG, 1280, 720),
            MakeMode(PixelFormat::I420, 320, 240)};
  }
  // The build's first lines.
  static std::string Begin() {
    return LogLine("CreateCapabilityMap", 708, std::string("CreateCapabilityMap: begin. uuid=") + kId + ".") +
           LogLine("CreateCapabilityMap", 722, std::string("CreateCapabilityMap: called for device. uuid=") + kId + ".");
  }
  // The line number is part of the compared text, so a message that reports another number fails
  // these tests even if its wording is unchanged.
  static std::string At(int line, const std::string& text) {
    return LogLine("CreateCapabilityMap", line, "CreateCapabilityMap: " + text);
  }
};

// The three modes take three different paths: one with a rate list, one whose empty list turns the
// lists off and which is a HDYC mode, and one with a subtype that is not listed. The device counts
// 3 modes and the build answers 2.
TEST_F(CapabilityBuildTest, AFullBuildWritesEveryLineInOrder) {
  Install({WithList(MakeMode(PixelFormat::YUY2, 640, 480), {333333, 666666}), EmptyList(MakeMode(PixelFormat::HDYC, 1280, 720)),
           MakeMode(PixelFormat::NV12, 640, 480)});
  DeviceInfoDS& info = Make();
  MarkLog();
  // Throws away what was reported so far, so the check below starts with the build's own messages.
  diagnostics_.Take();
  EXPECT_EQ(info.NumberOfCapabilities(kId), 2);
  EXPECT_EQ(LogSinceMark(),
            kStamp + "NumberOfCapabilities line 101: [Q17Device]::NumberOfCapabilities: begin.\r\n" + Begin() +
                LogLine("GetProductId", 1013, "GetProductId: begin.") +
                LogLine("GetProductId", 1046, "GetProductId: end.") + At(799, "GetNumberOfCapabilities count=3 size=128.") +
                At(982, "Camera capability capIdx=0, width=640 height=480, type=9, fps=30") +
                At(912, "GetMaxAvailableFrameRate NOT SUPPORTED.") + At(957, "Device support HDYC.") +
                At(982, "Camera capability capIdx=1, width=1280 height=720, type=11, fps=30") +
                At(968, "Device support unknown media type={3231564E-0000-0010-8000-00AA00389B71}, width=640, "
                        "height=480") +
                At(1000, std::string("end. map_size=2, uuid=") + kId + " ") + kStamp +
                "NumberOfCapabilities line 138: [Q17Device]::NumberOfCapabilities: end capability size=2, uuid=" +
                kId + " \r\n");
  // The three 830 messages, one per mode, all come before the first 982. This shows that one full
  // pass over the modes chooses the format before a second pass builds the records. The 830
  // messages have no counterpart in the log, and the product id lines have none here.
  EXPECT_THAT(diagnostics_.Take(),
              ElementsAre(std::string("(device_info_ds:722): CreateCapabilityMap called for device ") + kId + "\n",
                          "(device_info_ds:830): Device support FORMAT_VideoInfo\n",
                          "(device_info_ds:830): Device support FORMAT_VideoInfo\n",
                          "(device_info_ds:830): Device support FORMAT_VideoInfo\n",
                          "(device_info_ds:982): Camera capability, width:640 height:480 type:9 fps:30\n",
                          "(device_info_ds:912): GetMaxAvailableFrameRate NOT SUPPORTED\n",
                          "(device_info_ds:957): Device support HDYC.\n",
                          "(device_info_ds:982): Camera capability, width:1280 height:720 type:11 fps:30\n",
                          "(device_info_ds:968): Device support unknown media type "
                          "{3231564E-0000-0010-8000-00AA00389B71}, width 640, height 480\n",
                          "(device_info_ds:1000): CreateCapabilityMap 2\n"));
}

// The objects are counted from inside the build, at its last message. A count taken after the call
// returned could not tell an early release from one made on the way out.
TEST_F(CapabilityBuildTest, TheDevicesObjectsAreGivenBackBeforeTheBuildEnds) {
  Install(ThreeModes());
  DeviceInfoDS& info = Make();
  ASSERT_EQ(info.DeviceCount(), 1);  // from here on the object keeps one category enumerator
  // Taken after DeviceCount(), so the enumerator that the object keeps is in both counts and
  // cancels out.
  const int before = q17_testing::TotalLiveObjects();
  std::vector<int> atEnd;
  MessageProbe probe("(device_info_ds:1000)", [&atEnd] { atEnd.push_back(q17_testing::TotalLiveObjects()); });
  EXPECT_EQ(info.NumberOfCapabilities(kId), 3);
  // A list with exactly one element also proves that the probe fired, and fired once; without the
  // message the list would be empty.
  EXPECT_THAT(atEnd, ElementsAre(before)) << "filter, pin, stream configuration and video control released";
}

// Every message of the device side is Info, except the failed binding (Error) and the unknown
// subtype (Warning).
TEST_F(CapabilityBuildTest, OnlyTheFailedBindingAndTheUnknownSubtypeAreAboveInfo) {
  // The device is shaped to bring out many messages in one build: HDYC, an unlisted subtype, an
  // external device and no video control.
  DeviceDescription cam = Device("cam", "Cam", kId,
                                 {MakeMode(PixelFormat::YUY2, 640, 480), MakeMode(PixelFormat::HDYC, 320, 240),
                                  MakeMode(PixelFormat::NV12, 640, 480)});
  cam.has_ext_device = true;
  cam.has_video_control = false;
  // The third device has no path and serves the GetDeviceEntry() call with index 2 below, so the
  // order of this list matters.
  q17_testing::InstallDevices({cam, Device("other", "Other", "\\\\?\\usb#other&1&2"), Device("named", "Named", "")});
  DeviceInfoDS& info = Make();
  SeverityDiagnostics messages("device_info_ds");
  EXPECT_EQ(info.NumberOfCapabilities(kId), 2);
  EXPECT_EQ(info.NumberOfCapabilities(std::string(1025, 'x').c_str()), -1);
  // The fault is tied to the other device's moniker, so the later calls for kId still bind as
  // usual.
  q17_testing::InjectFault({"moniker:other", "BindToObject", E_ACCESSDENIED});
  EXPECT_EQ(info.GetDeviceFilter("\\\\?\\usb#other"), nullptr);
  EXPECT_EQ(info.GetDeviceFilter(std::string(1025, 'x').c_str()), nullptr);
  char name[64];
  char id[64];
  EXPECT_EQ(info.GetDeviceEntry(2, name, sizeof(name), id, sizeof(id), nullptr, 0), 0);
  // A buffer of two bytes is too small, first for the name and then for the id. Both calls must
  // fail, each with a message of its own.
  EXPECT_EQ(info.GetDeviceEntry(0, name, 2, id, sizeof(id), nullptr, 0), -1);
  EXPECT_EQ(info.GetDeviceEntry(0, name, sizeof(name), id, 2, nullptr, 0), -1);
  info.GetProductId("no prefix", id, sizeof(id));
  EXPECT_EQ(info.DeviceIsBusy(kId), 0);
  EXPECT_EQ(info.CheckIfHasCrossbarBoxAndShow(kId, false, nullptr), 0);
  EXPECT_EQ(info.CheckIfHasCrossbarBoxAndShow("MAXHUB", false, nullptr), 0);
  // The remaining messages are written only when there is no device at all, so this has to come
  // after the calls that need one.
  q17_testing::InstallDevices({});
  EXPECT_EQ(info.DeviceCount(), 0);
  EXPECT_EQ(info.GetDeviceFilter(kId), nullptr);
  EXPECT_EQ(info.CheckIfHasCrossbarBoxAndShow(kId, false, nullptr), -1);

  // A set, because several messages are written more than once, such as 830 for each mode; only
  // the pairs of severity and line count here.
  std::set<std::string> seen;
  for (const std::string& message : messages.Take()) {
    // Cuts at the first closing bracket that is followed by a colon and a space: "Info
    // (device_info_ds:830): Device support ..." becomes "Info (device_info_ds:830".
    seen.insert(message.substr(0, message.find("): ")));  // "<severity> (device_info_ds:<line>"
  }
  std::set<std::string> expected;
  // The comparison works both ways. A listed line that is not reached fails the test, and so does
  // a message from a line that is not listed or one with a changed severity.
  for (const int line : {236, 272, 287, 300, 321, 348, 334, 444, 714, 722, 750, 775, 830, 957, 982, 1000, 1020,
                         1131, 1142, 1150, 1273}) {
    expected.insert("Info (device_info_ds:" + std::to_string(line));
  }
  expected.insert("Error (device_info_ds:391");
  expected.insert("Warning (device_info_ds:968");
  EXPECT_EQ(seen, expected);
}

// The device's interfaces are asked for in their order (the external-device query first, the
// video control after the stream configuration), then the count, both passes and the rate list.
TEST_F(CapabilityBuildTest, TheDeviceIsAskedInOrder) {
  // A single mode keeps the sequence unambiguous, since each call that is made per mode then
  // appears once per pass.
  Install({WithList(MakeMode(PixelFormat::YUY2, 640, 480), {333333})});
  DeviceInfoDS& info = Make();
  q17_testing::ClearFaults();
  EXPECT_EQ(info.NumberOfCapabilities(kId), 1);
  std::vector<std::string> calls;
  for (const std::string& call : q17_testing::CallJournal()) {
    // rfind with position 0 tests only the start of the string. Calls on monikers and property
    // bags are skipped, and the common prefix is removed from the rest.
    if (call.rfind("device:cam.", 0) == 0) calls.push_back(call.substr(strlen("device:cam.")));
  }
  // GetStreamCaps appears twice, once for each pass. GetFrameRateList follows the second one, so
  // rates are read only while the records are built.
  EXPECT_THAT(calls, ElementsAre("EnumPins", "QueryInterface(IAMExtDevice)", "QueryInterface(IAMStreamConfig)",
                                 "QueryInterface(IAMVideoControl)", "GetNumberOfCapabilities", "GetStreamCaps",
                                 "GetStreamCaps", "GetFrameRateList"));
}

TEST_F(CapabilityBuildTest, AFailedFrameRateListEndsTheListForTheLaterModes) {
  // Each mode's own time means 15 frames per second and its list would mean 30, so the rate in the
  // result shows which source was used.
  Install({WithList(MakeMode(PixelFormat::YUY2, 1, 1, 666666), {333333}),
           WithList(MakeMode(PixelFormat::YUY2, 2, 2, 666666), {333333}),
           WithList(MakeMode(PixelFormat::YUY2, 3, 3, 666666), {333333})});
  // The last field limits the fault to mode 0. The lists of modes 1 and 2 would still answer, so
  // their missing rates come from the build no longer asking.
  q17_testing::InjectFault({"device:cam", "GetFrameRateList", E_FAIL, 0});
  DeviceInfoDS& info = Make();
  MarkLog();
  EXPECT_EQ(Describe(ReadCapabilities(info, kId)),
            DescribeExpected({{1, 1, 15, kYUY2, false, 0, false}, {2, 2, 15, kYUY2, false, 1, false},
                      {3, 3, 15, kYUY2, false, 2, false}}));
  EXPECT_EQ(q17_testing::CallCount("device:cam", "GetFrameRateList"), 1) << "tried for the first mode only";
  const std::string log = LogSinceMark();
  // Needed next to the check below: without any such line find and rfind would both return npos
  // and compare equal.
  EXPECT_NE(log.find("line 912"), std::string::npos);
  EXPECT_EQ(log.find("line 912"), log.rfind("line 912")) << "one line 912, for the first mode";
}

// The modes read before the failure are no list of the device's modes: after it neither list
// holds any, and no device is cached.
TEST_F(CapabilityBuildTest, ASecondPassFailureLeavesBothListsEmpty) {
  Install(ThreeModes());
  DeviceInfoDS& info = Make();
  // A complete build first, so that there are three entries to lose. Without it, empty lists at
  // the end would prove nothing.
  ASSERT_EQ(info.NumberOfCapabilities("\\\\?\\usb#vid_1&pid_2&3"), 3);
  // The second read of mode 1 is the second pass's.
  q17_testing::InjectFault({"device:cam", "GetStreamCaps", E_OUTOFMEMORY, 1, 2});
  MarkLog();
  diagnostics_.Take();
  // NumberOfCapabilities() builds the list again even for the device it has just listed, so the
  // injected fault is reached here.
  EXPECT_EQ(info.NumberOfCapabilities(kId), -1);
  const std::string log = LogSinceMark();
  // The two lines stand directly after each other: mode 0 was read and logged, then mode 1 ended
  // the build. Its record must still not survive.
  EXPECT_NE(log.find(At(982, "Camera capability capIdx=0, width=640 height=480, type=9, fps=30") +
                     At(851, "Failed to GetStreamCaps error, hr=8007000E.")),
            std::string::npos)
      << log;
  q17::DirectShowCapability record{};
  EXPECT_EQ(info.GetWindowsCapability(0, record), -1);
  q17::VideoCaptureCapability capability{};
  EXPECT_EQ(info.GetCapability("", 0, capability), -1) << "the empty cache holds an empty list";
}

TEST_F(CapabilityBuildTest, AFirstPassFailureOnlyLeavesTheModeOutOfTheFormatChoice) {
  // Mode 0 alone would make VideoInfo2 preferred; its first read fails, so VideoInfo is chosen.
  Install({Info2(MakeMode(PixelFormat::UYVY, 720, 480), 1), MakeMode(PixelFormat::YUY2, 640, 480)}, false);
  // The last two fields name mode 0 and its first read, so the read in the second pass succeeds.
  q17_testing::InjectFault({"device:cam", "GetStreamCaps", E_FAIL, 0, 1});
  DeviceInfoDS& info = Make();
  // A failed read ends the build in the second pass but not in the first. Had mode 0 been read,
  // the list would be 720x480 alone, as in the ExactVideoInfo2Block case.
  EXPECT_EQ(Describe(ReadCapabilities(info, kId)), DescribeExpected({{640, 480, 30, kYUY2, false, 1, false}}));
}

TEST_F(CapabilityBuildTest, TwoBuildsInARowListTheSecondDeviceOnly) {
  DeviceDescription other = Device("other", "Other", "\\\\?\\usb#other&1&2",
                                   {MakeMode(PixelFormat::MJPEG, 1920, 1080), MakeMode(PixelFormat::YUY2, 1280, 720)});
  DeviceDescription cam = Device("cam", "Cam", kId, ThreeModes());
  q17_testing::InstallDevices({cam, other});
  DeviceInfoDS& info = Make();
  EXPECT_EQ(ReadCapabilities(info, kId).size(), 3u);
  // The second list has two entries, numbered from 0. If the new records were added to the old
  // ones there would be five.
  EXPECT_EQ(Describe(ReadCapabilities(info, "\\\\?\\usb#other")),
            DescribeExpected({{1920, 1080, 30, kMJPEG, false, 0, true}, {1280, 720, 30, kYUY2, false, 1, true}}));
}

// One way for a build to fail. The cases have no expected result of their own, because the earlier
// device must answer the same afterwards whatever the cause.
struct FailedBuildCase {
  const char* name;
  const char* otherId;           // the device whose build fails
  // Changes the description before it is installed; null leaves it as it is.
  void (*shape)(DeviceDescription*);
  // An entry with an empty object name injects nothing. It is set only after the first device's
  // list was built.
  q17_testing::Fault fault;
};

class FailedBuildTest : public CapabilityBuildTest, public ::testing::WithParamInterface<FailedBuildCase> {};

// After device A's list was built, a failed build for device B leaves no device cached: A's
// queries build A's list again and answer A's modes, never B's or none.
TEST_P(FailedBuildTest, TheEarlierDeviceIsBuiltAgainAndAnswersItsOwnModes) {
  const FailedBuildCase& c = GetParam();
  DeviceDescription other = Device("other", "Other", "\\\\?\\usb#other&1&2",
                                   {MakeMode(PixelFormat::MJPEG, 1920, 1080), MakeMode(PixelFormat::YUY2, 1280, 720)});
  if (c.shape != nullptr) c.shape(&other);
  q17_testing::InstallDevices({Device("cam", "Cam", kId, ThreeModes()), other});
  DeviceInfoDS& info = Make();
  q17::VideoCaptureCapability out{};
  // Builds and caches the first device's list. The failure below must happen on top of a valid
  // cache for the test to say anything.
  ASSERT_EQ(info.GetCapability(kId, 0, out), 0);
  ASSERT_EQ(out.width, 640);
  if (!c.fault.object.empty()) q17_testing::InjectFault(c.fault);
  EXPECT_EQ(info.GetCapability(c.otherId, 0, out), -1);
  // Removes the fault and also resets the call counts, so the single bind checked below belongs to
  // the new build of the first device.
  q17_testing::ClearFaults();

  // Reset so that the 640 from the first query cannot pass for a new answer.
  out = q17::VideoCaptureCapability{};
  ASSERT_EQ(info.GetCapability(kId, 0, out), 0);
  EXPECT_EQ(out.width, 640);
  EXPECT_EQ(out.height, 480);
  EXPECT_EQ(q17_testing::CallCount("moniker:cam", "BindToObject"), 1) << "A's list is built again";
  q17::DirectShowCapability record{};
  // This call names no device, so it shows whose records the object holds now.
  ASSERT_EQ(info.GetWindowsCapability(0, record), 0);
  EXPECT_EQ(record.width, 640);
  q17::VideoCaptureCapability best{};
  // The request is exactly the other device's first mode, so a leftover record of that device
  // would win. The expected 1 is the position of 1280x720 in ThreeModes().
  EXPECT_EQ(info.GetBestMatchedCapability(kId, {1920, 1080, 30, VideoType::MJPEG, false}, best), 1);
  EXPECT_EQ(best.width, 1280) << "A's largest mode, not B's 1920x1080";
}

// The causes lie at three depths: no device is found, a device is bound but has no stream
// configuration, and the build stops with one record already read.
INSTANTIATE_TEST_SUITE_P(
    Causes, FailedBuildTest,
    ::testing::Values(FailedBuildCase{"UnknownDevice", "\\\\?\\usb#nothing", nullptr, {}},
                      FailedBuildCase{"NoStreamConfiguration", "\\\\?\\usb#other",
                                      [](DeviceDescription* d) { d->has_stream_config = false; }, {}},
                      // The second read of mode 1 is the second pass's: mode 0 (1920x1080) was read.
                      FailedBuildCase{"SecondPassRead", "\\\\?\\usb#other", nullptr,
                                      {"device:other", "GetStreamCaps", E_FAIL, 1, 2}}),
    [](const ::testing::TestParamInfo<FailedBuildCase>& info) { return std::string(info.param.name); });

// One build of a device with a single 640x480 mode, changed by shape, by a fault, or by neither.
// Rows with a result of 1 or 0 are conditions that the build gets past.
struct FailureRow {
  const char* name;
  void (*shape)(DeviceDescription*);
  q17_testing::Fault fault;
  // What NumberOfCapabilities() answers: the number of modes or -1. It also goes into the expected
  // text of the closing log line.
  int32_t result;
  std::string lines;                     // the build's lines after "called for device"
  std::vector<std::string> diagnostics;  // after "called for device"
};

class CapabilityFailureTest : public CapabilityBuildTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(CapabilityFailureTest, EachFailureAnswersWithItsLine) {
  const FailureRow& row = GetParam();
  DeviceDescription device = Device("cam", "Cam", kId, {MakeMode(PixelFormat::YUY2, 640, 480)});
  if (row.shape != nullptr) row.shape(&device);
  q17_testing::InstallDevices({device});
  DeviceInfoDS& info = Make();
  // Injected after the object was made, so the fault applies to the build and not to anything done
  // while setting up.
  if (!row.fault.object.empty()) q17_testing::InjectFault(row.fault);
  MarkLog();
  diagnostics_.Take();
  EXPECT_EQ(info.NumberOfCapabilities(kId), row.result);
  // The frame around the row's own lines is the same for each row: even a failed build is followed
  // by the closing line, which then reads size=-1.
  EXPECT_EQ(LogSinceMark(), kStamp + "NumberOfCapabilities line 101: [Q17Device]::NumberOfCapabilities: begin.\r\n" +
                                Begin() + row.lines + kStamp +
                                "NumberOfCapabilities line 138: [Q17Device]::NumberOfCapabilities: end capability "
                                "size=" + std::to_string(row.result) + ", uuid=" + kId + " \r\n");
  std::vector<std::string> expected = {std::string("(device_info_ds:722): CreateCapabilityMap called for device ") +
                                       kId + "\n"};
  for (const std::string& text : row.diagnostics) expected.push_back(text + "\n");
  // Compared as whole vectors, so an extra message or a changed order fails as well.
  EXPECT_EQ(diagnostics_.Take(), expected);
}

// Expected in the rows where the lookup finds a device, including the one where binding it fails.
const std::string kProductIdLines = LogLine("GetProductId", 1013, "GetProductId: begin.") +
                                    LogLine("GetProductId", 1046, "GetProductId: end.");
// Does the same as At(), which is a protected member of the fixture and cannot be used by the
// tables at namespace scope.
std::string MapLine(int line, const std::string& text) {
  return LogLine("CreateCapabilityMap", line, "CreateCapabilityMap: " + text);
}
// The end of a successful build with one mode and the usual block of 128 bytes. The path is
// spelled out because kId is protected too, so it must be changed together with kId.
const std::string kOneModeEnd =
    MapLine(799, "GetNumberOfCapabilities count=1 size=128.") +
    MapLine(982, "Camera capability capIdx=0, width=640 height=480, type=9, fps=30") +
    MapLine(1000, "end. map_size=1, uuid=\\\\?\\usb#vid_1&pid_2&3 ");
// Written without the final line break, which the test adds to each entry.
const std::vector<std::string> kOneModeDiagnostics = {
    "(device_info_ds:830): Device support FORMAT_VideoInfo",
    "(device_info_ds:982): Camera capability, width:640 height:480 type:9 fps:30",
    "(device_info_ds:1000): CreateCapabilityMap 1"};

// The first list is taken by value and extended, so the shared kOneModeDiagnostics passed as the
// second stays unchanged for the other rows.
std::vector<std::string> Then(std::vector<std::string> first, const std::vector<std::string>& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// The failing rows follow the build's path: binding, output pin, stream configuration, mode count,
// block size, reading. A missing video control or an external device only adds a line, and the
// mode is still listed. The block size limit is inclusive: 65536 bytes are accepted and 65537
// refused. A device with no modes is a success with 0, not a failure.
INSTANTIATE_TEST_SUITE_P(
    Rows, CapabilityFailureTest,
    ::testing::Values(
        FailureRow{"Success", nullptr, {}, 1, kProductIdLines + kOneModeEnd, kOneModeDiagnostics},
        FailureRow{"BindingFails",
                   nullptr,
                   {"moniker:cam", "BindToObject", E_ACCESSDENIED},
                   -1,
                   LogLine("GetDeviceFilter", 391,
                           "GetDeviceFilter: Failed to bind to the selected capture device, hr=80070005") +
                       kProductIdLines +
                       MapLine(730, "DeviceInfoDS::GetDeviceFilter error. uuid=\\\\?\\usb#vid_1&pid_2&3."),
                   {"(device_info_ds:391): Failed to bind to the selected capture device -2147024891"}},
        FailureRow{"NoOutputPin",
                   [](DeviceDescription* d) { d->has_output_pin = false; },
                   {},
                   -1,
                   kProductIdLines + MapLine(738, "Failed to get capture device output pin."),
                   {"(device_info_ds:738): Failed to get capture device output pin"}},
        FailureRow{"NoStreamConfig",
                   [](DeviceDescription* d) { d->has_stream_config = false; },
                   {},
                   -1,
                   kProductIdLines +
                       MapLine(762, "Failed to get IID_IAMStreamConfig interface from capture device."),
                   {"(device_info_ds:762): Failed to get IID_IAMStreamConfig interface from capture device"}},
        FailureRow{"StreamConfigRefused",
                   nullptr,
                   {"device:cam", "QueryInterface(IAMStreamConfig)", E_NOINTERFACE},
                   -1,
                   kProductIdLines +
                       MapLine(762, "Failed to get IID_IAMStreamConfig interface from capture device."),
                   {"(device_info_ds:762): Failed to get IID_IAMStreamConfig interface from capture device"}},
        FailureRow{"NoVideoControl",
                   [](DeviceDescription* d) { d->has_video_control = false; },
                   {},
                   1,
                   kProductIdLines +
                       MapLine(775, "IID_IAMVideoControl Interface NOT SUPPORTED error, hr=80004002.") + kOneModeEnd,
                   Then({"(device_info_ds:775): IID_IAMVideoControl Interface NOT SUPPORTED"}, kOneModeDiagnostics)},
        FailureRow{"ExternalDevice",
                   [](DeviceDescription* d) { d->has_ext_device = true; },
                   {},
                   1,
                   kProductIdLines + MapLine(750, "This is an external device, hr=00000000.") + kOneModeEnd,
                   Then({"(device_info_ds:750): This is an external device"}, kOneModeDiagnostics)},
        FailureRow{"CountUnreadable",
                   nullptr,
                   {"device:cam", "GetNumberOfCapabilities", E_FAIL},
                   -1,
                   kProductIdLines + MapLine(789, "Failed to GetNumberOfCapabilities error, hr=80004005."),
                   {"(device_info_ds:789): Failed to GetNumberOfCapabilities"}},
        // The capabilities block handed to GetStreamCaps is as long as the driver says (ASan
        // sees a write past a shorter one); a size no record comes near is refused.
        FailureRow{"LongerCapabilitiesBlock",
                   [](DeviceDescription* d) { d->caps_block_size = 4096; },
                   {},
                   1,
                   kProductIdLines + MapLine(799, "GetNumberOfCapabilities count=1 size=4096.") +
                       MapLine(982, "Camera capability capIdx=0, width=640 height=480, type=9, fps=30") +
                       MapLine(1000, "end. map_size=1, uuid=\\\\?\\usb#vid_1&pid_2&3 "),
                   kOneModeDiagnostics},
        FailureRow{"LargestCapabilitiesBlock",
                   [](DeviceDescription* d) { d->caps_block_size = 64 * 1024; },
                   {},
                   1,
                   kProductIdLines + MapLine(799, "GetNumberOfCapabilities count=1 size=65536.") +
                       MapLine(982, "Camera capability capIdx=0, width=640 height=480, type=9, fps=30") +
                       MapLine(1000, "end. map_size=1, uuid=\\\\?\\usb#vid_1&pid_2&3 "),
                   kOneModeDiagnostics},
        // The device did answer: the refusal says what it answered, not a failed call.
        FailureRow{"CapabilitiesBlockBeyondAnyRecord",
                   [](DeviceDescription* d) { d->caps_block_size = 64 * 1024 + 1; },
                   {},
                   -1,
                   kProductIdLines + MapLine(793, "GetNumberOfCapabilities size=65537 refused as too large, count=1."),
                   {"(device_info_ds:793): Capabilities block of 65537 bytes refused as too large, count 1"}},
        FailureRow{"SecondPassRead",
                   nullptr,
                   {"device:cam", "GetStreamCaps", E_FAIL, 0, 2},
                   -1,
                   kProductIdLines + MapLine(799, "GetNumberOfCapabilities count=1 size=128.") +
                       MapLine(851, "Failed to GetStreamCaps error, hr=80004005."),
                   {"(device_info_ds:830): Device support FORMAT_VideoInfo",
                    "(device_info_ds:851): Failed to GetStreamCaps"}},
        FailureRow{"NoModes",
                   [](DeviceDescription* d) { d->modes.clear(); },
                   {},
                   0,
                   kProductIdLines + MapLine(799, "GetNumberOfCapabilities count=0 size=128.") +
                       MapLine(1000, "end. map_size=0, uuid=\\\\?\\usb#vid_1&pid_2&3 "),
                   {"(device_info_ds:1000): CreateCapabilityMap 0"}}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

TEST_F(CapabilityBuildTest, IdentifiersThatNameNoDeviceFailBeforeTheLookupOrAtIt) {
  Install(ThreeModes());
  DeviceInfoDS& info = Make();
  // kId is 21 bytes long, so 1004 more make 1025, one above the limit.
  const std::string id1025 = std::string(kId) + std::string(1025 - strlen(kId), 'x');
  MarkLog();
  diagnostics_.Take();
  EXPECT_EQ(info.NumberOfCapabilities(id1025.c_str()), -1);
  EXPECT_EQ(info.NumberOfCapabilities(""), -1);
  const std::string log = LogSinceMark();
  // The overlong id is refused right after the first line: neither the line "called for device"
  // nor the one about the filter may stand between.
  EXPECT_NE(log.find(MapLine(708, "begin. uuid=" + id1025 + ".") + MapLine(714, "Device name too long.") + kStamp +
                     "NumberOfCapabilities line 138"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(MapLine(708, "begin. uuid=.") + MapLine(722, "called for device. uuid=.") +
                     MapLine(730, "DeviceInfoDS::GetDeviceFilter error. uuid=.")),
            std::string::npos)
      << log;
  EXPECT_THAT(diagnostics_.Take(), ElementsAre("(device_info_ds:714): Device name too long\n",
                                               "(device_info_ds:722): CreateCapabilityMap called for device \n"));
  q17::DirectShowCapability record{};
  EXPECT_EQ(info.GetWindowsCapability(0, record), -1) << "both lists are empty";
  q17::VideoCaptureCapability base{};
  EXPECT_EQ(info.GetCapability("", 0, base), -1);
}

TEST_F(CapabilityBuildTest, AnIdentifierOf1024BytesIsLookedUp) {
  Install(ThreeModes());
  DeviceInfoDS& info = Make();
  const std::string id1024 = std::string(kId) + std::string(1024 - strlen(kId), 'x');
  MarkLog();
  EXPECT_EQ(info.NumberOfCapabilities(id1024.c_str()), -1);
  EXPECT_NE(LogSinceMark().find("CreateCapabilityMap line 730"), std::string::npos) << "refused by the lookup only";
}

// No modes and a failed build are different states: after this build the device stays cached,
// while after a failed one no device is.
TEST_F(CapabilityBuildTest, ABuildWithoutModesStillNamesTheDevice) {
  Install({});
  DeviceInfoDS& info = Make();
  EXPECT_EQ(info.NumberOfCapabilities(kId), 0);
  // Read after the build, so that only calls made by the next query could raise it.
  const int reads = q17_testing::CallCount("device:cam", "GetNumberOfCapabilities");
  q17::VideoCaptureCapability base{};
  // Index 0 does not exist in an empty list. The query is answered from the cache without asking
  // the device again.
  EXPECT_EQ(info.GetCapability(kId, 0, base), -1);
  EXPECT_EQ(q17_testing::CallCount("device:cam", "GetNumberOfCapabilities"), reads) << "the cache names the device";
}

}  // namespace
}  // namespace q17_test
