// Reference counting for the backend's own COM objects: the sink filter (whose input pin counts
// its references on the filter) and the two enumerators they hand out.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <utility>

namespace q17 {

// Supplies AddRef and Release to a class that leaves them abstract. The count starts at zero and
// whoever creates the object takes the first reference at once. AddRef answers 1 whatever the
// count; Release answers 0 when it destroyed the object (through its virtual destructor) and 1
// otherwise.
template <class T>
class ComRefCounted : public T {
 public:
  template <typename... Args>
  explicit ComRefCounted(Args&&... args) : T(std::forward<Args>(args)...) {}

  ULONG STDMETHODCALLTYPE AddRef() override {
    ref_count_.fetch_add(1, std::memory_order_relaxed);
    return 1;
  }

  ULONG STDMETHODCALLTYPE Release() override {
    if (ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete this;
      return 0;
    }
    return 1;
  }

 protected:
  ~ComRefCounted() override = default;

 private:
  std::atomic<LONG> ref_count_{0};
};

}  // namespace q17
