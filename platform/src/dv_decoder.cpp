// The DV video decoder: its input pin accepts the DV subtypes (dvsd, dvsl, dvhd), its output
// pin offers YUY2 at the DV frame's size, and each DV sample becomes one picture, delivered
// downstream on the upstream filter's streaming thread. Faults: "dv_decoder" with
// "EnumPins:Input" / "EnumPins:Output" (the pin is missing), "Receive".
#include <dshow.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "q17_sim/com_support.h"
#include "q17_sim/faults.h"
#include "q17_sim/live_objects.h"
#include "q17_sim/media_types.h"
#include "q17_sim/output_connection.h"
#include "q17_sim/test_pattern.h"
#include "stand_in_classes.h"

namespace q17_platform {
namespace {

using q17sim::FaultPoint;
using q17sim::Mode;
using q17sim::PixelFormat;

constexpr char kDecoder[] = "dv_decoder";

bool IsDvSubtype(const GUID& subtype) {
  return IsEqualGUID(subtype, MEDIASUBTYPE_dvsd) || IsEqualGUID(subtype, MEDIASUBTYPE_dvsl) ||
         IsEqualGUID(subtype, MEDIASUBTYPE_dvhd);
}

// Upstream connects to the input pin first. The type agreed there fixes the picture mode, and
// without that mode the output pin has nothing to offer. Each sample then goes from
// InputPin::Receive to OutputPin::Deliver on the calling thread, with no queue between them. Each
// pin guards its connection with its own mutex, and neither mutex is held while the other pin's is
// taken. Keep it so, or two threads could deadlock.
class DvDecoder final : public IBaseFilter {
 public:
  DvDecoder() : input_(this), output_(this) {}
  virtual ~DvDecoder() {
    // Drop is used instead of Disconnect, because Disconnect refuses unless the filter is stopped
    // and the references held here must go in any state.
    input_.Drop();
    output_.Drop();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return q17sim::QueryTable(riid, out, {{&IID_IUnknown, this}, {&IID_IPersist, this}, {&IID_IMediaFilter, this}, {&IID_IBaseFilter, this}});
  }
  Q17_SIM_COUNTED_REFERENCES

  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
    if (id == nullptr) return E_POINTER;
    *id = CLSID_DVVideoCodec;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Stop() override {
    // The state changes before the allocator is decommitted, so Receive already turns new samples
    // away. A Deliver that passed that check earlier gets its failure from GetBuffer and returns
    // it.
    state_ = State_Stopped;
    output_.Decommit();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Pause() override {
    // Only the step out of stopped commits the allocator; a pause from running finds it committed.
    // If the commit fails, the state stays stopped, so no sample is accepted without buffers.
    if (state_ == State_Stopped) {
      const HRESULT hr = output_.Commit();
      if (FAILED(hr)) return hr;
    }
    state_ = State_Paused;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME) override {
    // A run straight from stopped passes through Pause, so the buffers are committed before the
    // state says running.
    if (state_ == State_Stopped) {
      const HRESULT hr = Pause();
      if (FAILED(hr)) return hr;
    }
    state_ = State_Running;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetState(DWORD, FILTER_STATE* state) override {
    if (state == nullptr) return E_POINTER;
    *state = state_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override {
    if (clock == nullptr) return E_POINTER;
    *clock = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** out) override {
    std::vector<IPin*> pins;
    FaultPoint no_input(kDecoder, "EnumPins:Input");
    FaultPoint no_output(kDecoder, "EnumPins:Output");
    // A pin whose fault is hit is left out of the list and the call goes on, so a caller sees a
    // decoder with fewer pins, not an error.
    if (!no_input.Hit()) pins.push_back(&input_);
    if (!no_output.Hit()) pins.push_back(&output_);
    return q17sim::CreatePinEnumerator(pins, out);
  }
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR, IPin** pin) override {
    if (pin == nullptr) return E_POINTER;
    *pin = nullptr;
    return VFW_E_NOT_FOUND;
  }
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override { return membership_.Info(info); }
  HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override { return membership_.Join(graph, name); }
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

  // Both pins ask this before they change a connection, and Receive asks it on the streaming
  // thread. The state is atomic, so no lock is needed.
  bool Stopped() const { return state_ == State_Stopped; }

 private:
  // Shared parts of the two pins; their references are the decoder's.
  class PinBase : public IPin {
   public:
    PinBase(DvDecoder* owner, PIN_DIRECTION direction, const WCHAR* name)
        : owner_(owner), direction_(direction), name_(name) {}
    Q17_SIM_OWNER_REFERENCES(owner_)
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override {
      if (info == nullptr) return E_POINTER;
      info->pFilter = owner_;
      // The reference goes to the caller, who must release info->pFilter. The graph's helpers do
      // so after they have used it.
      owner_->AddRef();
      info->dir = direction_;
      q17sim::CopyWide(info->achName, MAX_PIN_NAME, name_);
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override {
      if (direction == nullptr) return E_POINTER;
      *direction = direction_;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override { return q17sim::TaskMemString(name_, id); }
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }

   protected:
    // A plain pointer without a reference: the pins are members of the decoder, so a counted one
    // would keep the decoder alive forever.
    DvDecoder* owner_;
    const PIN_DIRECTION direction_;
    // Points at the string the constructor was given and copies nothing, so it must outlive the
    // pin. Both pins pass literals.
    const WCHAR* name_;
    // Guards the connection fields of the derived pin. It is not recursive, so a method that holds
    // it must not call another method of the same pin that locks.
    std::mutex mutex_;
  };

  class OutputPin final : public PinBase {
   public:
    explicit OutputPin(DvDecoder* owner) : PinBase(owner, PINDIR_OUTPUT, Q17_SIM_WIDE("Video Output")) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
      return q17sim::QueryTable(riid, out, {{&IID_IUnknown, this}, {&IID_IPin, this}});
    }
    HRESULT STDMETHODCALLTYPE Connect(IPin* receiver, const AM_MEDIA_TYPE* wanted) override {
      if (receiver == nullptr) return E_POINTER;
      if (!owner_->Stopped()) return VFW_E_NOT_STOPPED;
      Mode mode;
      // The output can connect only after the input, since the offered size comes from the DV type
      // agreed there.
      if (!owner_->input_.OutputMode(&mode)) return VFW_E_NOT_CONNECTED;
      {
        // The lock covers only this check and is let go before the negotiation, in which the
        // receiver may call back into this pin, for example into ConnectionMediaType.
        std::lock_guard<std::mutex> lock(mutex_);
        if (connection_.peer != nullptr) return VFW_E_ALREADY_CONNECTED;
      }
      std::vector<AM_MEDIA_TYPE> own = OwnTypes();
      q17sim::OutputConnection made;
      const HRESULT hr = q17sim::ConnectOutputPin(
          this, receiver, wanted, own,
          [mode](const AM_MEDIA_TYPE& type) { return q17sim::TypeMatchesMode(type, mode); }, &made);
      for (AM_MEDIA_TYPE& type : own) q17sim::FreeMediaType(type);
      // Any answer but S_OK counts as no connection, success codes such as S_FALSE included, and
      // the pin's fields stay as they were.
      if (hr != S_OK) return hr;
      std::lock_guard<std::mutex> lock(mutex_);
      connection_ = made;
      width_ = mode.width;
      height_ = mode.height;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE Disconnect() override {
      if (!owner_->Stopped()) return VFW_E_NOT_STOPPED;
      return Drop() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override {
      if (pin == nullptr) return E_POINTER;
      std::lock_guard<std::mutex> lock(mutex_);
      *pin = connection_.peer;
      if (*pin == nullptr) return VFW_E_NOT_CONNECTED;
      (*pin)->AddRef();
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override {
      if (type == nullptr) return E_POINTER;
      std::lock_guard<std::mutex> lock(mutex_);
      if (connection_.peer == nullptr) {
        // The type is cleared so that a caller who frees it after the failure finds no stray
        // pointers in it.
        std::memset(type, 0, sizeof(*type));
        return VFW_E_NOT_CONNECTED;
      }
      return q17sim::CopyMediaType(type, connection_.type);
    }
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override {
      if (type == nullptr) return E_POINTER;
      Mode mode;
      return owner_->input_.OutputMode(&mode) && q17sim::TypeMatchesMode(*type, mode) ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** out) override {
      std::vector<AM_MEDIA_TYPE> own = OwnTypes();
      const HRESULT hr = q17sim::CreateMediaTypeEnumerator(own, out);
      // The list from OwnTypes belongs to this call and is freed whether or not the enumerator
      // could be made.
      for (AM_MEDIA_TYPE& type : own) q17sim::FreeMediaType(type);
      return hr;
    }
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

    HRESULT Commit() {
      std::lock_guard<std::mutex> lock(mutex_);
      // An output without a connection has no allocator and answers S_OK, so the decoder can still
      // be paused.
      return connection_.allocator != nullptr ? connection_.allocator->Commit() : S_OK;
    }
    void Decommit() {
      std::lock_guard<std::mutex> lock(mutex_);
      if (connection_.allocator != nullptr) connection_.allocator->Decommit();
    }
    bool Drop() {
      std::lock_guard<std::mutex> lock(mutex_);
      return q17sim::ReleaseOutputConnection(&connection_);
    }
    // Unlike ConnectedTo, this adds no reference, so the caller must not release the result.
    IPin* Peer() {
      std::lock_guard<std::mutex> lock(mutex_);
      return connection_.peer;
    }

    // Decodes one DV frame into a YUY2 picture and delivers it downstream.
    HRESULT Deliver(IMediaSample* dv) {
      IMemInputPin* input;
      IMemAllocator* allocator;
      int width, height;
      {
        // The connection is read under the lock, which is then released: GetBuffer and the
        // downstream Receive can both block, and Commit, Decommit and Drop need the same mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        input = connection_.input;
        allocator = connection_.allocator;
        width = width_;
        height = height_;
      }
      if (input == nullptr) return VFW_E_NOT_CONNECTED;
      BYTE* bytes = nullptr;
      dv->GetPointer(&bytes);
      uint64_t index = 0;
      int dv_width = 0, dv_height = 0;
      // Parsing comes before GetBuffer, so a bad frame takes no output buffer and leaves nothing
      // to release.
      if (!q17sim::ParseDvFrame(bytes, static_cast<size_t>(dv->GetActualDataLength()), &index, &dv_width,
                                &dv_height)) {
        return E_FAIL;
      }
      IMediaSample* picture = nullptr;
      // With no flags set this waits for a free buffer, which holds up the upstream thread while
      // downstream keeps all of them.
      HRESULT hr = allocator->GetBuffer(&picture, nullptr, nullptr, 0);
      if (FAILED(hr)) return hr;
      // The pixels come from a generated scene of the connected size, not from the DV data. What
      // ties the picture to its DV frame is the index stamped into it below.
      const std::vector<uint8_t>& scene = q17sim::ScenePicture(PixelFormat::YUY2, width, height);
      BYTE* out = nullptr;
      picture->GetPointer(&out);
      // The copied length, not the buffer size, bounds the stamp and becomes the sample's data
      // length. A full 720 by 480 YUY2 picture has 720 * 2 * 480 = 691200 bytes.
      const size_t length = q17sim::CopyPicture(scene, out, picture->GetSize());
      q17sim::StampFrameIndex(out, length, index);
      picture->SetActualDataLength(static_cast<LONG>(length));
      REFERENCE_TIME start = 0, end = 0;
      // Times are passed on only if the DV sample has them; the zeros above are never sent as a
      // time.
      if (SUCCEEDED(dv->GetTime(&start, &end))) picture->SetTime(&start, &end);
      // An uncompressed picture depends on no earlier one, so each is a sync point.
      picture->SetSyncPoint(TRUE);
      hr = input->Receive(picture);
      // Gives up this method's reference whether or not downstream took the picture. The
      // downstream answer is returned, so a refusal reaches the upstream filter.
      picture->Release();
      return hr;
    }

   private:
    // Holds one type at most, and none while the input is unconnected. The caller must free each
    // entry with FreeMediaType.
    std::vector<AM_MEDIA_TYPE> OwnTypes() {
      std::vector<AM_MEDIA_TYPE> types;
      Mode mode;
      AM_MEDIA_TYPE type;
      if (owner_->input_.OutputMode(&mode) && SUCCEEDED(q17sim::BuildMediaType(mode, 0, &type))) {
        types.push_back(type);
      }
      return types;
    }

    q17sim::OutputConnection connection_;
    int width_ = 0;
    int height_ = 0;
  };

  class InputPin final : public PinBase, public IMemInputPin {
   public:
    explicit InputPin(DvDecoder* owner) : PinBase(owner, PINDIR_INPUT, Q17_SIM_WIDE("DV Input")) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
      // Both bases derive from IUnknown. IUnknown is answered through IPin each time, because COM
      // compares that pointer to tell objects apart.
      IPin* pin = this;
      IMemInputPin* input = this;
      return q17sim::QueryTable(riid, out, {{&IID_IUnknown, pin}, {&IID_IPin, pin}, {&IID_IMemInputPin, input}});
    }
    // Repeated here because IMemInputPin brings its own AddRef and Release, which those in PinBase
    // do not override.
    Q17_SIM_OWNER_REFERENCES(owner_)

    HRESULT STDMETHODCALLTYPE Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override {
      if (connector == nullptr || type == nullptr) return E_POINTER;
      if (!owner_->Stopped()) return VFW_E_NOT_STOPPED;
      std::lock_guard<std::mutex> lock(mutex_);
      if (peer_ != nullptr) return VFW_E_ALREADY_CONNECTED;
      PIN_DIRECTION direction;
      if (FAILED(connector->QueryDirection(&direction)) || direction != PINDIR_OUTPUT) {
        return VFW_E_INVALID_DIRECTION;
      }
      Mode mode;
      if (!Decodable(*type, &mode)) return VFW_E_TYPE_NOT_ACCEPTED;
      // The copy is the last step that can fail, and it comes before the reference is taken, so a
      // failure leaves the pin unconnected.
      const HRESULT hr = q17sim::CopyMediaType(&type_, *type);
      if (FAILED(hr)) return hr;
      connector->AddRef();
      peer_ = connector;
      output_mode_ = mode;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Disconnect() override {
      if (!owner_->Stopped()) return VFW_E_NOT_STOPPED;
      return Drop() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override {
      if (pin == nullptr) return E_POINTER;
      std::lock_guard<std::mutex> lock(mutex_);
      *pin = peer_;
      if (peer_ == nullptr) return VFW_E_NOT_CONNECTED;
      peer_->AddRef();
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override {
      if (type == nullptr) return E_POINTER;
      std::lock_guard<std::mutex> lock(mutex_);
      if (peer_ == nullptr) {
        std::memset(type, 0, sizeof(*type));
        return VFW_E_NOT_CONNECTED;
      }
      return q17sim::CopyMediaType(type, type_);
    }
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override {
      if (type == nullptr) return E_POINTER;
      Mode mode;
      return Decodable(*type, &mode) ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** out) override {
      // The list is empty, so a connecting output pin has to propose a DV type of its own.
      return q17sim::CreateMediaTypeEnumerator({}, out);
    }
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return Forward(&IPin::EndOfStream); }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return Forward(&IPin::BeginFlush); }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return Forward(&IPin::EndFlush); }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override {
      IPin* peer = owner_->output_.Peer();
      return peer != nullptr ? peer->NewSegment(start, stop, rate) : S_OK;
    }

    // IMemInputPin
    HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override {
      if (allocator == nullptr) return E_POINTER;
      std::lock_guard<std::mutex> lock(mutex_);
      // Created on the first request and then kept, so later calls hand out the same allocator,
      // each with a reference for the caller.
      if (allocator_ == nullptr) {
        const HRESULT hr = CreateMemoryAllocator(IID_IMemAllocator, reinterpret_cast<void**>(&allocator_));
        if (FAILED(hr)) return hr;
      }
      *allocator = allocator_;
      allocator_->AddRef();
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL) override {
      std::lock_guard<std::mutex> lock(mutex_);
      // AddRef comes before Release because upstream may name the allocator this pin already
      // holds, and releasing first could destroy it.
      if (allocator != nullptr) allocator->AddRef();
      if (allocator_ != nullptr) allocator_->Release();
      allocator_ = allocator;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
      if (sample == nullptr) return E_POINTER;
      FaultPoint fault(kDecoder, "Receive");
      if (fault.Fails()) return fault.Result();
      if (owner_->Stopped()) return VFW_E_WRONG_STATE;
      return fault.Answer(owner_->output_.Deliver(sample));
    }
    HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override {
      if (samples == nullptr || processed == nullptr) return E_POINTER;
      *processed = 0;
      for (LONG i = 0; i < count; ++i) {
        const HRESULT hr = Receive(samples[i]);
        // Stops at the first answer that is not S_OK. If the second of three samples is refused,
        // processed is 1 and the third is not tried.
        if (hr != S_OK) return hr;
        ++*processed;
      }
      return S_OK;
    }
    // S_OK means that Receive may block: Deliver waits for a buffer and then for the downstream
    // Receive.
    HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return S_OK; }

    bool OutputMode(Mode* mode) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (peer_ == nullptr) return false;
      *mode = output_mode_;
      return true;
    }
    bool Drop() {
      std::lock_guard<std::mutex> lock(mutex_);
      // The allocator is released even without a peer, since GetAllocator can create one before
      // any connection. The result tells only whether a peer was there, which Disconnect turns
      // into S_OK or S_FALSE.
      if (allocator_ != nullptr) {
        allocator_->Decommit();
        allocator_->Release();
        allocator_ = nullptr;
      }
      if (peer_ == nullptr) return false;
      peer_->Release();
      peer_ = nullptr;
      q17sim::FreeMediaType(type_);
      return true;
    }

   private:
    // A DV type and the YUY2 picture it decodes to.
    static bool Decodable(const AM_MEDIA_TYPE& type, Mode* mode) {
      const bool major = IsEqualGUID(type.majortype, MEDIATYPE_Video) || IsEqualGUID(type.majortype, MEDIATYPE_Interleaved);
      if (!major || !IsDvSubtype(type.subtype)) return false;
      mode->format = PixelFormat::YUY2;
      mode->video_info2 = false;
      mode->interleaved = false;
      // Defaults for a DvInfo type, which has no bitmap header to read a size from. The interval
      // is in units of 100 ns: 10000000 / 333667 is about 29.97 frames a second.
      mode->width = 720;
      mode->height = 480;
      mode->frame_interval = 333667;
      const BITMAPINFOHEADER* header = q17sim::BitmapHeaderOf(type);
      if (header != nullptr) {
        mode->width = header->biWidth;
        // A negative height marks a top-down bitmap, and only the size matters here, so -480
        // becomes 480.
        mode->height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
        q17sim::FrameIntervalOf(type, &mode->frame_interval);
      } else if (!IsEqualGUID(type.formattype, FORMAT_DvInfo)) {
        return false;
      }
      // A width of zero or less and a height of zero are refused, so a connected input always
      // yields a usable size.
      return mode->width > 0 && mode->height > 0;
    }

    HRESULT Forward(HRESULT (STDMETHODCALLTYPE IPin::*call)()) {
      IPin* peer = owner_->output_.Peer();
      // With no connection downstream the call ends here with S_OK, so upstream does not take an
      // open output for an error.
      return peer != nullptr ? (peer->*call)() : S_OK;
    }

    // Holds one reference while connected. Null means unconnected, and then type_ and output_mode_
    // must not be used.
    IPin* peer_ = nullptr;
    IMemAllocator* allocator_ = nullptr;
    AM_MEDIA_TYPE type_{};
    Mode output_mode_;
  };

  q17sim::LiveObject live_{"DvDecoder"};
  q17sim::RefCount refs_;
  InputPin input_;
  OutputPin output_;
  std::atomic<FILTER_STATE> state_{State_Stopped};
  std::mutex mutex_;
  q17sim::GraphMembership membership_;
};

}  // namespace

HRESULT CreateDvDecoder(REFIID riid, void** object) { return q17sim::CreateAs<DvDecoder>(riid, object); }

}  // namespace q17_platform
