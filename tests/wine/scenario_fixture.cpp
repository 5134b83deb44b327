#include "scenario_fixture.h"

#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <thread>
#include <cwchar>

#include "q17_sim/com_support.h"
#include "q17_sim/device_registry.h"
#include "q17_sim/live_objects.h"
#ifndef _WIN32
#include "q17_testing/dshow_control.h"
#endif

namespace q17_wine {

#ifdef _WIN32
namespace {

// Counts the task-memory blocks allocated while it is registered and not yet freed.
class TaskMemorySpy final : public IMallocSpy {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMallocSpy)) {
      *out = static_cast<IMallocSpy*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // A process-lifetime object: the count is not used.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T size) override { return size; }
  void* STDMETHODCALLTYPE PostAlloc(void* actual) override {
    if (actual != nullptr) ++live_;
    return actual;
  }
  void* STDMETHODCALLTYPE PreFree(void* request, BOOL spied) override {
    if (request != nullptr && spied) --live_;
    return request;
  }
  void STDMETHODCALLTYPE PostFree(BOOL) override {}
  SIZE_T STDMETHODCALLTYPE PreRealloc(void* request, SIZE_T size, void** new_request, BOOL spied) override {
    // Realloc of null allocates; to size 0 frees; otherwise the block lives on.
    realloc_kind_ = request == nullptr ? kAllocates : (size == 0 && spied ? kFrees : kMoves);
    *new_request = request;
    return size;
  }
  void* STDMETHODCALLTYPE PostRealloc(void* actual, BOOL) override {
    if (realloc_kind_ == kAllocates && actual != nullptr) ++live_;
    if (realloc_kind_ == kFrees) --live_;
    return actual;
  }
  void* STDMETHODCALLTYPE PreGetSize(void* request, BOOL) override { return request; }
  SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T actual, BOOL) override { return actual; }
  void* STDMETHODCALLTYPE PreDidAlloc(void* request, BOOL) override { return request; }
  int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int actual) override { return actual; }
  void STDMETHODCALLTYPE PreHeapMinimize() override {}
  void STDMETHODCALLTYPE PostHeapMinimize() override {}

  long Live() const { return live_; }

 private:
  enum ReallocKind { kAllocates, kFrees, kMoves };
  std::atomic<long> live_{0};
  static thread_local ReallocKind realloc_kind_;
};

thread_local TaskMemorySpy::ReallocKind TaskMemorySpy::realloc_kind_ = TaskMemorySpy::kMoves;

}  // namespace

long LiveTaskMemoryBlocks() {
  static TaskMemorySpy* spy = [] {
    TaskMemorySpy* created = new TaskMemorySpy;
    const HRESULT hr = CoRegisterMallocSpy(created);
    if (FAILED(hr)) std::fprintf(stderr, "CoRegisterMallocSpy failed: 0x%08lX\n", static_cast<unsigned long>(hr));
    return created;
  }();
  return spy->Live();
}
#else
long LiveTaskMemoryBlocks() { return q17_testing::TaskMemoryLiveBlocks() + q17_testing::LiveBstrs(); }
#endif

void ScenarioTest::SetUp() {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
#ifndef _WIN32
  q17_testing::ResetStandIn();
#endif
  UseDevices(q17sim::DefaultDevices());
  // A walk first: the shared object keeps the enumerator of its last walk.
  Info()->DeviceCount();
  task_blocks_ = LiveTaskMemoryBlocks();
  objects_ = q17sim::TotalLiveObjects();
}

void ScenarioTest::TearDown() {
  Info()->DeviceCount();
  EXPECT_EQ(task_blocks_, LiveTaskMemoryBlocks()) << "task memory not balanced";
  EXPECT_EQ(objects_, q17sim::TotalLiveObjects()) << "objects left alive";
  devices_.Unregister();
  CoUninitialize();
}

void ScenarioTest::UseDevices(const std::vector<q17sim::DeviceDescription>& devices) {
  ASSERT_EQ(S_OK, devices_.Register(devices)) << devices_.Error();
}

VideoCapture::DeviceInfo* ScenarioTest::Info() {
  static VideoCapture::DeviceInfo* info = CreateDeviceInfoOBJ();
  return info;
}

std::string UniqueIdOf(const q17sim::DeviceDescription& device) {
  if (device.device_path) return *device.device_path;
  if (device.description) return *device.description;
  return device.friendly_name.value_or("");
}

int32_t FrameReceiver::OnCaptureData(uint8_t* data, size_t length, const VideoCaptureCapability& capability,
                                     int64_t captureTime) {
  int delay_ms;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++in_call_;
    delay_ms = delay_ms_;
    if (frames_.size() < keep_) {
      frames_.push_back({std::vector<uint8_t>(data, data + length), capability, captureTime, GetCurrentThreadId()});
    }
  }
  if (delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --in_call_;
    ++count_;
  }
  arrived_.notify_all();
  return 0;
}

