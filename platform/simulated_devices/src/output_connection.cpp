/*
 * Connects an output pin to an input pin and later undoes it. ConnectOutputPin picks a media type,
 * TryConnection offers it to the receiver, and DecideAllocator then settles the buffers, so a type
 * counts as connected only when all of this works. The resulting OutputConnection owns a copy of
 * the type and references to the peer, its IMemInputPin and the allocator, until
 * ReleaseOutputConnection gives them back.
 */
#include "q17_sim/output_connection.h"

#include <cstring>

#include "q17_sim/media_types.h"

namespace q17sim {
namespace {

// A GUID_NULL field in the partial type matches anything, and so does a null partial type.
bool MatchesPartial(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE* partial) {
  if (partial == nullptr) return true;
  return (IsEqualGUID(partial->majortype, GUID_NULL) || IsEqualGUID(partial->majortype, type.majortype)) &&
         (IsEqualGUID(partial->subtype, GUID_NULL) || IsEqualGUID(partial->subtype, type.subtype)) &&
         (IsEqualGUID(partial->formattype, GUID_NULL) || IsEqualGUID(partial->formattype, type.formattype));
}

// The receiver's allocator when it has a usable one, else a memory allocator of our own; either
// way the receiver is told which one it is.
HRESULT DecideAllocator(IMemInputPin* input, const AM_MEDIA_TYPE& type, IMemAllocator** out) {
  ALLOCATOR_PROPERTIES wanted;
  std::memset(&wanted, 0, sizeof(wanted));
  // The result is ignored on purpose: a receiver without requirements leaves the zeros, and the
  // minimums below fill them in.
  input->GetAllocatorRequirements(&wanted);
  if (wanted.cBuffers < 3) wanted.cBuffers = 3;
  if (wanted.cbAlign < 1) wanted.cbAlign = 1;
  LONG bytes = static_cast<LONG>(type.lSampleSize);
  const BITMAPINFOHEADER* header = BitmapHeaderOf(type);
  if (header != nullptr && static_cast<LONG>(header->biSizeImage) > bytes) {
    bytes = static_cast<LONG>(header->biSizeImage);
  }
  // The buffer must hold the larger of the sample size and the image size; a receiver asking for
  // more keeps its own figure.
  if (wanted.cbBuffer < bytes) wanted.cbBuffer = bytes;

  for (int attempt = 0; attempt < 2; ++attempt) {
    IMemAllocator* allocator = nullptr;
    HRESULT hr = attempt == 0
                     ? input->GetAllocator(&allocator)
                     : CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IMemAllocator, reinterpret_cast<void**>(&allocator));
    if (FAILED(hr) || allocator == nullptr) continue;
    ALLOCATOR_PROPERTIES actual;
    hr = allocator->SetProperties(&wanted, &actual);
    // FALSE tells the receiver that the samples are not read-only.
    if (SUCCEEDED(hr)) hr = input->NotifyAllocator(allocator, FALSE);
    if (SUCCEEDED(hr)) {
      *out = allocator;
      return S_OK;
    }
    allocator->Release();
  }
  return VFW_E_NO_ALLOCATOR;
}

HRESULT TryConnection(IPin* self, IPin* receiver, const AM_MEDIA_TYPE& type, OutputConnection* connection) {
  HRESULT hr = receiver->ReceiveConnection(self, &type);
  // Success codes other than S_OK count as a refusal too.
  if (hr != S_OK) return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
  IMemInputPin* input = nullptr;
  if (FAILED(receiver->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input)))) {
    // The receiver already regards itself as connected, so each failure from here on must
    // disconnect it, or it would refuse the next candidate.
    receiver->Disconnect();
    return E_NOINTERFACE;
  }
  IMemAllocator* allocator = nullptr;
  hr = DecideAllocator(input, type, &allocator);
  if (FAILED(hr)) {
    input->Release();
    receiver->Disconnect();
    return hr;
  }
  hr = CopyMediaType(&connection->type, type);
  if (FAILED(hr)) {
    allocator->Release();
    input->Release();
    receiver->Disconnect();
    return hr;
  }
  // The receiver pointer is borrowed from the caller and needs its own reference; input and
  // allocator already carry theirs. Setting peer this late means that a failed attempt never looks
  // like a connection.
  receiver->AddRef();
  connection->peer = receiver;
  connection->input = input;
  connection->allocator = allocator;
  return S_OK;
}

}  // namespace

HRESULT ConnectOutputPin(IPin* self, IPin* receiver, const AM_MEDIA_TYPE* wanted,
                         const std::vector<AM_MEDIA_TYPE>& own_types,
                         const std::function<bool(const AM_MEDIA_TYPE&)>& accepts,
                         OutputConnection* connection) {
  PIN_DIRECTION direction;
  if (FAILED(receiver->QueryDirection(&direction)) || direction != PINDIR_INPUT) {
    return VFW_E_INVALID_DIRECTION;
  }
  // A type with all three fields set is tried alone, with no fallback to other types. If any field
  // is GUID_NULL, it only filters the candidates below.
  const bool full = wanted != nullptr && !IsEqualGUID(wanted->majortype, GUID_NULL) &&
                    !IsEqualGUID(wanted->subtype, GUID_NULL) &&
                    !IsEqualGUID(wanted->formattype, GUID_NULL);
  if (full) {
    if (!accepts(*wanted)) return VFW_E_TYPE_NOT_ACCEPTED;
    return TryConnection(self, receiver, *wanted, connection);
  }
  // The receiver's types come first, so its preferences win over this pin's own order.
  std::vector<AM_MEDIA_TYPE> candidates;
  IEnumMediaTypes* types = nullptr;
  if (SUCCEEDED(receiver->EnumMediaTypes(&types)) && types != nullptr) {
    AM_MEDIA_TYPE* type = nullptr;
    while (types->Next(1, &type, nullptr) == S_OK) {
      candidates.push_back(*type);  // the record's contents move into the list
      // Frees only the record; the format block and pUnk reference now belong to the copy in
      // candidates.
      CoTaskMemFree(type);
    }
    types->Release();
  }
  for (const AM_MEDIA_TYPE& own : own_types) {
    AM_MEDIA_TYPE copy;
    if (SUCCEEDED(CopyMediaType(&copy, own))) candidates.push_back(copy);
  }
  HRESULT result = VFW_E_NO_ACCEPTABLE_TYPES;
  for (AM_MEDIA_TYPE& candidate : candidates) {
    // After a success the loop goes on only to free the remaining candidates. The cheap filter
    // runs before accepts, and the receiver is asked last.
    if (result != S_OK && MatchesPartial(candidate, wanted) && accepts(candidate) &&
        TryConnection(self, receiver, candidate, connection) == S_OK) {
      result = S_OK;
    }
    FreeMediaType(candidate);
  }
  return result;
}

// Returns false when there is no connection, so it can be called twice.
bool ReleaseOutputConnection(OutputConnection* connection) {
  if (connection->peer == nullptr) return false;
  if (connection->allocator != nullptr) {
    // Decommit comes before the release, while the allocator is sure to exist.
    connection->allocator->Decommit();
    connection->allocator->Release();
  }
  if (connection->input != nullptr) connection->input->Release();
  connection->peer->Release();
  // Must come before the reset, which would lose the pointer to the format block.
  FreeMediaType(connection->type);
  *connection = OutputConnection();
  return true;
}

}  // namespace q17sim
