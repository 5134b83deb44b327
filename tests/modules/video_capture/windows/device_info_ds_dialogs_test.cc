// DeviceInfoDS: the device's settings dialog and the crossbar search with its dialog, checked by
// what the property frame was asked to show.
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "device_info_ds_fixture.h"
#include "modules/video_capture/windows/com_ptr.h"

namespace q17_test {
namespace {

using q17::ComPtr;
using q17::DeviceInfoDS;
using q17_testing::Crossbar;
using q17_testing::DeviceDescription;
using q17_testing::PropertyFrameCall;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Compared and printed, with no real window behind it. Its leading zero byte tells the two print
// formats apart: the daily log shows 00A0B0C0, the diagnostic a0b0c0.
const HWND kOwner = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x00A0B0C0));

std::vector<GUID> Pages(std::initializer_list<GUID> pages) { return pages; }
// Order and duplicates count, so the property pages have to reach the frame in the sequence in
// which the filter lists them. The size check comes first and keeps b[i] within range in the loop.
bool SamePages(const std::vector<GUID>& a, const std::vector<GUID>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!IsEqualGUID(a[i], b[i])) return false;
  }
  return true;
}

std::string Settings(int line, const std::string& text) {
  return LogLine("DisplayCaptureSettingsDialogBox", line, "DisplayCaptureSettingsDialogBox: " + text);
}
std::string CrossbarLine(int line, const std::string& text) {
  return LogLine("CheckIfHasCrossbarBoxAndShow", line, "CheckIfHasCrossbarBoxAndShow: " + text);
}

// ---------------------------------------------------------------------------------------------
// The settings dialog

TEST_F(DeviceInfoDSTest, TheSettingsDialogShowsTheFiltersPagesWhereTheHostAsks) {
  DeviceInfoDS& info = Make();
  // Marked after Make, so that the comparison of the log covers this one call and not the lines of
  // construction and Init.
  MarkLog();
  q17_testing::ClearRecords();
  // The id is only the beginning of kUsbPath, and that is enough to find the filter here. The
  // crossbar search is stricter: its "Prefix" row expects 0 for a shortened path.
  EXPECT_EQ(info.DisplayCaptureSettingsDialogBox("\\\\?\\usb#vid_1d6b", "Caméra réglages", kOwner, 10, 20), 0);
  const std::vector<PropertyFrameCall> calls = q17_testing::PropertyFrameCalls();
  // An ASSERT, because the lines below index calls[0], which an empty list would not have.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].owner, kOwner);
  EXPECT_EQ(calls[0].x, 10u);
  EXPECT_EQ(calls[0].y, 20u);
  EXPECT_TRUE(calls[0].has_caption);
  EXPECT_EQ(calls[0].caption, u"Caméra réglages");
  EXPECT_EQ(calls[0].objects.size(), 1u);
  // Both pages go into one frame, the settings page before the format page.
  EXPECT_TRUE(SamePages(calls[0].pages, Pages({q17sim::kSettingsPage, q17sim::kFormatPage})));
  EXPECT_EQ(calls[0].locale, static_cast<LCID>(0x0400));
  // Equality with the whole text since the mark, so a successful call writes these two lines and
  // no other. The uuid is printed as the host gave it, not as the full path of the device that was
  // found.
  EXPECT_EQ(LogSinceMark(), Settings(1060, "begin. uuid=\\\\?\\usb#vid_1d6b ") +
                                Settings(1111, "end. uuid=\\\\?\\usb#vid_1d6b "));
  EXPECT_THAT(diagnostics_.Take(), IsEmpty());
}

// One way for the settings dialog to fail. A row with an empty fault fails through its id alone;
// the other rows name a present device and make one of its calls fail.
struct SettingsFailure {
  const char* name;
  std::string id;
  q17_testing::Fault fault;
  // All that the log holds after the begin line, complete with stamp and line ending.
  std::string line;
};

class SettingsFailureTest : public DeviceInfoDSTest, public ::testing::WithParamInterface<SettingsFailure> {};

