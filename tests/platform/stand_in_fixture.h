// The fixture of the stand-in's tests: a fresh stand-in (default devices, no faults, no
// records), the test thread in the multithreaded apartment, and at the end the checks that the
// scenario gave back every task-memory block, BSTR and COM object it made.
#pragma once

#include <gtest/gtest.h>

#include <dshow.h>

#include "q17_testing/dshow_control.h"

namespace q17_testing {

class StandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStandIn();
    task_blocks_ = TaskMemoryLiveBlocks();
    bstrs_ = LiveBstrs();
    objects_ = TotalLiveObjects();
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  }
  void TearDown() override {
    CoUninitialize();
    EXPECT_EQ(task_blocks_, TaskMemoryLiveBlocks()) << "task memory not balanced";
    EXPECT_EQ(bstrs_, LiveBstrs()) << "BSTRs not balanced";
    EXPECT_EQ(objects_, TotalLiveObjects()) << "COM objects left alive";
    ResetStandIn();
  }

  template <typename T>
  static T* Create(REFCLSID id, REFIID riid) {
    T* object = nullptr;
    EXPECT_EQ(S_OK, CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, riid, reinterpret_cast<void**>(&object)));
    return object;
  }

 private:
  long task_blocks_ = 0;
  long bstrs_ = 0;
  int objects_ = 0;
};

}  // namespace q17_testing
