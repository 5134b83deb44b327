// The sink pin's connection side: which media types it accepts and what it reads from them,
// ReceiveConnection, Connect with full and partial types, Disconnect, the pin's own
// information and its interfaces, each with the published results and references balanced.
#include "modules/video_capture/windows/sink_input_pin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "diagnostic_recorder.h"
#include "modules/video_capture/windows/help_functions_ds.h"
#include "severity_diagnostics.h"
#include "sink_test_support.h"

namespace q17_sink_test {
namespace {

using q17::ComPtr;
using q17::SinkFilter;
using q17::TranslateMediaTypeToVideoCaptureCapability;
using q17::VideoCaptureCapability;
using q17::VideoType;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// MAKEFOURCC puts the first letter in the lowest byte, so kYUY2 is 0x32595559. These values go
// into biCompression, which translation checks apart from the subtype GUID; that is why the tables
// below can pair a known subtype with the wrong code.
constexpr DWORD kYUY2 = MAKEFOURCC('Y', 'U', 'Y', '2');
constexpr DWORD kMJPG = MAKEFOURCC('M', 'J', 'P', 'G');
constexpr DWORD kI420 = MAKEFOURCC('I', '4', '2', '0');
constexpr DWORD kUYVY = MAKEFOURCC('U', 'Y', 'V', 'Y');
constexpr DWORD kHDYC = MAKEFOURCC('H', 'D', 'Y', 'C');

// A capability that no translation writes: fps and isInterlaced must survive any call.
VideoCaptureCapability Sentinel() { return Capability(-7, -7, 77, static_cast<VideoType>(99), true); }

// One media type to build and the answer expected for it. Where accepted is false, type and
// expected_height are not compared: the test then expects the sentinel values, so those rows carry
// Unknown and 0 as fillers.
struct TranslateCase {
  const char* name;
  GUID subtype;
  DWORD compression;
  // Goes into the bitmap header as it stands, sign included. A positive height means bottom-up
  // rows for RGB, a negative one top-down rows.
  int height;
  bool video_info2;
  bool accepted;
  VideoType type;
  // The height after translation, which need not be the header's: YUV and MJPEG types give the
  // absolute value, RGB24 the negated one.
  int expected_height;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages; without it the parameter would be dumped as raw bytes.
void PrintTo(const TranslateCase& c, std::ostream* out) { *out << c.name; }

class Translation : public ::testing::TestWithParam<TranslateCase> {};

// Each case starts from the sentinel capability, so a field the translation leaves alone is told
// apart from one it writes. For Rgb24BottomUp a header of 640 x 480 must come back as 640 x -480
// with type RGB24, while fps stays 77 and isInterlaced stays true.
TEST_P(Translation, AcceptsTheKnownPairsAndReadsWidthHeightAndType) {
  const TranslateCase& c = GetParam();
  AM_MEDIA_TYPE type = MakeVideoMediaType(c.subtype, c.compression, 640, c.height, c.video_info2);
  // Has to exist before the translation runs, since it collects the line written during the call.
  // ElementsAre then demands exactly one line, so a second description of the same type fails as
  // well.
  q17_test::SeverityDiagnostics diagnostics("sink_filter_ds");
  VideoCaptureCapability capability = Sentinel();
  EXPECT_EQ(c.accepted, TranslateMediaTypeToVideoCaptureCapability(&type, capability));
  // Every video type with a whole header is described, accepted or not.
  EXPECT_THAT(diagnostics.Take(),
              ElementsAre("Info (sink_filter_ds:198): TranslateMediaTypeToVideoCaptureCapability width:640 height:" +
                          std::to_string(c.height) + " Compression:0x" + q17::HexString(c.compression)));
  // An accepted type may write width, height and type, so the expectation takes 77 and true over
  // from the sentinel. A refused type may write nothing: width and height must still be -7 and
  // type 99, which rules out a translation that fills in fields before it has decided.
  const VideoCaptureCapability expected =
      c.accepted ? Capability(640, c.expected_height, 77, c.type, true) : Sentinel();
  EXPECT_EQ(expected.width, capability.width);
  EXPECT_EQ(expected.height, capability.height);
  EXPECT_EQ(expected.type, capability.type);
  EXPECT_EQ(77, capability.fps);
  EXPECT_TRUE(capability.isInterlaced);
  FreeType(type);
}

// The rows cover three rules. The compression has to fit the subtype (YUY2 with kYUY2, RGB24 with
// BI_RGB), except for HDYC, which is taken with compression 0 too. YUV and MJPEG heights become
// positive, so -480 gives 480, while RGB24 heights change sign, so 480 gives -480 and -480 gives
// 480. Both kinds of header block follow the same rules.
INSTANTIATE_TEST_SUITE_P(
    Types, Translation,
    ::testing::Values(
        TranslateCase{"Yuy2TopDown", MEDIASUBTYPE_YUY2, kYUY2, -480, false, true, VideoType::YUY2, 480},
        TranslateCase{"Yuy2", MEDIASUBTYPE_YUY2, kYUY2, 480, false, true, VideoType::YUY2, 480},
        TranslateCase{"Rgb24BottomUp", MEDIASUBTYPE_RGB24, BI_RGB, 480, false, true, VideoType::RGB24, -480},
        TranslateCase{"Rgb24TopDown", MEDIASUBTYPE_RGB24, BI_RGB, -480, false, true, VideoType::RGB24, 480},
        TranslateCase{"Rgb24Compressed", MEDIASUBTYPE_RGB24, BI_BITFIELDS, 480, false, false, VideoType::Unknown, 0},
        TranslateCase{"Mjpeg", MEDIASUBTYPE_MJPG, kMJPG, 720, false, true, VideoType::MJPEG, 720},
        TranslateCase{"MjpegWithYuy2Compression", MEDIASUBTYPE_MJPG, kYUY2, 720, false, false, VideoType::Unknown, 0},
        TranslateCase{"I420", FourCC("I420"), kI420, 360, false, true, VideoType::I420, 360},
        TranslateCase{"I420WithIyuvCompression", FourCC("I420"), MAKEFOURCC('I', 'Y', 'U', 'V'), 360, false, false,
                      VideoType::Unknown, 0},
        TranslateCase{"Uyvy", MEDIASUBTYPE_UYVY, kUYVY, 480, false, true, VideoType::UYVY, 480},
        TranslateCase{"UyvyWithYuy2Compression", MEDIASUBTYPE_UYVY, kYUY2, 480, false, false, VideoType::Unknown, 0},
        TranslateCase{"Hdyc", FourCC("HDYC"), kHDYC, 1080, false, true, VideoType::UYVY, 1080},
        TranslateCase{"HdycAnyCompression", FourCC("HDYC"), 0, -1080, false, true, VideoType::UYVY, 1080},
        TranslateCase{"Nv12", MEDIASUBTYPE_NV12, MAKEFOURCC('N', 'V', '1', '2'), 480, false, false, VideoType::Unknown, 0},
        TranslateCase{"Rgb32", MEDIASUBTYPE_RGB32, BI_RGB, 480, false, false, VideoType::Unknown, 0},
        TranslateCase{"Yuy2VideoInfo2", MEDIASUBTYPE_YUY2, kYUY2, 480, true, true, VideoType::YUY2, 480},
        TranslateCase{"Rgb24VideoInfo2", MEDIASUBTYPE_RGB24, BI_RGB, 240, true, true, VideoType::RGB24, -240},
        TranslateCase{"Mjpeg2WithYuy2Compression", MEDIASUBTYPE_MJPG, kYUY2, 480, true, false, VideoType::Unknown, 0},
        // No frame has this height, and its absolute value does not fit the capability.
        TranslateCase{"Yuy2LowestHeight", MEDIASUBTYPE_YUY2, kYUY2, INT_MIN, false, false, VideoType::Unknown, 0}),
    [](const ::testing::TestParamInfo<TranslateCase>& info) { return std::string(info.param.name); });

// Both block kinds contain a BITMAPINFOHEADER, but at different offsets: 48 in VIDEOINFOHEADER and
// 72 in VIDEOINFOHEADER2. The decoy makes the two positions disagree, so choosing the offset
// without regard to formattype shows up as 1920 x 1080 instead of 320 x 240.
TEST(TranslationOfAVideoInfo2Block, ReadsTheHeaderAt72NotAt48) {
  AM_MEDIA_TYPE type = MakeVideoMediaType(MEDIASUBTYPE_YUY2, kYUY2, 320, 240, true);
  // Where a VIDEOINFOHEADER's bitmap header would be: a different size.
  BITMAPINFOHEADER decoy;
  // The fields not set below stay zero, so no indeterminate stack bytes are copied into the block.
  std::memset(&decoy, 0, sizeof(decoy));
  decoy.biWidth = 1920;
  decoy.biHeight = 1080;
  decoy.biCompression = kYUY2;
  // The first 24 bytes hold width, height and compression, so a read at 48 would find a complete,
  // acceptable YUY2 header and report the wrong size rather than refuse. They fill offsets 48 to
  // 71 and leave the real header at 72 intact.
  std::memcpy(type.pbFormat + 48, &decoy, 24);  // up to the VIDEOINFOHEADER2's own header
  VideoCaptureCapability capability = Sentinel();
  ASSERT_TRUE(TranslateMediaTypeToVideoCaptureCapability(&type, capability));
  EXPECT_EQ(320, capability.width);
  EXPECT_EQ(240, capability.height);
  FreeType(type);
}

// An RGB24 source pads each row to a multiple of four bytes, while frames are read as rows of
// three bytes a pixel: only widths whose rows carry no padding are taken, in either block.
TEST(TranslationOfRgb24, TakesOnlyWidthsWhoseRowsNeedNoPadding) {
  // A row takes width * 3 bytes, which is a multiple of four exactly when the width is. 640 gives
  // 1,920 and passes; 641 gives 1,923 and lacks one byte, 642 gives 1,926 and lacks two, 643 gives
  // 1,929 and lacks three. 644 gives 1,932 and passes again.
  struct WidthCase {
    int width;
    bool accepted;
  };
  for (const bool video_info2 : {false, true}) {
    for (const WidthCase& c : {WidthCase{640, true}, WidthCase{642, false}, WidthCase{641, false},
                               WidthCase{643, false}, WidthCase{644, true}, WidthCase{4, true}, WidthCase{1, false},
                               WidthCase{1922, false}}) {
      // Sixteen combinations share the same expectations, so the trace names the width and block
      // kind of the one that failed.
      SCOPED_TRACE(std::to_string(c.width) + (video_info2 ? " VIDEOINFOHEADER2" : " VIDEOINFOHEADER"));
      AM_MEDIA_TYPE type = MakeVideoMediaType(MEDIASUBTYPE_RGB24, BI_RGB, c.width, 4, video_info2);
      VideoCaptureCapability capability = Sentinel();
      EXPECT_EQ(c.accepted, TranslateMediaTypeToVideoCaptureCapability(&type, capability));
      EXPECT_EQ(c.accepted ? c.width : Sentinel().width, capability.width);
      // The header says 4, bottom-up, and an accepted RGB24 type reports it negated as -4. The
      // refused widths must leave the sentinel's -7.
      EXPECT_EQ(c.accepted ? -4 : Sentinel().height, capability.height);
      FreeType(type);
    }
  }
  // The padding rule is RGB24's: a YUY2 type of the same width is taken.
  AM_MEDIA_TYPE yuy2 = MakeVideoMediaType(MEDIASUBTYPE_YUY2, kYUY2, 642, 4);
  VideoCaptureCapability capability = Sentinel();
  // 642 is one of the widths refused above for RGB24, so acceptance here shows that the check
  // depends on the subtype and not on the width alone.
  EXPECT_TRUE(TranslateMediaTypeToVideoCaptureCapability(&yuy2, capability));
  FreeType(yuy2);
}

// A media type that would be valid YUY2 640 x 480 except for what the fields change: the major
// type, the format tag, the size of the block, or its presence.
struct RefusedCase {
  const char* name;
  GUID major;
  GUID format;
  int cbFormat;  // -1: the whole header
  bool video_info2;
  bool null_block;
};
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedWithoutReading : public ::testing::TestWithParam<RefusedCase> {};

// The format block is a driver's: a missing or short one is refused before anything is read
// from it (the block is allocated to its exact size, so a read past it is an overflow).
TEST_P(RefusedWithoutReading, LeavesTheCapabilityAndSaysNothing) {
  const RefusedCase& c = GetParam();
  AM_MEDIA_TYPE type = MakeVideoMediaType(MEDIASUBTYPE_YUY2, kYUY2, 640, 480, c.video_info2, c.cbFormat);
  type.majortype = c.major;
  type.formattype = c.format;
  // The pointer is kept aside because the null_block case clears pbFormat while cbFormat still
  // claims a whole header. It is put back before FreeType, which could not find the block
  // otherwise, and the block would leak.
  BYTE* block = type.pbFormat;
  if (c.null_block) type.pbFormat = nullptr;
  // Silence is part of the contract here. A type with a whole header is described in one Info line
  // even when it is then refused, but these types have no header that may be read, so there is
  // nothing to describe.
  q17_test::DiagnosticRecorder diagnostics;
  VideoCaptureCapability capability = Sentinel();
  EXPECT_FALSE(TranslateMediaTypeToVideoCaptureCapability(&type, capability));
  EXPECT_EQ(-7, capability.width);
  EXPECT_EQ(-7, capability.height);
  EXPECT_EQ(static_cast<VideoType>(99), capability.type);
  EXPECT_THAT(diagnostics.Take(), IsEmpty());
  type.pbFormat = block;
  FreeType(type);
}

// A VIDEOINFOHEADER takes 88 bytes and a VIDEOINFOHEADER2 112, so 87 and 111 are one byte short.
// 48 ends just where the bitmap header would begin, and VideoInfoEmptyBlock uses a block of one
// byte. The last row has 88 bytes, enough for the smaller header but not for the one its format
// type names. The FORMAT_None and FORMAT_DvInfo rows have a whole block and fail on the tag alone.
INSTANTIATE_TEST_SUITE_P(
    Types, RefusedWithoutReading,
    ::testing::Values(RefusedCase{"AudioMajorType", MEDIATYPE_Audio, FORMAT_VideoInfo, -1, false, false},
                      RefusedCase{"NoFormatBlock", MEDIATYPE_Video, FORMAT_VideoInfo, -1, false, true},
                      RefusedCase{"FormatNone", MEDIATYPE_Video, FORMAT_None, -1, false, false},
                      RefusedCase{"FormatDvInfo", MEDIATYPE_Video, FORMAT_DvInfo, -1, false, false},
                      RefusedCase{"VideoInfoCutBy1", MEDIATYPE_Video, FORMAT_VideoInfo, 87, false, false},
                      RefusedCase{"VideoInfoCutTo48", MEDIATYPE_Video, FORMAT_VideoInfo, 48, false, false},
                      RefusedCase{"VideoInfoEmptyBlock", MEDIATYPE_Video, FORMAT_VideoInfo, 1, false, false},
                      RefusedCase{"VideoInfo2CutBy1", MEDIATYPE_Video, FORMAT_VideoInfo2, 111, true, false},
                      RefusedCase{"VideoInfo2OfVideoInfoSize", MEDIATYPE_Video, FORMAT_VideoInfo2, 88, true, false}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(TranslationOfNothing, IsRefused) {
  VideoCaptureCapability capability = Sentinel();
  EXPECT_FALSE(TranslateMediaTypeToVideoCaptureCapability(nullptr, capability));
  EXPECT_EQ(-7, capability.width);
}

// The header size is a minimum, not an exact match: this block has 1,112 bytes, 1,024 more than
// the header, and is still accepted.
TEST(TranslationOfALongerBlock, ReadsOnlyTheHeader) {
  AM_MEDIA_TYPE type = MakeVideoMediaType(MEDIASUBTYPE_RGB24, BI_RGB, 320, 240, false, 88 + 1024);
  VideoCaptureCapability capability = Sentinel();
  EXPECT_TRUE(TranslateMediaTypeToVideoCaptureCapability(&type, capability));
  EXPECT_EQ(-240, capability.height);
  FreeType(type);
}

// ---------------------------------------------------------------------------------------------

class SinkInputPinTest : public SinkTest {
 protected:
  // The references go first, because a connected pin holds one on its peer and the count below
  // would not be zero while the pin lives. other_ belongs to this class, so it is cleared here,
  // before the base fixture checks for task memory left behind.
  void TearDown() override {
    input_.Reset();
    pin_.Reset();
    filter_.Reset();
    EXPECT_EQ(0u, other_.ExtraReferences()) << "the other pin is still held";
    other_.Clear();
    SinkTest::TearDown();
  }
  AM_MEDIA_TYPE Yuy2(int width = 640, int height = 480) {
    return MakeVideoMediaType(MEDIASUBTYPE_YUY2, kYUY2, width, height);
  }
  // The capability that the next sample carries, read back through the frame intake.
  VideoCaptureCapability DeliveredCapability(size_t length) {
    // The length has to be the byte size of a frame in the negotiated type, because the frame
    // intake checks it: 640 * 480 * 2 = 614,400 for YUY2, 320 * 240 * 3 = 230,400 for RGB24, 352 *
    // 288 * 3 / 2 = 152,064 for I420.
    std::vector<BYTE> bytes(length, 0x80);
    FakeSample sample(bytes.data(), static_cast<LONG>(length), static_cast<LONG>(length));
    EXPECT_EQ(S_OK, input_->Receive(&sample));
    std::vector<DeliveredFrame> frames = capture_.Frames();
    EXPECT_FALSE(frames.empty());
    // Calling back() on an empty vector is undefined, so a sample that was not delivered yields
    // the sentinel; the caller's comparisons then fail as well instead of crashing.
    return frames.empty() ? Sentinel() : frames.back().capability;
  }
  // On success ConnectedTo hands out a reference, which is released at once so that later
  // ExtraReferences checks still count just the pin's own. On failure it leaves the pointer as it
  // was, here the invalid 0x1, so Release must depend on S_OK.
  bool Connected() {
    IPin* peer = reinterpret_cast<IPin*>(0x1);
    const HRESULT hr = pin_->ConnectedTo(&peer);
    if (hr == S_OK) peer->Release();
    return hr == S_OK;
  }

  FakePeerPin other_;
};

// COM compares objects by their IUnknown pointer, so both interfaces have to answer the same one.
// A failed QueryInterface must also clear its output; each call therefore starts from 0x1, which
// an untouched output would still hold.
TEST_F(SinkInputPinTest, BothInterfacesAnswerTheSameObjectWithOneCount) {
  ComPtr<IMemInputPin> from_pin;
  ASSERT_EQ(S_OK, pin_.As(IID_IMemInputPin, &from_pin));
  ComPtr<IPin> from_input;
  ASSERT_EQ(S_OK, input_.As(IID_IPin, &from_input));
  EXPECT_EQ(pin_.Get(), from_input.Get());
  ComPtr<IUnknown> identity_a, identity_b;
  ASSERT_EQ(S_OK, pin_.As(IID_IUnknown, &identity_a));
  ASSERT_EQ(S_OK, input_.As(IID_IUnknown, &identity_b));
  EXPECT_EQ(identity_a.Get(), identity_b.Get());
  EXPECT_EQ(static_cast<IUnknown*>(input_.Get()), identity_a.Get());
  for (const IID* iid : {&IID_IBaseFilter, &IID_IEnumMediaTypes, &IID_IMediaSample}) {
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(E_NOINTERFACE, pin_->QueryInterface(*iid, &out));
    EXPECT_EQ(nullptr, out);
    out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(E_NOINTERFACE, input_->QueryInterface(*iid, &out));
    EXPECT_EQ(nullptr, out);
  }
  // These four hold counted references too. They are dropped first so that input_ and pin_ are the
  // last two once the filter's own is gone; otherwise the final Release below would not reach
  // zero.
  identity_a.Reset();
  identity_b.Reset();
  from_pin.Reset();
  from_input.Reset();

  // One count behind both, the filter's: once the filter's own reference is dropped, the IPin
  // and the IMemInputPin reference keep the pin and its filter; the second of their releases,
  // whichever interface it comes through, destroys them.
  filter_.Reset();
  // Detach gives up the raw pointers without releasing them, so the test makes the final calls
  // itself. Two references are left; AddRef makes three, and the three releases go down to two,
  // one and none. The results are 1, 1, 1 and 0, so a 1 says that the object is still alive and is
  // not the number of references.
  IMemInputPin* input = input_.Detach();
  IPin* pin = pin_.Detach();
  EXPECT_EQ(1u, pin->AddRef());
  EXPECT_EQ(1u, pin->Release());
  EXPECT_EQ(1u, input->Release());
  EXPECT_EQ(0u, pin->Release());
}

// The type goes in with height -480 and the sample must carry 480, so the capability is the
// translated one while the stored media type keeps the header byte for byte. Different pbFormat
// pointers with equal contents show that the block itself was copied.
TEST_F(SinkInputPinTest, ReceiveConnectionKeepsThePeerAndACopyOfTheType) {
  AM_MEDIA_TYPE type = Yuy2(640, -480);
  ASSERT_EQ(S_OK, pin_->ReceiveConnection(&peer_, &type));
  EXPECT_EQ(1u, peer_.ExtraReferences());
  IPin* connected = nullptr;
  ASSERT_EQ(S_OK, pin_->ConnectedTo(&connected));
  EXPECT_EQ(static_cast<IPin*>(&peer_), connected);
  connected->Release();

  AM_MEDIA_TYPE copy;
  std::memset(&copy, 0, sizeof(copy));
  ASSERT_EQ(S_OK, pin_->ConnectionMediaType(&copy));
  EXPECT_TRUE(IsEqualGUID(type.subtype, copy.subtype));
  ASSERT_EQ(type.cbFormat, copy.cbFormat);
  EXPECT_NE(type.pbFormat, copy.pbFormat);
  EXPECT_EQ(0, std::memcmp(type.pbFormat, copy.pbFormat, type.cbFormat));
  q17::ReleaseMediaTypeContents(&copy);
  FreeType(type);  // the pin holds its own copy

  // The caller's type is already freed at this point, so the sample's capability has to come from
  // what the pin kept. The fps is 0 because ReceiveConnection takes no frame rate from the type.
  const VideoCaptureCapability delivered = DeliveredCapability(640 * 480 * 2);
  EXPECT_EQ(640, delivered.width);
  EXPECT_EQ(480, delivered.height);
  EXPECT_EQ(VideoType::YUY2, delivered.type);
  EXPECT_EQ(0, delivered.fps);
  EXPECT_FALSE(delivered.isInterlaced);
}

// The refusals run on one pin, which has to stay unconnected through all of them: had one left a
// connection behind, the successful ReceiveConnection near the end would answer
// VFW_E_ALREADY_CONNECTED. The reference counts show that no refusal keeps a peer.
TEST_F(SinkInputPinTest, ReceiveConnectionRefusals) {
  AM_MEDIA_TYPE yuy2 = Yuy2();
  EXPECT_EQ(E_POINTER, pin_->ReceiveConnection(nullptr, &yuy2));
  EXPECT_EQ(E_POINTER, pin_->ReceiveConnection(&peer_, nullptr));
  // From an input pin.
  other_.direction = PINDIR_INPUT;
  EXPECT_EQ(VFW_E_INVALID_DIRECTION, pin_->ReceiveConnection(&other_, &yuy2));
  EXPECT_FALSE(Connected());
  // A type it cannot translate.
  AM_MEDIA_TYPE nv12 = MakeVideoMediaType(MEDIASUBTYPE_NV12, MAKEFOURCC('N', 'V', '1', '2'), 320, 240);
  EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, pin_->ReceiveConnection(&peer_, &nv12));
  EXPECT_FALSE(Connected());
  EXPECT_EQ(0u, peer_.ExtraReferences());
  // RGB24 rows that would carry padding (642 pixels: 1,926 bytes sent in 1,928).
  AM_MEDIA_TYPE padded = MakeVideoMediaType(MEDIASUBTYPE_RGB24, BI_RGB, 642, 4);
  // QueryAccept and ReceiveConnection have to agree on a type, although they word the refusal
  // differently: S_FALSE from the question, VFW_E_TYPE_NOT_ACCEPTED from the attempt.
  EXPECT_EQ(S_FALSE, pin_->QueryAccept(&padded));
  EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, pin_->ReceiveConnection(&peer_, &padded));
  EXPECT_FALSE(Connected());
  EXPECT_EQ(0u, peer_.ExtraReferences());
  FreeType(padded);
  // Connected already: refused before the peer is asked anything, even one of the wrong direction.
  ASSERT_EQ(S_OK, pin_->ReceiveConnection(&peer_, &yuy2));
  EXPECT_EQ(VFW_E_ALREADY_CONNECTED, pin_->ReceiveConnection(&other_, &yuy2));
  EXPECT_EQ(0u, other_.ExtraReferences());
  FreeType(yuy2);
  FreeType(nv12);
}

// The pin takes samples without a connection, and Disconnect does not clear the capability, so a
// delivered sample still shows 320 x 240 YUY2. The refused type differs in both size and format,
// and a partial overwrite would therefore be seen.
TEST_F(SinkInputPinTest, ARefusedReceiveConnectionKeepsTheNegotiatedCapability) {
  AM_MEDIA_TYPE yuy2 = Yuy2(320, 240);
  ASSERT_EQ(S_OK, pin_->ReceiveConnection(&peer_, &yuy2));
  ASSERT_EQ(S_OK, pin_->Disconnect());
  AM_MEDIA_TYPE wrong = MakeVideoMediaType(MEDIASUBTYPE_MJPG, kYUY2, 1920, 1080);
  EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, pin_->ReceiveConnection(&peer_, &wrong));
  // The last connection's type is kept as well.
  AM_MEDIA_TYPE copy;
  EXPECT_EQ(VFW_E_NOT_CONNECTED, pin_->ConnectionMediaType(&copy));
  const VideoCaptureCapability delivered = DeliveredCapability(320 * 240 * 2);
  EXPECT_EQ(320, delivered.width);
  EXPECT_EQ(VideoType::YUY2, delivered.type);
  FreeType(yuy2);
  FreeType(wrong);
}

// The allocator's life is tied to the connection: a Disconnect that does nothing keeps it, a real
// one decommits it and lets it go.
TEST_F(SinkInputPinTest, DisconnectDropsThePeerAndTheDecommittedAllocator) {
  // Unconnected: S_FALSE, and the allocator stays.
  ComPtr<IMemAllocator> allocator;
  ASSERT_EQ(S_OK, input_->GetAllocator(allocator.Receive()));
  EXPECT_EQ(S_FALSE, pin_->Disconnect());
  ComPtr<IMemAllocator> same;
  ASSERT_EQ(S_OK, input_->GetAllocator(same.Receive()));
  EXPECT_EQ(allocator.Get(), same.Get());
  same.Reset();

  // One buffer of 64 bytes, alignment 1, no prefix. An allocator needs its properties before
  // Commit succeeds, and it has to be committed here so that the decommit done by Disconnect can
  // be observed.
  ALLOCATOR_PROPERTIES wanted = {1, 64, 1, 0};
  ALLOCATOR_PROPERTIES actual;
  ASSERT_EQ(S_OK, allocator->SetProperties(&wanted, &actual));
  ASSERT_EQ(S_OK, allocator->Commit());
  AM_MEDIA_TYPE yuy2 = Yuy2();
  ASSERT_EQ(S_OK, pin_->ReceiveConnection(&peer_, &yuy2));
  FreeType(yuy2);

  EXPECT_EQ(S_OK, pin_->Disconnect());
  EXPECT_FALSE(Connected());
  EXPECT_EQ(0u, peer_.ExtraReferences());
  ComPtr<IMediaSample> sample;
  // With its single buffer free, a committed allocator would hand out a sample here.
  // VFW_E_NOT_COMMITTED therefore shows that Disconnect decommitted it and did not just drop its
  // reference.
  EXPECT_EQ(VFW_E_NOT_COMMITTED, allocator->GetBuffer(sample.Receive(), nullptr, nullptr, 0));
  ComPtr<IMemAllocator> fresh;
  ASSERT_EQ(S_OK, input_->GetAllocator(fresh.Receive()));
  // The test still holds the old allocator, so its address cannot be reused for the new one and
  // comparing the pointers is meaningful.
  EXPECT_NE(allocator.Get(), fresh.Get());
  AM_MEDIA_TYPE copy;
  EXPECT_EQ(VFW_E_NOT_CONNECTED, pin_->ConnectionMediaType(&copy));
  IPin* untouched = reinterpret_cast<IPin*>(0x1);
  EXPECT_EQ(VFW_E_NOT_CONNECTED, pin_->ConnectedTo(&untouched));
  EXPECT_EQ(reinterpret_cast<IPin*>(0x1), untouched);
  EXPECT_EQ(S_FALSE, pin_->Disconnect());
}

class WhileNotStopped : public SinkInputPinTest, public ::testing::WithParamInterface<FILTER_STATE> {
 protected:
  // An ASSERT in a helper returns from the helper alone, so the test wraps the call in
  // ASSERT_NO_FATAL_FAILURE to stop when the state could not be entered.
  void Enter() {
    if (GetParam() == State_Paused) {
      ASSERT_EQ(S_OK, filter_->Pause());
    } else {
      ASSERT_EQ(S_OK, filter_->Run(0));
    }
  }
};

// Each call is made in a situation where a later check would give a different answer: Disconnect
// without a connection, Connect with one. Getting VFW_E_NOT_STOPPED both times fixes the filter
// state as the earlier check. Stop is needed before the last Disconnect can drop the peer.
TEST_P(WhileNotStopped, ConnectAndDisconnectAreRefusedBeforeAnyOtherCheck) {
  AM_MEDIA_TYPE yuy2 = Yuy2();
  ASSERT_NO_FATAL_FAILURE(Enter());
  EXPECT_EQ(VFW_E_NOT_STOPPED, pin_->Disconnect());  // unconnected would be S_FALSE
  EXPECT_EQ(VFW_E_NOT_STOPPED, pin_->Connect(&peer_, &yuy2));
  EXPECT_TRUE(peer_.received.empty());
  // ReceiveConnection does not look at the state.
  EXPECT_EQ(S_OK, pin_->ReceiveConnection(&peer_, &yuy2));
  EXPECT_EQ(VFW_E_NOT_STOPPED, pin_->Connect(&other_, &yuy2));  // not VFW_E_ALREADY_CONNECTED
  EXPECT_EQ(VFW_E_NOT_STOPPED, pin_->Disconnect());
  EXPECT_TRUE(Connected());
  ASSERT_EQ(S_OK, filter_->Stop());
  EXPECT_EQ(S_OK, pin_->Disconnect());
  FreeType(yuy2);
}

INSTANTIATE_TEST_SUITE_P(States, WhileNotStopped, ::testing::Values(State_Paused, State_Running));

// A null type is an error and not a request for whatever fits; a caller without a preference
// passes a record with GUID_NULL fields, as the partial-type tests below do. The empty received
// list shows that the peer is not asked when the pin is connected already.
TEST_F(SinkInputPinTest, ConnectChecksItsArgumentsFirstAndThenTheConnection) {
  AM_MEDIA_TYPE yuy2 = Yuy2();
  EXPECT_EQ(E_POINTER, pin_->Connect(nullptr, &yuy2));
  EXPECT_EQ(E_POINTER, pin_->Connect(&peer_, nullptr));
  ASSERT_EQ(S_OK, pin_->ReceiveConnection(&peer_, &yuy2));
  EXPECT_EQ(VFW_E_ALREADY_CONNECTED, pin_->Connect(&other_, &yuy2));
  EXPECT_TRUE(other_.received.empty());
  ASSERT_EQ(S_OK, pin_->Disconnect());
  FreeType(yuy2);
}

// A full type leads to a single attempt with exactly that type, without consulting the peer's own
// list. The connector the peer sees must be the IPin pointer. The delivered height of -240 shows
// that Connect stores the translated capability just as ReceiveConnection does.
TEST_F(SinkInputPinTest, ConnectWithAFullTypeHandsThePeerThePinAndThatType) {
  AM_MEDIA_TYPE rgb = MakeVideoMediaType(MEDIASUBTYPE_RGB24, BI_RGB, 320, 240);
  ASSERT_EQ(S_OK, pin_->Connect(&peer_, &rgb));
  ASSERT_EQ(1u, peer_.received.size());
  EXPECT_EQ(pin_.Get(), peer_.received_connector);
  EXPECT_EQ(0, std::memcmp(rgb.pbFormat, peer_.received[0].pbFormat, rgb.cbFormat));
  EXPECT_TRUE(Connected());
  AM_MEDIA_TYPE copy;
  ASSERT_EQ(S_OK, pin_->ConnectionMediaType(&copy));
  EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_RGB24, copy.subtype));
  q17::ReleaseMediaTypeContents(&copy);
  EXPECT_EQ(-240, DeliveredCapability(320 * 240 * 3).height);
  ASSERT_EQ(S_OK, pin_->Disconnect());
  FreeType(rgb);
}

