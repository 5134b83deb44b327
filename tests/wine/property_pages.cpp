/*
 * One COM class serves three property page ids. It draws nothing; its work is in SetObjects, which
 * classifies each object it is handed by the interfaces the object answers and appends the result,
 * under a mutex, to a process-wide list. The three creation functions differ just in the class id
 * they pass, and that id names the page in the list.
 */
#include "property_pages.h"

#include <dshow.h>
#include <ocidl.h>

#include <mutex>
#include <new>

#include "q17_sim/capture_filter.h"
#include "q17_sim/com_support.h"
#include "q17_sim/device_description.h"

namespace q17_wine {
namespace {

// Allocated once and never deleted, like the list below, so both stay usable while other static
// objects are destroyed at exit.
std::mutex& RecordMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}
std::vector<ShownPage>& Record() {
  static auto* record = new std::vector<ShownPage>;
  return *record;
}

// The braced form takes 38 characters and a terminator, so it fits in 40.
std::string GuidText(const GUID& id) {
  WCHAR text[40] = {};
  StringFromGUID2(id, text, 40);
  return q17sim::NarrowToUtf8(text);
}

// The crossbar query comes first and decides alone. An object without IPersist leaves the id at
// GUID_NULL and so counts as other. Each successful query adds a reference, which is released
// here.
std::string KindOf(IUnknown* object) {
  IAMCrossbar* crossbar = nullptr;
  if (SUCCEEDED(object->QueryInterface(IID_IAMCrossbar, reinterpret_cast<void**>(&crossbar)))) {
    crossbar->Release();
    return "crossbar";
  }
  IPersist* persist = nullptr;
  CLSID id = GUID_NULL;
  if (SUCCEEDED(object->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist)))) {
    persist->GetClassID(&id);
    persist->Release();
  }
  return IsEqualGUID(id, q17sim::kSimulatedCaptureFilterClass) ? "capture filter" : "other";
}

// A page without controls of its own: the frame gives it a window area, which it leaves empty.
class Page final : public IPropertyPage {
 public:
  explicit Page(const GUID& id) : id_(id) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return q17sim::QueryTable(riid, out, {{&IID_IUnknown, this}, {&IID_IPropertyPage, this}});
  }
  Q17_SIM_COUNTED_REFERENCES

  HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Activate(HWND, LPCRECT, BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Deactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override {
    if (info == nullptr) return E_POINTER;
    info->cb = sizeof(*info);
    info->size.cx = 200;
    info->size.cy = 100;
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    // No title: Wine 8.0's frame never frees the strings of the page information, which would
    // show as the library's task memory.
    info->pszTitle = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override {
    if (count == 0) return S_OK;  // the frame releases the page's objects this way
    // Built before the lock is taken, so the objects' QueryInterface code does not run under the
    // mutex. A capture filter followed by a null pointer is recorded as "capture filter", "none".
    ShownPage shown{GuidText(id_), {}};
    for (ULONG i = 0; i < count; ++i) shown.objects.push_back(objects[i] != nullptr ? KindOf(objects[i]) : "none");
    std::lock_guard<std::mutex> lock(RecordMutex());
    Record().push_back(shown);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Show(UINT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Move(LPCRECT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsPageDirty() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Apply() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Help(LPCOLESTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }

 private:
  q17sim::RefCount refs_;
  const GUID id_;
};

}  // namespace

HRESULT CreateSettingsPage(REFIID riid, void** object) {
  return q17sim::CreateAs<Page>(riid, object, q17sim::kSettingsPage);
}
HRESULT CreateFormatPage(REFIID riid, void** object) { return q17sim::CreateAs<Page>(riid, object, q17sim::kFormatPage); }
HRESULT CreateCrossbarPage(REFIID riid, void** object) {
  return q17sim::CreateAs<Page>(riid, object, q17sim::kCrossbarPage);
}

// Copies under the lock, so the caller can walk the result while pages go on adding entries.
std::vector<ShownPage> ShownPages() {
  std::lock_guard<std::mutex> lock(RecordMutex());
  return Record();
}

}  // namespace q17_wine
