// The capture graph builder: its filter graph, and the interface search of FindInterface.
//   LOOK_UPSTREAM_ONLY    the filters upstream of the filter (and their pins), not the filter
//   LOOK_DOWNSTREAM_ONLY  the same downstream
//   a pin category        the filter, then its output pins of that category (and media type),
//                         then downstream of those pins
//   no category           the filter and its pins, then upstream, then downstream
// Pins are followed through ConnectedTo, whatever graph (if any) made the connection.
#include <dshow.h>

#include <new>
#include <set>
#include <vector>

#include "q17_sim/com_support.h"
#include "q17_sim/faults.h"
#include "q17_sim/live_objects.h"
#include "q17_sim/media_types.h"
#include "stand_in_classes.h"

namespace q17_platform {
namespace {

using q17sim::FaultPoint;

constexpr char kBuilder[] = "capture_graph_builder";

// Each pin in the result carries the reference that Next handed out, so the caller has to pass the
// list to ReleaseAll. A filter that cannot enumerate its pins counts as having none.
std::vector<IPin*> PinsOf(IBaseFilter* filter) {
  std::vector<IPin*> result;
  IEnumPins* pins = nullptr;
  if (FAILED(filter->EnumPins(&pins)) || pins == nullptr) return result;
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) result.push_back(pin);
  pins->Release();
  return result;
}

void ReleaseAll(std::vector<IPin*>& pins) {
  for (IPin* pin : pins) pin->Release();
  // Emptying the list keeps a second call from releasing the same references again.
  pins.clear();
}

PIN_DIRECTION DirectionOf(IPin* pin) {
  // The result of the query is ignored, so a pin that fails without writing a direction counts as
  // an input.
  PIN_DIRECTION direction = PINDIR_INPUT;
  pin->QueryDirection(&direction);
  return direction;
}

// A pin without IKsPropertySet has no category and matches none.
bool HasCategory(IPin* pin, const GUID& category) {
  IKsPropertySet* properties = nullptr;
  if (FAILED(pin->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&properties)))) return false;
  GUID value = GUID_NULL;
  DWORD returned = 0;
  const HRESULT hr = properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &value,
                                     sizeof(value), &returned);
  properties->Release();
  // The size is checked as well, so that a partly written value is not compared as a GUID.
  return SUCCEEDED(hr) && returned == sizeof(GUID) && IsEqualGUID(value, category);
}

// Whether the pin carries (or offers) the major type; any pin does when type is null.
bool CarriesType(IPin* pin, const GUID* type) {
  if (type == nullptr) return true;
  AM_MEDIA_TYPE connected;
  // On a connected pin the type of the connection decides alone; the types it could offer are not
  // consulted.
  if (pin->ConnectionMediaType(&connected) == S_OK) {
    const bool same = IsEqualGUID(connected.majortype, *type);
    q17sim::FreeMediaType(connected);
    return same;
  }
  bool found = false;
  IEnumMediaTypes* types = nullptr;
  if (SUCCEEDED(pin->EnumMediaTypes(&types)) && types != nullptr) {
    AM_MEDIA_TYPE* offered = nullptr;
    while (types->Next(1, &offered, nullptr) == S_OK) {
      // The walk goes on after a match, and found || keeps the earlier hit from being overwritten
      // by a later type.
      found = found || IsEqualGUID(offered->majortype, *type);
      q17sim::DeleteMediaType(offered);
    }
    types->Release();
  }
  return found;
}

// QueryPinInfo adds a reference to the filter it reports, and that reference passes to the caller.
IBaseFilter* FilterOf(IPin* pin) {
  PIN_INFO info;
  if (FAILED(pin->QueryPinInfo(&info))) return nullptr;
  return info.pFilter;
}

// One walk over the connected filters, depth first, ending at the first object that answers riid_.
// The interface goes straight into the caller's result, so once a query succeeds no other may
// follow, or the first reference would be lost. riid and result are kept by reference and pointer
// and have to outlive the search.
class Search {
 public:
  Search(REFIID riid, void** result) : riid_(riid), result_(result) {}

  bool Object(IUnknown* object) { return SUCCEEDED(object->QueryInterface(riid_, result_)); }