TEST_F(SinkInputPinTest, ConnectWithAFullTypeIsRefusedAsTheAttemptSays) {
  AM_MEDIA_TYPE yuy2 = Yuy2();
  // A peer of the pin's own direction.
  other_.direction = PINDIR_INPUT;
  EXPECT_EQ(VFW_E_INVALID_DIRECTION, pin_->Connect(&other_, &yuy2));
  EXPECT_TRUE(other_.received.empty());
  // A peer that refuses: its answer, and no connection.
  peer_.receive_connection_result = E_FAIL;
  EXPECT_EQ(E_FAIL, pin_->Connect(&peer_, &yuy2));
  EXPECT_FALSE(Connected());
  // The peer's refusal must undo everything the attempt set up, including the pin's reference to
  // the peer.
  EXPECT_EQ(0u, peer_.ExtraReferences());
  // A type the pin cannot take: refused without asking the peer, and the allocator is dropped.
  ComPtr<IMemAllocator> allocator;
  ASSERT_EQ(S_OK, input_->GetAllocator(allocator.Receive()));
  AM_MEDIA_TYPE nv12 = MakeVideoMediaType(MEDIASUBTYPE_NV12, MAKEFOURCC('N', 'V', '1', '2'), 320, 240);
  EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, pin_->Connect(&peer_, &nv12));
  // The one entry is the attempt that ended in E_FAIL above; the NV12 attempt added none, so the
  // pin refused before it called the peer.
  EXPECT_EQ(1u, peer_.received.size());
  ComPtr<IMemAllocator> fresh;
  ASSERT_EQ(S_OK, input_->GetAllocator(fresh.Receive()));
  EXPECT_NE(allocator.Get(), fresh.Get());
  FreeType(yuy2);
  FreeType(nv12);
}

