// The sink filter's pin enumerator: one pin, once, until Reset; references balanced.
#include "modules/video_capture/windows/pin_enumerator.h"

#include <gtest/gtest.h>

#include "modules/video_capture/windows/com_ref_counted.h"
#include "sink_test_support.h"
#include "tests/platform/stand_in_fixture.h"

namespace q17_sink_test {
namespace {

using q17::ComPtr;
using q17::ComRefCounted;
using q17::PinEnumerator;

// The enumerator keeps a reference to pin_, a plain member that outlives it: each test's ComPtr is
// a local and lets go before the fixture is destroyed.
class PinEnumeratorTest : public q17_testing::StandInTest {
 protected:
  ComPtr<IEnumPins> Create() { return ComPtr<IEnumPins>(new ComRefCounted<PinEnumerator>(&pin_)); }
  FakePeerPin pin_;
};

// The inner block releases the enumerator before the last check, so that the check sees the pin
// without it.
TEST_F(PinEnumeratorTest, HandsOutThePinOnceWithAReferenceUntilReset) {
  {
    ComPtr<IEnumPins> pins = Create();
    EXPECT_EQ(1u, pin_.ExtraReferences());  // the enumerator's own

    IPin* got = nullptr;
    ULONG fetched = 0;
    EXPECT_EQ(S_OK, pins->Next(1, &got, &fetched));
    EXPECT_EQ(static_cast<IPin*>(&pin_), got);
    EXPECT_EQ(1u, fetched);
    // One held by the enumerator and one that came with got, which the caller has to release.
    EXPECT_EQ(2u, pin_.ExtraReferences());
    got->Release();

    IPin* none = nullptr;
    fetched = 9;
    EXPECT_EQ(S_FALSE, pins->Next(1, &none, &fetched));
    EXPECT_EQ(0u, fetched);
    EXPECT_EQ(nullptr, none);

    EXPECT_EQ(S_OK, pins->Reset());
    IPin* two[2] = {};
    fetched = 0;
    // Two are asked for and one exists, so the result is S_FALSE although a pin was handed out and
    // has to be released.
    EXPECT_EQ(S_FALSE, pins->Next(2, two, &fetched));
    EXPECT_EQ(1u, fetched);
    EXPECT_EQ(static_cast<IPin*>(&pin_), two[0]);
    EXPECT_EQ(nullptr, two[1]);
    two[0]->Release();

    // pcFetched may be left out.
    EXPECT_EQ(S_OK, pins->Reset());
    EXPECT_EQ(S_OK, pins->Next(1, two, nullptr));
    two[0]->Release();
  }
  EXPECT_EQ(0u, pin_.ExtraReferences());  // the destructor let the pin go
}

TEST_F(PinEnumeratorTest, NextOfNoPinWritesNothing) {
  ComPtr<IEnumPins> pins = Create();
  // A marker that is never dereferenced; being non-null, it would also reveal a null written to
  // the array.
  IPin* untouched = reinterpret_cast<IPin*>(0x1);
  ULONG fetched = 5;
  EXPECT_EQ(S_OK, pins->Next(0, &untouched, &fetched));
  EXPECT_EQ(reinterpret_cast<IPin*>(0x1), untouched);
  EXPECT_EQ(0u, fetched);
  EXPECT_EQ(1u, pin_.ExtraReferences());
  // The pin is still to come.
  IPin* got = nullptr;
  EXPECT_EQ(S_OK, pins->Next(1, &got, nullptr));
  got->Release();
}

TEST_F(PinEnumeratorTest, SkipCloneAndForeignInterfacesAreRefused) {
  ComPtr<IEnumPins> pins = Create();
  EXPECT_EQ(E_NOTIMPL, pins->Skip(1));
  IEnumPins* clone = nullptr;
  EXPECT_EQ(E_NOTIMPL, pins->Clone(&clone));
  // Non-null at first, to show that the refused query clears it.
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(E_NOINTERFACE, pins->QueryInterface(IID_IEnumMediaTypes, &out));
  EXPECT_EQ(nullptr, out);
  for (const IID* iid : {&IID_IUnknown, &IID_IEnumPins}) {
    ASSERT_EQ(S_OK, pins->QueryInterface(*iid, &out));
    EXPECT_EQ(static_cast<void*>(pins.Get()), out);
    // The ComPtr holds one reference and the query added a second, so this Release answers 1.
    EXPECT_EQ(1u, static_cast<IUnknown*>(out)->Release());
  }
  IPin* got = nullptr;
  EXPECT_EQ(S_OK, pins->Next(1, &got, nullptr));  // Skip did not move the position
  got->Release();
}

}  // namespace
}  // namespace q17_sink_test
