// One fault-injection mechanism for the whole stand-in and the simulated devices: a named method
// of a named object answers a given HRESULT. The code under test never sees this header; the
// stand-in's objects and the simulated devices ask it at the top of each faultable call.
//
// Objects and their faultable methods:
//   "device:<key>"   a simulated device: Pause, Run, Stop, GetState, EnumPins, JoinFilterGraph,
//                    GetPages, CrossbarGetPages, GetFrameRateList (index = mode), and on its
//                    capture pin Connect, SetFormat, GetFormat, GetNumberOfCapabilities,
//                    GetStreamCaps (index = mode), GetPinCategory; the queries of its optional
//                    interfaces on the filter, the capture pin and the crossbar:
//                    QueryInterface(IAMStreamConfig), QueryInterface(IKsPropertySet),
//                    QueryInterface(IAMVideoControl), QueryInterface(IAMExtDevice),
//                    QueryInterface(IAMCrossbar), QueryInterface(ISpecifyPropertyPages)
//   "bag:<key>"      the device's property bag; the method is the property name
//   "moniker:<key>"  BindToStorage, BindToObject
//   "class:<name>"   CoCreateInstance of SystemDeviceEnum, FilterGraph, CaptureGraphBuilder2,
//                    MemoryAllocator, DVVideoCodec or SimulatedCaptureFilter
//   "graph"          AddFilter, RemoveFilter, ConnectDirect, Disconnect, Run, Pause, Stop,
//                    GetState, Notify, QueryInterface(IMediaControl),
//                    QueryInterface(IMediaEventSink)
//   "devenum"        CreateClassEnumerator; Next of its moniker enumerators (index = the
//                    position of the first device the call would hand out)
//   "capture_graph_builder"  SetFiltergraph, FindInterface
//   "allocator"      SetProperties, Commit, GetBuffer
//   "sample"         GetProperties, QueryInterface(IMediaSample2)
//   "dv_decoder"     Receive; EnumPins:Input / EnumPins:Output leave that pin out
//   "com"            CoInitializeEx, OleCreatePropertyFrame, CoTaskMemAlloc (a failure code makes
//                    that allocation answer null; only checked while such a fault is armed, so the
//                    journal and the counts hold no allocations otherwise; the simulated
//                    devices and the stand-in's own objects expect their allocations to succeed)
// A fault with a failure code makes the call answer that code without acting. A fault with a
// success code lets the call act and then answers that code instead of its own (unless the call
// itself failed).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace q17sim {

struct Fault {
  std::string object;
  std::string method;
  HRESULT result = E_FAIL;
  // Only calls with this index count (the mode index of GetStreamCaps, GetFrameRateList, ...);
  // -1 matches every index.
  int index = -1;
  // 0: every matching call fails; n >= 1: only the n-th matching call after the injection.
  int nth_call = 0;
};

void InjectFault(const Fault& fault);
void ClearFaults();

// Number of calls to object.method that reached a fault check since the last ClearFaults().
int CallCount(const std::string& object, const std::string& method);
// The last calls that reached a fault check, oldest first, as "object.method" (at most 4096).
std::vector<std::string> CallJournal();

// Whether a fault for object.method is armed, without counting or journalling a call.
bool FaultArmed(const std::string& object, const std::string& method);

// The check that faultable calls make: when a fault applies, *result is its HRESULT and the
// answer is true.
bool CheckFault(const std::string& object, const std::string& method, int index, HRESULT* result);

// Helper for the usual shape of a faultable call:
//   FaultPoint fault("graph", "Pause");
//   if (fault.Fails()) return fault.Result();
//   ... act ...
//   return fault.Answer(hr);
class FaultPoint {
 public:
  FaultPoint(const std::string& object, const std::string& method, int index = -1)
      : hit_(CheckFault(object, method, index, &result_)) {}
  bool Fails() const { return hit_ && FAILED(result_); }
  HRESULT Result() const { return result_; }
  HRESULT Answer(HRESULT own) const { return (hit_ && SUCCEEDED(own)) ? result_ : own; }
  bool Hit() const { return hit_; }

 private:
  HRESULT result_ = S_OK;
  bool hit_;
};

}  // namespace q17sim
