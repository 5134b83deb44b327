// DeviceInfoDS under several host threads at once: device walks on one object never move each
// other's enumerator, and every reference and task-memory block comes back.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "device_info_ds_fixture.h"
#include "modules/video_capture/windows/com_ptr.h"

namespace q17_test {
namespace {

using q17::ComPtr;
using q17::DeviceInfoDS;

const char* const kNames[] = {"Q17 HD USB Camera", "Q17 Virtual Camera (software)", "Q17 DV Camcorder",
                              "Q17 Analog Capture Card"};

// Runs body(thread, iteration) on several threads, each in the multithreaded apartment.
template <class Body>
void OnThreads(int threads, int iterations, Body body) {
  std::atomic<bool> go{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < iterations; ++i) body(t, i);
      CoUninitialize();
    });
  }
  go.store(true);
  for (std::thread& worker : workers) worker.join();
}

class DeviceInfoDSConcurrencyTest : public DeviceInfoDSTest {
 protected:
  void SetUp() override {
    DeviceInfoDSTest::SetUp();
    dir_.RemoveSwitchFile();  // the walks are what is measured, not the log
  }
};

TEST_F(DeviceInfoDSConcurrencyTest, WalksAndLookupsOnOneObjectKeepTheirOwnEnumerators) {
  DeviceInfoDS& info = Make();
  std::atomic<int> wrongCounts{0}, wrongEntries{0}, missedFilters{0}, wrongProductIds{0};
  OnThreads(4, 1500, [&](int thread, int i) {
    switch ((thread + i) % 3) {
      case 0:
        if (info.DeviceCount() != 4) ++wrongCounts;
        break;
      case 1: {
        char name[64], id[256], productId[64];
        const uint32_t index = static_cast<uint32_t>(i % 4);
        if (info.GetDeviceEntry(index, name, sizeof(name), id, sizeof(id), productId, sizeof(productId)) != 0 ||
            strcmp(name, kNames[index]) != 0) {
          ++wrongEntries;
        }
        break;
      }
      default: {
        char productId[64];
        ComPtr<IBaseFilter> filter =
            ComPtr<IBaseFilter>::Adopt(info.GetDeviceFilter(i % 2 ? kUsbPath : kCardPath, productId, sizeof(productId)));
        if (!filter) ++missedFilters;
        if (strcmp(productId, i % 2 ? "usb#vid_1d6b&pid_0102" : "pci#ven_1131&dev_7133") != 0) ++wrongProductIds;
        break;
      }
    }
  });
  EXPECT_EQ(wrongCounts.load(), 0);
  EXPECT_EQ(wrongEntries.load(), 0);
  EXPECT_EQ(missedFilters.load(), 0);
  EXPECT_EQ(wrongProductIds.load(), 0);
  // The fixture checks at the end that every object, BSTR and task-memory block came back.
}

TEST_F(DeviceInfoDSConcurrencyTest, RebuildsDialogsAndCrossbarSearchesAlongsideWalks) {
  DeviceInfoDS& info = Make();
  std::atomic<int> failures{0};
  OnThreads(4, 400, [&](int thread, int i) {
    switch (thread) {
      case 0: {
        // A rebuild, then a record read against the list it made.
        const char* id = i % 2 ? kUsbPath : kCardPath;
        q17::VideoCaptureCapability best{};
        const q17::VideoCaptureCapability wanted{640, 480, 30, q17::VideoType::YUY2, false};
        const int32_t index = info.GetBestMatchedCapability(id, wanted, best);
        q17::DirectShowCapability record{};
        if (index < 0 || info.GetWindowsCapability(index, record) != 0) ++failures;
        break;
      }
      case 1:
        if (info.CheckIfHasCrossbarBoxAndShow(kCardPath, i % 2 == 0, nullptr) != 1) ++failures;
        break;
      case 2:
        if (info.DisplayCaptureSettingsDialogBox(kUsbPath, "Settings", nullptr, 0, 0) != 0) ++failures;
        break;
      default:
        if (info.DeviceCount() != 4) ++failures;
        break;
    }
  });
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace q17_test