  bool FilterAndPins(IBaseFilter* filter) {
    if (Object(filter)) return true;
    std::vector<IPin*> pins = PinsOf(filter);
    bool found = false;
    // The filter is asked before its pins. After a hit the remaining pins are passed over without
    // a query, and the whole list is released below.
    for (IPin* pin : pins) {
      if (!found && Object(pin)) found = true;
    }
    ReleaseAll(pins);
    return found;
  }

  // Follows the pins of one direction to their peers' filters, recursively, not looking at
  // `filter` itself.
  bool Beyond(IBaseFilter* filter, PIN_DIRECTION direction) {
    // Ends the recursion when connections form a loop or two branches meet in one filter. The
    // starting filter is entered too, so a second Beyond from it on the same Search finds nothing.
    if (!visited_.insert(filter).second) return false;
    std::vector<IPin*> pins = PinsOf(filter);
    bool found = false;
    for (IPin* pin : pins) {
      if (!found && DirectionOf(pin) == direction) found = BeyondPin(pin, direction);
    }
    ReleaseAll(pins);
    return found;
  }

  // Asks the peer pin first, then its filter and that filter's pins, then whatever lies further
  // on. For A -> B -> C, going downstream from A's output pin, the order is B's input pin, B, B's
  // pins, C's input pin, C, C's pins.
  bool BeyondPin(IPin* pin, PIN_DIRECTION direction) {
    IPin* peer = nullptr;
    if (pin->ConnectedTo(&peer) != S_OK || peer == nullptr) return false;
    bool found = Object(peer);
    // The filter has to be fetched before the peer is released. Its own reference then keeps it
    // alive during the recursion.
    IBaseFilter* next = found ? nullptr : FilterOf(peer);
    peer->Release();
    if (next != nullptr) {
      // A filter that was already walked is not asked again, and Beyond returns false for it at
      // once.
      found = (visited_.count(next) == 0 && FilterAndPins(next)) || Beyond(next, direction);
      next->Release();
    }
    return found;
  }

 private:
  REFIID riid_;
  void** result_;
  // Plain addresses used only for comparison; the set holds no references.
  std::set<IBaseFilter*> visited_;
};

class CaptureGraphBuilder final : public ICaptureGraphBuilder2 {
 public:
  virtual ~CaptureGraphBuilder() {
    if (graph_ != nullptr) graph_->Release();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return q17sim::QueryTable(riid, out, {{&IID_IUnknown, this}, {&IID_ICaptureGraphBuilder2, this}});
  }
  Q17_SIM_COUNTED_REFERENCES

