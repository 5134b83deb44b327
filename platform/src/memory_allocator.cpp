// The memory allocator and its media samples. Samples offer IMediaSample2 unless a fault says
// otherwise ("sample", "QueryInterface(IMediaSample2)"), so both ways of reading a sample can be
// exercised. A sample that its last holder releases goes back to the allocator's free list; a
// GetBuffer with none free waits until one comes back or the allocator is decommitted.
#include <dshow.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "q17_sim/com_support.h"
#include "q17_sim/faults.h"
#include "q17_sim/live_objects.h"
#include "q17_sim/media_types.h"
#include "stand_in_classes.h"

namespace q17_platform {
namespace {

using q17sim::FaultPoint;

class MemoryAllocator;

// One reusable buffer with its flags, times and media type. The allocator owns the object for its
// whole life; the reference count only tells when the sample is to go back to the free list and
// never deletes it. Apart from the count, its fields have no lock, so holders on different threads
// must agree on who changes them.
class MediaSample final : public IMediaSample2 {
 public:
  MediaSample(MemoryAllocator* owner, BYTE* buffer, LONG size) : owner_(owner), buffer_(buffer), size_(size) {}
  ~MediaSample() { Reset(); }

  // Called by GetBuffer with the allocator's mutex held, when nobody else has the sample. It sets
  // the count rather than adding to it: the borrower starts with exactly one reference.
  void Lend() { refs_ = 1; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    // The fault applies to this interface only, so a caller that is refused can still use the
    // sample through IMediaSample.
    if (IsEqualGUID(riid, IID_IMediaSample2)) {
      FaultPoint fault("sample", "QueryInterface(IMediaSample2)");
      if (fault.Fails()) {
        if (out != nullptr) *out = nullptr;
        return fault.Result();
      }
    }
    return q17sim::QueryTable(riid, out,
                              {{&IID_IUnknown, this}, {&IID_IMediaSample, this}, {&IID_IMediaSample2, this}});
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetPointer(BYTE** buffer) override {
    if (buffer == nullptr) return E_POINTER;
    *buffer = buffer_;
    return S_OK;
  }
  LONG STDMETHODCALLTYPE GetSize() override { return size_; }
  HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override {
    if (!(flags_ & AM_SAMPLE_TIMEVALID)) return VFW_E_SAMPLE_TIME_NOT_SET;
    if (start != nullptr) *start = start_;
    // Without a stop time the end is given as one unit after the start: a start of 500 yields 501,
    // and the success code VFW_S_NO_STOP_TIME tells the caller that it is made up.
    if (end != nullptr) *end = (flags_ & AM_SAMPLE_STOPVALID) ? end_ : start_ + 1;
    return (flags_ & AM_SAMPLE_STOPVALID) ? S_OK : VFW_S_NO_STOP_TIME;
  }
  HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override {
    // Both flags go first, so a null start clears the times altogether, and an end passed without
    // a start is ignored. The old numbers stay in start_ and end_; only the flags say whether they
    // count.
    flags_ &= ~(AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID);
    if (start != nullptr) {
      start_ = *start;
      flags_ |= AM_SAMPLE_TIMEVALID;
      if (end != nullptr) {
        end_ = *end;
        flags_ |= AM_SAMPLE_STOPVALID;
      }
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsSyncPoint() override { return (flags_ & AM_SAMPLE_SPLICEPOINT) ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL sync) override { return SetFlag(AM_SAMPLE_SPLICEPOINT, sync); }
  HRESULT STDMETHODCALLTYPE IsPreroll() override { return (flags_ & AM_SAMPLE_PREROLL) ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetPreroll(BOOL preroll) override { return SetFlag(AM_SAMPLE_PREROLL, preroll); }
  LONG STDMETHODCALLTYPE GetActualDataLength() override { return actual_; }
  HRESULT STDMETHODCALLTYPE SetActualDataLength(LONG length) override {
    // The range is 0 to size_, both included; a refused length leaves the old one in place.
    if (length < 0 || length > size_) return VFW_E_BUFFER_OVERFLOW;
    actual_ = length;
    return S_OK;
  }
  // S_FALSE and no type unless the sample changes the media type.
  HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** type) override {
    if (type == nullptr) return E_POINTER;
    *type = nullptr;
    if (type_ == nullptr) return S_FALSE;
    *type = q17sim::CreateMediaType(*type_);
    return *type == nullptr ? E_OUTOFMEMORY : S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* type) override {
    // The old type goes before the new one is made, and the flag is set only after that succeeds.
    // When memory runs out the sample is therefore left with no type and no flag, not with a flag
    // that points at nothing.
    q17sim::DeleteMediaType(type_);
    type_ = nullptr;
    flags_ &= ~AM_SAMPLE_TYPECHANGED;
    if (type == nullptr) return S_OK;
    type_ = q17sim::CreateMediaType(*type);
    if (type_ == nullptr) return E_OUTOFMEMORY;
    flags_ |= AM_SAMPLE_TYPECHANGED;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsDiscontinuity() override {
    return (flags_ & AM_SAMPLE_DATADISCONTINUITY) ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL value) override {
    return SetFlag(AM_SAMPLE_DATADISCONTINUITY, value);
  }
  // Media times aren't kept: SetMediaTime accepts them without storing anything, and this answer
  // stays the same.
  HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG*, LONGLONG*) override { return VFW_E_MEDIA_TIME_NOT_SET; }
  HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG*, LONGLONG*) override { return S_OK; }

  // Copies as many leading bytes of the properties record as the caller asks for.
  HRESULT STDMETHODCALLTYPE GetProperties(DWORD size, BYTE* properties) override {
    if (properties == nullptr) return E_POINTER;
    FaultPoint fault("sample", "GetProperties");
    if (fault.Fails()) return fault.Result();
    AM_SAMPLE2_PROPERTIES record;
    // Fields the sample doesn't fill, and any padding, reach the caller as zeros.
    std::memset(&record, 0, sizeof(record));
    record.cbData = sizeof(record);
    record.dwSampleFlags = flags_;
    record.lActual = actual_;
    record.tStart = start_;
    record.tStop = end_;
    // The sample's own pointer, not a copy. The caller must not delete it, and it ends with the
    // next SetMediaType or Reset.
    record.pMediaType = type_;
    record.pbBuffer = buffer_;
    record.cbBuffer = size_;
    // The size bounds the copy in both directions: a short request gets only the leading fields, a
    // long one no more than the record. cbData holds the full size either way.
    std::memcpy(properties, &record, size < sizeof(record) ? size : sizeof(record));
    return fault.Answer(S_OK);
  }
  HRESULT STDMETHODCALLTYPE SetProperties(DWORD size, const BYTE* properties) override {
    if (properties == nullptr) return E_POINTER;
    AM_SAMPLE2_PROPERTIES record;
    // Fields beyond the size given count as zero, not as unchanged. A 12-byte record ends after
    // dwSampleFlags, so the data length and both times become 0.
    std::memset(&record, 0, sizeof(record));
    std::memcpy(&record, properties, size < sizeof(record) ? size : sizeof(record));
    // Checked before anything is stored, so a refused record changes nothing.
    if (record.lActual < 0 || record.lActual > size_) return VFW_E_BUFFER_OVERFLOW;
    // The type-changed flag is held back here; SetMediaType sets it once the new type exists.
    flags_ = record.dwSampleFlags & ~AM_SAMPLE_TYPECHANGED;
    actual_ = record.lActual;
    start_ = record.tStart;
    end_ = record.tStop;
    return (record.dwSampleFlags & AM_SAMPLE_TYPECHANGED) ? SetMediaType(record.pMediaType) : S_OK;
  }

  void Reset() {
    q17sim::DeleteMediaType(type_);
    type_ = nullptr;
    flags_ = 0;
    actual_ = 0;
    start_ = end_ = 0;
  }

 private:
  HRESULT SetFlag(DWORD flag, BOOL on) {
    flags_ = on ? (flags_ | flag) : (flags_ & ~flag);
    return S_OK;
  }

  q17sim::LiveObject live_{"MediaSample"};
  MemoryAllocator* owner_;
  // Points into the allocator's memory_ block; not freed here.
  BYTE* buffer_;
  LONG size_;
  // 0 while the sample is on the free list, at least 1 while it is lent out.
  std::atomic<ULONG> refs_{0};
  DWORD flags_ = 0;
  LONG actual_ = 0;
  REFERENCE_TIME start_ = 0;
  REFERENCE_TIME end_ = 0;
  // Owned by the sample, null when it carries no type change.
  AM_MEDIA_TYPE* type_ = nullptr;
};

// Lends out a fixed set of samples cut from one memory block. SetProperties comes first, then
// Commit, then GetBuffer. mutex_ guards the lists, flags and counter, and returned_ signals a
// returned sample or a decommit. Each lent sample holds a reference on the allocator, so the
// destructor can't run while one is out.
class MemoryAllocator final : public IMemAllocator {
 public:
  virtual ~MemoryAllocator() {
    // The samples go first because their buffers lie in memory_. If no commit ever allocated, that
    // pointer is null, which free accepts.
    samples_.clear();
    std::free(memory_);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return q17sim::QueryTable(riid, out, {{&IID_IUnknown, this}, {&IID_IMemAllocator, this}});
  }
  Q17_SIM_COUNTED_REFERENCES

  HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override {
    if (request == nullptr || actual == nullptr) return E_POINTER;
    FaultPoint fault("allocator", "SetProperties");
    if (fault.Fails()) return fault.Result();
    std::lock_guard<std::mutex> lock(mutex_);
    if (committed_) return VFW_E_ALREADY_COMMITTED;
    if (outstanding_ > 0) return VFW_E_BUFFERS_OUTSTANDING;
    const LONG align = request->cbAlign;
    // Only powers of two pass: 16 & 15 is 0, while 12 & 11 is 8. The test for 0 or less also keeps
    // the division below from dividing by zero.
    if (align <= 0 || (align & (align - 1)) != 0) return VFW_E_BADALIGN;
    properties_.cBuffers = request->cBuffers > 0 ? request->cBuffers : 1;
    properties_.cbPrefix = request->cbPrefix > 0 ? request->cbPrefix : 0;
    properties_.cbAlign = align;
    // Rounds prefix plus buffer up to a multiple of the alignment, then takes the prefix off
    // again. With prefix 8 and alignment 16, a request for 1001 bytes gives 1024 / 16 * 16 - 8 =
    // 1016, while 1000 bytes stay 1000. The caller reads the final size from actual.
    properties_.cbBuffer = ((request->cbBuffer + properties_.cbPrefix + align - 1) / align) * align - properties_.cbPrefix;
    properties_set_ = true;
    *actual = properties_;
    return fault.Answer(S_OK);
  }
  HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* properties) override {
    if (properties == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *properties = properties_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Commit() override {
    FaultPoint fault("allocator", "Commit");
    if (fault.Fails()) return fault.Result();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!properties_set_ || properties_.cbBuffer <= 0) return VFW_E_SIZENOTSET;
    // A repeated commit is a success without effect.
    if (committed_) return fault.Answer(S_OK);
    if (samples_.empty()) {
      const size_t slot = static_cast<size_t>(properties_.cbPrefix + properties_.cbBuffer);
      memory_ = static_cast<BYTE*>(std::malloc(slot * static_cast<size_t>(properties_.cBuffers)));
      if (memory_ == nullptr) return E_OUTOFMEMORY;
      for (LONG i = 0; i < properties_.cBuffers; ++i) {
        // Each slot holds the prefix and then the buffer, and the sample points behind the prefix.
        // With prefix 8 and size 1016 a slot is 1024 bytes, so the buffers start at offsets 8,
        // 1032 and 2056.
        BYTE* buffer = memory_ + slot * static_cast<size_t>(i) + properties_.cbPrefix;
        samples_.push_back(std::make_unique<MediaSample>(this, buffer, properties_.cbBuffer));
        free_.push_back(samples_.back().get());
      }
    }
    committed_ = true;
    return fault.Answer(S_OK);
  }
  // Wakes every GetBuffer that waits; the buffers stay until the allocator goes.
  HRESULT STDMETHODCALLTYPE Decommit() override {
    std::lock_guard<std::mutex> lock(mutex_);
    committed_ = false;
    // All waiters must leave, so all are woken. Samples still lent out aren't called back; they
    // join the free list when released.
    returned_.notify_all();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override {
    if (sample == nullptr) return E_POINTER;
    *sample = nullptr;
    FaultPoint fault("allocator", "GetBuffer");
    if (fault.Fails()) return fault.Result();
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait gives up the mutex, so other threads can return samples or decommit meanwhile. It
    // also ends on a decommit, which is why committed_ is tested again below, even when samples
    // are free.
    returned_.wait(lock, [this] { return !committed_ || !free_.empty(); });
    if (!committed_) return VFW_E_NOT_COMMITTED;
    MediaSample* taken = free_.back();
    free_.pop_back();
    ++outstanding_;
    taken->Lend();
    // Paired with the owner's Release in MediaSample::Release; without that pair the allocator
    // would either leak or go too early.
    refs_.Add();  // an outstanding sample keeps its allocator alive
    *sample = taken;
    return fault.Answer(S_OK);
  }
  HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* sample) override {
    if (sample == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    // The cast is unchecked: the sample must come from this allocator and have no holder left. The
    // usual caller is MediaSample::Release.
    MediaSample* mine = static_cast<MediaSample*>(sample);
    // Cleared before it joins the free list, so the next borrower finds no old flags, times or
    // type.
    mine->Reset();
    free_.push_back(mine);
    --outstanding_;
    // One returned sample can serve only one waiter, so waking one is enough.
    returned_.notify_one();
    return S_OK;
  }

 private:
  q17sim::LiveObject live_{"MemoryAllocator"};
  q17sim::RefCount refs_;
  std::mutex mutex_;
  std::condition_variable returned_;
  ALLOCATOR_PROPERTIES properties_{0, 0, 0, 0};
  bool properties_set_ = false;
  bool committed_ = false;
  BYTE* memory_ = nullptr;
  std::vector<std::unique_ptr<MediaSample>> samples_;
  // Points at samples owned by samples_. Under the mutex, its size plus outstanding_ equals the
  // number of samples.
  std::vector<MediaSample*> free_;
  int outstanding_ = 0;
};

// Defined after MemoryAllocator because it calls into it. The new count is kept in a local, since
// another thread may borrow the sample as soon as it is back on the free list.
ULONG STDMETHODCALLTYPE MediaSample::Release() {
  const ULONG left = --refs_;
  if (left == 0) {
    MemoryAllocator* owner = owner_;  // this sample may go with its allocator below
    owner->ReleaseBuffer(this);
    // Must follow ReleaseBuffer, which has given up the allocator's mutex by then. This may be the
    // last reference, and then the allocator goes with its mutex and this sample, so no member may
    // be touched afterwards.
    owner->Release();
  }
  return left;
}

}  // namespace

HRESULT CreateMemoryAllocator(REFIID riid, void** object) { return q17sim::CreateAs<MemoryAllocator>(riid, object); }

}  // namespace q17_platform
