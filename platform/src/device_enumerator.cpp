// The system device enumerator over the simulated devices: the video input category's moniker
// enumerator, device monikers and their property bags. Binding a moniker creates a new capture
// filter and hands it the device's property bag through IPersistPropertyBag::Load, as the real
// enumerator does, so that the filter learns which device it is.
#include <dshow.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "q17_sim/capture_filter.h"
#include "q17_sim/com_support.h"
#include "q17_sim/device_registry.h"
#include "q17_sim/faults.h"
#include "q17_sim/live_objects.h"
#include "stand_in_classes.h"

namespace q17_platform {
namespace {

using q17sim::DeviceDescription;
using q17sim::FaultPoint;
using q17sim::RefCount;
typedef std::shared_ptr<const DeviceDescription> Device;

// What a registry-backed bag answers for a value that is not there.
constexpr HRESULT kNoSuchProperty = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

class PropertyBag final : public IPropertyBag {
 public:
  explicit PropertyBag(Device device) : device_(std::move(device)) {}
  virtual ~PropertyBag() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return q17sim::QueryTable(riid, out, {{&IID_IUnknown, this}, {&IID_IPropertyBag, this}});
  }
  Q17_SIM_COUNTED_REFERENCES

  // The type the variant holds on entry is the type asked for: VT_EMPTY asks for the stored
  // type. A stored number asked for as a string is given as its decimal text, a stored string
  // asked for as a number only when it is one; any other request cannot be met (E_FAIL). The
  // variant's earlier contents are not the bag's to free: only its type is read.
  HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
    if (name == nullptr || value == nullptr) return E_POINTER;
    const std::string property = q17sim::NarrowToUtf8(name);
    FaultPoint fault("bag:" + device_->key, property);
    if (fault.Fails()) return fault.Result();
    std::string text;
    LONG number = 0;
    const Stored stored = Lookup(property, &text, &number);
    if (stored == Stored::kNone) return kNoSuchProperty;
    const VARTYPE wanted = value->vt == VT_EMPTY ? (stored == Stored::kNumber ? VT_I4 : VT_BSTR) : value->vt;
    if (wanted == VT_I4) {
      if (stored == Stored::kString && !DecimalNumber(text, &number)) return E_FAIL;
      value->vt = VT_I4;
      value->lVal = number;
      return fault.Answer(S_OK);
    }
    if (wanted != VT_BSTR) return E_FAIL;
    if (stored == Stored::kNumber) text = std::to_string(number);
    const q17sim::WideString wide = q17sim::WidenUtf8(text);
    BSTR string = SysAllocString(wide.c_str());
    if (string == nullptr) return E_OUTOFMEMORY;
    value->vt = VT_BSTR;
    value->bstrVal = string;
    return fault.Answer(S_OK);
  }
  HRESULT STDMETHODCALLTYPE Write(LPCOLESTR, VARIANT*) override { return E_ACCESSDENIED; }

 private:
  enum class Stored { kNone, kString, kNumber };

  // A whole decimal number that a LONG holds, as the conversion of a string to VT_I4 takes it.
  static bool DecimalNumber(const std::string& text, LONG* number) {
    size_t i = text.size() > 1 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size()) return false;
    long long parsed = 0;
    for (; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      parsed = parsed * 10 + (text[i] - '0');
      if (parsed > 0x80000000LL) return false;
    }
    if (text[0] == '-') parsed = -parsed;
    if (parsed > 0x7FFFFFFFLL) return false;
    *number = static_cast<LONG>(parsed);
    return true;
  }

  Stored Lookup(const std::string& property, std::string* text, LONG* number) const {
    const auto stored_number = device_->number_properties.find(property);
    if (stored_number != device_->number_properties.end()) {
      *number = stored_number->second;
      return Stored::kNumber;
    }
    return LookupText(property, text) ? Stored::kString : Stored::kNone;
  }

  bool LookupText(const std::string& property, std::string* text) const {
    const std::optional<std::string>* source = nullptr;
    if (property == "FriendlyName") source = &device_->friendly_name;
    if (property == "Description") source = &device_->description;
    if (property == "DevicePath") source = &device_->device_path;
    if (source != nullptr) {
      if (!source->has_value()) return false;
      *text = **source;
      return true;
    }
    if (property == Q17_SIM_DEVICE_KEY_PROPERTY) {
      *text = device_->key;
      return true;
    }
    if (property == "CLSID") {
      OLECHAR guid[39];
      StringFromGUID2(q17sim::kSimulatedCaptureFilterClass, guid, 39);
      *text = q17sim::NarrowToUtf8(guid);
      return true;
    }
    return false;
  }

  q17sim::LiveObject live_{"PropertyBag"};
  RefCount refs_;
  Device device_;
};