// The peer lists four types. The audio one fails on the major type and the RGB24 one on the
// subtype, so neither is offered back. The 320 x 240 type is tried first and refused through
// refuse_first, and the 1280 x 720 one is taken, which gives two recorded attempts. One refused
// candidate must not end the search.
TEST_F(SinkInputPinTest, ConnectWithAPartialTypeTriesThePeersMatchingTypesInOrder) {
  AM_MEDIA_TYPE audio = Yuy2(320, 240);
  audio.majortype = MEDIATYPE_Audio;
  AM_MEDIA_TYPE rgb = MakeVideoMediaType(MEDIASUBTYPE_RGB24, BI_RGB, 320, 240);
  AM_MEDIA_TYPE small = Yuy2(320, 240);
  AM_MEDIA_TYPE large = Yuy2(1280, 720);
  for (AM_MEDIA_TYPE* t : {&audio, &rgb, &small, &large}) peer_.Offer(*t);
  peer_.refuse_first = 1;
  // Major type and subtype given, no format type: the candidate path.
  AM_MEDIA_TYPE wanted;
  std::memset(&wanted, 0, sizeof(wanted));
  wanted.majortype = MEDIATYPE_Video;
  wanted.subtype = MEDIASUBTYPE_YUY2;
  ASSERT_EQ(S_OK, pin_->Connect(&peer_, &wanted));
  ASSERT_EQ(2u, peer_.received.size());
  EXPECT_EQ(320, reinterpret_cast<VIDEOINFOHEADER*>(peer_.received[0].pbFormat)->bmiHeader.biWidth);
  EXPECT_EQ(1280, reinterpret_cast<VIDEOINFOHEADER*>(peer_.received[1].pbFormat)->bmiHeader.biWidth);
  EXPECT_EQ(1280, DeliveredCapability(1280 * 720 * 2).width);
  ASSERT_EQ(S_OK, pin_->Disconnect());
  for (AM_MEDIA_TYPE* t : {&audio, &rgb, &small, &large}) FreeType(*t);
  // Every candidate, tried or not, was freed: the fixture checks the task memory.
}