TEST_P(SettingsFailureTest, AnswersMinusOneWithItsLineAndShowsNothing) {
  DeviceInfoDS& info = Make();
  // Injected after Make, so that construction and Init run undisturbed. An empty object name means
  // that the row has no fault to set.
  if (!GetParam().fault.object.empty()) q17_testing::InjectFault(GetParam().fault);
  MarkLog();
  q17_testing::ClearRecords();
  EXPECT_EQ(info.DisplayCaptureSettingsDialogBox(GetParam().id.c_str(), "t", kOwner, 0, 0), -1);
  EXPECT_THAT(q17_testing::PropertyFrameCalls(), IsEmpty());
  // Nothing may follow the row's own line: a failed call leaves out the end line that the
  // successful one writes.
  EXPECT_EQ(LogSinceMark(), Settings(1060, "begin. uuid=" + GetParam().id + " ") + GetParam().line);
}

// The hr is printed as eight upper-case hexadecimal digits: E_NOINTERFACE shows as 80004002 and
// E_OUTOFMEMORY as 8007000E. A filter that was not found has no hr in its line. A filter without
// property pages and a refused QueryInterface end in the same line, since both answer
// E_NOINTERFACE.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsFailureTest,
    ::testing::Values(
        SettingsFailure{"NoSuchDevice", "nothing", {}, Settings(1064, "GetDeviceFilter error. ")},
        // The virtual camera's filter offers no property pages.
        SettingsFailure{"NoPropertyPages", "Q17 Virtual", {},
                        Settings(1074, "QueryInterface(IID_ISpecifyPropertyPages, (LPVOID*)&pPages) error. "
                                       "hr=80004002 ")},
        SettingsFailure{"PagesRefused", kUsbPath, {"device:usb_camera", "QueryInterface(ISpecifyPropertyPages)", E_NOINTERFACE},
                        Settings(1074, "QueryInterface(IID_ISpecifyPropertyPages, (LPVOID*)&pPages) error. "
                                       "hr=80004002 ")},
        SettingsFailure{"GetPagesFails", kUsbPath, {"device:usb_camera", "GetPages", E_OUTOFMEMORY},
                        Settings(1080, "pPages->GetPages(&uuid) error. hr=8007000E ")}),
    [](const ::testing::TestParamInfo<SettingsFailure>& info) { return std::string(info.param.name); });

// A null id is not stopped at the door: the begin line prints it as "(null)", and the filter
// lookup then fails just as it does for an unknown device.
TEST_F(DeviceInfoDSTest, ANullIdOpensNoDialog) {
  DeviceInfoDS& info = Make();
  MarkLog();
  EXPECT_EQ(info.DisplayCaptureSettingsDialogBox(nullptr, "t", kOwner, 0, 0), -1);
  EXPECT_EQ(LogSinceMark(), Settings(1060, "begin. uuid=(null) ") + Settings(1064, "GetDeviceFilter error. "));
}

// The result tells that the filter and its pages were found, not that the dialog came up: E_FAIL
// from OleCreatePropertyFrame still leaves it at 0.
TEST_F(DeviceInfoDSTest, AFailingDialogStillAnswersZero) {
  DeviceInfoDS& info = Make();
  q17_testing::InjectFault({"com", "OleCreatePropertyFrame", E_FAIL});
  EXPECT_EQ(info.DisplayCaptureSettingsDialogBox(kUsbPath, "t", kOwner, 0, 0), 0);
}

struct TitleCase {
  const char* name;
  // A flag of its own, as a std::string cannot stand for a null pointer. When it is set, the title
  // is ignored.
  bool null;
  std::string title;
  std::u16string caption;
};

class CaptionTest : public DeviceInfoDSTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(CaptionTest, TheCaptionHoldsAtMost254Units) {
  DeviceInfoDS& info = Make();
  q17_testing::ClearRecords();
  EXPECT_EQ(info.DisplayCaptureSettingsDialogBox(kUsbPath, GetParam().null ? nullptr : GetParam().title.c_str(), kOwner, 0, 0), 0);
  const std::vector<PropertyFrameCall> calls = q17_testing::PropertyFrameCalls();
  ASSERT_EQ(calls.size(), 1u);
  // Holds for the null title too: the frame then gets an empty caption, not a missing one. The
  // crossbar dialog, by contrast, passes none at all.
  EXPECT_TRUE(calls[0].has_caption);
  EXPECT_EQ(calls[0].caption, GetParam().caption);
}

