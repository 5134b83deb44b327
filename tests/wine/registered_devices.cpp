/*
 * On Windows, Register installs the device descriptions, registers a class factory for each
 * simulated class with COM, and then writes one registry entry per device through the filter
 * mapper. Unregister undoes the entries and the classes from what the object remembers: the device
 * list and the class cookies. Instance names are computed from index and key, so removal must be
 * given the same devices in the same order as registration. On the host both steps shrink to
 * installing the devices and restoring the defaults.
 */
#include "registered_devices.h"

#include <cstdio>

#include "q17_sim/capture_filter.h"
#include "q17_sim/com_support.h"
#include "q17_sim/device_registry.h"
#ifdef _WIN32
#include "property_pages.h"
#include "stand_in_classes.h"
#endif

namespace q17_wine {

#ifdef _WIN32
namespace {

// Releases the interface when it goes out of scope.
template <typename T>
struct Held {
  T* p = nullptr;
  ~Held() {
    if (p != nullptr) p->Release();
  }
  // Overwrites the pointer without releasing an earlier one, so it is meant for a Held that is
  // still empty.
  void** out() { return reinterpret_cast<void**>(&p); }
};

std::wstring Wide(const std::string& text) {
  const q17sim::WideString wide = q17sim::WidenUtf8(text);
  return std::wstring(wide.begin(), wide.end());
}

std::wstring GuidText(const GUID& id) {
  WCHAR text[40] = {};
  StringFromGUID2(id, text, 40);
  return text;
}

// Returns the code it was given, so a caller can record the text and leave in one statement.
// E_POINTER for "RegisterFilter(cam) moniker" reads "RegisterFilter(cam) moniker failed:
// 0x80004003". The text is cut at 159 characters.
HRESULT Fail(std::string* error, const std::string& what, HRESULT hr) {
  char text[160];
  std::snprintf(text, sizeof(text), "%s failed: 0x%08lX", what.c_str(), static_cast<unsigned long>(hr));
  *error = text;
  return hr;
}

HRESULT WriteString(IPropertyBag* bag, const wchar_t* name, const std::string& value) {
  VARIANT variant;
  VariantInit(&variant);
  variant.vt = VT_BSTR;
  variant.bstrVal = SysAllocString(Wide(value).c_str());
  const HRESULT hr = bag->Write(name, &variant);
  // The bag does not take over the string; clearing the variant frees the BSTR allocated above,
  // whether or not the write succeeded.
  VariantClear(&variant);
  return hr;
}

// The index is padded to two digits so that sorting by name keeps the devices' order up to index
// 99: "Q17 02 " sorts before "Q17 10 ", where an unpadded 2 would come after 10.
std::wstring InstanceName(const q17sim::DeviceDescription& device, size_t index) {
  char prefix[16];
  std::snprintf(prefix, sizeof(prefix), "Q17 %02u ", static_cast<unsigned>(index));
  return Wide(prefix + device.key);
}

// The registry key under which a device of the category is kept (below HKEY_CLASSES_ROOT).
std::wstring InstanceKey(const std::wstring& instance) {
  return L"CLSID\\" + GuidText(CLSID_VideoInputDeviceCategory) + L"\\Instance\\" + instance;
}

HRESULT RegisterDevice(IFilterMapper2* mapper, const q17sim::DeviceDescription& device, size_t index,
                       std::string* error) {
  const std::wstring instance = InstanceName(device, index);
  // The result is ignored because there is usually no earlier entry to remove, and that is not an
  // error.
  mapper->UnregisterFilter(&CLSID_VideoInputDeviceCategory, instance.c_str(), q17sim::kSimulatedCaptureFilterClass);

  REGFILTER2 filter = {};
  filter.dwVersion = 1;
  // This merit keeps the system's automatic graph building from choosing the simulated filter; it
  // is used when it is bound through its device entry.
  filter.dwMerit = MERIT_DO_NOT_USE;
  filter.cPins = 0;
  filter.rgPins = nullptr;
  const std::wstring name = Wide(device.friendly_name.value_or(device.key));
  Held<IMoniker> moniker;
  HRESULT hr = mapper->RegisterFilter(q17sim::kSimulatedCaptureFilterClass, name.c_str(), &moniker.p,
                                      &CLSID_VideoInputDeviceCategory, instance.c_str(), &filter);
  if (FAILED(hr)) return Fail(error, "RegisterFilter(" + device.key + ")", hr);
  // The property bag is reached through the moniker, so success without one is reported as a
  // failure too.
  if (moniker.p == nullptr) return Fail(error, "RegisterFilter(" + device.key + ") moniker", E_POINTER);

  Held<IPropertyBag> bag;
  hr = moniker.p->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.out());
  if (FAILED(hr)) return Fail(error, "BindToStorage(" + device.key + ")", hr);
  const struct {
    const wchar_t* name;
    const std::optional<std::string>& value;
  } properties[] = {{L"FriendlyName", device.friendly_name},
                    {L"Description", device.description},
                    {L"DevicePath", device.device_path}};
  for (const auto& property : properties) {
    // An absent property is not written at all, and one that also has a number is left to the
    // registry step below, which stores it as a REG_DWORD instead of a string.
    if (!property.value || device.number_properties.count(q17sim::NarrowToUtf8(property.name)) != 0) continue;
    hr = WriteString(bag.p, property.name, *property.value);
    if (FAILED(hr)) return Fail(error, "IPropertyBag::Write(" + device.key + ")", hr);
  }
  hr = WriteString(bag.p, Q17_SIM_WIDE(Q17_SIM_DEVICE_KEY_PROPERTY), device.key);
  if (FAILED(hr)) return Fail(error, "IPropertyBag::Write(" + device.key + " key)", hr);
  if (!device.number_properties.empty()) {
    // Numbers are kept as REG_DWORD values, as a driver's installation may leave them.
    HKEY key = nullptr;
    LONG status = RegOpenKeyExW(HKEY_CLASSES_ROOT, InstanceKey(instance).c_str(), 0, KEY_SET_VALUE, &key);
    for (const auto& number : device.number_properties) {
      // Covers both a key that failed to open and a value that failed to be written: the first
      // failure ends the loop and is reported after the key is closed.
      if (status != ERROR_SUCCESS) break;
      const DWORD value = static_cast<DWORD>(number.second);
      status = RegSetValueExW(key, Wide(number.first).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                              sizeof(value));
    }
    if (key != nullptr) RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
      return Fail(error, "RegSetValueExW(" + device.key + " number)", HRESULT_FROM_WIN32(status));
    }
  }
  if (!device.friendly_name) {
    // RegisterFilter always writes the name it was given; a nameless device has none.
    HKEY key = nullptr;
    LONG status = RegOpenKeyExW(HKEY_CLASSES_ROOT, InstanceKey(instance).c_str(), 0, KEY_SET_VALUE, &key);
    if (status == ERROR_SUCCESS) {
      status = RegDeleteValueW(key, L"FriendlyName");
      RegCloseKey(key);
    }
    if (status != ERROR_SUCCESS) {
      return Fail(error, "RegDeleteValueW(" + device.key + " FriendlyName)", HRESULT_FROM_WIN32(status));
    }
  }
  return S_OK;
}

}  // namespace