// Both offers agree with the wanted type in subtype and format type and differ just in the bytes
// of the block, so the 320 x 240 one is skipped without an attempt. GUID_NULL as major type
// matches the peer's video type.
TEST_F(SinkInputPinTest, APartialTypeWithAFormatMatchesOnlyTheSameFormatBlock) {
  AM_MEDIA_TYPE small = Yuy2(320, 240);
  AM_MEDIA_TYPE large = Yuy2(1280, 720);
  peer_.Offer(small);
  peer_.Offer(large);
  AM_MEDIA_TYPE wanted = Yuy2(1280, 720);
  wanted.majortype = GUID_NULL;  // partial, although its format type is set
  ASSERT_EQ(S_OK, pin_->Connect(&peer_, &wanted));
  ASSERT_EQ(1u, peer_.received.size());
  EXPECT_EQ(1280, reinterpret_cast<VIDEOINFOHEADER*>(peer_.received[0].pbFormat)->bmiHeader.biWidth);
  ASSERT_EQ(S_OK, pin_->Disconnect());
  FreeType(small);
  FreeType(large);
  FreeType(wanted);
}

// Without an enumerator from the peer, the candidates are the pin's own offers. The requested UYVY
// comes first and I420 next at the same 352 x 288, so one refusal leads to I420.
TEST_F(SinkInputPinTest, APartialTypeFallsBackToThePinsOwnOffers) {
  filter_->SetRequestedCapability(Capability(352, 288, 25, VideoType::UYVY));
  peer_.offers_enumerator = false;
  AM_MEDIA_TYPE wanted;
  std::memset(&wanted, 0, sizeof(wanted));
  wanted.majortype = MEDIATYPE_Video;
  wanted.formattype = GUID_NULL;
  peer_.refuse_first = 1;  // UYVY refused, I420 taken
  ASSERT_EQ(S_OK, pin_->Connect(&peer_, &wanted));
  ASSERT_EQ(2u, peer_.received.size());
  EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_UYVY, peer_.received[0].subtype));
  EXPECT_TRUE(IsEqualGUID(FourCC("I420"), peer_.received[1].subtype));
  const VideoCaptureCapability delivered = DeliveredCapability(352 * 288 * 3 / 2);
  EXPECT_EQ(VideoType::I420, delivered.type);
  EXPECT_EQ(288, delivered.height);
  ASSERT_EQ(S_OK, pin_->Disconnect());
}

