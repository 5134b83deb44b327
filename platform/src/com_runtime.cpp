// COM runtime of the host stand-in: per-thread apartments, creation over the class table, task
// memory with a live-block count, GUID text, BSTR and VARIANT, and the recorded property frame.
#include <objbase.h>
#include <oleauto.h>
#include <olectl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "q17_sim/capture_filter.h"
#include "q17_sim/faults.h"
#include "q17_testing/dshow_control.h"
#include "stand_in_classes.h"

namespace {

// COM state of one thread. depth counts the initialisations not yet undone, and model means
// something only while depth is above 0.
struct Apartment {
  int depth = 0;
  DWORD model = COINIT_MULTITHREADED;
};
thread_local Apartment t_apartment;
// Number of threads, not of calls, that are initialised as multithreaded. CoCreateInstance uses it
// to admit threads that never initialised COM themselves.
std::atomic<int> g_multithreaded_threads{0};

// Goes up with each block handed out and down with each one freed, so a value that stays above its
// starting point shows blocks still held.
std::atomic<long> g_task_blocks{0};
std::atomic<long> g_bstrs{0};

// Calls recorded for tests to read back. The mutex guards both lists, and each access takes it.
struct Records {
  std::mutex mutex;
  std::vector<q17_testing::PropertyFrameCall> frames;
  std::vector<q17_testing::GraphNotification> notifications;
};
Records& TheRecords() {
  static Records* records = new Records;  // never destroyed: streaming threads may notify late
  return *records;
}

typedef HRESULT (*Creator)(REFIID, void**);
struct ClassEntry {
  const GUID* id;
  const char* name;
  Creator create;
};

// Gives the class table a function of exactly the Creator type.
HRESULT CreateSimulatedCaptureFilter(REFIID riid, void** object) {
  return q17sim::CreateCaptureFilter(riid, object);
}

// CoCreateInstance searches this from the top. The name becomes part of the fault point, for
// example "class:FilterGraph".
const ClassEntry kClassTable[] = {
    {&CLSID_SystemDeviceEnum, "SystemDeviceEnum", q17_platform::CreateSystemDeviceEnum},
    {&CLSID_FilterGraph, "FilterGraph", q17_platform::CreateFilterGraph},
    {&CLSID_CaptureGraphBuilder2, "CaptureGraphBuilder2", q17_platform::CreateCaptureGraphBuilder},
    {&CLSID_MemoryAllocator, "MemoryAllocator", q17_platform::CreateMemoryAllocator},
    {&CLSID_DVVideoCodec, "DVVideoCodec", q17_platform::CreateDvDecoder},
    {&q17sim::kSimulatedCaptureFilterClass, "SimulatedCaptureFilter", CreateSimulatedCaptureFilter},
};

// BSTRs carry their byte length in the 4 bytes before the text.
uint32_t* BstrHeader(BSTR text) { return reinterpret_cast<uint32_t*>(text) - 1; }

}  // namespace

namespace q17_platform {
void RecordGraphNotification(LONG code, LONG_PTR param1, LONG_PTR param2) {
  Records& records = TheRecords();
  std::lock_guard<std::mutex> lock(records.mutex);
  records.notifications.push_back({code, param1, param2});
}
}  // namespace q17_platform

namespace q17_testing {

long TaskMemoryLiveBlocks() { return g_task_blocks.load(); }
long LiveBstrs() { return g_bstrs.load(); }
// Answers for the calling thread only.
int ApartmentDepth() { return t_apartment.depth; }

std::vector<PropertyFrameCall> PropertyFrameCalls() {
  Records& records = TheRecords();
  std::lock_guard<std::mutex> lock(records.mutex);
  // Returns a copy made under the lock, so the caller can walk it while other threads go on
  // recording.
  return records.frames;
}

std::vector<GraphNotification> GraphNotifications() {
  Records& records = TheRecords();
  std::lock_guard<std::mutex> lock(records.mutex);
  return records.notifications;
}

// Empties the two lists only; the live counts of task memory and BSTRs go on.
void ClearRecords() {
  Records& records = TheRecords();
  std::lock_guard<std::mutex> lock(records.mutex);
  records.frames.clear();
  records.notifications.clear();
}

}  // namespace q17_testing

