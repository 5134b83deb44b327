// The set of simulated devices that the process sees, in enumeration order, and the runtime
// controls of a streaming device. A device's filter finds its description here through the key
// that its property bag carries (property kDeviceKeyProperty), which the device enumerator hands
// it through IPersistPropertyBag::Load.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "q17_sim/device_description.h"

namespace q17sim {

// Name of the property-bag entry that holds the device's key.
#define Q17_SIM_DEVICE_KEY_PROPERTY "SimulatedDeviceKey"

// The set present when nothing else was installed (documented in platform/README.md).
std::vector<DeviceDescription> DefaultDevices();

void InstallDevices(std::vector<DeviceDescription> devices);
void RestoreDefaultDevices();
std::vector<std::shared_ptr<const DeviceDescription>> InstalledDevices();
std::shared_ptr<const DeviceDescription> FindDevice(const std::string& key);

// The next frame of the device's stream carries this media type (IMediaSample::SetMediaType)
// and the stream continues in that mode. One change is pending at most; a new one replaces it.
void ScheduleFormatChange(const std::string& key, const Mode& mode);
bool TakeFormatChange(const std::string& key, Mode* mode);

// Frames the device's filters delivered downstream since the process started.
long long DeliveredFrames(const std::string& key);
void CountDeliveredFrame(const std::string& key);

}  // namespace q17sim
