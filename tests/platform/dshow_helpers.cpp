/*
 * Reaches simulated capture devices through the ordinary DirectShow calls and builds one-mode
 * device descriptions for tests to install. Device lookups go from the system device enumerator to
 * the video input category, then moniker by moniker through each property bag. The pin and filter
 * helpers start from a filter or graph that the caller already holds. Interfaces needed on the way
 * sit in Held, which releases them on return, so a single pointer handed back carries a reference
 * that the caller must release.
 */
#include "dshow_helpers.h"

#include "q17_sim/com_support.h"
#include "q17_sim/device_registry.h"

namespace q17_testing {

IBaseFilter* BindDevice(const std::string& key) {
  Held<ICreateDevEnum> devices;
  if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC, IID_ICreateDevEnum,
                              devices.out_void()))) {
    return nullptr;
  }
  Held<IEnumMoniker> monikers;
  // An empty category answers S_FALSE, a success code that comes without an enumerator, so the
  // test is against S_OK and not FAILED.
  if (devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.out(), 0) != S_OK) return nullptr;
  IMoniker* moniker = nullptr;
  IBaseFilter* filter = nullptr;
  while (filter == nullptr && monikers->Next(1, &moniker, nullptr) == S_OK) {
    Held<IMoniker> held(moniker);
    Held<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.out_void()))) continue;
    VARIANT value;
    VariantInit(&value);
    // The stored string is compared as UTF-8. If binding a match leaves filter null, the loop goes
    // on to the next moniker.
    if (SUCCEEDED(bag->Read(Q17_SIM_WIDE(Q17_SIM_DEVICE_KEY_PROPERTY), &value, nullptr)) &&
        q17sim::NarrowToUtf8(value.bstrVal) == key) {
      moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    }
    VariantClear(&value);
  }
  return filter;
}

IPin* FirstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  Held<IEnumPins> pins;
  if (FAILED(filter->EnumPins(pins.out()))) return nullptr;
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION found;
    // The match returns without Release, so the reference from Next passes to the caller; pins
    // that do not match give theirs back below.
    if (SUCCEEDED(pin->QueryDirection(&found)) && found == direction) return pin;
    pin->Release();
  }
  return nullptr;
}

IBaseFilter* UpstreamFilter(IBaseFilter* filter) {
  Held<IPin> input(FirstPin(filter, PINDIR_INPUT));
  Held<IPin> peer;
  if (!input || input->ConnectedTo(peer.out()) != S_OK || !peer) return nullptr;
  PIN_INFO info;
  if (FAILED(peer->QueryPinInfo(&info))) return nullptr;
  // QueryPinInfo adds a reference to pFilter, and that reference goes to the caller.
  return info.pFilter;
}

std::vector<IBaseFilter*> FiltersOf(IFilterGraph* graph) {
  std::vector<IBaseFilter*> filters;
  Held<IEnumFilters> listed;
  if (FAILED(graph->EnumFilters(listed.out())) || !listed) return filters;
  IBaseFilter* filter = nullptr;
  while (listed->Next(1, &filter, nullptr) == S_OK) {
    filters.push_back(filter);
    // The pointer in the list stays usable as long as the graph keeps the filter.
    filter->Release();
  }
  return filters;
}

std::vector<std::string> EnumeratedProperty(const WCHAR* property) {
  std::vector<std::string> values;
  Held<ICreateDevEnum> devices;
  CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC, IID_ICreateDevEnum, devices.out_void());
  Held<IEnumMoniker> monikers;
  if (devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.out(), 0) != S_OK) return values;
  IMoniker* moniker = nullptr;
  while (monikers->Next(1, &moniker, nullptr) == S_OK) {
    Held<IMoniker> held(moniker);
    Held<IPropertyBag> bag;
    moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.out_void());
    VARIANT value;
    VariantInit(&value);
    // A device without the property still gets an entry, so the same index means the same device
    // in the lists of different properties.
    values.push_back(SUCCEEDED(bag->Read(property, &value, nullptr)) ? q17sim::NarrowToUtf8(value.bstrVal)
                                                                     : std::string("<none>"));
    VariantClear(&value);
  }
  return values;
}

q17sim::DeviceDescription OneModeDevice(const std::string& key, q17sim::PixelFormat format, int width,
                                        int height) {
  q17sim::DeviceDescription device;
  device.key = key;
  device.friendly_name = "Test " + key;
  device.device_path = "\\\\?\\usb#vid_0001&pid_0002&mi_00#" + key;
  q17sim::Mode mode;
  mode.format = format;
  mode.width = width;
  mode.height = height;
  device.modes = {mode};
  device.pacing = q17sim::Pacing::AsFastAsConsumed;
  return device;
}

}  // namespace q17_testing
