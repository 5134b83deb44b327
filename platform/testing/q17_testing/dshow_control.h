// Test controls of the host stand-in's COM and DirectShow runtime. Only tests include this
// header; the library never does.
//
//   devices   InstallDevices / RestoreDefaultDevices / DefaultDevices (the simulated device set,
//             in enumeration order; the default set is present until a test installs another)
//   faults    InjectFault({object, method, result, index, nth_call}) / ClearFaults / CallCount /
//             CallJournal (the faultable calls made, in order)
//             (see q17_sim/faults.h for the object and method names)
//   balance   TaskMemoryLiveBlocks, LiveBstrs, LiveObjectCounts / LiveObjectCount
//   records   PropertyFrameCalls (what OleCreatePropertyFrame was given), GraphNotifications
//             (every IMediaEventSink::Notify of every graph), ClearRecords
//   streams   ScheduleFormatChange (the next sample of a device changes the media type),
//             DeliveredFrames
//   ResetStandIn() puts everything back: default devices, no faults, no records.
#pragma once

#include <dshow.h>

#include <map>
#include <string>
#include <vector>

#include "q17_sim/device_description.h"
#include "q17_sim/device_registry.h"
#include "q17_sim/faults.h"
#include "q17_sim/live_objects.h"
#include "q17_sim/test_pattern.h"

namespace q17_testing {

using q17sim::Crossbar;
using q17sim::DeviceDescription;
using q17sim::Fault;
using q17sim::Mode;
using q17sim::Pacing;
using q17sim::PinCategory;
using q17sim::PixelFormat;

using q17sim::CallCount;
using q17sim::CallJournal;
using q17sim::ClearFaults;
using q17sim::DefaultDevices;
using q17sim::DeliveredFrames;
using q17sim::InjectFault;
using q17sim::InstallDevices;
using q17sim::LiveObjectCount;
using q17sim::LiveObjectCounts;
using q17sim::RestoreDefaultDevices;
using q17sim::ScheduleFormatChange;
using q17sim::TotalLiveObjects;

// Blocks of COM task memory allocated and not yet freed, process-wide.
long TaskMemoryLiveBlocks();
// BSTRs allocated and not yet freed.
long LiveBstrs();
// The calling thread's CoInitializeEx depth (0: no apartment).
int ApartmentDepth();

struct PropertyFrameCall {
  HWND owner = nullptr;
  UINT x = 0;
  UINT y = 0;
  bool has_caption = false;
  std::u16string caption;
  std::vector<IUnknown*> objects;  // as given; no reference is kept
  std::vector<GUID> pages;
  LCID locale = 0;
};
std::vector<PropertyFrameCall> PropertyFrameCalls();

struct GraphNotification {
  LONG code;
  LONG_PTR param1;
  LONG_PTR param2;
};
std::vector<GraphNotification> GraphNotifications();

void ClearRecords();

inline void ResetStandIn() {
  ClearFaults();
  RestoreDefaultDevices();
  ClearRecords();
}

}  // namespace q17_testing