  HRESULT STDMETHODCALLTYPE SetFiltergraph(IGraphBuilder* graph) override {
    FaultPoint fault(kBuilder, "SetFiltergraph");
    if (fault.Fails()) return fault.Result();
    if (graph == nullptr) return E_POINTER;
    // The graph can be set once. One that GetFiltergraph has made counts as set too.
    if (graph_ != nullptr) return E_UNEXPECTED;
    graph->AddRef();
    graph_ = graph;
    return fault.Answer(S_OK);
  }
  // Makes a graph of its own when none was set.
  HRESULT STDMETHODCALLTYPE GetFiltergraph(IGraphBuilder** graph) override {
    if (graph == nullptr) return E_POINTER;
    *graph = nullptr;
    if (graph_ == nullptr) {
      // The reference created here belongs to the builder and is released in the destructor; the
      // AddRef below is the caller's.
      const HRESULT hr = CreateFilterGraph(IID_IGraphBuilder, reinterpret_cast<void**>(&graph_));
      if (FAILED(hr)) return hr;
    }
    *graph = graph_;
    graph_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetOutputFileName(const GUID*, LPCOLESTR, IBaseFilter**, IFileSinkFilter**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE FindInterface(const GUID* category, const GUID* type, IBaseFilter* filter,
                                          REFIID riid, void** result) override {
    // The result is cleared before the fault check, so each later failure leaves the caller a null
    // pointer.
    if (result == nullptr) return E_POINTER;
    *result = nullptr;
    FaultPoint fault(kBuilder, "FindInterface");
    if (fault.Fails()) return fault.Result();
    if (filter == nullptr) return E_POINTER;
    // The media type plays a part only together with a pin category; the other three cases ignore
    // it.
    Search search(riid, result);
    bool found = false;
    if (category != nullptr && IsEqualGUID(*category, LOOK_UPSTREAM_ONLY)) {
      found = search.Beyond(filter, PINDIR_INPUT);
    } else if (category != nullptr && IsEqualGUID(*category, LOOK_DOWNSTREAM_ONLY)) {
      found = search.Beyond(filter, PINDIR_OUTPUT);
    } else if (category == nullptr) {
      found = search.FilterAndPins(filter) || search.Beyond(filter, PINDIR_INPUT);
      if (!found) {
        // A fresh Search is needed because the upstream walk has already entered the filter in its
        // visited set, and the same object would stop there immediately.
        Search downstream(riid, result);
        found = downstream.Beyond(filter, PINDIR_OUTPUT);
      }
    } else {
      std::vector<IPin*> pins = PinsOf(filter);
      // Separates the two failures: E_FAIL when no output pin matched category and type,
      // E_NOINTERFACE when one matched but nothing reached from it has the interface.
      bool any_pin = false;
      found = search.Object(filter);
      for (IPin* pin : pins) {
        // found comes first, so if the filter itself answered, no pin is examined.
        if (found || DirectionOf(pin) != PINDIR_OUTPUT || !HasCategory(pin, *category) || !CarriesType(pin, type)) {
          continue;
        }
        any_pin = true;
        found = search.Object(pin) || search.BeyondPin(pin, PINDIR_OUTPUT);
      }
      ReleaseAll(pins);
      if (!found && !any_pin) return E_FAIL;
    }
    return found ? fault.Answer(S_OK) : E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE RenderStream(const GUID*, const GUID*, IUnknown*, IBaseFilter*, IBaseFilter*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ControlStream(const GUID*, const GUID*, IBaseFilter*, REFERENCE_TIME*,
                                          REFERENCE_TIME*, WORD, WORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE AllocCapFile(LPCOLESTR, DWORDLONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyCaptureFile(LPOLESTR, LPOLESTR, int, IAMCopyCaptureFileProgress*) override {
    return E_NOTIMPL;
  }
  // The index-th pin of the filter with that direction, category and media type.
  HRESULT STDMETHODCALLTYPE FindPin(IUnknown* source, PIN_DIRECTION direction, const GUID* category,
                                    const GUID* type, BOOL unconnected, int index, IPin** pin) override {
    if (source == nullptr || pin == nullptr) return E_POINTER;
    *pin = nullptr;
    IBaseFilter* filter = nullptr;
    if (FAILED(source->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter)))) return E_NOINTERFACE;
    std::vector<IPin*> pins = PinsOf(filter);
    filter->Release();
    for (IPin* candidate : pins) {
      if (*pin != nullptr || DirectionOf(candidate) != direction) continue;
      if (category != nullptr && !HasCategory(candidate, *category)) continue;
      if (!CarriesType(candidate, type)) continue;
      IPin* peer = nullptr;
      const bool connected = candidate->ConnectedTo(&peer) == S_OK;
      // Only the fact of a connection matters, so the peer's reference is given back at once. With
      // unconnected false, connected and free pins both count.
      if (peer != nullptr) peer->Release();
      if (unconnected && connected) continue;
      // Only pins that passed the tests above use up the index: with index 1 the first match
      // lowers it to 0 and the second is taken.
      if (index-- == 0) {
        *pin = candidate;
        // The caller needs a reference of its own, since ReleaseAll drops the one held by the
        // list.
        candidate->AddRef();
      }
    }
    ReleaseAll(pins);
    return *pin != nullptr ? S_OK : E_FAIL;
  }

 private:
  q17sim::LiveObject live_{"CaptureGraphBuilder"};
  q17sim::RefCount refs_;
  // Owned reference, null until a graph is set or first asked for.
  IGraphBuilder* graph_ = nullptr;
};

}  // namespace

HRESULT CreateCaptureGraphBuilder(REFIID riid, void** object) { return q17sim::CreateAs<CaptureGraphBuilder>(riid, object); }

}  // namespace q17_platform
