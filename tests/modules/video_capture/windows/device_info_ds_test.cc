// DeviceInfoDS: construction and COM balance, Init, the device walk with its skip rules and
// buffer cases, product ids, GetWindowsCapability and DeviceIsBusy.
#include "modules/video_capture/windows/device_info_ds.h"

#include <cstring>
#include <thread>

#include "device_info_ds_fixture.h"
#include "modules/video_capture/windows/com_ptr.h"

namespace q17_test {
namespace {

using q17::ComPtr;
using q17::DeviceInfoDS;
using q17_testing::DeviceDescription;
using ::testing::ElementsAre;
using ::testing::IsEmpty;


// One entry as GetDeviceEntry filled it.
struct Entry {
  // What GetDeviceEntry returned: 0 when the entry was filled, -1 when the index is past the end
  // or a buffer was refused.
  int32_t result;
  std::string name;
  // The device path, or the name when the device has none.
  std::string id;
  // Still "unset" when the call left the buffer alone, which is what happens for a device without
  // a path.
  std::string productId;
};

Entry ReadEntry(DeviceInfoDS& info, uint32_t index) {
  char name[256];
  char id[1024];
  char productId[256];
  // The marks tell a buffer that was emptied from one that was not touched. They also keep the
  // buffers terminated for the copies below, which read up to the first zero byte.
  strcpy(name, "unset");
  strcpy(id, "unset");
  strcpy(productId, "unset");
  Entry entry;
  entry.result = info.GetDeviceEntry(index, name, sizeof(name), id, sizeof(id), productId, sizeof(productId));
  entry.name = name;
  entry.id = id;
  entry.productId = productId;
  return entry;
}

// ---------------------------------------------------------------------------------------------
// Construction, Init, destruction

TEST_F(DeviceInfoDSTest, CreationAndDestructionWriteTheirLinesAndBalanceCom) {
  // The fixture has already put this thread into the multithreaded apartment, so the depth is
  // compared with its value before and not with zero.
  const int depth = q17_testing::ApartmentDepth();
  Make();
  EXPECT_EQ(q17_testing::ApartmentDepth(), depth + 1) << "S_FALSE is a success that wants its CoUninitialize";
  Destroy();
  EXPECT_EQ(q17_testing::ApartmentDepth(), depth);
  // The whole log, not a part since a mark: Make removes the old file first, so it starts with the
  // creation lines.
  EXPECT_EQ(Log(), CreationLines() + DestructionLines());
  EXPECT_THAT(diagnostics_.Take(), IsEmpty());
}

TEST_F(DeviceInfoDSTest, OnAThreadOfItsOwnTheObjectStartsAndEndsTheApartment) {
  // A new thread has no apartment yet, so here the object's own initialisation is the first one
  // and its destructor ends the apartment.
  std::thread([] {
    EXPECT_EQ(q17_testing::ApartmentDepth(), 0);
    std::unique_ptr<DeviceInfoDS> info(q17::CreateDeviceInfoDS());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(q17_testing::ApartmentDepth(), 1);
    EXPECT_EQ(info->DeviceCount(), 4) << "a multithreaded apartment of its own serves the walk";
    // Destroyed on the thread that created it, because COM counts initialisations per thread and
    // CoUninitialize has to run where CoInitializeEx did.
    info.reset();
    EXPECT_EQ(q17_testing::ApartmentDepth(), 0);
  }).join();
}

TEST_F(DeviceInfoDSTest, InASingleThreadedApartmentNothingIsUninitialised) {
  std::thread([this] {
    // The thread picks the single-threaded model first. The object's request for the other one is
    // then answered with RPC_E_CHANGED_MODE, which adds no initialisation and so must not be paid
    // back with a CoUninitialize.
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    {
      // Built directly and not through CreateDeviceInfoDS, so Init has to be called by hand. The
      // inner block makes the destructor run before the depth is checked and the thread leaves its
      // apartment.
      DeviceInfoDS info;
      EXPECT_EQ(q17_testing::ApartmentDepth(), 1);
      EXPECT_EQ(info.Init(), 0);
      EXPECT_EQ(info.DeviceCount(), 4);
    }
    EXPECT_EQ(q17_testing::ApartmentDepth(), 1) << "the destructor left the thread's own apartment alone";
    CoUninitialize();
    EXPECT_THAT(diagnostics_.Take(),
                ElementsAre("(device_info_ds:145): DeviceInfoDS: CoInitializeEx(NULL, COINIT_APARTMENTTHREADED) => "
                            "RPC_E_CHANGED_MODE, error 0x80010106\n"));
  }).join();
  const std::string log = Log();
  EXPECT_NE(log.find(LogLine("DeviceInfoDS", 145,
                             "DeviceInfoDS:CoInitializeEx(NULL, COINIT_APARTMENTTHREADED). => RPC_E_CHANGED_MODE, "
                             "hr=80010106")),
            std::string::npos)
      << log;
  // The destructor leaves out this line along with the call, but still writes its end line.
  EXPECT_EQ(log.find("CoUninitialize success"), std::string::npos);
  EXPECT_NE(log.find(LogLine("~DeviceInfoDS", 173, "~DeviceInfoDS: end.")), std::string::npos);
}

TEST_F(DeviceInfoDSTest, AFailedCoInitializeOtherThanChangedModeIsSilent) {
  // Set before the constructor, which is where COM is initialised, and lifted again before Init.
  q17_testing::InjectFault({"com", "CoInitializeEx", E_OUTOFMEMORY});
  const int depth = q17_testing::ApartmentDepth();
  {
    DeviceInfoDS info;
    q17_testing::ClearFaults();
    EXPECT_EQ(info.Init(), 0) << "the thread's own apartment still serves";
  }
  EXPECT_EQ(q17_testing::ApartmentDepth(), depth) << "no CoUninitialize for a failed initialisation";
  // The log of an ordinary creation, with no line for the failure. The sole trace is in the
  // destructor, whose CoUninitialize line is missing.
  EXPECT_EQ(Log(), CreationLines() + LogLine("~DeviceInfoDS", 159, "~DeviceInfoDS: begin.") +
                       LogLine("~DeviceInfoDS", 166, "~DeviceInfoDS: m_DeviceCapFilter success.") +
                       LogLine("~DeviceInfoDS", 173, "~DeviceInfoDS: end."));
  EXPECT_THAT(diagnostics_.Take(), IsEmpty());
}

TEST_F(DeviceInfoDSTest, AFailedInitDestroysTheObject) {
  // Init fails when it creates the system device enumerator. The object exists by then and has
  // initialised COM, so both have to be undone before null is returned.
  q17_testing::InjectFault({"class:SystemDeviceEnum", "CoCreateInstance", REGDB_E_CLASSNOTREG});
  const int depth = q17_testing::ApartmentDepth();
  EXPECT_EQ(q17::CreateDeviceInfoDS(), nullptr);
  EXPECT_EQ(q17_testing::ApartmentDepth(), depth);
  // The destructor's lines after Init's failure show that the object was destroyed and not leaked,
  // and the unchanged depth shows that its COM initialisation was given back.
  EXPECT_EQ(Log(), kStamp + "DeviceInfoImpl line 87: [Q17Device]::DeviceInfoImpl: sucess.\r\n" +
                       LogLine("DeviceInfoDS", 122, "DeviceInfoDS: begin.") +
                       LogLine("DeviceInfoDS", 149, "DeviceInfoDS: end.") + LogLine("Init", 180, "Init: begin.") +
                       LogLine("Init", 185, "Init: CoCreateInstance CLSCTX_INPROC success .") +
                       LogLine("Init", 192, "Init: Failed to create CLSID_SystemDeviceEnum, hr=80040154.") +
                       DestructionLines());
  EXPECT_THAT(diagnostics_.Take(),
              ElementsAre("(device_info_ds:192): Failed to create CLSID_SystemDeviceEnum, error 0x80040154\n"));
}

TEST_F(DeviceInfoDSTest, WithoutSwitchFileNothingIsWritten) {
  // Removed before Make, so that the constructor and Init already run without it.
  dir_.RemoveSwitchFile();
  Make();
  EXPECT_EQ(info_->DeviceCount(), 4);
  EXPECT_EQ(ReadEntry(*info_, 0).result, 0);
  Destroy();
  // Not even an empty log file may appear after a creation, a walk, an entry and a destruction.
  EXPECT_EQ(dir_.ListFiles(), "");
}

// ---------------------------------------------------------------------------------------------
// The device walk

TEST_F(DeviceInfoDSTest, TheDefaultDevicesAreListedWithIdsAndProductIds) {
  DeviceInfoDS& info = Make();
  ASSERT_EQ(info.DeviceCount(), 4);
  struct Expected {
    const char* name;
    const char* id;
    const char* productId;
  };
  // In the order of the enumeration, which is the order of the indexes. The product id is the text
  // behind "\\?\" up to the second ampersand, so kUsbPath gives "usb#vid_1d6b&pid_0102".
  const Expected expected[] = {
      {"Q17 HD USB Camera", kUsbPath, "usb#vid_1d6b&pid_0102"},
      // No path: its name (the description comes first) is its id; the product id stays as given.
      {"Q17 Virtual Camera (software)", "Q17 Virtual Camera (software)", "unset"},
      {"Q17 DV Camcorder", kDvPath, "avc#q17&dv_camcorder"},
      {"Q17 Analog Capture Card", kCardPath, "pci#ven_1131&dev_7133"},
  };
  for (uint32_t i = 0; i < 4; ++i) {
    const Entry entry = ReadEntry(info, i);
    EXPECT_EQ(entry.result, 0) << i;
    EXPECT_EQ(entry.name, expected[i].name) << i;
    EXPECT_EQ(entry.id, expected[i].id) << i;
    EXPECT_EQ(entry.productId, expected[i].productId) << i;
  }
}

TEST_F(DeviceInfoDSTest, AWalkWritesItsLinesInOrder) {
  DeviceInfoDS& info = Make();
  MarkLog();
  // Starts with the device that has no path. It writes the fallback line and the end line but none
  // from GetProductId, since there is no path to cut a product id from.
  ASSERT_EQ(ReadEntry(info, 1).result, 0);
  ASSERT_EQ(ReadEntry(info, 0).result, 0);
  // Counting goes through the devices as well but adds no line: the expected log ends with the
  // entry read before it.
  EXPECT_EQ(info.DeviceCount(), 4);
  EXPECT_EQ(LogSinceMark(),
            LogLine("GetDeviceInfo", 287,
                    "GetDeviceInfo: Failed to get deviceUniqueIdUTF8 using deviceNameUTF8. uuid=Q17 Virtual Camera "
                    "(software)") +
                LogLine("GetDeviceInfo", 321, "GetDeviceInfo: uuid=Q17 Virtual Camera (software)") +
                LogLine("GetProductId", 1013, "GetProductId: begin.") +
                LogLine("GetProductId", 1046, "GetProductId: end.") +
                LogLine("GetDeviceInfo", 321, std::string("GetDeviceInfo: uuid=") + kUsbPath));
  // The end line differs between the two outputs: the log carries the id, the diagnostic the name.
  EXPECT_THAT(diagnostics_.Take(),
              ElementsAre("(device_info_ds:287): Failed to get deviceUniqueIdUTF8 using deviceNameUTF8\n",
                          "(device_info_ds:321): GetDeviceInfo Q17 Virtual Camera (software)\n",
                          "(device_info_ds:321): GetDeviceInfo Q17 HD USB Camera\n"));
}

// Installed devices and the names that remain after the skip rules. A skipped device takes no
// index, so the rest move up.
struct SkipCase {
  const char* name;
  std::vector<DeviceDescription> devices;
  std::vector<std::string> listed;  // names, in order
};

class DeviceWalkSkipTest : public DeviceInfoDSTest, public ::testing::WithParamInterface<SkipCase> {};

DeviceDescription Named(const std::string& key, const std::string& name) {
  // The two ampersands give the path a product id, "usb#a&x" for the key "a", so reading the entry
  // does not run into GetProductId's failure lines.
  return Device(key, name, "\\\\?\\usb#" + key + "&x&y");
}
DeviceDescription WithoutNames(const std::string& key) {
  DeviceDescription device = Device(key, "", "\\\\?\\usb#" + key);
  // Device sets the name even when it is empty. The reset takes the property away altogether, so
  // that reading it fails and does not yield an empty text.
  device.friendly_name.reset();
  return device;
}
DeviceDescription DescribedAs(const std::string& key, const std::string& friendly, const std::string& description) {
  DeviceDescription device = Named(key, friendly);
  // The friendly name stays set beside it, so a row shows which of the two the walk goes by.
  device.description = description;
  return device;
}

TEST_P(DeviceWalkSkipTest, OnlyUsableDevicesAreCountedAndListed) {
  q17_testing::InstallDevices(GetParam().devices);
  DeviceInfoDS& info = Make();
  const auto& listed = GetParam().listed;
  // Counting and listing have to apply the same rules. If they differed, a host looping up to the
  // count would miss devices or run past the end.
  EXPECT_EQ(info.DeviceCount(), static_cast<int32_t>(listed.size()));
  for (size_t i = 0; i < listed.size(); ++i) {
    const Entry entry = ReadEntry(info, static_cast<uint32_t>(i));
    EXPECT_EQ(entry.result, 0);
    EXPECT_EQ(entry.name, listed[i]);
  }
  // The first index after the listed devices. In the "Vfw" row three devices are installed and two
  // listed, so index 1 is "C" and index 2 is already past the end.
  const Entry past = ReadEntry(info, static_cast<uint32_t>(listed.size()));
  EXPECT_EQ(past.result, -1);
  EXPECT_EQ(past.name, "");
  EXPECT_EQ(past.id, "");
}

// The two name rules differ. "(VFW)" excludes a device wherever it stands, but in this case only.
// "Remote Camera Adapter" excludes in any case, but only at the start, and a name one letter short
// of it is listed.
INSTANTIATE_TEST_SUITE_P(
    Names, DeviceWalkSkipTest,
    ::testing::Values(
        SkipCase{"Vfw", {Named("a", "A"), Named("b", "B (VFW)"), Named("c", "C")}, {"A", "C"}},
        SkipCase{"VfwAnywhere", {Named("a", "(VFW) first"), Named("b", "mid(VFW)dle")}, {}},
        SkipCase{"VfwCaseSensitive", {Named("a", "A (vfw)")}, {"A (vfw)"}},
        SkipCase{"RemoteCameraAdapterPrefix",
                 {Named("a", "Remote Camera Adapter"), Named("b", "rEMOTE cAMERA aDAPTER 2"),
                  Named("c", "USB Remote Camera Adapter"), Named("d", "Remote Camera Adapte")},
                 {"USB Remote Camera Adapter", "Remote Camera Adapte"}},
        // The description is read first, so it is the name the rules see.
        SkipCase{"DescriptionFirst",
                 {DescribedAs("a", "Plain", "Desc (VFW)"), DescribedAs("b", "X (VFW)", "Listed")},
                 {"Listed"}},
        SkipCase{"NoNameAtAll", {WithoutNames("a"), Named("b", "B")}, {"B"}},
        SkipCase{"Empty", {}, {}}),
    [](const ::testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.name); });

// Takes and returns the device by value, so that calls can be nested to turn several properties
// into numbers.
DeviceDescription WithNumber(DeviceDescription device, const std::string& property, int32_t value) {
  device.number_properties[property] = value;
  return device;
}

// A property the bag holds as a number is passed over for the string after it, and the next read
// does not ask for a number: the device is listed, and found again by the id it is listed under.
TEST_F(DeviceInfoDSTest, APropertyHeldAsANumberIsPassedOverForTheNextOne) {
  DeviceDescription noPath = WithNumber(Named("p", "Path Is A Number"), "DevicePath", 42);
  // The third device has both of its name properties as numbers, so no name is left for it, and it
  // counts as a device without one.
  q17_testing::InstallDevices({WithNumber(Named("d", "Description Is A Number"), "Description", 3), noPath,
                               WithNumber(WithNumber(Named("n", "Only Numbers"), "Description", 1), "FriendlyName", 2)});
  DeviceInfoDS& info = Make();
  EXPECT_EQ(info.DeviceCount(), 2) << "a device with no name as a string is not listed";
  const Entry first = ReadEntry(info, 0);
  EXPECT_EQ(first.result, 0);
  EXPECT_EQ(first.name, "Description Is A Number");
  EXPECT_EQ(first.id, "\\\\?\\usb#d&x&y");
  const Entry second = ReadEntry(info, 1);
  EXPECT_EQ(second.result, 0);
  EXPECT_EQ(second.name, "Path Is A Number");
  EXPECT_EQ(second.id, "Path Is A Number") << "no path as a string: the name stands in";
  // An id from the walk has to work as a key for GetDeviceFilter, which must therefore fall back
  // to the name in the same way.
  for (const Entry& entry : {first, second}) {
    // The returned filter carries a reference for the caller. Adopt takes it over, and the filter
    // is released at the end of each round.
    ComPtr<IBaseFilter> filter = ComPtr<IBaseFilter>::Adopt(info.GetDeviceFilter(entry.id.c_str()));
    EXPECT_TRUE(filter) << entry.id;
  }
  // The single binding is the one of the lookup just made: counting and reading entries get by
  // with the property bag and do not create the filter.
  EXPECT_EQ(q17_testing::CallCount("moniker:p", "BindToObject"), 1);
}

TEST_F(DeviceInfoDSTest, ADeviceWhosePropertyBagCannotBeBoundIsPassedOver) {
  q17_testing::InstallDevices({Named("a", "A"), Named("b", "B"), Named("c", "C")});
  // The fault stays set during the count and the read, so both have to pass over the device. Index
  // 1 is then "C", not a gap.
  q17_testing::InjectFault({"moniker:b", "BindToStorage", E_FAIL});
  DeviceInfoDS& info = Make();
  EXPECT_EQ(info.DeviceCount(), 2);
  EXPECT_EQ(ReadEntry(info, 1).name, "C");
}

TEST_F(DeviceInfoDSTest, AnEmptyCategoryAnswersNoDevice) {
  q17_testing::InstallDevices({});
  DeviceInfoDS& info = Make();
  MarkLog();
  // No device is a valid count of 0, while asking for an entry of the empty list is an error with
  // -1.
  EXPECT_EQ(info.DeviceCount(), 0);
  const Entry entry = ReadEntry(info, 0);
  EXPECT_EQ(entry.result, -1);
  EXPECT_EQ(entry.name, "");
  // S_FALSE for the empty category is printed as 00000001. The count and the entry each enumerate
  // anew, hence the same line twice, and neither gets as far as the end line.
  const std::string line =
      LogLine("GetDeviceInfo", 236,
              "GetDeviceInfo: Failed to enumerate CLSID_SystemDeviceEnum. hr=00000001. No webcam exist?");
  EXPECT_EQ(LogSinceMark(), line + line);
  EXPECT_THAT(diagnostics_.Take(),
              ElementsAre("(device_info_ds:236): Failed to enumerate CLSID_SystemDeviceEnum, error 0x1. No webcam "
                          "exist?\n",
                          "(device_info_ds:236): Failed to enumerate CLSID_SystemDeviceEnum, error 0x1. No webcam "
                          "exist?\n"));
}

TEST_F(DeviceInfoDSTest, AFailedCategoryEnumerationCountsNoDevice) {
  DeviceInfoDS& info = Make();
  q17_testing::InjectFault({"devenum", "CreateClassEnumerator", E_OUTOFMEMORY});
  MarkLog();
  // A real failure also counts as 0 devices, so a host cannot tell it from an empty category by
  // the result. The hr in the log is what differs.
  EXPECT_EQ(info.DeviceCount(), 0);
  EXPECT_EQ(ReadEntry(info, 0).result, -1);
  const std::string line =
      LogLine("GetDeviceInfo", 236, "GetDeviceInfo: Failed to enumerate CLSID_SystemDeviceEnum. hr=8007000E. No webcam exist?");
  EXPECT_EQ(LogSinceMark(), line + line);
}

// The host's buffers are left holding empty texts, not whatever it put there (often nothing
// terminated), so that a host printing them after a -1 reads a text.
TEST_F(DeviceInfoDSTest, IndexesAtAndPastTheEndLeaveEveryBufferEmpty) {
  DeviceInfoDS& info = Make();
  // 4 is the first index past the four default devices. The two large values would turn negative
  // in a signed 32-bit integer and have to be refused like any other index past the end.
  for (const uint32_t index : {4u, 5u, 0x80000000u, 0xFFFFFFFFu}) {
    const Entry entry = ReadEntry(info, index);
    EXPECT_EQ(entry.result, -1) << index;
    EXPECT_EQ(entry.name, "");
    EXPECT_EQ(entry.id, "");
    // The product id is emptied on this way out too. It keeps its old content when an entry
    // without a path is read successfully.
    EXPECT_EQ(entry.productId, "");
  }
}

// Buffers of exact sizes, guarded on both sides, so that a write past a given length shows.
struct GuardedBuffer {
  // Eight guard bytes on each side of the usable part. For size 4 the string has 20 bytes: guard 0
  // to 7, buffer 8 to 11, guard 12 to 19.
  explicit GuardedBuffer(uint32_t size) : bytes(size + 16, '#'), length(size) {}
  char* data() { return length == 0 && nullData ? nullptr : &bytes[8]; }
  // Looks no further than length, so a buffer left without a terminator yields its bytes and does
  // not run on into the guard.
  std::string Text() const { return std::string(&bytes[8], strnlen(&bytes[8], length)); }
  // The fill character is the guard itself, so a stray write shows unless it writes '#'. A missing
  // terminator is not noticed here but by comparing Text.
  bool GuardsIntact() const {
    return bytes.substr(0, 8) == "########" && bytes.substr(8 + length) == std::string(8, '#');
  }
  std::string bytes;
  uint32_t length;
  bool nullData = false;
};

// One call of GetDeviceEntry for index 0 with exact buffer lengths. A length of 0 means that the
// host does not want that text, which is no error.
struct BufferCase {
  const char* name;
  bool hasPath;
  uint32_t nameLength;
  uint32_t idLength;
  uint32_t productIdLength;
  int32_t result;
  const char* expectedName;  // null: not checked
  const char* expectedId;
  const char* expectedProductId;
  int logLine;  // the walk's line for this entry (0: none besides 321)
};

class DeviceEntryBufferTest : public DeviceInfoDSTest, public ::testing::WithParamInterface<BufferCase> {};

// "Cam" with path \\?\usb#vid_1&pid_2&x (21 bytes, 22 with the terminator).
TEST_P(DeviceEntryBufferTest, BuffersAreFilledWithinTheirLengths) {
  const BufferCase& c = GetParam();
  q17_testing::InstallDevices({Device("cam", "Cam", c.hasPath ? "\\\\?\\usb#vid_1&pid_2&x" : "")});
  DeviceInfoDS& info = Make();
  GuardedBuffer name(c.nameLength), id(c.idLength), productId(c.productIdLength);
  // Five bytes are "kept" with its terminator; the minimum guards against a shorter buffer. The
  // text shows afterwards whether the product id was written, emptied or left alone.
  memcpy(productId.data(), "kept", std::min<uint32_t>(5, c.productIdLength));
  MarkLog();
  EXPECT_EQ(info.GetDeviceEntry(0, name.data(), name.length, id.data(), id.length, productId.data(),
                                productId.length),
            c.result);
  EXPECT_TRUE(name.GuardsIntact());
  EXPECT_TRUE(id.GuardsIntact());
  EXPECT_TRUE(productId.GuardsIntact());
  if (c.expectedName) EXPECT_EQ(name.Text(), c.expectedName);
  if (c.expectedId) EXPECT_EQ(id.Text(), c.expectedId);
  if (c.expectedProductId) EXPECT_EQ(productId.Text(), c.expectedProductId);
  const std::string log = LogSinceMark();
  if (c.logLine != 0) {
    EXPECT_NE(log.find("GetDeviceInfo line " + std::to_string(c.logLine) + ": "), std::string::npos) << log;
  }
  // The end line belongs to a successful entry whose name was asked for: a refused buffer leaves
  // before it, and without a name buffer it is not written.
  EXPECT_EQ(log.find("GetDeviceInfo line 321") != std::string::npos, c.result == 0 && c.nameLength != 0) << log;
}

// Lengths include the terminator: 4 for "Cam", 22 for the path and 16 for "usb#vid_1&pid_2". A
// short name or id buffer fails the whole entry and empties all three texts. A short product id
// buffer just leaves that text empty, with result 0. Without an id buffer the product id is not
// derived either and stays "kept". Without a path the name buffer is the source of the id, so with
// a name length of 0 the id is empty.
INSTANTIATE_TEST_SUITE_P(
    Sizes, DeviceEntryBufferTest,
    ::testing::Values(
        BufferCase{"Exact", true, 4, 22, 16, 0, "Cam", "\\\\?\\usb#vid_1&pid_2&x", "usb#vid_1&pid_2", 0},
        BufferCase{"NameShort", true, 3, 64, 64, -1, "", "", "", 272},
        BufferCase{"PathShort", true, 4, 21, 64, -1, "", "", "", 300},
        // The product id needs one byte more than its 15 characters.
        BufferCase{"ProductIdShort", true, 4, 64, 15, 0, "Cam", nullptr, "", 0},
        BufferCase{"NoIdBuffer", true, 4, 0, 64, 0, "Cam", nullptr, "kept", 0},
        BufferCase{"NoNameBuffer", true, 0, 64, 64, 0, nullptr, "\\\\?\\usb#vid_1&pid_2&x", "usb#vid_1&pid_2", 0},
        BufferCase{"FallbackExact", false, 4, 4, 64, 0, "Cam", "Cam", "kept", 287},
        // The name does not fit the unique-id buffer: refused, nothing written past it.
        BufferCase{"FallbackShort", false, 4, 3, 64, -1, "", "", "", 300},
        BufferCase{"FallbackWithoutName", false, 0, 8, 64, 0, nullptr, "", "kept", 287}),
    [](const ::testing::TestParamInfo<BufferCase>& info) { return std::string(info.param.name); });

// A call that has to be refused. Length and pointer are given apart, so that a null buffer can
// come with a non-zero length.
struct RefusedEntryCase {
  const char* name;
  bool hasPath;
  uint32_t nameLength;
  bool nullName;  // a null name buffer behind the length
  uint32_t idLength;
  bool nullId;
  int logLine;
};

class RefusedEntryTest : public DeviceInfoDSTest, public ::testing::WithParamInterface<RefusedEntryCase> {};

// A buffer that cannot take its text (none behind a length, or too short) is refused with -1, and
// nothing is written through a null buffer or past a given length; afterwards every buffer given
// with a length holds the empty text, the product id's included.
TEST_P(RefusedEntryTest, TheEntryIsRefusedAndEveryBufferHoldsATerminatedText) {
  const RefusedEntryCase& c = GetParam();
  q17_testing::InstallDevices({Device("cam", "Cam", c.hasPath ? "\\\\?\\usb#vid_1&pid_2&x" : "")});
  DeviceInfoDS& info = Make();
  GuardedBuffer name(c.nameLength), id(c.idLength), productId(8);
  // Starts out with a text, so that an empty product id afterwards proves that the refusal cleared
  // it.
  memcpy(productId.data(), "kept", 5);
  MarkLog();
  EXPECT_EQ(info.GetDeviceEntry(0, c.nullName ? nullptr : name.data(), c.nameLength, c.nullId ? nullptr : id.data(),
                                c.idLength, productId.data(), productId.length),
            -1);
  // Walks over pointers to the buffers, since the condition below tells name and id apart by their
  // addresses.
  for (GuardedBuffer* buffer : {&name, &id, &productId}) {
    EXPECT_TRUE(buffer->GuardsIntact());
    // Compares the guards together with the usable part: for a buffer replaced by null or given
    // with length 0, not a single byte may have changed.
    const bool untouched = buffer->bytes == std::string(buffer->bytes.size(), '#');
    if (buffer->length != 0 && !((buffer == &name && c.nullName) || (buffer == &id && c.nullId))) {
      EXPECT_EQ(buffer->Text(), "") << "an empty text within its length";
    } else {
      EXPECT_TRUE(untouched) << "nothing written through a null buffer";
    }
  }
  EXPECT_NE(LogSinceMark().find("GetDeviceInfo line " + std::to_string(c.logLine) + ": "), std::string::npos)
      << LogSinceMark();
}

// The logged line tells which buffer was refused: 272 for the name, 300 for the id, whether the id
// comes from the path or from the name. A one-byte buffer has room for the terminator alone, so it
// is refused and holds the empty text. A null id behind a length is refused even when neither a
// path nor a name buffer could supply a text.
INSTANTIATE_TEST_SUITE_P(
    Buffers, RefusedEntryTest,
    ::testing::Values(RefusedEntryCase{"NullIdWithoutPath", false, 64, false, 64, true, 300},
                      RefusedEntryCase{"NullIdWithoutPathOrName", false, 0, false, 64, true, 300},
                      RefusedEntryCase{"NullIdWithPath", true, 64, false, 64, true, 300},
                      RefusedEntryCase{"NullNameWithoutPath", false, 64, true, 64, false, 272},
                      RefusedEntryCase{"NullNameWithPath", true, 64, true, 64, false, 272},
                      RefusedEntryCase{"OneByteName", true, 1, false, 64, false, 272},
                      RefusedEntryCase{"OneByteNameWithoutPath", false, 1, false, 64, false, 272},
                      RefusedEntryCase{"ShortName", true, 3, false, 64, false, 272},
                      RefusedEntryCase{"ShortPath", true, 64, false, 21, false, 300},
                      RefusedEntryCase{"OneBytePath", true, 64, false, 1, false, 300},
                      RefusedEntryCase{"ShortFallback", false, 64, false, 3, false, 300}),
    [](const ::testing::TestParamInfo<RefusedEntryCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceInfoDSTest, BufferFailuresNameTheLastError) {
  q17_testing::InstallDevices({Device("cam", "Cam", ""), Device("pathed", "Pathed", "\\\\?\\usb#1&2&3")});
  DeviceInfoDS& info = Make();
  // One byte too short for "Cam" with its terminator, and so too short for the longer path as
  // well.
  char small[3];
  char id[64];
  MarkLog();
  EXPECT_EQ(info.GetDeviceEntry(0, small, sizeof(small), id, sizeof(id), nullptr, 0), -1);
  char name[64];
  // The name fits its own buffer here and fails on its way into the id buffer. The line about the
  // fallback to the name is missing then, as it is written once the copy has succeeded.
  EXPECT_EQ(info.GetDeviceEntry(0, name, sizeof(name), small, sizeof(small), nullptr, 0), -1);
  EXPECT_EQ(info.GetDeviceEntry(1, name, sizeof(name), small, sizeof(small), nullptr, 0), -1);
  // 7A hexadecimal is 122, ERROR_INSUFFICIENT_BUFFER. The text speaks of the device name for the
  // id and the path as well, so the line number is what tells the three cases apart.
  const std::string failed = "GetDeviceInfo: Failed to convert device name to UTF8. hr=0000007A.";
  EXPECT_EQ(LogSinceMark(), LogLine("GetDeviceInfo", 272, failed) + LogLine("GetDeviceInfo", 300, failed) +
                                LogLine("GetDeviceInfo", 300, failed));
  EXPECT_THAT(diagnostics_.Take(),
              ElementsAre("(device_info_ds:272): Failed to convert device name to UTF8, error = 122\n",
                          "(device_info_ds:300): Failed to convert device name to UTF8, error = 122\n",
                          "(device_info_ds:300): Failed to convert device name to UTF8, error = 122\n"));
}

TEST_F(DeviceInfoDSTest, TheEndLinePrintsAnUnwrittenBufferNoFurtherThanItsLength) {
  DeviceInfoDS& info = Make();
  // All four bytes are used, so printing this as an ordinary C string would read on behind the
  // array. The same goes for id.
  char name[4] = {'a', 'b', 'c', 'd'};  // no terminator
  char id[3] = {'x', 'y', 'z'};
  MarkLog();
  EXPECT_EQ(info.GetDeviceEntry(9, name, sizeof(name), id, sizeof(id), nullptr, 0), -1);
  // An index past the end still reaches the end line, unlike a refused buffer. The line shows the
  // bytes that the host had put there, so they are read before the buffers are emptied.
  EXPECT_EQ(LogSinceMark(), LogLine("GetDeviceInfo", 321, "GetDeviceInfo: uuid=xyz"));
  EXPECT_THAT(diagnostics_.Take(), ElementsAre("(device_info_ds:321): GetDeviceInfo abcd\n"));
}

// ---------------------------------------------------------------------------------------------
// GetProductId

struct ProductIdCase {
  // A path, the length of the output buffer, the product id expected in it and the log lines on
  // the way. An empty expected text marks a failure.
  const char* name;
  std::string path;
  uint32_t length;
  std::string expected;
  std::vector<int> lines;
};

class ProductIdTest : public DeviceInfoDSTest, public ::testing::WithParamInterface<ProductIdCase> {};

TEST_P(ProductIdTest, TheTextBehindThePrefixUpToTheSecondAmpersand) {
  const ProductIdCase& c = GetParam();
  DeviceInfoDS& info = Make();
  GuardedBuffer out(c.length);
  // Fills the usable part without a terminator, so an empty result has to come from the call
  // itself.
  memset(out.data(), 'z', c.length);
  MarkLog();
  info.GetProductId(c.path.c_str(), out.data(), out.length);
  EXPECT_EQ(out.Text(), c.expected);
  EXPECT_TRUE(out.GuardsIntact());
  std::string expectedLog;
  for (const int line : c.lines) {
    // The three failure texts differ in the number at their end, and each goes with one line
    // number. Whatever is not named here is taken as the third of them.
    const char* text = line == 1013   ? "GetProductId: begin."
                       : line == 1046 ? "GetProductId: end."
                       : line == 1020 ? "GetProductId: Failed to get the product Id-1."
                       : line == 1030 ? "GetProductId: Failed to get the product Id-2."
                                      : "GetProductId: Failed to get the product Id-3.";
    expectedLog += LogLine("GetProductId", line, text);
  }
  EXPECT_EQ(LogSinceMark(), expectedLog);
  // Relies on the shape of the rows: in a failing one the second line is the failure, after the
  // begin line. The diagnostic has the same text for all three failures and tells them apart by
  // the line number alone.
  const std::vector<std::string> expectedDiagnostics =
      c.expected.empty() ? std::vector<std::string>{"(device_info_ds:" + std::to_string(c.lines[1]) +
                                                    "): Failed to get the product Id\n"}
                         : std::vector<std::string>{};
  EXPECT_EQ(diagnostics_.Take(), expectedDiagnostics);
}

const std::string k128(128, 'p');

// There are two limits. The id may have 128 characters: 64 + 1 + 63 = 128 passes with a buffer of
// 129, while 64 + 1 + 64 = 129 fails even with 256. And the buffer needs a byte for the
// terminator: "ab&cd" has 5 characters, so 5 bytes fail and 6 do. A missing prefix, or no
// ampersand behind it, ends the call without the end line; the third failure still writes that
// line.
INSTANTIATE_TEST_SUITE_P(
    Paths, ProductIdTest,
    ::testing::Values(
        ProductIdCase{"Usb", "\\\\?\\usb#vid_0c45&pid_6340&mi_00#6&1", 64, "usb#vid_0c45&pid_6340", {1013, 1046}},
        ProductIdCase{"PrefixAnywhere", "xx\\\\?\\a&b&c", 64, "a&b", {1013, 1046}},
        ProductIdCase{"NoPrefix", "usb#vid_0c45&pid_6340&mi_00", 64, "", {1013, 1020}},
        ProductIdCase{"OneAmpersand", "\\\\?\\usb#vid_0c45", 64, "", {1013, 1030}},
        ProductIdCase{"NoSecondAmpersand", "\\\\?\\usb#vid_0c45&pid_6340", 64, "", {1013, 1044, 1046}},
        ProductIdCase{"Exactly128", "\\\\?\\" + k128.substr(0, 64) + "&" + k128.substr(0, 63) + "&rest", 129,
                      k128.substr(0, 64) + "&" + k128.substr(0, 63), {1013, 1046}},
        ProductIdCase{"Over128", "\\\\?\\" + k128.substr(0, 64) + "&" + k128.substr(0, 64) + "&rest", 256, "",
                      {1013, 1044, 1046}},
        ProductIdCase{"NoRoomForTerminator", "\\\\?\\ab&cd&e", 5, "", {1013, 1044, 1046}},
        ProductIdCase{"JustRoom", "\\\\?\\ab&cd&e", 6, "ab&cd", {1013, 1046}}),
    [](const ::testing::TestParamInfo<ProductIdCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// GetWindowsCapability and DeviceIsBusy

TEST_F(DeviceInfoDSTest, WindowsCapabilitiesOutsideTheListAreRefusedWithoutALine) {
  DeviceInfoDS& info = Make();
  // Every field gets a value of its own choosing, so that the comparison further down notices a
  // refused call that changes the output.
  q17::DirectShowCapability marker{1, 2, 3, q17::VideoType::ARGB, true, 4, true};
  q17::DirectShowCapability out = marker;
  MarkLog();
  EXPECT_EQ(info.GetWindowsCapability(0, out), -1) << "empty before any build";
  ASSERT_EQ(info.NumberOfCapabilities(kCardPath), 2);
  // Marked again, because building the list writes lines of its own.
  MarkLog();
  // The list has two entries, so 0 and 1 are valid. -1 and 2 are the nearest indexes on either
  // side.
  EXPECT_EQ(info.GetWindowsCapability(-1, out), -1);
  EXPECT_EQ(info.GetWindowsCapability(2, out), -1);
  EXPECT_EQ(memcmp(&out, &marker, sizeof(out)), 0);
  EXPECT_EQ(LogSinceMark(), "");
  // The call with a valid index is the one that writes a line, which the comparison with the log
  // at the end confirms.
  ASSERT_EQ(info.GetWindowsCapability(0, out), 0);
  EXPECT_EQ(out.width, 720);
  EXPECT_EQ(out.streamCapsIndex, 0);
  EXPECT_EQ(LogSinceMark(), LogLine("GetWindowsCapability", 421, "GetWindowsCapability: capIndex=0."));
}

TEST_F(DeviceInfoDSTest, NoDeviceIsEverBusy) {
  DeviceInfoDS& info = Make();
  MarkLog();
  // Drops what has been recorded so far, so that the list below begins with the first of the three
  // calls.
  diagnostics_.Take();
  EXPECT_EQ(info.DeviceIsBusy(kUsbPath), 0);
  // The device is not looked up: a null or unknown id gets the same 0 as a present one, and the
  // null is printed as "(null)" in both outputs.
  EXPECT_EQ(info.DeviceIsBusy(nullptr), 0);
  EXPECT_EQ(info.DeviceIsBusy("no such device"), 0);
  EXPECT_EQ(LogSinceMark(), LogLine("DeviceIsBusy", 444, std::string("DeviceIsBusy: uuid=") + kUsbPath + ".") +
                                LogLine("DeviceIsBusy", 444, "DeviceIsBusy: uuid=(null).") +
                                LogLine("DeviceIsBusy", 444, "DeviceIsBusy: uuid=no such device."));
  EXPECT_THAT(diagnostics_.Take(),
              ElementsAre(std::string("(device_info_ds:444): DeviceIsBusybegin.,name:") + kUsbPath + "\n",
                          "(device_info_ds:444): DeviceIsBusybegin.,name:(null)\n",
                          "(device_info_ds:444): DeviceIsBusybegin.,name:no such device\n"));
}

}  // namespace
}  // namespace q17_test