void FrameReceiver::SetDelay(int delay_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  delay_ms_ = delay_ms;
}

bool FrameReceiver::WaitForFrames(long long count, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return arrived_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return count_ >= count; });
}

long long FrameReceiver::Count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

std::vector<ReceivedFrame> FrameReceiver::Frames() {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_;
}

int FrameReceiver::InCall() {
  std::lock_guard<std::mutex> lock(mutex_);
  return in_call_;
}

#ifdef _WIN32
struct DialogWatcher::State {
  size_t pages_before = ShownPages().size();
  std::mutex mutex;
  std::vector<HWND> seen;
  std::vector<std::string> captions;
  std::atomic<bool> stop{false};
  std::thread thread;

  // Records and closes every dialog window of this process that it has not seen yet.
  static BOOL CALLBACK Visit(HWND window, LPARAM context) {
    State* state = reinterpret_cast<State*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t window_class[16] = {};
    GetClassNameW(window, window_class, 16);
    if (process != GetCurrentProcessId() || std::wstring(window_class) != L"#32770") return TRUE;
    std::lock_guard<std::mutex> lock(state->mutex);
    for (HWND known : state->seen) {
      if (known == window) return TRUE;
    }
    state->seen.push_back(window);
    wchar_t caption[256] = {};
    GetWindowTextW(window, caption, 256);
    q17sim::WideString wide(caption, caption + std::wcslen(caption));
    state->captions.push_back(q17sim::NarrowToUtf8(wide.c_str()));
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return TRUE;
  }
};

DialogWatcher::DialogWatcher() : state_(new State) {
  state_->thread = std::thread([state = state_] {
    while (!state->stop) {
      EnumWindows(State::Visit, reinterpret_cast<LPARAM>(state));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
}

DialogWatcher::~DialogWatcher() {
  state_->stop = true;
  state_->thread.join();
  delete state_;
}

std::vector<std::string> DialogWatcher::Captions() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->captions;
}

std::vector<ShownPage> DialogWatcher::Pages() {
  const std::vector<ShownPage> pages = ShownPages();
  return std::vector<ShownPage>(pages.begin() + static_cast<std::ptrdiff_t>(state_->pages_before), pages.end());
}
#else
struct DialogWatcher::State {
  size_t calls_before;
};

DialogWatcher::DialogWatcher() : state_(new State{q17_testing::PropertyFrameCalls().size()}) {}

DialogWatcher::~DialogWatcher() { delete state_; }

std::vector<std::string> DialogWatcher::Captions() {
  std::vector<std::string> captions;
  const std::vector<q17_testing::PropertyFrameCall> calls = q17_testing::PropertyFrameCalls();
  for (size_t i = state_->calls_before; i < calls.size(); ++i) {
    const q17sim::WideString caption(calls[i].caption.begin(), calls[i].caption.end());
    captions.push_back(calls[i].has_caption ? q17sim::NarrowToUtf8(caption.c_str()) : "");
  }
  return captions;
}

std::vector<ShownPage> DialogWatcher::Pages() {
  std::vector<ShownPage> pages;
  const std::vector<q17_testing::PropertyFrameCall> calls = q17_testing::PropertyFrameCalls();
  for (size_t i = state_->calls_before; i < calls.size(); ++i) {
    for (const GUID& page : calls[i].pages) {
      WCHAR text[40] = {};
      StringFromGUID2(page, text, 40);
      pages.push_back({q17sim::NarrowToUtf8(text), {}});
    }
  }
  return pages;
}
#endif

std::vector<VideoCaptureCapability> CapabilitiesOf(VideoCapture::DeviceInfo* info, const std::string& unique_id) {
  std::vector<VideoCaptureCapability> list;
  const int32_t count = info->NumberOfCapabilities(unique_id.c_str());
  for (int32_t i = 0; i < count; ++i) {
    VideoCaptureCapability capability;
    if (info->GetCapability(unique_id.c_str(), static_cast<uint32_t>(i), capability) == 0) list.push_back(capability);
  }
  return list;
}

}  // namespace q17_wine

bool operator==(const VideoCaptureCapability& a, const VideoCaptureCapability& b) {
  return a.width == b.width && a.height == b.height && a.fps == b.fps && a.type == b.type &&
         a.isInterlaced == b.isInterlaced;
}

void PrintTo(const VideoCaptureCapability& capability, std::ostream* out) {
  *out << capability.width << "x" << capability.height << "@" << capability.fps << " type "
       << static_cast<int>(capability.type) << (capability.isInterlaced ? " interlaced" : "");
}
