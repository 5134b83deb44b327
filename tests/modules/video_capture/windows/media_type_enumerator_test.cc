// The sink pin's media type offers: the preference order, every field of each offered type and
// its format block, Next / Reset / Skip / Clone, and that every offer is the caller's to free.
#include "modules/video_capture/windows/media_type_enumerator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "severity_diagnostics.h"
#include "modules/video_capture/windows/com_ref_counted.h"
#include "modules/video_capture/windows/help_functions_ds.h"
#include "sink_test_support.h"
#include "tests/platform/stand_in_fixture.h"

namespace q17_sink_test {
namespace {

using q17::ComPtr;
using q17::ComRefCounted;
using q17::MediaTypeEnumerator;
using q17::VideoType;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The usual path is Create, Drain, a look at the offers, then Free. Types that Next hands out
// belong to the test from then on, whatever happens to the enumerator afterwards.
class MediaTypeEnumeratorTest : public q17_testing::StandInTest {
 protected:
  static ComPtr<IEnumMediaTypes> Create(const q17::VideoCaptureCapability& capability) {
    return ComPtr<IEnumMediaTypes>(new ComRefCounted<MediaTypeEnumerator>(capability));
  }
  // Every remaining type, one Next(1) at a time; the caller frees them.
  static std::vector<AM_MEDIA_TYPE*> Drain(IEnumMediaTypes* types) {
    // Starts at the current position, not at the beginning. The loop ends on S_FALSE and on a
    // failure code alike, so callers check the size to know that the list is complete.
    std::vector<AM_MEDIA_TYPE*> out;
    AM_MEDIA_TYPE* type = nullptr;
    while (types->Next(1, &type, nullptr) == S_OK) out.push_back(type);
    return out;
  }
  static void Free(std::vector<AM_MEDIA_TYPE*>& types) {
    for (AM_MEDIA_TYPE* type : types) q17::ReleaseMediaType(type);
    types.clear();
  }
  static std::vector<GUID> Subtypes(const std::vector<AM_MEDIA_TYPE*>& types) {
    std::vector<GUID> out;
    for (const AM_MEDIA_TYPE* type : types) out.push_back(type->subtype);
    return out;
  }
};

// Must stay above kDefaultOrder, which copies it: within one source file these objects are
// initialised in the order they are written.
const GUID kI420 = FourCC("I420");

// diagnostic is compared as a whole string, including the source name and number in parentheses,
// so any change to the logged text shows up here.
struct OrderCase {
  VideoType requested;
  std::vector<GUID> order;
  const char* diagnostic;
};

class PreferenceOrder : public MediaTypeEnumeratorTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(PreferenceOrder, RequestedTypeComesFirstAndTheOthersKeepTheirOrder) {
  const OrderCase& c = GetParam();
  // Set up before Create, because the message is expected as soon as the enumerator has been
  // constructed, before any call to Next.
  q17_test::SeverityDiagnostics diagnostics("sink_filter_ds");
  ComPtr<IEnumMediaTypes> types = Create(Capability(640, 480, 30, c.requested));
  EXPECT_THAT(diagnostics.Take(), ElementsAre(c.diagnostic));
  std::vector<AM_MEDIA_TYPE*> offered = Drain(types.Get());
  EXPECT_THAT(Subtypes(offered), ElementsAreArray(c.order));
  Free(offered);
}

// The fallback order, and also the order for a requested I420. Another listed type moves to the
// front and the rest close up: UYVY gives UYVY, I420, YUY2, RGB24, MJPG.
const std::vector<GUID> kDefaultOrder = {kI420, MEDIASUBTYPE_YUY2, MEDIASUBTYPE_RGB24, MEDIASUBTYPE_UYVY,
                                         MEDIASUBTYPE_MJPG};

// A requested I420 and an unsupported type yield the same list, so the message tells the two
// apart: Info for a match, Warning for the fallback. The value 77, cast straight to the enum,
// takes the same fallback as the named types that are not offered.
INSTANTIATE_TEST_SUITE_P(
    Requested, PreferenceOrder,
    ::testing::Values(
        OrderCase{VideoType::I420, kDefaultOrder, "Info (sink_filter_ds:249): Selected video type: 1"},
        OrderCase{VideoType::YUY2, {MEDIASUBTYPE_YUY2, kI420, MEDIASUBTYPE_RGB24, MEDIASUBTYPE_UYVY, MEDIASUBTYPE_MJPG},
                  "Info (sink_filter_ds:249): Selected video type: 9"},
        OrderCase{VideoType::RGB24, {MEDIASUBTYPE_RGB24, kI420, MEDIASUBTYPE_YUY2, MEDIASUBTYPE_UYVY, MEDIASUBTYPE_MJPG},
                  "Info (sink_filter_ds:249): Selected video type: 3"},
        OrderCase{VideoType::UYVY, {MEDIASUBTYPE_UYVY, kI420, MEDIASUBTYPE_YUY2, MEDIASUBTYPE_RGB24, MEDIASUBTYPE_MJPG},
                  "Info (sink_filter_ds:249): Selected video type: 11"},
        OrderCase{VideoType::MJPEG, {MEDIASUBTYPE_MJPG, kI420, MEDIASUBTYPE_YUY2, MEDIASUBTYPE_RGB24, MEDIASUBTYPE_UYVY},
                  "Info (sink_filter_ds:249): Selected video type: 12"},
        OrderCase{VideoType::Unknown, kDefaultOrder,
                  "Warning (sink_filter_ds:257): Unsupported video type: 0, using default preference list."},
        OrderCase{VideoType::NV12, kDefaultOrder,
                  "Warning (sink_filter_ds:257): Unsupported video type: 14, using default preference list."},
        OrderCase{VideoType::ARGB, kDefaultOrder,
                  "Warning (sink_filter_ds:257): Unsupported video type: 5, using default preference list."},
        OrderCase{static_cast<VideoType>(77), kDefaultOrder,
                  "Warning (sink_filter_ds:257): Unsupported video type: 77, using default preference list."}));

// Sizes are width * height * bitCount / 8: 640 * 480 is 307200 pixels, giving 460800 bytes at 12
// bits, 614400 at 16 and 921600 at 24. MJPG is offered with 12 bits and so has the same size as
// I420.
struct OfferCase {
  GUID subtype;
  DWORD compression;
  WORD bitCount;
  int32_t imageSize;  // at 640 x 480
};

TEST_F(MediaTypeEnumeratorTest, EveryOfferIsAWholeVideoInfoTypeOfTheRequestedMode) {
  // Compared by index with the drained list, so the rows have to follow the order produced for a
  // requested I420.
  const OfferCase expected[] = {
      {kI420, MAKEFOURCC('I', '4', '2', '0'), 12, 460800},
      {MEDIASUBTYPE_YUY2, MAKEFOURCC('Y', 'U', 'Y', '2'), 16, 614400},
      {MEDIASUBTYPE_RGB24, BI_RGB, 24, 921600},
      {MEDIASUBTYPE_UYVY, MAKEFOURCC('U', 'Y', 'V', 'Y'), 16, 614400},
      {MEDIASUBTYPE_MJPG, MAKEFOURCC('M', 'J', 'P', 'G'), 12, 460800},
  };
  // Read before Create, so task memory held by the enumerator itself would also show up in the
  // count checked after Drain.
  const long before = q17_testing::TaskMemoryLiveBlocks();
  ComPtr<IEnumMediaTypes> types = Create(Capability(640, 480, 30, VideoType::I420));
  std::vector<AM_MEDIA_TYPE*> offered = Drain(types.Get());
  ASSERT_EQ(5u, offered.size());
  // Each offer is two blocks of task memory: the record and its format block.
  EXPECT_EQ(before + 10, q17_testing::TaskMemoryLiveBlocks());
  for (size_t i = 0; i < offered.size(); ++i) {
    SCOPED_TRACE(i);
    const AM_MEDIA_TYPE& type = *offered[i];
    EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Video, type.majortype));
    EXPECT_TRUE(IsEqualGUID(expected[i].subtype, type.subtype));
    EXPECT_EQ(TRUE, type.bFixedSizeSamples);
    EXPECT_EQ(FALSE, type.bTemporalCompression);
    EXPECT_EQ(static_cast<ULONG>(expected[i].imageSize), type.lSampleSize);
    EXPECT_TRUE(IsEqualGUID(FORMAT_VideoInfo, type.formattype));
    EXPECT_EQ(nullptr, type.pUnk);
    // 88 is two RECTs (32), two DWORDs (8), the 64-bit frame time (8) and the 40-byte bitmap
    // header. It is asserted because the memcmp below reads that many bytes from pbFormat.
    ASSERT_EQ(88u, type.cbFormat);
    VIDEOINFOHEADER want;
    std::memset(&want, 0, sizeof(want));
    // Units of 100 ns: 10000000 / 30, with the fraction dropped.
    want.AvgTimePerFrame = 333333;
    want.bmiHeader.biSize = 40;
    want.bmiHeader.biWidth = 640;
    want.bmiHeader.biHeight = 480;
    want.bmiHeader.biPlanes = 1;
    want.bmiHeader.biBitCount = expected[i].bitCount;
    want.bmiHeader.biCompression = expected[i].compression;
    want.bmiHeader.biSizeImage = static_cast<DWORD>(expected[i].imageSize);
    // Every byte that is not named is zero.
    EXPECT_EQ(0, std::memcmp(&want, type.pbFormat, sizeof(want)));
  }
  Free(offered);
  // The enumerator is still alive here, so freeing the offers alone has to bring the count back.
  EXPECT_EQ(before, q17_testing::TaskMemoryLiveBlocks());
}

