/*
 * Lets a test make chosen calls fail and see which calls were made. Simulated methods report to
 * CheckFault, which counts and journals the call before it looks for a matching armed fault. One
 * mutex guards the faults, counts and journal together.
 */
#include "q17_sim/faults.h"

#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace q17sim {
namespace {

struct ArmedFault {
  Fault fault;
  // Counts only calls that match this fault's object, method and index, starting when it is armed.
  int matching_calls = 0;
};

struct FaultState {
  std::mutex mutex;
  std::vector<ArmedFault> faults;
  std::map<std::pair<std::string, std::string>, int> calls;
  std::deque<std::string> journal;
};

constexpr size_t kJournalLength = 4096;

FaultState& State() {
  static FaultState* state = new FaultState;  // never destroyed: streaming threads may outlive main
  return *state;
}

}  // namespace

void InjectFault(const Fault& fault) {
  FaultState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.faults.push_back(ArmedFault{fault, 0});
}

// Also resets the call counts and the journal, not just the faults.
void ClearFaults() {
  FaultState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.faults.clear();
  state.calls.clear();
  state.journal.clear();
}

int CallCount(const std::string& object, const std::string& method) {
  FaultState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  auto it = state.calls.find({object, method});
  return it == state.calls.end() ? 0 : it->second;
}

std::vector<std::string> CallJournal() {
  FaultState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return std::vector<std::string>(state.journal.begin(), state.journal.end());
}

// Ignores the index and nth_call and counts nothing, so a fault that has already fired still reads
// as armed.
bool FaultArmed(const std::string& object, const std::string& method) {
  FaultState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  for (const ArmedFault& armed : state.faults) {
    if (armed.fault.object == object && armed.fault.method == method) return true;
  }
  return false;
}

bool CheckFault(const std::string& object, const std::string& method, int index, HRESULT* result) {
  FaultState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  ++state.calls[{object, method}];
  // The oldest entry goes once 4096 are held; CallCount is not affected.
  if (state.journal.size() == kJournalLength) state.journal.pop_front();
  state.journal.push_back(object + "." + method);
  bool hit = false;
  for (ArmedFault& armed : state.faults) {
    const Fault& fault = armed.fault;
    if (fault.object != object || fault.method != method) continue;
    if (fault.index >= 0 && fault.index != index) continue;
    ++armed.matching_calls;
    // With nth_call 2 only the second matching call fails; with 0 each one does. The first hit in
    // arming order sets the result, but the loop goes on so that later faults still count this
    // call.
    if (!hit && (fault.nth_call == 0 || fault.nth_call == armed.matching_calls)) {
      *result = fault.result;
      hit = true;
    }
  }
  return hit;
}

}  // namespace q17sim