extern "C" {

HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD co_init) {
  if (reserved != nullptr) return E_INVALIDARG;
  q17sim::FaultPoint fault("com", "CoInitializeEx");
  if (fault.Fails()) return fault.Result();
  // COINIT_MULTITHREADED is 0 and cannot be tested as a bit, so the apartment bit decides. Other
  // flags are dropped and do not count as a change of model later.
  const DWORD model = (co_init & COINIT_APARTMENTTHREADED) ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
  Apartment& apartment = t_apartment;
  if (apartment.depth == 0) {
    apartment.model = model;
    apartment.depth = 1;
    if (model == COINIT_MULTITHREADED) ++g_multithreaded_threads;
    return fault.Answer(S_OK);
  }
  // The depth is unchanged here, so this result must not be paired with a CoUninitialize. S_OK and
  // S_FALSE each need one.
  if (apartment.model != model) return RPC_E_CHANGED_MODE;
  ++apartment.depth;
  return fault.Answer(S_FALSE);
}

HRESULT WINAPI CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void WINAPI CoUninitialize(void) {
  Apartment& apartment = t_apartment;
  if (apartment.depth == 0) return;
  // Only the outermost call gives up the apartment: after two multithreaded initialisations the
  // first call takes depth from 2 to 1 and leaves the thread count alone, the second takes it to 0
  // and lowers the count.
  if (--apartment.depth == 0 && apartment.model == COINIT_MULTITHREADED) --g_multithreaded_threads;
}

HRESULT WINAPI CoCreateInstance(REFCLSID class_id, LPUNKNOWN outer, DWORD context, REFIID riid,
                                LPVOID* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // A thread without an apartment of its own belongs to the process's multithreaded apartment
  // when one exists.
  if (t_apartment.depth == 0 && g_multithreaded_threads.load() == 0) return CO_E_NOTINITIALIZED;
  for (const ClassEntry& entry : kClassTable) {
    if (!IsEqualGUID(*entry.id, class_id)) continue;
    // Made after the class has matched, so an unknown class id never reaches the fault table.
    q17sim::FaultPoint fault(std::string("class:") + entry.name, "CoCreateInstance");
    if (fault.Fails()) return fault.Result();
    // The classes exist only in-process; a request for other contexts gets the same answer as an
    // unknown class.
    if ((context & CLSCTX_INPROC) == 0) return REGDB_E_CLASSNOTREG;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return fault.Answer(entry.create(riid, object));
  }
  return REGDB_E_CLASSNOTREG;
}

LPVOID WINAPI CoTaskMemAlloc(SIZE_T size) {
  // Allocations are frequent (every media type, on streaming threads too): they reach the fault
  // table only while a task-memory fault is armed, so that otherwise they are neither counted
  // nor written to the call journal.
  if (q17sim::FaultArmed("com", "CoTaskMemAlloc")) {
    q17sim::FaultPoint fault("com", "CoTaskMemAlloc");
    if (fault.Fails()) return nullptr;
  }
  // A request for 0 bytes still gets a real block of 1 byte, so null means failure and the block
  // is counted and freed like the others.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) ++g_task_blocks;
  return block;
}

LPVOID WINAPI CoTaskMemRealloc(LPVOID block, SIZE_T size) {
  if (block == nullptr) return CoTaskMemAlloc(size);
  if (size == 0) {
    CoTaskMemFree(block);
    return nullptr;
  }
  // The live count stays as it is, because one block replaces another. If realloc fails it returns
  // null and the old block remains valid, still counted and still the caller's to free.
  return std::realloc(block, size);
}

void WINAPI CoTaskMemFree(LPVOID block) {
  if (block == nullptr) return;
  // Blocks have to come from CoTaskMemAlloc or CoTaskMemRealloc, otherwise the count drifts.
  --g_task_blocks;
  std::free(block);
}