// i420Size is signed because a negative height carries through to the size: 640 * -480 * 12 / 8 is
// -460800.
struct ModeCase {
  int width;
  int height;
  int fps;
  REFERENCE_TIME frameTime;
  int32_t i420Size;
};

class OfferedMode : public MediaTypeEnumeratorTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(OfferedMode, SizeAndRateComeFromTheCapability) {
  const ModeCase& c = GetParam();
  ComPtr<IEnumMediaTypes> types = Create(Capability(c.width, c.height, c.fps, VideoType::I420));
  std::vector<AM_MEDIA_TYPE*> offered = Drain(types.Get());
  ASSERT_EQ(5u, offered.size());
  const VIDEOINFOHEADER* info = reinterpret_cast<const VIDEOINFOHEADER*>(offered[0]->pbFormat);
  EXPECT_EQ(c.frameTime, info->AvgTimePerFrame);
  EXPECT_EQ(c.width, info->bmiHeader.biWidth);
  EXPECT_EQ(c.height, info->bmiHeader.biHeight);
  // biSizeImage is an unsigned DWORD: -460800 is stored as 4294506496, and the cast back restores
  // the sign for the comparison.
  EXPECT_EQ(c.i420Size, static_cast<int32_t>(info->bmiHeader.biSizeImage));
  EXPECT_EQ(c.i420Size, static_cast<int32_t>(offered[0]->lSampleSize));
  Free(offered);
}