TEST_F(SinkInputPinTest, APartialTypeWithoutACandidateFindsNoAcceptableType) {
  AM_MEDIA_TYPE rgb = MakeVideoMediaType(MEDIASUBTYPE_RGB24, BI_RGB, 320, 240);
  peer_.Offer(rgb);
  AM_MEDIA_TYPE wanted;
  std::memset(&wanted, 0, sizeof(wanted));
  wanted.majortype = MEDIATYPE_Video;
  wanted.subtype = MEDIASUBTYPE_NV12;  // neither the peer nor the pin offers it
  // No candidate passes the filter, so the peer is never asked. That also keeps the received list
  // empty for the count below.
  EXPECT_EQ(VFW_E_NO_ACCEPTABLE_TYPES, pin_->Connect(&peer_, &wanted));
  EXPECT_TRUE(peer_.received.empty());
  // All candidates refused by the peer: the same answer.
  wanted.subtype = GUID_NULL;
  peer_.receive_connection_result = VFW_E_TYPE_NOT_ACCEPTED;
  // GUID_NULL as subtype lets all the candidates through. The peer's own answer is not passed on
  // as it is for a full type: after the last refusal the result is VFW_E_NO_ACCEPTABLE_TYPES.
  EXPECT_EQ(VFW_E_NO_ACCEPTABLE_TYPES, pin_->Connect(&peer_, &wanted));
  EXPECT_EQ(6u, peer_.received.size());  // the peer's one and the pin's five
  EXPECT_FALSE(Connected());
  FreeType(rgb);
}

