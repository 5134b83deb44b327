// How an output pin connects to an input pin, shared by the simulated capture pin and the
// stand-in's DV decoder: the media type negotiation (a full type as given, otherwise the
// receiver's preferred types first and then the pin's own), which ends in the receiver's
// ReceiveConnection, and the allocator negotiation through the receiver's IMemInputPin.
#pragma once

#include <dshow.h>

#include <functional>
#include <vector>

namespace q17sim {

struct OutputConnection {
  IPin* peer = nullptr;
  IMemInputPin* input = nullptr;
  IMemAllocator* allocator = nullptr;
  AM_MEDIA_TYPE type{};
};

// Connects `self` to `receiver`. `accepts` tells which types the pin can produce; `own_types`
// are the types the pin offers itself (the caller keeps ownership). On S_OK *connection holds one
// reference on each interface and a copy of the type.
HRESULT ConnectOutputPin(IPin* self, IPin* receiver, const AM_MEDIA_TYPE* wanted,
                         const std::vector<AM_MEDIA_TYPE>& own_types,
                         const std::function<bool(const AM_MEDIA_TYPE&)>& accepts,
                         OutputConnection* connection);

// Decommits and releases what the connection holds; answers whether there was a connection.
bool ReleaseOutputConnection(OutputConnection* connection);

}  // namespace q17sim
