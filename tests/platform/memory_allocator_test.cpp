// The memory allocator and its samples: properties, commitment, waiting for a buffer, and the
// sample's properties through IMediaSample2 or without it.
#include <future>
#include <thread>

#include "dshow_helpers.h"
#include "q17_sim/media_types.h"
#include "stand_in_fixture.h"

namespace q17_testing {
namespace {

// Takes an allocator of two buffers through commit, hand-out, return and decommit. SetUp creates
// it and sets its properties while it is uncommitted; each test then commits it, takes samples
// with GetBuffer and gives the buffers back by releasing them. TearDown drops the fixture's
// reference before the base class cleans up. The waiting test makes its blocking calls in
// std::async tasks, so that the test thread stays free to end the wait.
class MemoryAllocatorTest : public StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    allocator_.Reset(Create<IMemAllocator>(CLSID_MemoryAllocator, IID_IMemAllocator));
    ALLOCATOR_PROPERTIES wanted{2, 1000, 16, 0}, actual{};
    ASSERT_EQ(S_OK, allocator_->SetProperties(&wanted, &actual));
    EXPECT_EQ(2, actual.cBuffers);
    // 1000 is not a multiple of 16: 62 blocks give 992, which is too small, so 63 blocks give
    // 1008.
    EXPECT_EQ(1008, actual.cbBuffer);  // rounded up to the alignment
  }
  void TearDown() override {
    allocator_.Reset();
    StandInTest::TearDown();
  }
  Held<IMemAllocator> allocator_;
};

TEST_F(MemoryAllocatorTest, BuffersComeOnlyWhileCommitted) {
  Held<IMediaSample> sample;
  EXPECT_EQ(VFW_E_NOT_COMMITTED, allocator_->GetBuffer(sample.out(), nullptr, nullptr, 0));
  ASSERT_EQ(S_OK, allocator_->Commit());
  ALLOCATOR_PROPERTIES again{1, 10, 1, 0}, actual{};
  // Properties are fixed while the allocator is committed, so the smaller request is refused and
  // the buffer below still has 1008 bytes.
  EXPECT_EQ(VFW_E_ALREADY_COMMITTED, allocator_->SetProperties(&again, &actual));
  ASSERT_EQ(S_OK, allocator_->GetBuffer(sample.out(), nullptr, nullptr, 0));
  EXPECT_EQ(1008, sample->GetSize());
  // One sample is still held here; decommitting succeeds all the same and stops further hand-outs.
  ASSERT_EQ(S_OK, allocator_->Decommit());
  Held<IMediaSample> late;
  EXPECT_EQ(VFW_E_NOT_COMMITTED, allocator_->GetBuffer(late.out(), nullptr, nullptr, 0));
}

TEST_F(MemoryAllocatorTest, GetBufferWaitsForAReturnedSampleOrForDecommit) {
  ASSERT_EQ(S_OK, allocator_->Commit());
  Held<IMediaSample> a, b;
  ASSERT_EQ(S_OK, allocator_->GetBuffer(a.out(), nullptr, nullptr, 0));
  ASSERT_EQ(S_OK, allocator_->GetBuffer(b.out(), nullptr, nullptr, 0));
  // Samples a and b hold both buffers, so this call has to wait; the 50 ms timeout below shows
  // that it does.
  std::future<HRESULT> third = std::async(std::launch::async, [&] {
    IMediaSample* sample = nullptr;
    const HRESULT hr = allocator_->GetBuffer(&sample, nullptr, nullptr, 0);
    // Puts the buffer back, which leaves one free for the second task.
    if (sample != nullptr) sample->Release();
    return hr;
  });
  EXPECT_EQ(std::future_status::timeout, third.wait_for(std::chrono::milliseconds(50)));
  a.Reset();
  EXPECT_EQ(S_OK, third.get());

  // b still holds one buffer, so the first call succeeds and the second waits.
  std::future<HRESULT> blocked = std::async(std::launch::async, [&] {
    IMediaSample* first = nullptr;
    IMediaSample* second = nullptr;
    allocator_->GetBuffer(&first, nullptr, nullptr, 0);
    const HRESULT hr = allocator_->GetBuffer(&second, nullptr, nullptr, 0);
    if (first != nullptr) first->Release();
    return hr;
  });
  EXPECT_EQ(std::future_status::timeout, blocked.wait_for(std::chrono::milliseconds(50)));
  // Must come before blocked.get(), which would otherwise wait forever, as nothing returns a
  // buffer.
  allocator_->Decommit();
  EXPECT_EQ(VFW_E_NOT_COMMITTED, blocked.get());
}