TEST_F(SinkInputPinTest, PinInformationIdAndDirection) {
  PIN_INFO info;
  // The fill makes untouched memory visible: achName has to be zero in its whole length, so
  // writing just a terminator would fail the loop below.
  std::memset(&info, 0xCD, sizeof(info));
  ASSERT_EQ(S_OK, pin_->QueryPinInfo(&info));
  EXPECT_EQ(static_cast<IBaseFilter*>(filter_.Get()), info.pFilter);
  EXPECT_EQ(PINDIR_INPUT, info.dir);
  for (WCHAR c : info.achName) EXPECT_EQ(0, c);
  info.pFilter->Release();  // the caller's reference

  const long before = q17_testing::TaskMemoryLiveBlocks();
  LPWSTR id = nullptr;
  ASSERT_EQ(S_OK, pin_->QueryId(&id));
  ASSERT_NE(nullptr, id);
  EXPECT_EQ(0, id[0]);
  // Even an empty identifier is a real allocation, which the caller has to free; the pin must not
  // answer a pointer to a constant.
  EXPECT_EQ(before + 1, q17_testing::TaskMemoryLiveBlocks());
  CoTaskMemFree(id);

  // Starts with the opposite value, so the check passes only if the pin writes its answer.
  PIN_DIRECTION direction = PINDIR_OUTPUT;
  EXPECT_EQ(S_OK, pin_->QueryDirection(&direction));
  EXPECT_EQ(PINDIR_INPUT, direction);
  IPin* pins[1];
  ULONG count = 1;
  EXPECT_EQ(E_NOTIMPL, pin_->QueryInternalConnections(pins, &count));
}

