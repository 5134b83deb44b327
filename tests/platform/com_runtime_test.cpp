// The COM runtime: apartments, the class table, task memory, GUID text, BSTR and VARIANT, and
// the recorded property frame.
#include <olectl.h>

#include <thread>

#include "dshow_helpers.h"
#include "q17_sim/capture_filter.h"
#include "stand_in_fixture.h"

namespace q17_testing {
namespace {

// Runs `body` on a new thread (a thread with no apartment yet) and waits for it.
template <typename Body>
void OnFreshThread(Body body) {
  std::thread thread(body);
  thread.join();
}

struct ApartmentCase {
  const char* name;
  std::vector<DWORD> calls;
  std::vector<HRESULT> results;
};

class Apartments : public ::testing::TestWithParam<ApartmentCase> {};

TEST_P(Apartments, AnswersPerThreadAndBalances) {
  const ApartmentCase c = GetParam();
  OnFreshThread([&] {
    std::vector<HRESULT> results;
    for (DWORD model : c.calls) results.push_back(CoInitializeEx(nullptr, model));
    EXPECT_EQ(c.results, results);
    int successes = 0;
    for (HRESULT hr : results) successes += SUCCEEDED(hr) ? 1 : 0;
    EXPECT_EQ(successes, ApartmentDepth());
    for (int i = 0; i < successes; ++i) CoUninitialize();
    EXPECT_EQ(0, ApartmentDepth());
  });
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Apartments,
    ::testing::Values(
        ApartmentCase{"mta_twice", {COINIT_MULTITHREADED, COINIT_MULTITHREADED}, {S_OK, S_FALSE}},
        ApartmentCase{"sta_then_mta", {COINIT_APARTMENTTHREADED, COINIT_MULTITHREADED}, {S_OK, RPC_E_CHANGED_MODE}},
        ApartmentCase{"mta_then_sta_then_mta",
                      {COINIT_MULTITHREADED, COINIT_APARTMENTTHREADED, COINIT_MULTITHREADED},
                      {S_OK, RPC_E_CHANGED_MODE, S_FALSE}}),
    [](const ::testing::TestParamInfo<ApartmentCase>& info) { return std::string(info.param.name); });

TEST(ApartmentsAcrossThreads, AnotherThreadsModelDoesNotLeakIntoThisThread) {
  OnFreshThread([] { ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); CoUninitialize(); });
  OnFreshThread([] {
    EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    CoUninitialize();
  });
}

TEST(ClassTableWithoutApartment, CreationNeedsAnApartmentSomewhereInTheProcess) {
  OnFreshThread([] {
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CO_E_NOTINITIALIZED,
              CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, &object));
    EXPECT_EQ(nullptr, object);
  });
}

using ComRuntime = StandInTest;

struct ClassCase {
  const GUID* class_id;
  const IID* iid;
  const char* name;
};

class ClassTable : public StandInTest, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(ClassTable, CreatesEachClassAndAnswersItsFault) {
  const ClassCase c = GetParam();
  IUnknown* object = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(*c.class_id, nullptr, CLSCTX_INPROC, *c.iid, reinterpret_cast<void**>(&object)));
  ASSERT_NE(nullptr, object);
  EXPECT_EQ(0u, object->Release());

  InjectFault({std::string("class:") + c.name, "CoCreateInstance", E_OUTOFMEMORY});
  object = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(E_OUTOFMEMORY, CoCreateInstance(*c.class_id, nullptr, CLSCTX_INPROC_SERVER, *c.iid,
                                            reinterpret_cast<void**>(&object)));
  EXPECT_EQ(nullptr, object);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, ClassTable,
    ::testing::Values(ClassCase{&CLSID_SystemDeviceEnum, &IID_ICreateDevEnum, "SystemDeviceEnum"},
                      ClassCase{&CLSID_FilterGraph, &IID_IGraphBuilder, "FilterGraph"},
                      ClassCase{&CLSID_CaptureGraphBuilder2, &IID_ICaptureGraphBuilder2, "CaptureGraphBuilder2"},
                      ClassCase{&CLSID_MemoryAllocator, &IID_IMemAllocator, "MemoryAllocator"},
                      ClassCase{&CLSID_DVVideoCodec, &IID_IBaseFilter, "DVVideoCodec"},
                      ClassCase{&q17sim::kSimulatedCaptureFilterClass, &IID_IBaseFilter, "SimulatedCaptureFilter"}),
    [](const ::testing::TestParamInfo<ClassCase>& info) { return std::string(info.param.name); });