const std::vector<SimulatedClass>& SimulatedClasses() {
  static const std::vector<SimulatedClass> classes = {
      {&q17sim::kSimulatedCaptureFilterClass, q17sim::CreateCaptureFilter},
      // The system has no DV decoder of its own (Wine): the simulated one stands in for it.
      {&CLSID_DVVideoCodec, q17_platform::CreateDvDecoder},
      {&q17sim::kSettingsPage, CreateSettingsPage},
      {&q17sim::kFormatPage, CreateFormatPage},
      {&q17sim::kCrossbarPage, CreateCrossbarPage},
  };
  return classes;
}

// Stops at the first device that fails and leaves the entries written before it in place; removing
// them is up to the caller.
HRESULT RegisterDeviceEntries(const std::vector<q17sim::DeviceDescription>& devices, std::string* error) {
  Held<IFilterMapper2> mapper;
  HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2, mapper.out());
  if (FAILED(hr)) return Fail(error, "CoCreateInstance(CLSID_FilterMapper2)", hr);
  for (size_t i = 0; i < devices.size(); ++i) {
    hr = RegisterDevice(mapper.p, devices[i], i, error);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Has no way to report a failure: without a filter mapper it returns and the entries stay.
void UnregisterDeviceEntries(const std::vector<q17sim::DeviceDescription>& devices) {
  Held<IFilterMapper2> mapper;
  if (FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2, mapper.out()))) {
    return;
  }
  for (size_t i = 0; i < devices.size(); ++i) {
    mapper.p->UnregisterFilter(&CLSID_VideoInputDeviceCategory, InstanceName(devices[i], i).c_str(),
                               q17sim::kSimulatedCaptureFilterClass);
  }
}