int WINAPI StringFromGUID2(REFGUID guid, LPOLESTR text, int size) {
  // 32 hex digits, 4 hyphens and 2 braces are 38 characters; the terminator makes 39. The return
  // value includes it, and a smaller buffer gets 0 and no text.
  constexpr int kChars = 39;
  if (text == nullptr || size < kChars) return 0;
  char narrow[kChars + 1];
  std::snprintf(narrow, sizeof(narrow), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  // Index 38 is the terminator written by snprintf, so the loop copies it along with the text.
  for (int i = 0; i < kChars; ++i) text[i] = static_cast<OLECHAR>(narrow[i]);
  return kChars;
}

BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length) {
  // Header, text and terminator share one block. With 2-byte characters, length 3 takes 4 + 8 = 12
  // bytes and the header says 6, since it leaves the terminator out.
  uint32_t* block = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) + (length + 1) * sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  block[0] = static_cast<uint32_t>(length * sizeof(OLECHAR));
  // The caller sees the address after the header, so the string must go back through SysFreeString
  // and not through free.
  BSTR result = reinterpret_cast<BSTR>(block + 1);
  if (text != nullptr) {
    std::memcpy(result, text, length * sizeof(OLECHAR));
  } else {
    // Without a source text the string has the requested length and is filled with zeros.
    std::memset(result, 0, length * sizeof(OLECHAR));
  }
  result[length] = 0;
  ++g_bstrs;
  return result;
}

BSTR WINAPI SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  UINT length = 0;
  while (text[length] != 0) ++length;
  // The length ends at the first null character; text with nulls inside needs SysAllocStringLen.
  return SysAllocStringLen(text, length);
}

void WINAPI SysFreeString(BSTR text) {
  if (text == nullptr) return;
  --g_bstrs;
  std::free(BstrHeader(text));
}

UINT WINAPI SysStringLen(BSTR text) {
  // Read from the header rather than by scanning, so embedded nulls count as characters.
  return text == nullptr ? 0 : *BstrHeader(text) / sizeof(OLECHAR);
}

void WINAPI VariantInit(VARIANTARG* variant) {
  if (variant == nullptr) return;
  std::memset(variant, 0, sizeof(*variant));
  variant->vt = VT_EMPTY;
}

HRESULT WINAPI VariantClear(VARIANTARG* variant) {
  if (variant == nullptr) return E_INVALIDARG;
  // A by-reference variant only points at a value owned elsewhere, so nothing is released and just
  // the type is reset.
  if (variant->vt & VT_BYREF) {
    variant->vt = VT_EMPTY;
    return S_OK;
  }
  switch (variant->vt) {
    case VT_BSTR:
      SysFreeString(variant->bstrVal);
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      // punkVal and pdispVal share their storage and IDispatch derives from IUnknown, so one
      // Release serves both types.
      if (variant->punkVal != nullptr) variant->punkVal->Release();
      break;
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_ERROR:
    case VT_BOOL: case VT_UI1: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT: case VT_UINT:
      break;
    default:
      // Types not listed above are refused and the variant keeps its type and contents.
      return DISP_E_BADVARTYPE;
  }
  // The old value bits stay in place, but with VT_EMPTY a second call releases nothing.
  variant->vt = VT_EMPTY;
  return S_OK;
}

HRESULT WINAPI OleCreatePropertyFrame(HWND owner, UINT x, UINT y, LPCOLESTR caption, ULONG objects,
                                      LPUNKNOWN* object_array, ULONG pages, LPCLSID page_ids,
                                      LCID locale, DWORD reserved, LPVOID reserved_pointer) {
  // The call is recorded before the fault and argument checks, so calls that fail can be read back
  // too. Null arrays are recorded as empty lists.
  q17_testing::PropertyFrameCall call;
  call.owner = owner;
  call.x = x;
  call.y = y;
  call.has_caption = caption != nullptr;
  for (size_t i = 0; caption != nullptr && caption[i] != 0; ++i) call.caption.push_back(caption[i]);
  for (ULONG i = 0; object_array != nullptr && i < objects; ++i) call.objects.push_back(object_array[i]);
  for (ULONG i = 0; page_ids != nullptr && i < pages; ++i) call.pages.push_back(page_ids[i]);
  call.locale = locale;
  {
    // The inner block ends the lock before the fault check runs.
    Records& records = TheRecords();
    std::lock_guard<std::mutex> lock(records.mutex);
    records.frames.push_back(call);
  }
  q17sim::FaultPoint fault("com", "OleCreatePropertyFrame");
  if (fault.Fails()) return fault.Result();
  if (reserved != 0 || reserved_pointer != nullptr) return E_INVALIDARG;
  if (objects > 0 && object_array == nullptr) return E_POINTER;
  // The user closes the dialog straight away.
  return fault.Answer(S_OK);
}

}  // extern "C"