// Frame times are 10000000 / fps with truncation, so 15 gives 666666 and 7 gives 1428571; a rate
// of 0 gives a frame time of 0. The 0 x 0 mode still gets all five offers, with a size of 0.
INSTANTIATE_TEST_SUITE_P(Modes, OfferedMode,
                         ::testing::Values(ModeCase{640, 480, 30, 333333, 460800},
                                           ModeCase{1280, 720, 0, 0, 1382400},    // no division by 0
                                           ModeCase{640, -480, 15, 666666, -460800},  // sign kept
                                           ModeCase{3, 3, 7, 1428571, 13},        // 27 / 2 truncates
                                           ModeCase{0, 0, 25, 400000, 0}));

TEST_F(MediaTypeEnumeratorTest, NextOneAtATimeThenTheEndThenResetGivesTheSameAgain) {
  ComPtr<IEnumMediaTypes> types = Create(Capability(320, 240, 30, VideoType::YUY2));
  std::vector<AM_MEDIA_TYPE*> first;
  for (int i = 0; i < 5; ++i) {
    AM_MEDIA_TYPE* type = nullptr;
    ULONG fetched = 99;
    EXPECT_EQ(S_OK, types->Next(1, &type, &fetched));
    EXPECT_EQ(1u, fetched);
    first.push_back(type);
  }
  AM_MEDIA_TYPE* none = nullptr;
  ULONG fetched = 99;
  EXPECT_EQ(S_FALSE, types->Next(1, &none, &fetched));
  EXPECT_EQ(0u, fetched);
  EXPECT_EQ(nullptr, none);

  EXPECT_EQ(S_OK, types->Reset());
  std::vector<AM_MEDIA_TYPE*> again = Drain(types.Get());
  // Reset rewinds the position and the second pass allocates new types, so first and again are
  // alive together and are freed separately.
  EXPECT_EQ(Subtypes(first), Subtypes(again));
  Free(first);
  Free(again);
}

