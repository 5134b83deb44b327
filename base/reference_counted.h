// Reference counting for the library's shared objects (frame buffers, capture modules): the
// count starts at zero and the creator adds the first reference.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace q17 {

// Supplies AddRef, Release and HasSingleReference to an interface that declares AddRef and
// Release abstract. Release answers 0 when it destroyed the object and 1 otherwise.
template <class T>
class ReferenceCounted : public T {
 public:
  template <typename... Args>
  explicit ReferenceCounted(Args&&... args) : T(std::forward<Args>(args)...) {}

  void AddRef() const override { _refCount.fetch_add(1, std::memory_order_relaxed); }

  int32_t Release() const override {
    if (_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete this;
      return 0;
    }
    return 1;
  }

  // Declared without override: for some interfaces it fills a declared slot, for others it adds one.
  virtual bool HasSingleReference() const { return _refCount.load(std::memory_order_acquire) == 1; }

 protected:
  ~ReferenceCounted() override = default;

 private:
  mutable std::atomic<int32_t> _refCount{0};
};

// An owning counted reference: adds a reference on copy, releases on reset and destruction.
template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}
  // Takes a new reference to the object.
  explicit RefPtr(T* object) : _object(object) {
    if (_object != nullptr) _object->AddRef();
  }
  RefPtr(const RefPtr& other) : RefPtr(other._object) {}
  RefPtr(RefPtr&& other) noexcept : _object(other._object) { other._object = nullptr; }
  ~RefPtr() { reset(); }

  RefPtr& operator=(const RefPtr& other) {
    RefPtr copy(other);
    std::swap(_object, copy._object);
    return *this;
  }
  RefPtr& operator=(RefPtr&& other) noexcept {
    std::swap(_object, other._object);
    return *this;
  }

  // Wraps an object whose one reference the caller hands over.
  static RefPtr Adopt(T* object) {
    RefPtr ref;
    ref._object = object;
    return ref;
  }

  void reset() {
    if (_object != nullptr) {
      T* object = _object;
      _object = nullptr;
      object->Release();
    }
  }

  T* get() const { return _object; }
  T* operator->() const { return _object; }
  T& operator*() const { return *_object; }
  explicit operator bool() const { return _object != nullptr; }

 private:
  T* _object = nullptr;
};

}  // namespace q17
