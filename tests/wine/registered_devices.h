// Makes simulated devices the video input devices of this process. On Windows (Wine) they become
// devices of the system's own device enumerator: each device is registered under the video input
// category with IFilterMapper2::RegisterFilter, its property bag holding its names, its path and
// the key by which the simulated filter finds its description, and the classes behind the
// devices (capture filter, DV decoder, property pages) are registered with COM for the process.
// On the host the stand-in's enumerator lists them once they are installed.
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

  // Installs the devices in the simulated device set and registers them, in this order, with the
  // classes behind them. S_OK, or the first failure with what failed in Error(). The calling
  // thread must be in an apartment.
  HRESULT Register(const std::vector<q17sim::DeviceDescription>& devices);
  // Removes the device registrations and revokes the classes.
  void Unregister();
  const std::string& Error() const { return error_; }

 private:
  std::vector<q17sim::DeviceDescription> registered_;
  std::vector<DWORD> class_cookies_;  // CoRegisterClassObject's, one per class
  std::string error_;
};

#ifdef _WIN32
// A class behind the simulated devices.
struct SimulatedClass {
  const GUID* id;
  HRESULT (*create)(REFIID riid, void** object);
};
const std::vector<SimulatedClass>& SimulatedClasses();

// The devices' entries in the system's registry, in this order (the enumerator lists them by
// instance name, "Q17 <index> <key>"), each replacing a stale entry of the same name that a
// killed run left behind. They stay until removed; the classes must be registered apart.
HRESULT RegisterDeviceEntries(const std::vector<q17sim::DeviceDescription>& devices, std::string* error);
void UnregisterDeviceEntries(const std::vector<q17sim::DeviceDescription>& devices);
#endif

}  // namespace q17_wine