TEST_F(ComRuntime, CreationRefusesUnknownClassesAggregationAndForeignInterfaces) {
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(IID_IPin, nullptr, CLSCTX_INPROC, IID_IUnknown, &object));
  EXPECT_EQ(nullptr, object);
  Held<IGraphBuilder> outer(Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder));
  EXPECT_EQ(CLASS_E_NOAGGREGATION,
            CoCreateInstance(CLSID_FilterGraph, outer.get(), CLSCTX_INPROC, IID_IUnknown, &object));
  EXPECT_EQ(E_NOINTERFACE, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IPin, &object));
  EXPECT_EQ(nullptr, object);
}

TEST_F(ComRuntime, TaskMemoryCountsLiveBlocks) {
  const long before = TaskMemoryLiveBlocks();
  void* a = CoTaskMemAlloc(16);
  void* b = CoTaskMemAlloc(0);
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(before + 2, TaskMemoryLiveBlocks());
  a = CoTaskMemRealloc(a, 4096);
  EXPECT_EQ(before + 2, TaskMemoryLiveBlocks());
  CoTaskMemFree(a);
  CoTaskMemFree(b);
  CoTaskMemFree(nullptr);
  EXPECT_EQ(before, TaskMemoryLiveBlocks());
}

struct TaskMemoryFaultCase {
  const char* name;
  q17sim::Fault fault;
  std::vector<bool> allocated;  // whether each of the allocations after the injection succeeds
};

class TaskMemoryFaults : public StandInTest, public ::testing::WithParamInterface<TaskMemoryFaultCase> {};

