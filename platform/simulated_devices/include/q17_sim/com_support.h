// Small pieces that every COM object of the simulated devices and of the stand-in shares: a
// thread-safe reference count, wide literals for both builds, task-memory strings and the pin /
// media type enumerators.
#pragma once

#include <dshow.h>

#include <atomic>
#include <initializer_list>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "q17_sim/live_objects.h"

#ifdef _WIN32
#define Q17_SIM_WIDEN_(text) L##text
#else
#define Q17_SIM_WIDEN_(text) u##text
#endif
// A wide (UTF-16) literal on both builds; also widens a macro that names a narrow literal.
#define Q17_SIM_WIDE(text) Q17_SIM_WIDEN_(text)

namespace q17sim {

typedef std::basic_string<WCHAR> WideString;

// Reference count starting at 1 for the creator.
class RefCount {
 public:
  ULONG Add() { return ++count_; }
  // Drops one reference and deletes the object with the last one.
  template <typename T>
  ULONG Drop(T* object) {
    const ULONG left = --count_;
    if (left == 0) delete object;
    return left;
  }

 private:
  std::atomic<ULONG> count_{1};
};

// AddRef and Release of a class whose member `RefCount refs_` owns its life.
#define Q17_SIM_COUNTED_REFERENCES                                 \
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.Add(); } \
  ULONG STDMETHODCALLTYPE Release() override { return refs_.Drop(this); }

// AddRef and Release of a part (a pin) that lives and dies with its owner.
#define Q17_SIM_OWNER_REFERENCES(owner)                                \
  ULONG STDMETHODCALLTYPE AddRef() override { return (owner)->AddRef(); } \
  ULONG STDMETHODCALLTYPE Release() override { return (owner)->Release(); }

// One row of a QueryInterface table: the interface, or null when the object does not offer it.
struct Offered {
  const IID* iid;
  IUnknown* object;
};
// QueryInterface over the rows, in order; E_NOINTERFACE (and *out null) when none matches.
HRESULT QueryTable(REFIID riid, void** out, std::initializer_list<Offered> rows);

// Creates a T with its first reference and answers it as riid.
template <typename T, typename... Args>
HRESULT CreateAs(REFIID riid, void** object, Args&&... args) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  T* instance = new (std::nothrow) T(std::forward<Args>(args)...);
  if (instance == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = instance->QueryInterface(riid, object);
  instance->Release();
  return hr;
}

// Next, Skip and Reset of an enumerator over `Size()` elements that `HandOut` copies out.
template <typename Interface, typename Element>
class IndexEnumerator : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE Next(ULONG count, Element* out, ULONG* fetched) override {
    if (out == nullptr) return E_POINTER;
    if (count > 1 && fetched == nullptr) return E_INVALIDARG;
    ULONG handed = 0;
    while (handed < count && position_ < Size() && HandOut(position_, &out[handed])) {
      ++handed;
      ++position_;
    }
    if (fetched != nullptr) *fetched = handed;
    return handed == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    position_ += count;
    if (position_ <= Size()) return S_OK;
    position_ = Size();
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }

 protected:
  virtual size_t Size() const = 0;
  virtual bool HandOut(size_t index, Element* out) = 0;
  size_t position_ = 0;
};

// A class factory whose CreateInstance calls `create` (no aggregation), for registering a class
// with a COM runtime.
HRESULT CreateClassFactory(HRESULT (*create)(REFIID riid, void** object), IClassFactory** factory);

// UTF-8 <-> UTF-16 without the platform's help (both builds).
WideString WidenUtf8(const std::string& text);
std::string NarrowToUtf8(const WCHAR* text);

// A copy of the string in COM task memory (the caller frees it with CoTaskMemFree).
HRESULT TaskMemString(const WideString& text, LPWSTR* out);

// Copies text into a fixed buffer of `size` units, cut and always terminated.
void CopyWide(WCHAR* target, size_t size, const WCHAR* text);

// An enumerator over interface pointers (pins, filters), each held with one reference and handed
// out with another.
template <typename Interface, typename Element>
class ReferenceEnumerator final : public IndexEnumerator<Interface, Element*> {
 public:
  ReferenceEnumerator(const IID& iid, const std::vector<Element*>& elements, size_t position)
      : iid_(iid), elements_(elements) {
    this->position_ = position;
    for (Element* element : elements_) element->AddRef();
  }
  virtual ~ReferenceEnumerator() {
    for (Element* element : elements_) element->Release();
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return QueryTable(riid, out, {{&IID_IUnknown, this}, {&iid_, this}});
  }
  Q17_SIM_COUNTED_REFERENCES
  HRESULT STDMETHODCALLTYPE Clone(Interface** clone) override {
    return CreateAs<ReferenceEnumerator>(iid_, reinterpret_cast<void**>(clone), iid_, elements_, this->position_);
  }

 private:
  size_t Size() const override { return elements_.size(); }
  bool HandOut(size_t index, Element** out) override {
    *out = elements_[index];
    (*out)->AddRef();
    return true;
  }

  LiveObject live_{"ReferenceEnumerator"};
  RefCount refs_;
  const IID iid_;
  std::vector<Element*> elements_;
};

// The graph a filter belongs to (held without a reference: the graph owns the filter) and the
// filter's name there; what JoinFilterGraph sets and QueryFilterInfo answers.
class GraphMembership {
 public:
  HRESULT Join(IFilterGraph* graph, LPCWSTR name);
  // Copies the name and hands out the graph with a reference for the caller.
  HRESULT Info(FILTER_INFO* info);
  // The graph, without a reference (null outside one).
  IFilterGraph* Graph();

 private:
  std::mutex mutex_;
  IFilterGraph* graph_ = nullptr;
  WideString name_;
};

// Answers a new enumerator over the pins (each gets one reference, released with the
// enumerator).
HRESULT CreatePinEnumerator(const std::vector<IPin*>& pins, IEnumPins** out);
// Answers a new enumerator over copies of the types; Next hands out task-memory copies.
HRESULT CreateMediaTypeEnumerator(const std::vector<AM_MEDIA_TYPE>& types, IEnumMediaTypes** out);

}  // namespace q17sim