const std::string k254(254, 'a');
// Has to stand above kStraddling, which is built from it: within one source file such constants
// are initialised from top to bottom.
const std::string k253(253, 'a');
const std::string kLongTitle(300, 'b');
// The four bytes are one character in UTF-8 and a surrogate pair in UTF-16, so the title has 253 +
// 2 = 255 units. Cutting at 254 would leave half a pair; the expected caption drops the whole
// character and keeps 253 units.
const std::string kStraddling = k253 + "\xF0\x9F\x98\x80";  // the pair would be units 254 and 255
// 252 + 2 = 254 units, so the pair just fits. In UTF-8 the title is 256 bytes long, which shows
// that the limit counts UTF-16 units and not bytes.
const std::string kPairFits = std::string(252, 'a') + "\xF0\x9F\x98\x80";  // exactly 254 units

// The rows sit on both sides of the limit: 254 units pass whole, the 255th is cut off, and 300 are
// cut to 254. A title that is too long is shortened and does not make the call fail.
INSTANTIATE_TEST_SUITE_P(
    Titles, CaptionTest,
    ::testing::Values(TitleCase{"Null", true, "", u""}, TitleCase{"Empty", false, "", u""},
                      TitleCase{"Exactly254", false, k254, std::u16string(254, u'a')},
                      TitleCase{"Cut255", false, k254 + "c", std::u16string(254, u'a')},
                      TitleCase{"Cut300", false, kLongTitle, std::u16string(254, u'b')},
                      TitleCase{"PairNotSplit", false, kStraddling, std::u16string(253, u'a')},
                      TitleCase{"PairFits", false, kPairFits, std::u16string(252, u'a') + u"\U0001F600"}),
    [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The crossbar search

TEST_F(DeviceInfoDSTest, ACardWithACrossbarUpstreamShowsItsDialog) {
  DeviceInfoDS& info = Make();
  MarkLog();
  q17_testing::ClearRecords();
  EXPECT_EQ(info.CheckIfHasCrossbarBoxAndShow(kCardPath, true, kOwner), 1);
  // Three queries are what a search needs when it has to go upstream. The shape table below
  // expects two when the crossbar is found on the capture pin itself.
  EXPECT_EQ(q17_testing::CallCount("capture_graph_builder", "FindInterface"), 3) << "found looking upstream";
  const std::vector<PropertyFrameCall> calls = q17_testing::PropertyFrameCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].owner, kOwner);
  // The position is fixed, since this call, unlike the settings dialog, takes no coordinates from
  // the host.
  EXPECT_EQ(calls[0].x, 30u);
  EXPECT_EQ(calls[0].y, 30u);
  EXPECT_FALSE(calls[0].has_caption);
  EXPECT_EQ(calls[0].objects.size(), 1u);
  EXPECT_TRUE(SamePages(calls[0].pages, Pages({q17sim::kCrossbarPage})));
  EXPECT_EQ(calls[0].locale, 0u);
  // The full course of a search that gets past its preparations: begin, the arguments, the end
  // with hr and result, and last the release line, written once the search has let go of what it
  // held.
  EXPECT_EQ(LogSinceMark(), CrossbarLine(1123, std::string("begin. uuid=") + kCardPath + " ") +
                                CrossbarLine(1150, "bShow=1, parentWindow=00A0B0C0. ") +
                                CrossbarLine(1273, "end. hr=00000000, ret[1] ") +
                                CrossbarLine(1281, std::string("release end. uuid=") + kCardPath + " "));
  EXPECT_THAT(diagnostics_.Take(),
              ElementsAre(std::string("(device_info_ds:1150): CheckIfHasCrossbarBoxAndShow, ") + kCardPath +
                              ", bShow =1,parentWindow=a0b0c0\n",
                          "(device_info_ds:1273): CheckIfHasCrossbarBoxAndShow end, hr[0], ret[1].\n"));
}