// The accepted MJPEG type is the important one: it translates to 1920 x 1080, and that result must
// not reach the capability used for samples. The cut type has 60 bytes of the 88 its header needs
// and is a plain S_FALSE, not an error.
TEST_F(SinkInputPinTest, QueryAcceptAnswersAndChangesNothing) {
  AM_MEDIA_TYPE yuy2 = Yuy2(640, 480);
  ASSERT_EQ(S_OK, pin_->ReceiveConnection(&peer_, &yuy2));
  AM_MEDIA_TYPE mjpeg = MakeVideoMediaType(MEDIASUBTYPE_MJPG, kMJPG, 1920, 1080);
  AM_MEDIA_TYPE nv12 = MakeVideoMediaType(MEDIASUBTYPE_NV12, MAKEFOURCC('N', 'V', '1', '2'), 320, 240);
  AM_MEDIA_TYPE cut = MakeVideoMediaType(MEDIASUBTYPE_YUY2, kYUY2, 320, 240, false, 60);
  EXPECT_EQ(S_OK, pin_->QueryAccept(&mjpeg));
  EXPECT_EQ(S_FALSE, pin_->QueryAccept(&nv12));
  EXPECT_EQ(S_FALSE, pin_->QueryAccept(&cut));
  const VideoCaptureCapability delivered = DeliveredCapability(640 * 480 * 2);
  EXPECT_EQ(640, delivered.width);
  EXPECT_EQ(VideoType::YUY2, delivered.type);
  for (AM_MEDIA_TYPE* t : {&yuy2, &mjpeg, &nv12, &cut}) FreeType(*t);
}

// The enumerator takes the requested capability when it is made, so the second request does not
// change it. The frame time is in units of 100 ns: 10,000,000 / 30 gives 333,333.
TEST_F(SinkInputPinTest, EnumMediaTypesOffersTheRequestedCapabilityFirst) {
  filter_->SetRequestedCapability(Capability(1280, 720, 30, VideoType::YUY2));
  ComPtr<IEnumMediaTypes> types;
  ASSERT_EQ(S_OK, pin_->EnumMediaTypes(types.Receive()));
  // An enumerator made before a later request keeps offering the old capability.
  filter_->SetRequestedCapability(Capability(320, 240, 15, VideoType::MJPEG));
  AM_MEDIA_TYPE* first = nullptr;
  ASSERT_EQ(S_OK, types->Next(1, &first, nullptr));
  EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_YUY2, first->subtype));
  const VIDEOINFOHEADER* info = reinterpret_cast<const VIDEOINFOHEADER*>(first->pbFormat);
  EXPECT_EQ(1280, info->bmiHeader.biWidth);
  EXPECT_EQ(720, info->bmiHeader.biHeight);
  EXPECT_EQ(333333, info->AvgTimePerFrame);
  // Next allocates the record as well as its format block, so this one takes ReleaseMediaType.
  // Records on the stack take ReleaseMediaTypeContents, which leaves the record itself alone.
  q17::ReleaseMediaType(first);
}

// ---------------------------------------------------------------------------------------------
// Without task memory

// Every task-memory allocation fails while this lives.
class NoTaskMemory {
 public:
  // The fault also hits the test's own allocations. Types are therefore built before the scope
  // opens, and the scope encloses just the call under test.
  NoTaskMemory() { q17_testing::InjectFault({"com", "CoTaskMemAlloc", E_OUTOFMEMORY}); }
  ~NoTaskMemory() { q17_testing::ClearFaults(); }
};

// A connection whose type cannot be copied is refused as a whole: the pin stays unconnected,
// holds no peer, and keeps the last connection's type and capability.
TEST_F(SinkInputPinTest, ReceiveConnectionWithoutMemoryForTheCopyChangesNothing) {
  AM_MEDIA_TYPE yuy2 = Yuy2(320, 240);
  ASSERT_EQ(S_OK, pin_->ReceiveConnection(&peer_, &yuy2));
  ASSERT_EQ(S_OK, pin_->Disconnect());
  // Counted while the pin's copy of the last type is alive and before the MJPEG type is made. If
  // the pin freed its old copy before the new one had succeeded, the count afterwards would be the
  // same number and not one more.
  const long blocks = q17_testing::TaskMemoryLiveBlocks();
  AM_MEDIA_TYPE mjpeg = MakeVideoMediaType(MEDIASUBTYPE_MJPG, kMJPG, 1280, 720);
  {
    NoTaskMemory no_memory;
    EXPECT_EQ(E_OUTOFMEMORY, pin_->ReceiveConnection(&peer_, &mjpeg));
  }
  EXPECT_FALSE(Connected());
  EXPECT_EQ(0u, peer_.ExtraReferences());
  EXPECT_EQ(blocks + 1, q17_testing::TaskMemoryLiveBlocks()) << "only the test's own block was added";
  const VideoCaptureCapability delivered = DeliveredCapability(320 * 240 * 2);
  EXPECT_EQ(320, delivered.width);
  EXPECT_EQ(240, delivered.height);
  EXPECT_EQ(VideoType::YUY2, delivered.type);

  // With memory back, the same type connects in full.
  ASSERT_EQ(S_OK, pin_->ReceiveConnection(&peer_, &mjpeg));
  AM_MEDIA_TYPE copy;
  ASSERT_EQ(S_OK, pin_->ConnectionMediaType(&copy));
  ASSERT_EQ(mjpeg.cbFormat, copy.cbFormat);
  EXPECT_EQ(0, std::memcmp(mjpeg.pbFormat, copy.pbFormat, mjpeg.cbFormat));
  q17::ReleaseMediaTypeContents(&copy);
  FreeType(yuy2);
  FreeType(mjpeg);
}

