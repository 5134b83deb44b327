/*
 * Ends a test graph with one COM filter that has a single embedded input pin and records what
 * reaches it. ReceiveConnection stores the peer and a copy of the media type, and NotifyAllocator
 * stores the allocator. Receive then takes the samples, copies the first few, counts each one and
 * wakes a test blocked in WaitForFrames. One mutex in the filter guards the connection, the
 * frames, the count and the call list, and the pin locks it through its owner. It is not
 * recursive, so Record, which locks it too, has to run before the caller takes the lock.
 */
#include "test_sink.h"

#include <chrono>
#include <cstring>

#include "q17_sim/com_support.h"
#include "q17_sim/faults.h"
#include "q17_sim/live_objects.h"
#include "q17_sim/media_types.h"

namespace q17_testing {
namespace {

class Sink final : public TestSink {
 public:
  Sink() : pin_(this) {}
  // Gives back whatever a connection left behind when the last reference goes without a
  // Disconnect.
  virtual ~Sink() {
    q17sim::FreeMediaType(type_);
    if (allocator_ != nullptr) allocator_->Release();
    if (peer_ != nullptr) peer_->Release();
  }

  void SetAccept(std::function<bool(const AM_MEDIA_TYPE&)> accept) override { accept_ = std::move(accept); }
  void KeepFrames(int count) override { keep_ = count; }
  void OnSample(std::function<void()> hook) override { hook_ = std::move(hook); }
  // The count is the total since the sink was created, so frames that arrived before the call
  // satisfy it at once. Returns false when the timeout passes first.
  bool WaitForFrames(long long count, int timeout_ms) override {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return count_ >= count; });
  }
  long long FrameCount() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }
  // Returns a copy made under the lock, so the test can read it while samples still arrive.
  std::vector<ReceivedFrame> Frames() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }
  IPin* InputPin() override { return &pin_; }
  std::vector<std::string> Calls() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  AM_MEDIA_TYPE ConnectionType() override {
    AM_MEDIA_TYPE copy;
    std::lock_guard<std::mutex> lock(mutex_);
    q17sim::CopyMediaType(&copy, type_);
    return copy;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    // The four interfaces form one inheritance chain, so the same pointer answers for each.
    return q17sim::QueryTable(riid, out, {{&IID_IUnknown, this}, {&IID_IPersist, this}, {&IID_IMediaFilter, this}, {&IID_IBaseFilter, this}});
  }
  Q17_SIM_COUNTED_REFERENCES
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
    *id = GUID_NULL;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Stop() override {
    // Record locks the mutex itself and must come before the lock below.
    Record("Stop");
    state_ = State_Stopped;
    std::lock_guard<std::mutex> lock(mutex_);
    // Decommitting makes a source that waits for a free buffer return with an error, so its
    // streaming thread can finish.
    if (allocator_ != nullptr) allocator_->Decommit();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Pause() override {
    Record("Pause");
    state_ = State_Paused;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME) override {
    Record("Run");
    state_ = State_Running;
    return S_OK;
  }
  // The timeout is ignored because Stop, Pause and Run complete their change before they return.
  HRESULT STDMETHODCALLTYPE GetState(DWORD, FILTER_STATE* state) override {
    *state = state_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override {
    *clock = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** out) override { return q17sim::CreatePinEnumerator({&pin_}, out); }
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR, IPin**) override { return VFW_E_NOT_FOUND; }
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override { return membership_.Info(info); }
  HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override {
    // A null graph is how a filter is told that it has been removed.
    Record(graph != nullptr ? "JoinFilterGraph" : "LeaveFilterGraph");
    return membership_.Join(graph, name);
  }
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

 private:
  // Into the sink's own list and, as "sink.<call>", into the stand-in's call journal.
  void Record(const std::string& call) {
    HRESULT ignored;
    // The fault's result is dropped, so a fault set for the sink does not change what its methods
    // return.
    q17sim::CheckFault("sink", call, -1, &ignored);
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
  }

  // Lives inside the sink as a member, so it keeps a plain pointer to its owner. A counted one
  // would hold the sink alive forever.
  class Pin final : public IPin, public IMemInputPin {
   public:
    explicit Pin(Sink* owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
      IPin* pin = this;
      IMemInputPin* input = this;
      // Each of the two bases has its own IUnknown. IUnknown is always answered through IPin,
      // since COM compares that pointer to tell whether two interfaces belong to one object.
      return q17sim::QueryTable(riid, out, {{&IID_IUnknown, pin}, {&IID_IPin, pin}, {&IID_IMemInputPin, input}});
    }
    Q17_SIM_OWNER_REFERENCES(owner_)
    HRESULT STDMETHODCALLTYPE Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override {
      owner_->Record("ReceiveConnection");
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      // Checked first, so a second connector cannot overwrite the stored peer and type.
      if (owner_->peer_ != nullptr) return VFW_E_ALREADY_CONNECTED;
      const bool video = IsEqualGUID(type->majortype, MEDIATYPE_Video);
      // The test's function sees video types only, and without one every video type passes. It
      // runs with the mutex held, so it must not call sink methods that lock, such as FrameCount
      // or Calls.
      if (!video || (owner_->accept_ && !owner_->accept_(*type))) return VFW_E_TYPE_NOT_ACCEPTED;
      connector->AddRef();
      owner_->peer_ = connector;
      q17sim::CopyMediaType(&owner_->type_, *type);
      return S_OK;
    }
    // Ends the connection but keeps the frames, the count and the call list, so a test can still
    // read them.
    HRESULT STDMETHODCALLTYPE Disconnect() override {
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      if (owner_->peer_ == nullptr) return S_FALSE;
      owner_->peer_->Release();
      owner_->peer_ = nullptr;
      if (owner_->allocator_ != nullptr) owner_->allocator_->Release();
      owner_->allocator_ = nullptr;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override {
      // The lock spans the read and the AddRef, so a Disconnect on another thread cannot release
      // the peer in between.
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      *pin = owner_->peer_;
      if (*pin == nullptr) return VFW_E_NOT_CONNECTED;
      (*pin)->AddRef();
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override {
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      if (owner_->peer_ == nullptr) return VFW_E_NOT_CONNECTED;
      return q17sim::CopyMediaType(type, owner_->type_);
    }
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override {
      info->pFilter = owner_;
      owner_->AddRef();
      info->dir = PINDIR_INPUT;
      info->achName[0] = 0;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override {
      *direction = PINDIR_INPUT;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override { return q17sim::TaskMemString({}, id); }
    // Agrees to every type; the real decision is made in ReceiveConnection.
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** out) override {
      // Offers no types of its own, so the type has to come from the connecting side.
      return q17sim::CreateMediaTypeEnumerator({}, out);
    }
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

    HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override {
      return CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                              reinterpret_cast<void**>(allocator));
    }
    HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL) override {
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      // The new reference is taken before the old one is released. If the same allocator is
      // announced twice, the reverse order could destroy it in between.
      allocator->AddRef();
      if (owner_->allocator_ != nullptr) owner_->allocator_->Release();
      owner_->allocator_ = allocator;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
      // Runs without the lock, so the hook may call FrameCount or Frames; the current sample is in
      // neither yet.
      if (owner_->hook_) owner_->hook_();
      AM_MEDIA_TYPE* changed = nullptr;
      // S_OK means that the sample carries a new type, which the receiver must free. Only the fact
      // is kept: type_ stays as agreed at connection.
      const bool type_changed = sample->GetMediaType(&changed) == S_OK;
      q17sim::DeleteMediaType(changed);
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      // With keep_ at 3, samples one to three are copied and the fourth is only counted. The
      // signed comparison makes a negative keep_ store nothing.
      if (static_cast<int>(owner_->frames_.size()) < owner_->keep_) {
        BYTE* bytes = nullptr;
        sample->GetPointer(&bytes);
        ReceivedFrame frame;
        // Copies the bytes because the buffer goes back to the allocator for reuse once the sample
        // is released. The length is that of the data, not the buffer's capacity.
        frame.bytes.assign(bytes, bytes + sample->GetActualDataLength());
        frame.type_changed = type_changed;
        owner_->frames_.push_back(std::move(frame));
      }
      // Counted after the frame is stored and under the same lock, so when WaitForFrames(3)
      // succeeds with keep_ at 3, Frames already holds all three.
      ++owner_->count_;
      owner_->arrived_.notify_all();
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, LONG count, LONG* done) override {
      *done = 0;
      for (LONG i = 0; i < count; ++i, ++*done) Receive(samples[i]);
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return S_FALSE; }

   private:
    Sink* owner_;
  };

  q17sim::LiveObject live_{"TestSink"};
  q17sim::RefCount refs_;
  Pin pin_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  // This function, hook_ and keep_ are set without the lock, so a test sets them before samples
  // flow.
  std::function<bool(const AM_MEDIA_TYPE&)> accept_;
  std::function<void()> hook_;
  int keep_ = 0;
  long long count_ = 0;
  std::vector<ReceivedFrame> frames_;
  std::vector<std::string> calls_;
  // Atomic because GetState reads it without the mutex.
  std::atomic<FILTER_STATE> state_{State_Stopped};
  q17sim::GraphMembership membership_;
  IPin* peer_ = nullptr;
  IMemAllocator* allocator_ = nullptr;
  AM_MEDIA_TYPE type_{};
};

}  // namespace

TestSink* TestSink::Create() { return new Sink; }

}  // namespace q17_testing
