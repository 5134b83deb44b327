/*
 * Converts text between UTF-8 and UTF-16, answers COM interface queries, and builds the class
 * factory and the enumerators. The classes here pass QueryInterface to QueryTable, which compares
 * the wanted identifier with a list of rows and takes the caller's reference. GraphMembership
 * keeps a graph pointer and a name under one mutex, so Join replaces both in one step as Info sees
 * them. Strings and media types handed to callers are copies, which the caller must free.
 */
#include "q17_sim/com_support.h"

#include <cstring>

#include "q17_sim/live_objects.h"
#include "q17_sim/media_types.h"

namespace q17sim {

// A byte that starts no complete sequence becomes one U+FFFD and the scan moves on by one byte, so
// the loop ends on any input. A text cut off after E2 82 gives two replacement characters.
WideString WidenUtf8(const std::string& text) {
  WideString out;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    uint32_t code = 0xFFFD;
    size_t length = 1;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead >> 5) == 0x6 && i + 1 < text.size()) {
      code = ((lead & 0x1Fu) << 6) | (text[i + 1] & 0x3Fu);
      length = 2;
    } else if ((lead >> 4) == 0xE && i + 2 < text.size()) {
      // E2 82 AC gives 0x2000 | 0x80 | 0x2C, which is U+20AC.
      code = ((lead & 0x0Fu) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3Fu);
      length = 3;
    } else if ((lead >> 3) == 0x1E && i + 3 < text.size()) {
      code = ((lead & 0x07u) << 18) | ((text[i + 1] & 0x3Fu) << 12) | ((text[i + 2] & 0x3Fu) << 6) |
             (text[i + 3] & 0x3Fu);
      length = 4;
    }
    // Codes from 0x10000 up need a surrogate pair: U+1F600 leaves 0xF600, whose upper bits give
    // D83D and whose low ten bits give DE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<WCHAR>(0xD800 + (code >> 10)));
      out.push_back(static_cast<WCHAR>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<WCHAR>(code));
    }
    i += length;
  }
  return out;
}

