// Makes simulated devices the video input devices of this process. On Windows (Wine) they become
// devices of the system's own device enumerator: the capture filter class and the DV decoder are
// registered with COM for the process, and each device is registered under the video input
// category with IFilterMapper2::RegisterFilter, its property bag holding its names, its path and
// the key by which the simulated filter finds its description. On the host the stand-in's
// enumerator lists them once they are installed. Everything is undone by Unregister or the
// destructor; stale registrations of an earlier, killed run of the same device keys are
// replaced.
#pragma once

#include <dshow.h>

#include <string>
#include <vector>

#include "q17_sim/device_description.h"

namespace q17_wine {

class RegisteredDevices {
 public:
  RegisteredDevices() = default;
  RegisteredDevices(const RegisteredDevices&) = delete;
  RegisteredDevices& operator=(const RegisteredDevices&) = delete;
  ~RegisteredDevices() { Unregister(); }

  // Installs the devices in the simulated device set and registers them, in this order (the
  // enumerator lists them by instance name, which is "Q17 <index> <key>"), with the classes
  // behind them: capture filter, DV decoder and property pages (property_pages.h). S_OK, or the
  // first failure with what failed in Error(). The calling thread must be in an apartment.
  HRESULT Register(const std::vector<q17sim::DeviceDescription>& devices);
  // Removes the device registrations and revokes the classes.
  void Unregister();
  const std::string& Error() const { return error_; }

 private:
#ifdef _WIN32
  HRESULT RegisterDevice(IFilterMapper2* mapper, const q17sim::DeviceDescription& device, size_t index);
  HRESULT Fail(const std::string& what, HRESULT hr);
#endif

  std::vector<DWORD> class_cookies_;  // CoRegisterClassObject's, one per registered class
  std::vector<std::wstring> instances_;
  std::string error_;
};

}  // namespace q17_wine
