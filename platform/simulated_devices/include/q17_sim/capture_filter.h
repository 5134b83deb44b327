// The simulated capture filter class. A new filter has no pins; IPersistPropertyBag::Load with
// a device's property bag (which holds the device's key, see device_registry.h) makes it that
// device. It uses only the COM and DirectShow interfaces, so that it builds for Windows too.
#pragma once

#include <dshow.h>

namespace q17sim {

// {5E0A4C3E-7B1D-4F59-9C0B-51A7D2E6C417}
inline constexpr GUID kSimulatedCaptureFilterClass = {
    0x5e0a4c3e, 0x7b1d, 0x4f59, {0x9c, 0x0b, 0x51, 0xa7, 0xd2, 0xe6, 0xc4, 0x17}};
// A new capture filter, answered as riid.
HRESULT CreateCaptureFilter(REFIID riid, void** object);

// The class factory of the filter, for registering the class with a COM runtime.
HRESULT CreateCaptureFilterFactory(IClassFactory** factory);

}  // namespace q17sim