// A capture card described by where its crossbar sits and which pages that crossbar offers, with
// the answer, the number of FindInterface calls and the number of dialogs expected from it.
struct CrossbarCase {
  const char* name;
  Crossbar crossbar;
  // Whether the crossbar offers property pages at all. False differs from true with an empty
  // pageList, though the table expects 0 for both.
  bool pages;
  std::vector<GUID> pageList;
  bool show;
  int32_t result;
  int findCalls;
  size_t dialogs;
};

class CrossbarShapeTest : public DeviceInfoDSTest, public ::testing::WithParamInterface<CrossbarCase> {};

TEST_P(CrossbarShapeTest, AnswersByWhatTheCrossbarOffers) {
  const CrossbarCase& c = GetParam();
  DeviceDescription card = Device("card", "Card", "\\\\?\\pci#card&1&2");
  card.crossbar = c.crossbar;
  card.crossbar_property_pages = c.pages;
  card.crossbar_pages = c.pageList;
  // The card is the sole device, so the FindInterface count belongs to it alone.
  q17_testing::InstallDevices({card});
  DeviceInfoDS& info = Make();
  q17_testing::ClearFaults();
  q17_testing::ClearRecords();
  // The result does not depend on show: "NotShown" still answers 1, with no dialog. A host can
  // therefore ask with show false whether a crossbar dialog exists.
  EXPECT_EQ(info.CheckIfHasCrossbarBoxAndShow("\\\\?\\pci#card&1&2", c.show, kOwner), c.result);
  EXPECT_EQ(q17_testing::CallCount("capture_graph_builder", "FindInterface"), c.findCalls);
  EXPECT_EQ(q17_testing::PropertyFrameCalls().size(), c.dialogs);
}

// Two queries when the crossbar is on the capture pin, three when it is upstream or absent. A
// crossbar found on the pin but without usable pages ends in 0 after two queries: the search does
// not go on upstream for another one.
INSTANTIATE_TEST_SUITE_P(
    Shapes, CrossbarShapeTest,
    ::testing::Values(CrossbarCase{"OnCapturePin", Crossbar::OnCapturePin, true, {q17sim::kCrossbarPage}, true, 1, 2, 1},
                      CrossbarCase{"Upstream", Crossbar::UpstreamOnly, true, {q17sim::kCrossbarPage}, true, 1, 3, 1},
                      CrossbarCase{"NotShown", Crossbar::UpstreamOnly, true, {q17sim::kCrossbarPage}, false, 1, 3, 0},
                      CrossbarCase{"None", Crossbar::None, true, {q17sim::kCrossbarPage}, true, 0, 3, 0},
                      CrossbarCase{"NoPropertyPages", Crossbar::OnCapturePin, false, {q17sim::kCrossbarPage}, true,
                                   0, 2, 0},
                      CrossbarCase{"EmptyPageList", Crossbar::OnCapturePin, true, {}, true, 0, 2, 0}),
    [](const ::testing::TestParamInfo<CrossbarCase>& info) { return std::string(info.param.name); });

// An id and whether it finds its device. The search runs with show false, so no dialog is
// involved.
struct SearchCase {
  const char* name;
  std::string id;
  int32_t result;
};

class CrossbarSearchTest : public DeviceInfoDSTest, public ::testing::WithParamInterface<SearchCase> {};

// Only the whole device path names the device; the first match ends the search.
TEST_P(CrossbarSearchTest, TheIdMustEqualADevicePath) {
  DeviceDescription card = Device("card", "Card", "\\\\?\\pci#card&1&2");
  card.crossbar = Crossbar::OnCapturePin;
  // No path, so nothing for the search to compare: the id that the device walk reports for it, its
  // name, does not find it here.
  DeviceDescription named = Device("named", "Named Card", "");
  named.crossbar = Crossbar::OnCapturePin;
  // 4 + 252 = 256 bytes, 257 with the terminator. The row with 251 letters asks for the first 255
  // bytes of it, and that has to fail as well: a path cut to fit must not count as a match.
  DeviceDescription huge = Device("huge", "Huge", "\\\\?\\" + std::string(252, 'h'));  // 256 bytes
  huge.crossbar = Crossbar::OnCapturePin;
  // All three devices have a crossbar on the capture pin, so a 0 can come only from the comparison
  // of the id and not from a missing crossbar.
  q17_testing::InstallDevices({card, named, huge});
  DeviceInfoDS& info = Make();
  EXPECT_EQ(info.CheckIfHasCrossbarBoxAndShow(GetParam().id.c_str(), false, kOwner), GetParam().result);
}