TEST_F(MemoryAllocatorTest, SampleKeepsItsAllocatorAlive) {
  ASSERT_EQ(S_OK, allocator_->Commit());
  // A raw pointer, because the test checks the count that the last Release returns.
  IMediaSample* sample = nullptr;
  ASSERT_EQ(S_OK, allocator_->GetBuffer(&sample, nullptr, nullptr, 0));
  allocator_.Reset();
  EXPECT_EQ(1, LiveObjectCount("MemoryAllocator"));
  EXPECT_EQ(0u, sample->Release());
  EXPECT_EQ(0, LiveObjectCount("MemoryAllocator"));
}

TEST_F(MemoryAllocatorTest, PropertiesThroughIMediaSample2AndTheTypeChange) {
  ASSERT_EQ(S_OK, allocator_->Commit());
  Held<IMediaSample> sample;
  ASSERT_EQ(S_OK, allocator_->GetBuffer(sample.out(), nullptr, nullptr, 0));
  ASSERT_EQ(S_OK, sample->SetActualDataLength(600));
  // 2000 exceeds the 1008 bytes of the buffer; the refused call leaves the length at 600, as read
  // back below.
  EXPECT_EQ(VFW_E_BUFFER_OVERFLOW, sample->SetActualDataLength(2000));
  Mode mode;
  AM_MEDIA_TYPE type;
  ASSERT_EQ(S_OK, q17sim::BuildMediaType(mode, 0, &type));
  ASSERT_EQ(S_OK, sample->SetMediaType(&type));
  // Freed before the sample is read, so the type found in its properties must be the sample's own
  // copy.
  q17sim::FreeMediaType(type);

  Held<IMediaSample2> sample2;
  ASSERT_EQ(S_OK, sample->QueryInterface(IID_IMediaSample2, sample2.out_void()));
  AM_SAMPLE2_PROPERTIES properties{};
  ASSERT_EQ(S_OK, sample2->GetProperties(sizeof(properties), reinterpret_cast<BYTE*>(&properties)));
  EXPECT_EQ(600, properties.lActual);
  EXPECT_TRUE(properties.dwSampleFlags & AM_SAMPLE_TYPECHANGED);
  ASSERT_NE(nullptr, properties.pMediaType);
  EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_YUY2, properties.pMediaType->subtype));
  BYTE* pointer = nullptr;
  sample->GetPointer(&pointer);
  EXPECT_EQ(pointer, properties.pbBuffer);

  // A shorter record gets only its leading bytes.
  AM_SAMPLE2_PROPERTIES partial{};
  // A marker that is not null: pbBuffer lies after tStart, so the shortened call must leave it as
  // it is, while lActual lies before tStart and is filled.
  partial.pbBuffer = reinterpret_cast<BYTE*>(1);
  ASSERT_EQ(S_OK, sample2->GetProperties(offsetof(AM_SAMPLE2_PROPERTIES, tStart), reinterpret_cast<BYTE*>(&partial)));
  EXPECT_EQ(600, partial.lActual);
  EXPECT_EQ(reinterpret_cast<BYTE*>(1), partial.pbBuffer);

  // This copy belongs to the caller and is freed here, whereas pMediaType in the properties stays
  // the sample's.
  AM_MEDIA_TYPE* copy = nullptr;
  ASSERT_EQ(S_OK, sample->GetMediaType(&copy));
  q17sim::DeleteMediaType(copy);
}

TEST_F(MemoryAllocatorTest, SamplesWithoutIMediaSample2AndFailingProperties) {
  ASSERT_EQ(S_OK, allocator_->Commit());
  Held<IMediaSample> sample;
  ASSERT_EQ(S_OK, allocator_->GetBuffer(sample.out(), nullptr, nullptr, 0));
  // Starts as a non-null marker, so the null must be written by the call. S_FALSE says that the
  // sample carries no type change.
  AM_MEDIA_TYPE* none = reinterpret_cast<AM_MEDIA_TYPE*>(1);
  EXPECT_EQ(S_FALSE, sample->GetMediaType(&none));
  EXPECT_EQ(nullptr, none);
  Held<IMediaSample2> sample2;
  // Only GetProperties is made to fail; the query for the interface still succeeds.
  InjectFault({"sample", "GetProperties", E_FAIL});
  ASSERT_EQ(S_OK, sample->QueryInterface(IID_IMediaSample2, sample2.out_void()));
  AM_SAMPLE2_PROPERTIES properties{};
  EXPECT_EQ(E_FAIL, sample2->GetProperties(sizeof(properties), reinterpret_cast<BYTE*>(&properties)));
  InjectFault({"sample", "QueryInterface(IMediaSample2)", E_NOINTERFACE});
  EXPECT_EQ(E_NOINTERFACE, sample->QueryInterface(IID_IMediaSample2, sample2.out_void()));
  // sample2 held an interface from the first query and must be empty after the failed one.
  EXPECT_FALSE(sample2);
}

}  // namespace
}  // namespace q17_testing