class DeviceMoniker final : public IMoniker {
 public:
  explicit DeviceMoniker(Device device) : device_(std::move(device)), fault_object_("moniker:" + device_->key) {}
  virtual ~DeviceMoniker() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return q17sim::QueryTable(riid, out, {{&IID_IUnknown, this}, {&IID_IPersist, this}, {&IID_IPersistStream, this}, {&IID_IMoniker, this}});
  }
  Q17_SIM_COUNTED_REFERENCES

  HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Load(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Save(IStream*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }

  // A new capture filter each time, loaded from the device's property bag.
  HRESULT STDMETHODCALLTYPE BindToObject(IBindCtx*, IMoniker*, REFIID riid, void** result) override {
    if (result == nullptr) return E_POINTER;
    *result = nullptr;
    FaultPoint fault(fault_object_, "BindToObject");
    if (fault.Fails()) return fault.Result();
    IPersistPropertyBag* persist = nullptr;
    HRESULT hr = q17sim::CreateCaptureFilter(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist));
    if (FAILED(hr)) return hr;
    PropertyBag* bag = new (std::nothrow) PropertyBag(device_);
    if (bag == nullptr) {
      persist->Release();
      return E_OUTOFMEMORY;
    }
    hr = persist->Load(bag, nullptr);
    bag->Release();
    if (SUCCEEDED(hr)) hr = persist->QueryInterface(riid, result);
    persist->Release();
    return fault.Answer(hr);
  }
  HRESULT STDMETHODCALLTYPE BindToStorage(IBindCtx*, IMoniker*, REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    FaultPoint fault(fault_object_, "BindToStorage");
    if (fault.Fails()) return fault.Result();
    if (!IsEqualGUID(riid, IID_IPropertyBag)) return E_NOINTERFACE;
    PropertyBag* bag = new (std::nothrow) PropertyBag(device_);
    if (bag == nullptr) return E_OUTOFMEMORY;
    *object = static_cast<IPropertyBag*>(bag);
    return fault.Answer(S_OK);
  }
  HRESULT STDMETHODCALLTYPE Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ComposeWith(IMoniker*, BOOL, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Enum(BOOL, IEnumMoniker** enumerator) override {
    if (enumerator != nullptr) *enumerator = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsEqual(IMoniker* other) override { return other == this ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE Hash(DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsRunning(IBindCtx*, IMoniker*, IMoniker*) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Inverse(IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CommonPrefixWith(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RelativePathTo(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) override {
    return q17sim::TaskMemString(q17sim::WidenUtf8("@device:sim:" + device_->key), name);
  }
  HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG*, IMoniker**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE IsSystemMoniker(DWORD* kind) override {
    if (kind != nullptr) *kind = 0;
    return S_FALSE;
  }

 private:
  q17sim::LiveObject live_{"DeviceMoniker"};
  RefCount refs_;
  Device device_;
  std::string fault_object_;
};

class MonikerEnumerator final : public q17sim::IndexEnumerator<IEnumMoniker, IMoniker*> {
 public:
  MonikerEnumerator(std::vector<Device> devices, size_t position) : devices_(std::move(devices)) {
    position_ = position;
  }
  virtual ~MonikerEnumerator() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return q17sim::QueryTable(riid, out, {{&IID_IUnknown, this}, {&IID_IEnumMoniker, this}});
  }
  Q17_SIM_COUNTED_REFERENCES
  // Each fetch passes the fault check "devenum.Next" with the position of the first device it
  // would hand out, so that a test can make the walk break off at a given device.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, IMoniker** out, ULONG* fetched) override {
    FaultPoint fault("devenum", "Next", static_cast<int>(position_));
    if (fault.Fails()) {
      if (fetched != nullptr) *fetched = 0;
      return fault.Result();
    }
    return fault.Answer(IndexEnumerator::Next(count, out, fetched));
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumMoniker** clone) override {
    if (clone == nullptr) return E_POINTER;
    *clone = new (std::nothrow) MonikerEnumerator(devices_, position_);
    return *clone == nullptr ? E_OUTOFMEMORY : S_OK;
  }

 private:
  size_t Size() const override { return devices_.size(); }
  // A new moniker for each fetch.
  bool HandOut(size_t index, IMoniker** out) override {
    *out = new (std::nothrow) DeviceMoniker(devices_[index]);
    return *out != nullptr;
  }

  q17sim::LiveObject live_{"MonikerEnumerator"};
  RefCount refs_;
  std::vector<Device> devices_;  // the devices present when the enumerator was made
};

class SystemDeviceEnum final : public ICreateDevEnum {
 public:
  virtual ~SystemDeviceEnum() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return q17sim::QueryTable(riid, out, {{&IID_IUnknown, this}, {&IID_ICreateDevEnum, this}});
  }
  Q17_SIM_COUNTED_REFERENCES
  // Only the video input category holds devices; an empty category answers S_FALSE and no
  // enumerator.
  HRESULT STDMETHODCALLTYPE CreateClassEnumerator(REFCLSID category, IEnumMoniker** enumerator,
                                                  DWORD) override {
    if (enumerator == nullptr) return E_POINTER;
    *enumerator = nullptr;
    FaultPoint fault("devenum", "CreateClassEnumerator");
    if (fault.Fails()) return fault.Result();
    std::vector<Device> devices;
    if (IsEqualGUID(category, CLSID_VideoInputDeviceCategory)) devices = q17sim::InstalledDevices();
    if (devices.empty()) return S_FALSE;
    *enumerator = new (std::nothrow) MonikerEnumerator(std::move(devices), 0);
    if (*enumerator == nullptr) return E_OUTOFMEMORY;
    return fault.Answer(S_OK);
  }

 private:
  q17sim::LiveObject live_{"SystemDeviceEnum"};
  RefCount refs_;
};

}  // namespace

HRESULT CreateSystemDeviceEnum(REFIID riid, void** object) { return q17sim::CreateAs<SystemDeviceEnum>(riid, object); }

}  // namespace q17_platform
