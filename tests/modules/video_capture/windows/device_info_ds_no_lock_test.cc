// DeviceInfoDS without slim reader-writer locks. The lock functions are looked up once per
// process, so this program creates no lock before its child does.
#include <cstdio>

#include "device_info_ds_fixture.h"
#include "tests/support/child_process.h"

namespace q17_test {
namespace {

using q17::DeviceInfoDS;

// Without slim reader-writer locks the object serves nothing: Init refuses it without a line.
TEST_F(DeviceInfoDSTest, WithoutAListLockCreationAnswersNull) {
  const ChildResult child = RunInChild([] {
    q17_testing::SetKernel32Loadable(false);
    DeviceInfoDS* info = q17::CreateDeviceInfoDS();
    std::printf("%s", info == nullptr ? "null" : "object");
    std::fflush(stdout);
    _exit(0);
  });
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.out, "null");
  EXPECT_EQ(Log(), kStamp + "DeviceInfoImpl line 87: [Q17Device]::DeviceInfoImpl: sucess.\r\n" +
                       LogLine("DeviceInfoDS", 122, "DeviceInfoDS: begin.") +
                       LogLine("DeviceInfoDS", 149, "DeviceInfoDS: end.") + DestructionLines());
}

}  // namespace
}  // namespace q17_test
