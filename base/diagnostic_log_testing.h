// Test access to the diagnostic facility's settings, which the library never changes. Only tests
// include this header.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/diagnostic_log.h"

namespace q17 {
namespace diagnostic_testing {

struct Settings {
  DiagnosticSeverity debugOutputThreshold;
  DiagnosticSeverity lowestOutputThreshold;
  bool echoToStandardError;
  bool timestampPrefix;
  bool threadPrefix;
};

Settings InitialSettings();
void SetSettings(const Settings& settings);
// Adds the stream at the head of the list / takes it out again.
void AddStream(DiagnosticStream* stream);
void RemoveStream(DiagnosticStream* stream);
// The word of the spin lock that guards the stream list.
std::atomic<int32_t>* StreamListLockWord();

}  // namespace diagnostic_testing
}  // namespace q17
