// The backend's two factories: a capture module with its first reference, or none; an
// initialised device-information object, or null.
#include "modules/video_capture/windows/platform_factories.h"

#include <gtest/gtest.h>

#include <memory>

#include "video_capture_ds_fixture.h"

namespace q17_test {
namespace {

TEST_F(CaptureModuleTest, DeviceInfoFactoryAnswersAnInitialisedObject) {
  std::unique_ptr<q17::ModuleDeviceInfo> info(q17::CreatePlatformDeviceInfo());
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(4u, q17sim::InstalledDevices().size());
  EXPECT_EQ(4, info->DeviceCount());
  EXPECT_EQ(1, q17_testing::ApartmentDepth());
  info.reset();
  EXPECT_EQ(0, q17_testing::ApartmentDepth());
}

TEST_F(CaptureModuleTest, DeviceInfoFactoryAnswersNullWhenInitFails) {
  q17_testing::InjectFault({"class:SystemDeviceEnum", "CoCreateInstance", E_FAIL});
  EXPECT_EQ(nullptr, q17::CreatePlatformDeviceInfo());
}

TEST_F(CaptureModuleTest, CaptureModuleFactoryHoldsTheFirstReferenceForTheCaller) {
  const DeviceDescription device = InstalledDevice("virtual_camera");
  q17::RefPtr<q17::CaptureModule> module = q17::CreateVideoCaptureDS(UniqueIdOf(device).c_str());
  ASSERT_TRUE(module);
  // A prefix of the id opens the same device; the module keeps the id it was given.
  q17::RefPtr<q17::CaptureModule> second = q17::CreateVideoCaptureDS("Q17 Virtual");
  ASSERT_TRUE(second);
  EXPECT_STREQ("Q17 Virtual", second->CurrentDeviceId());
  second.reset();
  module->AddRef();
  EXPECT_EQ(1, module->Release());
  EXPECT_EQ(1, q17_testing::LiveObjectCount("FilterGraph"));
}

}  // namespace
}  // namespace q17_test