TEST_P(TaskMemoryFaults, TheChosenAllocationsAnswerNullAndOwnNothing) {
  const TaskMemoryFaultCase& c = GetParam();
  InjectFault(c.fault);
  const long before = TaskMemoryLiveBlocks();
  std::vector<bool> allocated;
  std::vector<void*> blocks;
  for (size_t i = 0; i < c.allocated.size(); ++i) {
    void* block = CoTaskMemAlloc(32);
    allocated.push_back(block != nullptr);
    if (block != nullptr) blocks.push_back(block);
  }
  EXPECT_EQ(c.allocated, allocated);
  EXPECT_EQ(before + static_cast<long>(blocks.size()), TaskMemoryLiveBlocks());
  EXPECT_EQ(static_cast<int>(c.allocated.size()), CallCount("com", "CoTaskMemAlloc"));
  for (void* block : blocks) CoTaskMemFree(block);
  EXPECT_EQ(before, TaskMemoryLiveBlocks());
  // Once the fault is gone, allocation works again and is no longer counted.
  ClearFaults();
  void* block = CoTaskMemAlloc(32);
  EXPECT_NE(nullptr, block);
  CoTaskMemFree(block);
  EXPECT_EQ(0, CallCount("com", "CoTaskMemAlloc"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TaskMemoryFaults,
    ::testing::Values(
        TaskMemoryFaultCase{"every_call", {"com", "CoTaskMemAlloc", E_OUTOFMEMORY, -1, 0}, {false, false, false}},
        TaskMemoryFaultCase{"second_call", {"com", "CoTaskMemAlloc", E_OUTOFMEMORY, -1, 2}, {true, false, true}},
        TaskMemoryFaultCase{"success_code_allocates", {"com", "CoTaskMemAlloc", S_FALSE, -1, 0}, {true, true}}),
    [](const ::testing::TestParamInfo<TaskMemoryFaultCase>& info) { return std::string(info.param.name); });

TEST_F(ComRuntime, TaskMemoryAllocationsStayOutOfTheJournalWhileNoFaultIsArmed) {
  ClearFaults();  // the fixture's CoInitializeEx is in the journal
  void* block = CoTaskMemAlloc(8);
  ASSERT_NE(nullptr, block);
  CoTaskMemFree(block);
  EXPECT_EQ(0, CallCount("com", "CoTaskMemAlloc"));
  EXPECT_TRUE(CallJournal().empty());
  // A reallocation of no block is an allocation and meets the fault.
  InjectFault({"com", "CoTaskMemAlloc", E_OUTOFMEMORY, -1, 1});
  EXPECT_EQ(nullptr, CoTaskMemRealloc(nullptr, 8));
  EXPECT_EQ(std::vector<std::string>{"com.CoTaskMemAlloc"}, CallJournal());
}

TEST_F(ComRuntime, StringFromGuid2WritesTheRegistryFormOrNothing) {
  OLECHAR text[39];
  ASSERT_EQ(39, StringFromGUID2(MEDIASUBTYPE_RGB24, text, 39));
  EXPECT_EQ(std::u16string(u"{E436EB7D-524F-11CE-9F53-0020AF0BA770}"), std::u16string(text));
  text[0] = u'x';
  EXPECT_EQ(0, StringFromGUID2(MEDIASUBTYPE_RGB24, text, 38));
  EXPECT_EQ(u'x', text[0]);
}

TEST_F(ComRuntime, BstrAndVariantLifetimes) {
  BSTR text = SysAllocString(u"Q17 camera");
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(10u, SysStringLen(text));
  EXPECT_EQ(nullptr, SysAllocString(nullptr));
  VARIANT value;
  VariantInit(&value);
  EXPECT_EQ(VT_EMPTY, value.vt);
  value.vt = VT_BSTR;
  value.bstrVal = text;
  EXPECT_EQ(S_OK, VariantClear(&value));
  EXPECT_EQ(VT_EMPTY, value.vt);
  value.vt = 0x0777;
  EXPECT_EQ(DISP_E_BADVARTYPE, VariantClear(&value));
  SysFreeString(nullptr);
}

TEST_F(ComRuntime, PropertyFrameRecordsItsArgumentsAndCanFail) {
  Held<IBaseFilter> filter(BindDevice("usb_camera"));
  ASSERT_TRUE(filter);
  IUnknown* objects[] = {filter.get()};
  GUID pages[] = {MEDIATYPE_Video, FORMAT_VideoInfo};
  HWND owner = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(S_OK, OleCreatePropertyFrame(owner, 30, 40, u"Settings", 1, objects, 2, pages, LOCALE_USER_DEFAULT, 0,
                                         nullptr));
  InjectFault({"com", "OleCreatePropertyFrame", E_FAIL});
  EXPECT_EQ(E_FAIL, OleCreatePropertyFrame(nullptr, 0, 0, nullptr, 0, nullptr, 0, nullptr, 0, 0, nullptr));

  const std::vector<PropertyFrameCall> calls = PropertyFrameCalls();
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(owner, calls[0].owner);
  EXPECT_EQ(30u, calls[0].x);
  EXPECT_EQ(40u, calls[0].y);
  EXPECT_EQ(u"Settings", calls[0].caption);
  EXPECT_EQ(std::vector<IUnknown*>{filter.get()}, calls[0].objects);
  ASSERT_EQ(2u, calls[0].pages.size());
  EXPECT_TRUE(IsEqualGUID(FORMAT_VideoInfo, calls[0].pages[1]));
  EXPECT_EQ(LOCALE_USER_DEFAULT, calls[0].locale);
  EXPECT_FALSE(calls[1].has_caption);
}

}  // namespace
}  // namespace q17_testing
