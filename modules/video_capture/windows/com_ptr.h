// The backend's one owning holder of COM interface references.
#pragma once

#include <unknwn.h>

#include <cstddef>
#include <utility>

namespace q17 {

// Holds at most one reference to a COM interface: adds a reference on copy, releases it on
// reset and destruction. Raw pointers appear only where an operation hands a reference to its
// caller (Detach) or receives one from a call that fills an out-parameter (Receive).
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a new reference to the object.
  explicit ComPtr(T* object) : _object(object) {
    if (_object != nullptr) _object->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other._object) {}
  ComPtr(ComPtr&& other) noexcept : _object(other._object) { other._object = nullptr; }
  ~ComPtr() { Reset(); }

  ComPtr& operator=(const ComPtr& other) {
    ComPtr copy(other);
    std::swap(_object, copy._object);
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    ComPtr moved(std::move(other));
    std::swap(_object, moved._object);
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }

  // Adopts a reference the caller already owns (for instance one a call handed out).
  static ComPtr Adopt(T* object) {
    ComPtr result;
    result._object = object;
    return result;
  }

  void Reset() {
    T* object = _object;
    _object = nullptr;
    if (object != nullptr) object->Release();
  }

  // Releases what is held and answers the slot for a call that hands out a new reference.
  T** Receive() {
    Reset();
    return &_object;
  }
  // The same slot typed for QueryInterface, BindToObject and CoCreateInstance.
  void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }

  // Hands the held reference to the caller, who becomes its owner.
  T* Detach() {
    T* object = _object;
    _object = nullptr;
    return object;
  }

  // Queries the held object for another interface; the result is empty on failure.
  template <class U>
  HRESULT As(REFIID iid, ComPtr<U>* out) const {
    if (_object == nullptr) {
      out->Reset();
      return E_POINTER;
    }
    return _object->QueryInterface(iid, out->ReceiveVoid());
  }

  T* Get() const { return _object; }
  T* operator->() const { return _object; }
  explicit operator bool() const { return _object != nullptr; }

 private:
  T* _object = nullptr;
};

}  // namespace q17