HRESULT RegisteredDevices::Register(const std::vector<q17sim::DeviceDescription>& devices) {
  // Makes a repeated call replace the earlier registration instead of adding a second set of
  // cookies and entries.
  Unregister();
  q17sim::InstallDevices(devices);
  for (const SimulatedClass& simulated : SimulatedClasses()) {
    IClassFactory* factory = nullptr;
    HRESULT hr = q17sim::CreateClassFactory(simulated.create, &factory);
    DWORD cookie = 0;
    if (SUCCEEDED(hr)) {
      hr = CoRegisterClassObject(*simulated.id, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
      // COM holds its own reference to a registered factory, so the local one is dropped whether
      // or not the registration succeeded.
      factory->Release();
    }
    if (FAILED(hr)) return Fail(&error_, "CoRegisterClassObject(" + q17sim::NarrowToUtf8(GuidText(*simulated.id).c_str()) + ")", hr);
    // Stored as soon as each class is registered, so if a later class fails, Unregister still
    // revokes the earlier ones.
    class_cookies_.push_back(cookie);
  }
  // Set before the entries are written: if the third of five devices fails, Unregister still knows
  // the whole list and removes the first two.
  registered_ = devices;
  return RegisterDeviceEntries(devices, &error_);
}

// The entries go before the classes, so the enumerator does not list a device whose class is
// already revoked. Both lists end up empty, so a further call, such as the destructor's after an
// explicit one, makes no COM calls and may follow CoUninitialize.
void RegisteredDevices::Unregister() {
  if (!registered_.empty()) UnregisterDeviceEntries(registered_);
  registered_.clear();
  for (DWORD cookie : class_cookies_) CoRevokeClassObject(cookie);
  class_cookies_.clear();
}

#else  // the host: the stand-in's device enumerator lists the installed devices.

// Needs no COM registration here, so it cannot fail and leaves the error text untouched.
HRESULT RegisteredDevices::Register(const std::vector<q17sim::DeviceDescription>& devices) {
  q17sim::InstallDevices(devices);
  registered_ = devices;
  return S_OK;
}

void RegisteredDevices::Unregister() {
  // The emptied list makes a second call do nothing, so defaults are not restored over devices
  // that someone else installed in between.
  if (!registered_.empty()) q17sim::RestoreDefaultDevices();
  registered_.clear();
}

#endif

}  // namespace q17_wine

#ifdef _WIN32
namespace q17_platform {

// The DV decoder's input pin hands out an allocator of the stand-in's; here it is the system's.
HRESULT CreateMemoryAllocator(REFIID riid, void** object) {
  // Needs COM initialized on the calling thread; the result of the creation goes back to the
  // caller unchanged.
  return CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, riid, object);
}

}  // namespace q17_platform
#endif