// The id may be neither shorter nor longer than the path. The empty id must not match either, not
// even the device that has no path.
INSTANTIATE_TEST_SUITE_P(
    Ids, CrossbarSearchTest,
    ::testing::Values(SearchCase{"WholePath", "\\\\?\\pci#card&1&2", 1}, SearchCase{"Prefix", "\\\\?\\pci#card", 0},
                      SearchCase{"Longer", "\\\\?\\pci#card&1&2&3", 0}, SearchCase{"NameWithoutPath", "Named Card", 0},
                      SearchCase{"PathTooLongForTheBuffer", "\\\\?\\" + std::string(252, 'h'), 0},
                      SearchCase{"CutPathOfTheTooLongOne", "\\\\?\\" + std::string(251, 'h'), 0},
                      SearchCase{"Empty", "", 0}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// The category enumerator comes first, then the capture graph builder, the temporary graph
// handed to it, and only then the device search.
TEST_F(DeviceInfoDSTest, TheCrossbarSearchPreparesItsGraphBeforeTheDevices) {
  DeviceInfoDS& info = Make();
  // There is no fault to remove here. The journal is expected to begin with the search's own first
  // call, although Make has already created the system device enumerator, so it has to start
  // afresh between the two.
  q17_testing::ClearFaults();
  EXPECT_EQ(info.CheckIfHasCrossbarBoxAndShow(kCardPath, false, kOwner), 1);
  std::vector<std::string> calls = q17_testing::CallJournal();
  // Has to stop the test before resize, which would fill a shorter journal up with empty strings.
  ASSERT_GE(calls.size(), 5u);
  // The calls that follow depend on the devices; the order of the preparations is what counts
  // here.
  calls.resize(5);
  EXPECT_THAT(calls, ElementsAre("devenum.CreateClassEnumerator", "class:CaptureGraphBuilder2.CoCreateInstance",
                                 "class:FilterGraph.CoCreateInstance", "capture_graph_builder.SetFiltergraph",
                                 "devenum.Next"));
}

TEST_F(DeviceInfoDSTest, AMaxhubIdIsNotSearched) {
  DeviceInfoDS& info = Make();
  q17_testing::ClearFaults();
  MarkLog();
  // "MAXHUB" inside the id ends the call with 0 before the category is enumerated. The log then
  // has two lines, with neither an end nor a release line.
  EXPECT_EQ(info.CheckIfHasCrossbarBoxAndShow("\\\\?\\usb#vid_1&pid_2#MAXHUB-7", true, kOwner), 0);
  EXPECT_EQ(q17_testing::CallCount("devenum", "CreateClassEnumerator"), 0);
  EXPECT_EQ(LogSinceMark(), CrossbarLine(1123, "begin. uuid=\\\\?\\usb#vid_1&pid_2#MAXHUB-7 ") +
                                CrossbarLine(1131, "No need check crossbar for maxhub."));
  // Taken before the second call, whose own diagnostics would otherwise be mixed in.
  EXPECT_THAT(diagnostics_.Take(),
              ElementsAre("(device_info_ds:1131): CheckIfHasCrossbarBoxAndShowNo need check crossbar for maxhub\n"));
  // In lower case the id is treated like any other: the devices are enumerated, none matches, and
  // the answer is again 0. The enumerator count, now 1, is what tells the two ways apart.
  EXPECT_EQ(info.CheckIfHasCrossbarBoxAndShow("\\\\?\\usb#maxhub", true, kOwner), 0) << "case-sensitive";
  EXPECT_EQ(q17_testing::CallCount("devenum", "CreateClassEnumerator"), 1);
}

// An empty category makes CreateClassEnumerator answer S_FALSE, printed as hr=00000001. That is a
// success code, so a check for failure codes alone would miss it. The call ends right there,
// before the line with its arguments and without a release line.
TEST_F(DeviceInfoDSTest, NoVideoInputDeviceAnswersMinusOne) {
  q17_testing::InstallDevices({});
  DeviceInfoDS& info = Make();
  MarkLog();
  EXPECT_EQ(info.CheckIfHasCrossbarBoxAndShow(kCardPath, true, kOwner), -1);
  EXPECT_EQ(LogSinceMark(), CrossbarLine(1123, std::string("begin. uuid=") + kCardPath + " ") +
                                CrossbarLine(1142, "[CheckIfHasCrossbarBoxAndShow], Failed to enumerate "
                                               "CLSID_SystemDeviceEnum, error. hr=00000001 "));
  EXPECT_THAT(diagnostics_.Take(),
              ElementsAre("(device_info_ds:1142): [CheckIfHasCrossbarBoxAndShow], Failed to enumerate "
                          "CLSID_SystemDeviceEnum, error :1 No webcam exist?\n"));
}

// A fault in one step of the search. The lines around it are the same in all rows, so a row holds
// just the part between them.
struct CrossbarFailure {
  const char* name;
  q17_testing::Fault fault;
  int32_t result;
  std::string lines;  // between line 1150 and line 1281
};

class CrossbarFailureTest : public DeviceInfoDSTest, public ::testing::WithParamInterface<CrossbarFailure> {};

TEST_P(CrossbarFailureTest, AnswersItsCodeWithItsLines) {
  DeviceInfoDS& info = Make();
  q17_testing::InjectFault(GetParam().fault);
  MarkLog();
  q17_testing::ClearRecords();
  EXPECT_EQ(info.CheckIfHasCrossbarBoxAndShow(kCardPath, true, kOwner), GetParam().result);
  // The dialog is asked for in every row, so it has to appear exactly where the result is 1.
  EXPECT_EQ(q17_testing::PropertyFrameCalls().size(), GetParam().result == 1 ? 1u : 0u);
  // The release line closes the log in every row: whichever step fails after the arguments were
  // written, the call still passes through its clean-up.
  EXPECT_EQ(LogSinceMark(), CrossbarLine(1123, std::string("begin. uuid=") + kCardPath + " ") +
                                CrossbarLine(1150, "bShow=1, parentWindow=00A0B0C0. ") + GetParam().lines +
                                CrossbarLine(1281, std::string("release end. uuid=") + kCardPath + " "));
}

// The negative results name the step: -1 for the graph builder, -2 for the filter graph, -3 for
// binding the matched device. Trouble with the crossbar's pages is no error to the host: it
// answers 0, and just the hr in the end line tells of it. A failed property bag costs one line,
// and the search goes on to the card, whose success leaves hr at 00000000.
INSTANTIATE_TEST_SUITE_P(
    Rows, CrossbarFailureTest,
    ::testing::Values(
        CrossbarFailure{"NoGraphBuilder",
                        {"class:CaptureGraphBuilder2", "CoCreateInstance", REGDB_E_CLASSNOTREG},
                        -1,
                        CrossbarLine(1166, "CoCreateInstance CLSID_CaptureGraphBuilder2 error, hr=80040154 ") +
                            CrossbarLine(1273, "end. hr=80040154, ret[-1] ")},
        CrossbarFailure{"NoFilterGraph",
                        {"class:FilterGraph", "CoCreateInstance", E_OUTOFMEMORY},
                        -2,
                        CrossbarLine(1176, "CoCreateInstance CLSID_FilterGraph error, hr=8007000E ") +
                            CrossbarLine(1273, "end. hr=8007000E, ret[-2] ")},
        CrossbarFailure{"BindingFails",
                        {"moniker:capture_card", "BindToObject", E_ACCESSDENIED},
                        -3,
                        CrossbarLine(1273, "end. hr=80070005, ret[-3] ")},
        // The devices before the card cannot give their property bags: each writes its line.
        CrossbarFailure{"BagsOfOtherDevices",
                        {"moniker:usb_camera", "BindToStorage", E_FAIL},
                        1,
                        CrossbarLine(1188, "pMoniker->BindToStorage error, hr=80004005 ") +
                            CrossbarLine(1273, "end. hr=00000000, ret[1] ")},
        CrossbarFailure{"CrossbarPagesRefused",
                        {"device:capture_card", "QueryInterface(ISpecifyPropertyPages)", E_NOINTERFACE},
                        0,
                        CrossbarLine(1273, "end. hr=80004002, ret[0] ")},
        CrossbarFailure{"CrossbarGetPagesFails",
                        {"device:capture_card", "CrossbarGetPages", E_FAIL},
                        0,
                        CrossbarLine(1273, "end. hr=80004005, ret[0] ")}),
    [](const ::testing::TestParamInfo<CrossbarFailure>& info) { return std::string(info.param.name); });

TEST_F(DeviceInfoDSTest, WithoutAMatchHrHoldsTheLastDevicesRead) {
  DeviceInfoDS& info = Make();
  MarkLog();
  // The virtual camera, second of four, has no path; the others' reads succeed.
  EXPECT_EQ(info.CheckIfHasCrossbarBoxAndShow("no such path", true, kOwner), 0);
  EXPECT_NE(LogSinceMark().find(CrossbarLine(1273, "end. hr=00000000, ret[0] ")), std::string::npos) << LogSinceMark();
  // Now the sole device has no path, so the last read of the search fails and hr keeps that
  // failure.
  q17_testing::InstallDevices({Device("named", "Named", "")});
  MarkLog();
  EXPECT_EQ(info.CheckIfHasCrossbarBoxAndShow("Named", true, kOwner), 0);
  const std::string log = LogSinceMark();
  // Two checks together: the end line is there, but its hr is not 00000000. Which failure code it
  // shows is left open.
  EXPECT_EQ(log.find(CrossbarLine(1273, "end. hr=00000000, ret[0] ")), std::string::npos) << log;
  EXPECT_NE(log.find("CheckIfHasCrossbarBoxAndShow line 1273"), std::string::npos) << log;
}

// While the crossbar search runs (its dialog included), the list lock is held shared: another
// walk goes on, a rebuild of the capability list waits until the search has answered. The probe
// runs inside the search's diagnostic of its arguments, and reads the rebuild's progress from the
// daily log, since the rebuild's own diagnostics wait for the facility that the probe is inside.
class LockProbe : public q17::DiagnosticStream {
 public:
  // The stream is added in the body, when all members are initialised, because a message may
  // arrive from that moment on.
  LockProbe(DeviceInfoDS* info, std::function<std::string()> log) : _info(info), _log(std::move(log)) {
    q17::diagnostic_testing::AddStream(this);
  }
  ~LockProbe() override {
    q17::diagnostic_testing::RemoveStream(this);
    // A std::thread destroyed while still joinable ends the program, so this covers a test that
    // leaves before calling Join.
    if (_rebuild.joinable()) _rebuild.join();
  }
  void OnDiagnosticMessage(const std::string& text, q17::DiagnosticSeverity) override {
    // The marker has to open the message. Use one search per probe: a second one before Join would
    // assign over a running thread, which ends the program too.
    if (text.find("(device_info_ds:1150)") != 0) return;
    // A reader first: a waiting writer could keep new readers out.
    std::thread([this] { readerCount = _info->DeviceCount(); }).join();
    // Must not be joined in here: the rebuild waits for the lock of the search, and the search
    // waits for this function to return.
    _rebuild = std::thread([this] { _info->NumberOfCapabilities(kCardPath); });
    // The rebuild has started once its query wrote its first line, just before it asks for the
    // lock; give it time to get further if it could.
    for (int i = 0; i < 5000 && _log().find("NumberOfCapabilities line 101") == std::string::npos; ++i) {
      // Bounds the wait to 5000 rounds of a millisecond, so a rebuild that never starts fails the
      // test after some seconds and does not hang it.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Read again after the loop, which may have ended at its limit as well as by finding the line.
    rebuildStarted = _log().find("NumberOfCapabilities line 101") != std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // This line in the log would mean that the rebuild got the lock while the search still held
    // it.
    builtWhileSearching = _log().find("CreateCapabilityMap line 708") != std::string::npos;
  }
  // Call it after the search has returned, and only if the probe has run: joining a thread that
  // was never started throws.
  void Join() { _rebuild.join(); }

  // This value and the two below start out as the test does not want them, so a probe that never
  // ran cannot pass for a success.
  int readerCount = -1;
  bool rebuildStarted = false;
  bool builtWhileSearching = true;

 private:
  DeviceInfoDS* _info;
  // Handed in as a function because the fixture's Log is protected and this class does not derive
  // from it.
  std::function<std::string()> _log;
  std::thread _rebuild;
};

TEST_F(DeviceInfoDSTest, TheSearchHoldsTheListLockShared) {
  DeviceInfoDS& info = Make();
  LockProbe probe(&info, [this] { return Log(); });
  EXPECT_EQ(info.CheckIfHasCrossbarBoxAndShow(kCardPath, true, kOwner), 1);
  // Waits until the rebuild has finished writing, so that the log read below holds its lines too.
  probe.Join();
  EXPECT_EQ(probe.readerCount, 4) << "a walk on another thread is not held up";
  EXPECT_TRUE(probe.rebuildStarted);
  EXPECT_FALSE(probe.builtWhileSearching) << "the rebuild waited for the search";
  const std::string log = Log();
  // Positions in the file stand for the order of writing: the search ended before the rebuild
  // built its list.
  EXPECT_LT(log.find("CheckIfHasCrossbarBoxAndShow line 1273"), log.find("CreateCapabilityMap line 708"));
}

// The capture module hands over its capture filter: the search runs from it, whichever device the
// id names, and leaves it as it found it.
TEST_F(DeviceInfoDSTest, TheLiveCaptureFilterIsBorrowed) {
  DeviceInfoDS& info = Make();
  // Adopt takes over the reference that GetDeviceFilter hands out, without adding another.
  ComPtr<IBaseFilter> cardFilter = ComPtr<IBaseFilter>::Adopt(info.GetDeviceFilter(kCardPath));
  ASSERT_TRUE(cardFilter);
  IBaseFilter* live = cardFilter.Get();
  // The object gets the address of the pointer, not the filter. A later change of live is
  // therefore seen without a further call, and live has to exist until the address is taken back.
  info.SetLiveCaptureFilter(&live);
  q17_testing::ClearFaults();
  q17_testing::ClearRecords();
  // Release returns the count that is left, so the pair reads the number of references without
  // changing it.
  const ULONG references = (live->AddRef(), live->Release());
  EXPECT_EQ(info.CheckIfHasCrossbarBoxAndShow(kUsbPath, true, kOwner), 1) << "the usb camera has no crossbar itself";
  // With a live filter the matched device is not bound at all; binding it would open a second
  // filter beside the running one.
  EXPECT_EQ(q17_testing::CallCount("moniker:usb_camera", "BindToObject"), 0);
  EXPECT_EQ((live->AddRef(), live->Release()), references);
  ASSERT_EQ(q17_testing::PropertyFrameCalls().size(), 1u);

  live = nullptr;  // the module has no filter now: the matched device's own is bound
  // The usb camera's own filter is now the starting point, and no crossbar is found from it.
  EXPECT_EQ(info.CheckIfHasCrossbarBoxAndShow(kUsbPath, true, kOwner), 0);
  EXPECT_EQ(q17_testing::CallCount("moniker:usb_camera", "BindToObject"), 1);
  // Takes the address back before live goes out of scope, as the object lives on until TearDown.
  // The search then binds the card by its id again.
  info.SetLiveCaptureFilter(nullptr);
  EXPECT_EQ(info.CheckIfHasCrossbarBoxAndShow(kCardPath, false, kOwner), 1);
}

}  // namespace
}  // namespace q17_test