TEST_F(MediaTypeEnumeratorTest, NextOfMoreThanAreLeftHandsOutTheRestWithSFalse) {
  ComPtr<IEnumMediaTypes> types = Create(Capability(320, 240, 30, VideoType::I420));
  AM_MEDIA_TYPE* out[10] = {};
  ULONG fetched = 0;
  // S_FALSE does not mean that nothing came back: the five types in out still belong to the test.
  EXPECT_EQ(S_FALSE, types->Next(10, out, &fetched));
  EXPECT_EQ(5u, fetched);
  for (int i = 0; i < 5; ++i) EXPECT_NE(nullptr, out[i]);
  for (int i = 5; i < 10; ++i) EXPECT_EQ(nullptr, out[i]);
  std::vector<AM_MEDIA_TYPE*> all(out, out + 5);
  Free(all);

  // Two of three, then the last three of five with pcFetched left out.
  EXPECT_EQ(S_OK, types->Reset());
  AM_MEDIA_TYPE* two[2] = {};
  EXPECT_EQ(S_OK, types->Next(2, two, nullptr));
  // Two are gone, so of the four asked for only RGB24, UYVY and MJPG are left. Without a count,
  // S_FALSE and the null in rest[3] are the signs that the array was not filled.
  AM_MEDIA_TYPE* rest[4] = {};
  EXPECT_EQ(S_FALSE, types->Next(4, rest, nullptr));
  EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_RGB24, rest[0]->subtype));
  EXPECT_EQ(nullptr, rest[3]);
  std::vector<AM_MEDIA_TYPE*> handed = {two[0], two[1], rest[0], rest[1], rest[2]};
  Free(handed);
}

TEST_F(MediaTypeEnumeratorTest, NextOfNoneWritesNothingAndSucceeds) {
  ComPtr<IEnumMediaTypes> types = Create(Capability(320, 240, 30, VideoType::I420));
  // A marker address that is never dereferenced. It differs from null, so even a null written to
  // the array would be noticed.
  AM_MEDIA_TYPE* untouched = reinterpret_cast<AM_MEDIA_TYPE*>(0x1);
  ULONG fetched = 7;
  EXPECT_EQ(S_OK, types->Next(0, &untouched, &fetched));
  EXPECT_EQ(0u, fetched);
  EXPECT_EQ(reinterpret_cast<AM_MEDIA_TYPE*>(0x1), untouched);
  std::vector<AM_MEDIA_TYPE*> all = Drain(types.Get());
  EXPECT_EQ(5u, all.size());  // the position did not move
  Free(all);
}

TEST_F(MediaTypeEnumeratorTest, SkipCloneAndForeignInterfacesAreRefused) {
  ComPtr<IEnumMediaTypes> types = Create(Capability(320, 240, 30, VideoType::I420));
  EXPECT_EQ(E_NOTIMPL, types->Skip(1));
  IEnumMediaTypes* clone = reinterpret_cast<IEnumMediaTypes*>(0x1);
  EXPECT_EQ(E_NOTIMPL, types->Clone(&clone));
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(E_NOINTERFACE, types->QueryInterface(IID_IEnumPins, &out));
  EXPECT_EQ(nullptr, out);
  // Each successful query adds a reference to the same object: types holds one, the query makes it
  // two, and the Release answers 1. Without that Release the enumerator would outlive its ComPtr.
  for (const IID* iid : {&IID_IUnknown, &IID_IEnumMediaTypes}) {
    out = nullptr;
    ASSERT_EQ(S_OK, types->QueryInterface(*iid, &out));
    EXPECT_EQ(static_cast<void*>(types.Get()), out);
    EXPECT_EQ(1u, static_cast<IUnknown*>(out)->Release());  // the enumerator is still held
  }
  // Skip did not move the position.
  std::vector<AM_MEDIA_TYPE*> all = Drain(types.Get());
  EXPECT_EQ(5u, all.size());
  Free(all);
}

TEST_F(MediaTypeEnumeratorTest, TheLastReleaseDestroysTheEnumeratorAndAnswersZero) {
  // Held as a raw pointer, so that no ComPtr changes the count. The first AddRef answers 1, which
  // shows that construction leaves it at 0. The pointer must not be used after the last Release.
  IEnumMediaTypes* types = new ComRefCounted<MediaTypeEnumerator>(Capability(320, 240, 30, VideoType::I420));
  EXPECT_EQ(1u, types->AddRef());
  EXPECT_EQ(1u, types->AddRef());
  EXPECT_EQ(1u, types->Release());
  EXPECT_EQ(0u, types->Release());
}