std::string NarrowToUtf8(const WCHAR* text) {
  std::string out;
  if (text == nullptr) return out;
  for (size_t i = 0; text[i] != 0; ++i) {
    uint32_t code = static_cast<uint16_t>(text[i]);
    // Reading text[i + 1] stays inside the string because text[i] is not the terminator. D83D DE00
    // joins to 0x10000 + 0xF400 + 0x200 = 0x1F600, and the extra increment skips the second half.
    if (code >= 0xD800 && code < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<uint16_t>(text[i + 1]) - 0xDC00);
      ++i;
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

HRESULT TaskMemString(const WideString& text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  // The extra unit holds the terminator, which c_str() supplies to the copy. The caller frees the
  // block with CoTaskMemFree.
  const size_t bytes = (text.size() + 1) * sizeof(WCHAR);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*out == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*out, text.c_str(), bytes);
  return S_OK;
}

// The size counts characters, not bytes, and includes the terminator: with size 4, "abcdef"
// becomes "abc". A null text gives an empty string.
void CopyWide(WCHAR* target, size_t size, const WCHAR* text) {
  if (size == 0) return;
  size_t i = 0;
  for (; text != nullptr && text[i] != 0 && i + 1 < size; ++i) target[i] = text[i];
  target[i] = 0;
}

HRESULT GraphMembership::Join(IFilterGraph* graph, LPCWSTR name) {
  std::lock_guard<std::mutex> lock(mutex_);
  // No reference is taken: a filter graph holds references to its filters, so a counted pointer
  // back would keep both alive. A null graph means the filter has left.
  graph_ = graph;
  name_ = name != nullptr ? WideString(name) : WideString();
  return S_OK;
}

// The pointer is borrowed; unlike Info, this adds no reference for the caller.
IFilterGraph* GraphMembership::Graph() {
  std::lock_guard<std::mutex> lock(mutex_);
  return graph_;
}

HRESULT GraphMembership::Info(FILTER_INFO* info) {
  if (info == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  CopyWide(info->achName, MAX_FILTER_NAME, name_.c_str());
  info->pGraph = graph_;
  // FILTER_INFO hands over a counted pointer, so the caller must release pGraph when it is not
  // null.
  if (graph_ != nullptr) graph_->AddRef();
  return S_OK;
}

namespace {

class MediaTypeEnumerator final : public IndexEnumerator<IEnumMediaTypes, AM_MEDIA_TYPE*> {
 public:
  MediaTypeEnumerator(const std::vector<AM_MEDIA_TYPE>& types, size_t position) {
    position_ = position;
    for (const AM_MEDIA_TYPE& type : types) {
      AM_MEDIA_TYPE copy;
      // Each copy owns its format block, so the source list may go away first. A type that cannot
      // be copied is left out, and the list is then shorter.
      if (SUCCEEDED(CopyMediaType(&copy, type))) types_.push_back(copy);
    }
  }
  virtual ~MediaTypeEnumerator() {
    for (AM_MEDIA_TYPE& type : types_) FreeMediaType(type);
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return QueryTable(riid, out, {{&IID_IUnknown, this}, {&IID_IEnumMediaTypes, this}});
  }
  Q17_SIM_COUNTED_REFERENCES
  HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** clone) override {
    if (clone == nullptr) return E_POINTER;
    *clone = new (std::nothrow) MediaTypeEnumerator(types_, position_);
    return *clone == nullptr ? E_OUTOFMEMORY : S_OK;
  }

 private:
  size_t Size() const override { return types_.size(); }
  // The caller gets its own deep copy, so freeing it leaves types_ intact. False means that memory
  // ran out.
  bool HandOut(size_t index, AM_MEDIA_TYPE** out) override {
    *out = CreateMediaType(types_[index]);
    return *out != nullptr;
  }

  LiveObject live_{"MediaTypeEnumerator"};
  RefCount refs_;
  std::vector<AM_MEDIA_TYPE> types_;
};

class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(HRESULT (*create)(REFIID, void**)) : create_(create) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return QueryTable(riid, out, {{&IID_IUnknown, this}, {&IID_IClassFactory, this}});
  }
  Q17_SIM_COUNTED_REFERENCES
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return create_(riid, object);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  RefCount refs_;
  HRESULT (*const create_)(REFIID, void**);
};

}  // namespace

HRESULT CreateClassFactory(HRESULT (*create)(REFIID riid, void** object), IClassFactory** factory) {
  if (factory == nullptr) return E_POINTER;
  *factory = new (std::nothrow) ClassFactory(create);
  return *factory == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT QueryTable(REFIID riid, void** out, std::initializer_list<Offered> rows) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  for (const Offered& row : rows) {
    // A row with a null object is passed over, so a caller can list an interface that is present
    // only at times. The first match wins, and its pointer is stored unchanged, so each row must
    // already hold the right pointer for its interface.
    if (row.object != nullptr && IsEqualGUID(riid, *row.iid)) {
      *out = row.object;
      row.object->AddRef();
      return S_OK;
    }
  }
  return E_NOINTERFACE;
}

HRESULT CreatePinEnumerator(const std::vector<IPin*>& pins, IEnumPins** out) {
  return CreateAs<ReferenceEnumerator<IEnumPins, IPin>>(IID_IEnumPins, reinterpret_cast<void**>(out), IID_IEnumPins,
                                                        pins, size_t{0});
}

HRESULT CreateMediaTypeEnumerator(const std::vector<AM_MEDIA_TYPE>& types, IEnumMediaTypes** out) {
  return CreateAs<MediaTypeEnumerator>(IID_IEnumMediaTypes, reinterpret_cast<void**>(out), types, size_t{0});
}

}  // namespace q17sim
