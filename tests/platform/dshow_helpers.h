// Helpers of the stand-in's tests: reaching a simulated device, its pins and its interfaces.
#pragma once

#include <dshow.h>

#include <string>
#include <vector>

#include "q17_sim/device_description.h"

namespace q17_testing {

// Releases the interface (if any) when it goes out of scope.
template <typename T>
class Held {
 public:
  Held() = default;
  explicit Held(T* p) : p_(p) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { Reset(); }
  void Reset(T* p = nullptr) {
    if (p_ != nullptr) p_->Release();
    p_ = p;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T** out() {
    Reset();
    return &p_;
  }
  void** out_void() { return reinterpret_cast<void**>(out()); }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// The capture filter of the device with this key, bound through the system device enumerator.
IBaseFilter* BindDevice(const std::string& key);
// The first pin of the filter with that direction (one reference), or null.
IPin* FirstPin(IBaseFilter* filter, PIN_DIRECTION direction);
// The filter that the first input pin of `filter` is connected to (one reference), or null: the
// crossbar upstream of a capture card's capture filter.
IBaseFilter* UpstreamFilter(IBaseFilter* filter);
// The filters of the graph, in its enumeration order (without references: the graph holds them).
std::vector<IBaseFilter*> FiltersOf(IFilterGraph* graph);
// Property names and values of the enumerated devices, in enumeration order.
std::vector<std::string> EnumeratedProperty(const WCHAR* property);

// A device with one mode, delivering as fast as the consumer takes frames.
q17sim::DeviceDescription OneModeDevice(const std::string& key, q17sim::PixelFormat format, int width,
                                        int height);

}  // namespace q17_testing