// Within a call, odd allocations are records and even ones are format blocks: 3 is the second
// type's record, 6 the third type's format block. failing_alloc has to stay within twice the
// number of types the call can reach, or the fault is never met; with three taken, two are left,
// so 4 is the highest usable value.
struct OutOfMemoryCase {
  const char* name;
  ULONG taken_before;  // types fetched before the failing call
  ULONG count;         // what the failing call asks for
  int failing_alloc;   // which task-memory allocation of that call fails (two per type)
  bool with_fetched;
};
void PrintTo(const OutOfMemoryCase& c, std::ostream* out) { *out << c.name; }

class NextOutOfMemory : public MediaTypeEnumeratorTest, public ::testing::WithParamInterface<OutOfMemoryCase> {};

// A call that runs out of task memory part-way gives back what it had handed out: the caller
// owns nothing, 0 were fetched, and the next call starts where the failed one did.
TEST_P(NextOutOfMemory, GivesBackWhatTheCallHandedOutAndKeepsThePosition) {
  const OutOfMemoryCase& c = GetParam();
  ComPtr<IEnumMediaTypes> types = Create(Capability(320, 240, 30, VideoType::I420));
  std::vector<AM_MEDIA_TYPE*> before(c.taken_before, nullptr);
  if (c.taken_before > 0) ASSERT_EQ(S_OK, types->Next(c.taken_before, before.data(), nullptr));
  // Taken after the first fetch, so the blocks of types the test already holds are part of the
  // baseline: four of them when two types were taken.
  const long blocks = q17_testing::TaskMemoryLiveBlocks();

  // Set after the first fetch, so that failing_alloc counts from the start of the failing call.
  q17_testing::InjectFault({"com", "CoTaskMemAlloc", E_OUTOFMEMORY, -1, c.failing_alloc});
  std::vector<AM_MEDIA_TYPE*> out(c.count, nullptr);
  ULONG fetched = 7;
  EXPECT_EQ(E_OUTOFMEMORY, types->Next(c.count, out.data(), c.with_fetched ? &fetched : nullptr));
  EXPECT_EQ(c.failing_alloc, q17_testing::CallCount("com", "CoTaskMemAlloc")) << "it stopped at the failure";
  q17_testing::ClearFaults();
  if (c.with_fetched) {
    EXPECT_EQ(0u, fetched);
  } else {
    EXPECT_EQ(7u, fetched);
  }
  // In the LastFormatBlock case two types were complete when the third failed. Their slots have to
  // be null, because a caller that freed them would free memory the call had already given back.
  for (AM_MEDIA_TYPE* type : out) EXPECT_EQ(nullptr, type);
  // In that same case five blocks go back: two whole types and the third record.
  EXPECT_EQ(blocks, q17_testing::TaskMemoryLiveBlocks());

  // The position did not move: the rest comes in full order.
  std::vector<AM_MEDIA_TYPE*> rest = Drain(types.Get());
  EXPECT_EQ(5u - c.taken_before, rest.size());
  // Joining what was taken before with what came after the failure shows that no type was lost or
  // repeated.
  std::vector<GUID> all = Subtypes(before);
  for (const GUID& subtype : Subtypes(rest)) all.push_back(subtype);
  EXPECT_THAT(all, ElementsAreArray(kDefaultOrder));
  Free(before);
  Free(rest);
}

// The lambda's result becomes part of the test name, so each name must be unique and use just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Failures, NextOutOfMemory,
    ::testing::Values(OutOfMemoryCase{"FirstRecord", 0, 3, 1, true},
                      OutOfMemoryCase{"FirstFormatBlock", 0, 3, 2, true},
                      OutOfMemoryCase{"SecondRecord", 0, 3, 3, true},
                      OutOfMemoryCase{"LastFormatBlock", 0, 3, 6, true},
                      OutOfMemoryCase{"LastFormatBlockWithoutFetchedCount", 0, 3, 6, false},
                      OutOfMemoryCase{"AfterTwoTaken", 2, 2, 4, true},
                      // Fewer are left than asked for: the failure, not S_FALSE.
                      OutOfMemoryCase{"AskingForMoreThanAreLeft", 3, 10, 4, true}),
    [](const ::testing::TestParamInfo<OutOfMemoryCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace q17_sink_test