// The pin's own Connect copies the type before it asks the peer, so a peer is never left
// connected to a pin that then refuses.
TEST_F(SinkInputPinTest, ConnectWithoutMemoryForTheCopyNeverAsksThePeer) {
  AM_MEDIA_TYPE rgb = MakeVideoMediaType(MEDIASUBTYPE_RGB24, BI_RGB, 320, 240);
  {
    NoTaskMemory no_memory;
    EXPECT_EQ(E_OUTOFMEMORY, pin_->Connect(&peer_, &rgb));
  }
  EXPECT_TRUE(peer_.received.empty());
  EXPECT_FALSE(Connected());
  EXPECT_EQ(0u, peer_.ExtraReferences());
  AM_MEDIA_TYPE copy;
  EXPECT_EQ(VFW_E_NOT_CONNECTED, pin_->ConnectionMediaType(&copy));
  // The same pin and peer connect once memory is back, so the failed attempt left no state in the
  // way. The single recorded type is this attempt's.
  ASSERT_EQ(S_OK, pin_->Connect(&peer_, &rgb));
  EXPECT_EQ(1u, peer_.received.size());
  FreeType(rgb);
}

// Without task memory for the format block the caller is told so and owns nothing, instead of
// a video type without its format; the connection itself stands.
TEST_F(SinkInputPinTest, ConnectionMediaTypeWithoutMemoryAnswersTheFailureAndAnEmptyRecord) {
  AM_MEDIA_TYPE yuy2 = Yuy2(640, 480);
  ASSERT_EQ(S_OK, pin_->ReceiveConnection(&peer_, &yuy2));
  const long blocks = q17_testing::TaskMemoryLiveBlocks();
  AM_MEDIA_TYPE copy;
  // The fill makes sure that the zeros checked below were written by the pin. A caller that frees
  // the contents after a failure would otherwise pass a garbage pointer to the allocator.
  std::memset(&copy, 0xAB, sizeof(copy));
  {
    NoTaskMemory no_memory;
    EXPECT_EQ(E_OUTOFMEMORY, pin_->ConnectionMediaType(&copy));
  }
  EXPECT_EQ(0u, copy.cbFormat);
  EXPECT_EQ(nullptr, copy.pbFormat);
  EXPECT_EQ(nullptr, copy.pUnk);
  EXPECT_EQ(blocks, q17_testing::TaskMemoryLiveBlocks());
  EXPECT_TRUE(Connected());
  ASSERT_EQ(S_OK, pin_->ConnectionMediaType(&copy));
  ASSERT_EQ(yuy2.cbFormat, copy.cbFormat);
  EXPECT_EQ(0, std::memcmp(yuy2.pbFormat, copy.pbFormat, yuy2.cbFormat));
  q17::ReleaseMediaTypeContents(&copy);
  FreeType(yuy2);
}

struct CandidatesOutOfMemoryCase {
  const char* name;
  // Counted from 1, with two allocations for each offer, the record and then its format block. So
  // 1 is the first offer's record, 3 the second offer's record and 6 the third offer's format
  // block.
  int failing_alloc;  // the allocation of the pin's own offers that fails (two per offer)
  int refuse_first;
  HRESULT result;
  // The subtypes the peer must have been asked about, in order; a failed offer must not appear
  // here.
  std::vector<GUID> received;
};
void PrintTo(const CandidatesOutOfMemoryCase& c, std::ostream* out) { *out << c.name; }

class CandidatesOutOfMemory : public SinkInputPinTest,
                              public ::testing::WithParamInterface<CandidatesOutOfMemoryCase> {};

// When the pin's own offers run out of task memory, the candidates gathered so far are tried
// and every one of them is freed; the failed offer leaves nothing behind.
TEST_P(CandidatesOutOfMemory, ThePartialConnectTriesTheOffersMadeBeforeTheFailure) {
  const CandidatesOutOfMemoryCase& c = GetParam();
  filter_->SetRequestedCapability(Capability(352, 288, 25, VideoType::UYVY));
  peer_.offers_enumerator = false;
  peer_.refuse_first = c.refuse_first;
  AM_MEDIA_TYPE wanted;
  std::memset(&wanted, 0, sizeof(wanted));
  wanted.majortype = MEDIATYPE_Video;
  // Set just before Connect, after the test's preparations, so that the count starts with the
  // pin's offers. The peer has no enumerator and so adds no candidates of its own. Allocations
  // after the failing one work again, which the copy made while connecting needs.
  q17_testing::InjectFault({"com", "CoTaskMemAlloc", E_OUTOFMEMORY, -1, c.failing_alloc});
  EXPECT_EQ(c.result, pin_->Connect(&peer_, &wanted));
  q17_testing::ClearFaults();
  std::vector<GUID> received;
  for (const AM_MEDIA_TYPE& type : peer_.received) received.push_back(type.subtype);
  EXPECT_EQ(c.received, received);
  EXPECT_EQ(c.result == S_OK, Connected());
  if (Connected()) ASSERT_EQ(S_OK, pin_->Disconnect());
}

// A failure in the first offer leaves no candidate, so the peer is never asked. A failure in the
// second leaves UYVY, which connects or, if refused, ends in VFW_E_NO_ACCEPTABLE_TYPES; running
// out of memory is not reported as such. A failure in the third leaves UYVY and I420, and with the
// first refused, I420 connects.
INSTANTIATE_TEST_SUITE_P(
    Failures, CandidatesOutOfMemory,
    ::testing::Values(
        CandidatesOutOfMemoryCase{"FirstOffer", 1, 0, VFW_E_NO_ACCEPTABLE_TYPES, {}},
        CandidatesOutOfMemoryCase{"SecondOffer", 3, 0, S_OK, {MEDIASUBTYPE_UYVY}},
        CandidatesOutOfMemoryCase{"ThirdOffersFormatBlock", 6, 1, S_OK, {MEDIASUBTYPE_UYVY, FourCC("I420")}},
        CandidatesOutOfMemoryCase{"SecondOfferAndTheOnlyOneRefused", 3, 1, VFW_E_NO_ACCEPTABLE_TYPES,
                                  {MEDIASUBTYPE_UYVY}}),
    [](const ::testing::TestParamInfo<CandidatesOutOfMemoryCase>& info) { return std::string(info.param.name); });

TEST_F(SinkInputPinTest, QueryIdWithoutMemoryAnswersTheFailureAndNoString) {
  const long blocks = q17_testing::TaskMemoryLiveBlocks();
  // A value the pin has to overwrite: with null as the answer, a caller that passes the result to
  // CoTaskMemFree after a failure does no harm.
  LPWSTR id = reinterpret_cast<LPWSTR>(0x1);
  {
    NoTaskMemory no_memory;
    EXPECT_EQ(E_OUTOFMEMORY, pin_->QueryId(&id));
  }
  EXPECT_EQ(nullptr, id);
  EXPECT_EQ(blocks, q17_testing::TaskMemoryLiveBlocks());
}

}  // namespace
}  // namespace q17_sink_test
