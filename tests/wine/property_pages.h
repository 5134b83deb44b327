// Property pages behind the simulated devices' page class ids (implemented for Windows, where the
// system's property frame creates them; the host's stand-in creates none). Registered with COM
// for the process, they let the system's property frame show real pages, which the frame's
// Cancel then closes, and they record what the frame handed them (registered_devices.h registers
// them).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace q17_wine {

// One page that a property frame created: its class id (registry form) and what each object it
// was given is: "capture filter", "crossbar" or "other".
struct ShownPage {
  std::string page;
  std::vector<std::string> objects;
};

// The pages of the simulated devices' three page class ids, for registering them with COM.
HRESULT CreateSettingsPage(REFIID riid, void** object);
HRESULT CreateFormatPage(REFIID riid, void** object);
HRESULT CreateCrossbarPage(REFIID riid, void** object);
// Every page created since the process started, in order.
std::vector<ShownPage> ShownPages();

}  // namespace q17_wine
